/*
 * Changes a document's outline so that each change can be undone and redone. An edit notes the
 * item's old state, lets m_tree make the change and gives registerUndo() a lambda calling the
 * opposite edit. When that runs, it registers its own inverse in turn, which becomes the redo.
 * finish() closes a run of edits by counting them as one change and naming the step.
 */
#include "edits/ZVOutlineEdits.h"

#include "edits/ZVEditCounting.h"
#include "edits/ZVUndoSteps.h"

#include "foundation/UndoManager.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFOutline.h"

// m_hasOwner is kept apart because m_owner turns null when the owner is destroyed, which must not
// look like having had none.
ZVOutlineEdits::ZVOutlineEdits(const std::shared_ptr<PDFDocument>& document, UndoManager* undo, ZVOutlineTree* tree,
                               QObject* owner)
    : m_document(document)
    , m_undo(undo)
    , m_tree(tree ? tree : &ZVOutlineTree::plain())
    , m_owner(owner)
    , m_hasOwner(owner != nullptr)
{
}

void ZVOutlineEdits::registerUndo(std::function<void(const ZVOutlineEdits&)> inverse) const
{
    const auto document = m_document.lock();
    if (!m_undo || !document || (m_hasOwner && !m_owner))
        return;
    auto action = [edits = *this, inverse = std::move(inverse)] {
        // Checked again at replay, since document and owner may have gone since; the copied edits
        // hold both weakly, but m_tree as a plain pointer.
        if (!edits.m_document.expired() && (!edits.m_hasOwner || edits.m_owner))
            inverse(edits);
    };
    if (m_hasOwner)
        m_undo->registerUndo(m_owner.data(), std::move(action));
    else
        m_undo->registerUndo(document, std::move(action));
}

void ZVOutlineEdits::insertItem(const std::shared_ptr<PDFOutline>& parent, int index,
                                const std::shared_ptr<PDFOutline>& item) const
{
    if (!parent || !item)
        return;
    m_tree->insertItem(parent, index, item);
    registerUndo([item](const ZVOutlineEdits& edits) { edits.removeItem(item); });
}

void ZVOutlineEdits::removeItem(const std::shared_ptr<PDFOutline>& item) const
{
    const auto parent = item ? item->parent() : nullptr;
    if (!parent)
        return;
    // Read before the removal, which takes the item from its parent: an item removed from index 2
    // is put back at 2.
    const int index = item->index();
    m_tree->removeItem(item);
    registerUndo([parent, index, item](const ZVOutlineEdits& edits) { edits.insertItem(parent, index, item); });
}

void ZVOutlineEdits::changeItem(const std::shared_ptr<PDFOutline>& item, const QString& label,
                                const std::shared_ptr<PDFDestination>& destination,
                                const std::shared_ptr<PDFAction>& action) const
{
    if (!item)
        return;
    const QString oldLabel = item->label();
    const auto oldDestination = item->destination();
    const auto oldAction = item->action();
    m_tree->changeItem(item, label, destination, action);
    registerUndo([item, oldLabel, oldDestination, oldAction](const ZVOutlineEdits& edits) {
        edits.changeItem(item, oldLabel, oldDestination, oldAction);
    });
}

void ZVOutlineEdits::moveItem(const std::shared_ptr<PDFOutline>& item, const std::shared_ptr<PDFOutline>& parent,
                              int index) const
{
    const auto oldParent = item ? item->parent() : nullptr;
    if (!oldParent || !parent)
        return;
    // An index in a move is counted without the item, so the old one fits as it is: moving A to 2
    // in A, B, C gives B, C, A, and moving it to 0 restores the order.
    const int oldIndex = item->index();
    m_tree->moveItem(item, parent, index);
    registerUndo(
        [item, oldParent, oldIndex](const ZVOutlineEdits& edits) { edits.moveItem(item, oldParent, oldIndex); });
}

void ZVOutlineEdits::finish(const QString& actionName) const
{
    const auto document = m_document.lock();
    if (!document)
        return;
    if (auto* counting = dynamic_cast<ZVEditCounting*>(document.get()))
        counting->countEdit(ZVEditKind::outline, m_undo && m_undo->isUndoing());
    // finish() registers itself, not an opposite: isUndoing() tells each replay whether to count
    // back or forward.
    registerUndo([actionName](const ZVOutlineEdits& edits) { edits.finish(actionName); });
    ZVUndoSteps::name(m_undo, actionName);
}

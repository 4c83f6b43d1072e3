/*
 * Changes which page an annotation belongs to and makes each change undoable. Every edit checks
 * its arguments, registers its inverse, changes the pages and then tells the host. The inverses
 * are edits of this same class, so running one registers the opposite step in turn. Undo manager
 * and host are held as plain pointers and must outlive the use of this value and of the copies
 * kept in the undo steps.
 */
#include "edits/ZVAnnotationEdits.h"

#include "edits/ZVUndoSteps.h"
#include "annotations/ZVAnnotationKinds.h"

#include "foundation/UndoManager.h"
#include "pdfkit/core/PDFAnnotations.h"
#include "pdfkit/core/PDFPage.h"

#include <QCoreApplication>

ZVAnnotationEditHost::~ZVAnnotationEditHost() = default;

ZVAnnotationEdits::ZVAnnotationEdits(UndoManager* undo, ZVAnnotationEditHost* host, QObject* owner)
    : m_undo(undo)
    , m_host(host)
    , m_owner(owner)
    , m_hasOwner(owner != nullptr)
{
}

template <class F>
void ZVAnnotationEdits::registerUndo(const std::shared_ptr<PDFAnnotation>& annotation, const char* name,
                                     F inverse) const
{
    // A null m_owner alone could mean that no owner was given or that it has been destroyed;
    // m_hasOwner tells the two apart.
    if (!m_undo || (m_hasOwner && !m_owner))
        return;
    // The step keeps its own copy of the edits, since the value that registered it is usually gone
    // by then, and checks the owner again when it runs.
    auto action = [edits = *this, inverse = std::move(inverse)] {
        if (!edits.m_hasOwner || edits.m_owner)
            inverse(edits);
    };
    if (m_hasOwner)
        m_undo->registerUndo(m_owner.data(), std::move(action));
    else
        m_undo->registerUndo(static_cast<const void*>(annotation.get()), std::move(action));
    // The names were the base view's before they were the edits': their translations keep it.
    ZVUndoSteps::name(m_undo, QCoreApplication::translate("YPDFView", name));
}

void ZVAnnotationEdits::add(const std::shared_ptr<PDFAnnotation>& annotation,
                            const std::shared_ptr<PDFPage>& page) const
{
    if (!annotation || !page)
        return;
    YExtensions::registerUserName(*annotation);
    // Only a new annotation is signed; undo and redo enter at putBack() and leave author and date
    // alone.
    putBack(annotation, page);
}

void ZVAnnotationEdits::putBack(const std::shared_ptr<PDFAnnotation>& annotation,
                                const std::shared_ptr<PDFPage>& page) const
{
    if (!annotation || !page)
        return;
    registerUndo(annotation, "Add Note", [annotation](const ZVAnnotationEdits& edits) { edits.remove(annotation); });
    page->addAnnotation(annotation);
    if (m_host)
        m_host->annotationWasAdded(annotation, page);
}

void ZVAnnotationEdits::remove(const std::shared_ptr<PDFAnnotation>& annotation) const
{
    // Read before the removal, for the undo step and the host both need the page it was on.
    const auto page = annotation ? annotation->page() : nullptr;
    if (!page)
        return;
    // The step holds shared pointers, which keep the removed annotation and its page alive until
    // it is dropped.
    registerUndo(annotation, "Delete Annotation",
                 [annotation, page](const ZVAnnotationEdits& edits) { edits.putBack(annotation, page); });
    if (m_host)
        m_host->annotationWillBeRemoved(annotation);
    page->removeAnnotation(annotation);
    if (m_host)
        m_host->annotationWasRemoved(annotation, page);
}

void ZVAnnotationEdits::move(const std::shared_ptr<PDFAnnotation>& annotation,
                             const std::shared_ptr<PDFPage>& page) const
{
    if (!annotation || !page)
        return;
    const auto old = annotation->page();
    // An annotation that is on no page, or already on this one, is left alone and adds no empty
    // undo step.
    if (!old || old == page)
        return;
    registerUndo(annotation, "Edit Note",
                 [annotation, old](const ZVAnnotationEdits& edits) { edits.move(annotation, old); });
    old->removeAnnotation(annotation);
    page->addAnnotation(annotation);
    if (m_host)
        m_host->annotationWasMoved(annotation, old, page);
}

/*
 * Changes outline items directly, without telling any view. Inserting and moving both detach the
 * item before placing it, and keep the index within the new parent's children. A move asks
 * placeOfMove() first, so a refused one leaves the item where it was.
 */
#include "edits/ZVOutlineTree.h"

#include "pdfkit/core/PDFOutline.h"

#include <algorithm>

ZVOutlineTree::~ZVOutlineTree() = default;

void ZVOutlineTree::insertItem(const std::shared_ptr<PDFOutline>& parent, int index,
                               const std::shared_ptr<PDFOutline>& item)
{
    if (!parent || !item)
        return;
    // Detached before the children are counted: for one of three children put back under the same
    // parent, index 5 becomes 2.
    if (item->parent())
        item->removeFromParent();
    parent->insertChild(item, std::clamp(index, 0, parent->numberOfChildren()));
}

void ZVOutlineTree::removeItem(const std::shared_ptr<PDFOutline>& item)
{
    if (item && item->parent())
        item->removeFromParent();
}

void ZVOutlineTree::changeItem(const std::shared_ptr<PDFOutline>& item, const QString& label,
                               const std::shared_ptr<PDFDestination>& destination,
                               const std::shared_ptr<PDFAction>& action)
{
    if (!item)
        return;
    item->setLabel(label);
    item->setDestination(destination);
    item->setAction(action);
}

void ZVOutlineTree::moveItem(const std::shared_ptr<PDFOutline>& item, const std::shared_ptr<PDFOutline>& parent,
                             int index)
{
    const std::optional<int> place = placeOfMove(item, parent, index);
    if (!place)
        return;
    item->removeFromParent();
    parent->insertChild(item, *place);
}

std::optional<int> ZVOutlineTree::placeOfMove(const std::shared_ptr<PDFOutline>& item,
                                              const std::shared_ptr<PDFOutline>& parent, int index)
{
    const auto oldParent = item ? item->parent() : nullptr;
    if (!oldParent || !parent)
        return std::nullopt;
    // Walks from the new parent up to the root; meeting the item there means the move would make
    // it its own ancestor.
    for (auto up = parent; up; up = up->parent())
        if (up == item)
            return std::nullopt;
    // With three children including the item, index 3 becomes 2; coming from another parent, it
    // stays 3.
    const int count = parent->numberOfChildren() - (oldParent == parent ? 1 : 0);
    return std::clamp(index, 0, count);
}

ZVOutlineTree& ZVOutlineTree::plain()
{
    static ZVOutlineTree tree;
    return tree;
}

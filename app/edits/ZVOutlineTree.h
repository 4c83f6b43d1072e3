#pragma once

#include <QString>

#include <memory>
#include <optional>

class PDFAction;
class PDFDestination;
class PDFOutline;

// How the items of an outline change. A table of contents that shows the outline makes the
// changes itself, so that its views hear of each row, and falls back on these for items it
// does not show; plain() changes the items alone.
class ZVOutlineTree {
public:
    virtual ~ZVOutlineTree();

    // The item (taken from its parent first) goes among the children of `parent` at `index`,
    // kept within them.
    virtual void insertItem(const std::shared_ptr<PDFOutline>& parent, int index,
                            const std::shared_ptr<PDFOutline>& item);
    virtual void removeItem(const std::shared_ptr<PDFOutline>& item);
    virtual void changeItem(const std::shared_ptr<PDFOutline>& item, const QString& label,
                            const std::shared_ptr<PDFDestination>& destination,
                            const std::shared_ptr<PDFAction>& action);
    // Moves the item with its children into `parent` at `index` (counted without the item, kept
    // within); never into itself or below itself.
    virtual void moveItem(const std::shared_ptr<PDFOutline>& item, const std::shared_ptr<PDFOutline>& parent,
                          int index);

    // Where moveItem puts the item: `index` kept within the children of `parent` as they are
    // without the item; nothing where the item may not go there (it has no parent, or `parent`
    // is none, the item itself or below it).
    static std::optional<int> placeOfMove(const std::shared_ptr<PDFOutline>& item,
                                          const std::shared_ptr<PDFOutline>& parent, int index);

    static ZVOutlineTree& plain();
};

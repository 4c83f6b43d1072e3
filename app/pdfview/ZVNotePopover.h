#pragma once

#include <functional>

class QPlainTextEdit;
class QRect;
class QWidget;

// What a note's popover tells the note editor.
class PopoverAnnTextEditorDelegate {
public:
    virtual ~PopoverAnnTextEditorDelegate() = default;
    // The popover is about to close, however it closes.
    virtual void willClose() = 0;
    // The remove control was used; the popover closes right after.
    virtual void removeAnn() = 0;
};

// The popover a note is edited in: a note-coloured text view and a control that removes the note.
// Popovers belong to a layer above the views, which installs the maker at start-up
// (PopoverAnnTextEditor::installAsNotePopover); until one is installed notes open no editor.
class ZVNotePopover {
public:
    virtual ~ZVNotePopover() = default;

    virtual void setNoteDelegate(PopoverAnnTextEditorDelegate* delegate) = 0;
    // The text view; the popover's view is built the first time it is asked for.
    virtual QPlainTextEdit* noteTextView() = 0;
    // Shows the popover beside `rect` of `view`, on its left when there is room.
    virtual void showBesideRect(const QRect& rect, QWidget* view) = 0;
    // Closing a popover that is not shown does nothing.
    virtual void closeNotePopover() = 0;
    virtual bool isNotePopoverShown() const = 0;
    // Deletes the popover once control is back in the event loop: it may be in the middle of
    // closing when its editor lets it go.
    virtual void disposeLater() = 0;

    using Maker = std::function<ZVNotePopover*()>;
    // Installs the maker (null: none); answers the one before.
    static Maker setMaker(Maker maker);
    // A new popover, owned by the caller (dispose of it with disposeLater); null without a maker.
    static ZVNotePopover* make();
};

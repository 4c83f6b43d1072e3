#pragma once

// What a document counts of the edits made on it, so that it knows it has changes to save. The
// application's document takes it on; a plain PDFDocument counts nothing. The edit commands
// (ZVPageEdits, ZVOutlineEdits) call it once per edit, and again for its undo and redo.
enum class ZVEditKind {
    // Pages turned (inserting, removing and moving pages are counted by the document itself).
    pages,
    // Outline items added, removed, changed or moved.
    outline,
};

class ZVEditCounting {
public:
    virtual ~ZVEditCounting();
    // One edit of the kind, or (`undoing`) the undo of one.
    virtual void countEdit(ZVEditKind kind, bool undoing) = 0;
    // A change made by a step another document's views undo (pages moved out of this one into
    // another): no undo of this document's own takes it back.
    virtual void noteChangeOutsideUndo() = 0;
};

#pragma once

#include <QString>

#include <memory>
#include <vector>

class PDFPage;
class UndoManager;
class ZVPDFView;

// The page changes of the pages editor, each one step of the undo manager of the view it acts in
// and each counted as a page change of every document it touches (so the document is saved). The
// undo of a step registers the opposite step, so it can be redone. Pages keep their identity:
// undoing a removal puts the very page objects back. Main thread only.
namespace PDFPageEdits {

struct PageAt {
    int index = -1;
    std::shared_ptr<PDFPage> page;
};

// Inserts `pages` into the view's document one after the other from `index`; answers the indexes
// they got (fewer when some could not be inserted).
std::vector<int> insertPages(ZVPDFView* view, const std::vector<std::shared_ptr<PDFPage>>& pages, int index,
                             const QString& actionName);

// Removes the pages at `indexes` (any order; missing ones are skipped); answers what was removed,
// ascending.
std::vector<PageAt> removePages(ZVPDFView* view, std::vector<int> indexes, const QString& actionName);

// Turns the pages at `indexes` by `degrees` (a multiple of 90), kept within 0 to 359.
void rotatePages(ZVPDFView* view, const std::vector<int>& indexes, int degrees);

// Moves the pages at `indexes` of the source view's document in front of the page at `dropIndex`
// of the target view's document (its page count: after the last). Within one document the index
// counts positions before the move. The moved pages end side by side in ascending order of their
// old indexes; answers their new indexes. One step of the target view's undo manager.
std::vector<int> movePages(ZVPDFView* source, std::vector<int> indexes, ZVPDFView* target, int dropIndex);

// The undo manager of the view (null without one).
UndoManager* undoManagerOf(ZVPDFView* view);

} // namespace PDFPageEdits

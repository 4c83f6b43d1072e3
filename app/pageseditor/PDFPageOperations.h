#pragma once

#include "edits/ZVPageEdits.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class PDFDocument;
class PDFPage;
class UndoManager;
class ZVPDFView;

// The page changes of the pages editor, made on the document of the view it acts in with the
// view's undo manager: the page edits of app/edits (ZVPageEdits), which also say how they are
// undone and counted. Main thread only.
namespace PDFPageOperations {

using PageAt = ZVPageEdits::PageAt;

// Inserts `pages` into the view's document one after the other from `index`; answers the indexes
// they got (fewer when some could not be inserted).
std::vector<int> insertPages(ZVPDFView* view, const std::vector<std::shared_ptr<PDFPage>>& pages, int index,
                             const QString& actionName);

// Inserts many pages a few at a time, so the window can go on between the steps: each step
// inserts pages for as long as it is given, the next ones after the last. The whole insertion is
// one undo step, registered when it is finished. Pages that cannot be inserted are skipped.
class PageInsertion {
public:
    PageInsertion(ZVPDFView* view, std::vector<std::shared_ptr<PDFPage>> pages, int index, QString actionName);

    // Inserts pages for about `budgetMs` milliseconds (one page at least); false once none is
    // left to insert, or the view has gone or shows another document.
    bool step(int budgetMs);
    int inserted() const { return m_insertion.inserted(); }
    int attempted() const { return m_insertion.attempted(); }
    int total() const { return m_insertion.total(); }
    // Registers the undo of the pages inserted and answers their indexes, ascending.
    std::vector<int> finish() { return m_insertion.finish(); }

private:
    QPointer<ZVPDFView> m_view;
    ZVPageEdits::PageInsertion m_insertion;
};

// Removes the pages at `indexes` (any order; missing ones are skipped); answers what was removed,
// ascending.
std::vector<PageAt> removePages(ZVPDFView* view, std::vector<int> indexes, const QString& actionName);

// Turns the pages at `indexes` by `degrees` (a multiple of 90), kept within 0 to 270; one step
// named "Rotate Pages".
void rotatePages(ZVPDFView* view, const std::vector<int>& indexes, int degrees);

// Moves the pages at `indexes` of the source view's document in front of the page at `dropIndex`
// of the target view's document (its page count: after the last). Within one document the index
// counts positions before the move. The moved pages end side by side in ascending order of their
// old indexes; answers their new indexes. One step of the target view's undo manager.
std::vector<int> movePages(ZVPDFView* source, std::vector<int> indexes, ZVPDFView* target, int dropIndex);

// The undo manager of the view (null without one).
UndoManager* undoManagerOf(ZVPDFView* view);

} // namespace PDFPageOperations

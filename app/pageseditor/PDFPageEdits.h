#pragma once

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class PDFDocument;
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

// Inserts many pages a few at a time, so the window can go on between the steps: each step
// inserts pages for as long as it is given, the next ones after the last. The whole insertion is
// one undo step, registered when it is finished. Pages that cannot be inserted are skipped.
class PageInsertion {
public:
    PageInsertion(ZVPDFView* view, std::vector<std::shared_ptr<PDFPage>> pages, int index, QString actionName);

    // Inserts pages for about `budgetMs` milliseconds (one page at least); false once none is
    // left to insert, or the view or its document has gone.
    bool step(int budgetMs);
    int inserted() const { return int(m_placed.size()); }
    int attempted() const { return int(m_next); }
    int total() const { return int(m_pages.size()); }
    // Registers the undo of the pages inserted and answers their indexes, ascending.
    std::vector<int> finish();

private:
    QPointer<ZVPDFView> m_view;
    std::shared_ptr<PDFDocument> m_document;
    std::vector<std::shared_ptr<PDFPage>> m_pages;
    int m_index;
    size_t m_next = 0;
    std::vector<std::shared_ptr<PDFPage>> m_placed;
    QString m_actionName;
};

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

#pragma once

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class PDFDocument;
class PDFPage;
class UndoManager;

// The page edits of a document, each one step of the undo manager given (none: not undoable)
// whose undo registers the opposite step, so it can be redone. Pages keep their identity:
// undoing a removal puts the very page objects back. Inserting, removing and moving pages is
// counted by the document itself; a turn is counted here (ZVEditCounting), once per step that
// turned a page, its undo and redo included. A step's actions are skipped once its document has
// gone. Main thread only.
namespace ZVPageEdits {

struct PageAt {
    int index = -1;
    std::shared_ptr<PDFPage> page;
};

// Inserts `pages` into the document one after the other from `index`; answers the indexes they
// got (fewer when some could not be inserted).
std::vector<int> insertPages(const std::shared_ptr<PDFDocument>& document, UndoManager* undo,
                             const std::vector<std::shared_ptr<PDFPage>>& pages, int index, const QString& actionName);

// Inserts many pages a few at a time, so the window can go on between the steps: each step
// inserts pages for as long as it is given, the next ones after the last. The whole insertion is
// one undo step, registered when it is finished. Pages that cannot be inserted are skipped.
class PageInsertion {
public:
    PageInsertion(std::shared_ptr<PDFDocument> document, UndoManager* undo, std::vector<std::shared_ptr<PDFPage>> pages,
                  int index, QString actionName);
    ~PageInsertion();
    PageInsertion(const PageInsertion&) = delete;
    PageInsertion& operator=(const PageInsertion&) = delete;

    // Inserts pages for about `budgetMs` milliseconds (one page at least), telling the document's
    // watchers once at the end; false once none is left to insert.
    bool step(int budgetMs);
    int inserted() const { return int(m_placed.size()); }
    int attempted() const { return int(m_next); }
    int total() const { return int(m_pages.size()); }
    const std::shared_ptr<PDFDocument>& document() const { return m_document; }
    // Registers the undo of the pages inserted and answers their indexes, ascending.
    std::vector<int> finish();

private:
    std::shared_ptr<PDFDocument> m_document;
    QPointer<UndoManager> m_undo;
    std::vector<std::shared_ptr<PDFPage>> m_pages;
    int m_index;
    size_t m_next = 0;
    std::vector<std::shared_ptr<PDFPage>> m_placed;
    QString m_actionName;
    qint64 m_tellingNs = -1; // how long telling the last step's change took; -1 before the first
    // The document's page copies are held from the first step to the end, so the pages share
    // one copy of what they share in their source, whatever step inserts them.
    bool m_copiesHeld = false;
    void releaseCopies();
};

// Removes the pages at `indexes` (any order; missing ones are skipped); answers what was removed,
// ascending.
std::vector<PageAt> removePages(const std::shared_ptr<PDFDocument>& document, UndoManager* undo,
                                std::vector<int> indexes, const QString& actionName);

// Turns the pages at `indexes` by `degrees`, a multiple of 90 (others are refused: a page turns
// only by quarter turns, and its undo must land where it started), kept within 0 to 270. Pages
// that are missing, or whose turn comes back to where they were, are left out; answers whether
// any page turned. Only a step that turned a page is counted and registered.
bool rotatePages(const std::shared_ptr<PDFDocument>& document, UndoManager* undo, const std::vector<int>& indexes,
                 int degrees, const QString& actionName);

// Moves the pages at `indexes` of the source document in front of the page at `dropIndex` of the
// target document (its page count: after the last). Within one document the index counts
// positions before the move. The moved pages end side by side in ascending order of their old
// indexes; answers their new indexes. One step of `undo`, skipped once either document has gone.
std::vector<int> movePages(const std::shared_ptr<PDFDocument>& source, std::vector<int> indexes,
                           const std::shared_ptr<PDFDocument>& target, int dropIndex, UndoManager* undo);

} // namespace ZVPageEdits

/*
 * Inserts, removes, rotates and moves pages in the documents that PDF views show, and makes these
 * edits undoable. An edit is applied to the document first and its opposite is then registered
 * with a view's undo manager. That opposite is a function here that registers its own opposite
 * when it runs: takePages and putPages call each other, while turnPages and relocate call
 * themselves with the angle negated or the two sides swapped. PageInsertion spreads a long
 * insertion over timed steps and registers one undo for the whole at its end.
 */
#include "pageseditor/PDFPageEdits.h"

#include "document/ZVDocument.h"
#include "foundation/UndoManager.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfview/ZVPDFView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>

namespace PDFPageEdits {

namespace {

std::shared_ptr<PDFDocument> documentOf(ZVPDFView* view)
{
    return view ? view->document() : nullptr;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("PDFPageEdits", text);
}

// Puts the pages back at their indexes (ascending), then registers taking them out again.
void putPages(ZVPDFView* view, const std::vector<PageAt>& pages, const QString& actionName);

// Returns the pages taken with their old indexes, ascending, which is the order putPages needs.
// Indexes without a page are skipped.
std::vector<PageAt> takePages(ZVPDFView* view, std::vector<int> indexes, const QString& actionName)
{
    std::vector<PageAt> taken;
    auto document = documentOf(view);
    if (!document)
        return taken;
    // A repeated index would take a second page, the one that slid into the gap: with 2 listed
    // twice, the old page 3 would go too.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    // From the highest index down, so that a removal doesn't shift the indexes still to be
    // handled.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        auto page = document->pageAtIndex(*it);
        if (page && document->removePageAtIndex(*it))
            taken.insert(taken.begin(), PageAt{*it, page});
    }
    if (UndoManager* undo = undoManagerOf(view); undo && !taken.empty()) {
        const QPointer<ZVPDFView> guarded(view);
        undo->registerUndo(view, [guarded, taken, actionName] {
            if (guarded)
                putPages(guarded, taken, actionName);
        });
        undo->setActionName(actionName);
    }
    return taken;
}

void putPages(ZVPDFView* view, const std::vector<PageAt>& pages, const QString& actionName)
{
    auto document = documentOf(view);
    if (!document)
        return;
    std::vector<int> placed;
    // Ascending order makes the old indexes right again: for pages taken from 2 and 5, the page at
    // 2 must be back before 5 counts to the same place. The index noted is the one the page got,
    // which clamping may have changed.
    for (const PageAt& entry : pages)
        if (entry.page && document->insertPage(entry.page, std::clamp(entry.index, 0, document->pageCount())))
            placed.push_back(entry.page->pageIndex());
    if (UndoManager* undo = undoManagerOf(view); undo && !placed.empty()) {
        const QPointer<ZVPDFView> guarded(view);
        undo->registerUndo(view, [guarded, placed, actionName] {
            if (guarded)
                takePages(guarded, placed, actionName);
        });
        undo->setActionName(actionName);
    }
}

void turnPages(ZVPDFView* view, const std::vector<int>& indexes, int degrees)
{
    auto document = documentOf(view);
    if (!document)
        return;
    bool turned = false;
    for (int index : indexes) {
        if (auto page = document->pageAtIndex(index)) {
            // The remainder of a negative number is negative in C++, so a full turn is added
            // before the second remainder: 0 - 90 gives -90, then 270, while 270 + 90 gives 0.
            page->setRotation(((page->rotation() + degrees) % 360 + 360) % 360);
            turned = true;
        }
    }
    if (!turned)
        return;
    // A turned page is a change of the document like any other, so it is saved.
    if (auto* ours = qobject_cast<ZVDocument*>(document.get()))
        ours->setNumberOfPageChanges(ours->numberOfPageChanges() + 1);
    if (UndoManager* undo = undoManagerOf(view)) {
        const QPointer<ZVPDFView> guarded(view);
        // An index listed twice is turned twice, and the same list turns it back twice. Undoing
        // runs this function too, so it raises the document's change count again.
        undo->registerUndo(view, [guarded, indexes, degrees] {
            if (guarded)
                turnPages(guarded, indexes, -degrees);
        });
        undo->setActionName(tr("Rotate Pages"));
    }
}

// Takes the pages at `from` out of the source's document and puts them, in ascending order of
// their old indexes, at `to` (ascending, one per page) in the target's; registers the way back
// with the undo manager of `owner`. Answers the indexes the pages got.
std::vector<int> relocate(ZVPDFView* source, std::vector<int> from, ZVPDFView* target, std::vector<int> to,
                          ZVPDFView* owner)
{
    std::vector<int> placed;
    auto sourceDocument = documentOf(source);
    auto targetDocument = documentOf(target);
    if (!sourceDocument || !targetDocument)
        return placed;
    std::sort(from.begin(), from.end());
    from.erase(std::unique(from.begin(), from.end()), from.end());
    std::vector<PageAt> moved;
    // Taken from the end so that the remaining indexes hold, and collected in ascending order to
    // pair with `to`.
    for (auto it = from.rbegin(); it != from.rend(); ++it) {
        auto page = sourceDocument->pageAtIndex(*it);
        if (page && sourceDocument->removePageAtIndex(*it))
            moved.insert(moved.begin(), PageAt{*it, page});
    }
    // Grows in step with `placed`: the two lists become the `to` and `from` of the way back,
    // paired by position.
    std::vector<int> origins;
    for (size_t i = 0; i < moved.size(); ++i) {
        // Both views may show one document, where a drop index can lie past its end once the
        // pages are out: the index is kept inside the document.
        const int wanted = i < to.size() ? to[i] : (placed.empty() ? 0 : placed.back() + 1);
        const int index = std::clamp(wanted, 0, targetDocument->pageCount());
        if (targetDocument->insertPage(moved[i].page, index)) {
            origins.push_back(moved[i].index);
            placed.push_back(moved[i].page->pageIndex());
        } else {
            // Never lose a page: it goes back where it came from.
            sourceDocument->insertPage(moved[i].page, std::clamp(moved[i].index, 0, sourceDocument->pageCount()));
        }
    }
    if (UndoManager* undo = undoManagerOf(owner); undo && !placed.empty()) {
        const QPointer<ZVPDFView> guardedSource(source);
        const QPointer<ZVPDFView> guardedTarget(target);
        const QPointer<ZVPDFView> guardedOwner(owner);
        // Source and target trade places but the owner stays, so undo and redo of one move remain
        // with the same view's manager.
        undo->registerUndo(owner, [guardedSource, guardedTarget, guardedOwner, placed, origins] {
            if (guardedSource && guardedTarget && guardedOwner)
                relocate(guardedTarget, placed, guardedSource, origins, guardedOwner);
        });
        undo->setActionName(tr("Move Pages"));
    }
    return placed;
}

} // namespace

// Null for a null view; the edits then still happen but register no undo.
UndoManager* undoManagerOf(ZVPDFView* view)
{
    return view ? view->undoManager() : nullptr;
}

// An index outside 0 to the page count inserts nothing. Null pages use up no index: a page, a null
// and a page inserted at 4 ask for 4 and 5.
std::vector<int> insertPages(ZVPDFView* view, const std::vector<std::shared_ptr<PDFPage>>& pages, int index,
                             const QString& actionName)
{
    std::vector<int> placed;
    auto document = documentOf(view);
    if (!document || index < 0 || index > document->pageCount())
        return placed;
    std::vector<PageAt> entries;
    for (const auto& page : pages)
        if (page)
            entries.push_back(PageAt{index + int(entries.size()), page});
    putPages(view, entries, actionName);
    // Read after all insertions, and only for pages that now belong to this document, so refused
    // ones drop out.
    for (const PageAt& entry : entries)
        if (entry.page->document() == document)
            placed.push_back(entry.page->pageIndex());
    return placed;
}

PageInsertion::PageInsertion(ZVPDFView* view, std::vector<std::shared_ptr<PDFPage>> pages, int index,
                             QString actionName)
    : m_view(view), m_document(documentOf(view)), m_pages(std::move(pages)), m_index(index),
      m_actionName(std::move(actionName))
{
}

// True while pages remain. False also means that the view is gone or shows another document, so it
// doesn't prove that all pages went in. The clock is read after a page is handled, so even a
// budget of 0 advances by one page.
bool PageInsertion::step(int budgetMs)
{
    if (!m_view || !m_document || documentOf(m_view) != m_document)
        return false;
    QElapsedTimer clock;
    clock.start();
    while (m_next < m_pages.size()) {
        const auto& page = m_pages[m_next++];
        // Counts the pages placed, not those tried, so a null or refused page leaves no gap.
        const int at = std::clamp(m_index + int(m_placed.size()), 0, m_document->pageCount());
        if (page && m_document->insertPage(page, at))
            m_placed.push_back(page);
        if (clock.elapsed() >= budgetMs)
            break;
    }
    return m_next < m_pages.size();
}

// Meant to be called once, after the last step, as a call that finds placed pages registers an
// undo. Indexes are looked up now because the document may have changed between steps; pages no
// longer in it are left out.
std::vector<int> PageInsertion::finish()
{
    std::vector<int> placed;
    for (const auto& page : m_placed)
        if (m_document && page->document() == m_document)
            placed.push_back(page->pageIndex());
    std::sort(placed.begin(), placed.end());
    if (UndoManager* undo = undoManagerOf(m_view); undo && !placed.empty()) {
        const QPointer<ZVPDFView> guarded(m_view);
        const QString name = m_actionName;
        undo->registerUndo(m_view.data(), [guarded, placed, name] {
            if (guarded)
                takePages(guarded, placed, name);
        });
        undo->setActionName(name);
    }
    return placed;
}

std::vector<PageAt> removePages(ZVPDFView* view, std::vector<int> indexes, const QString& actionName)
{
    return takePages(view, std::move(indexes), actionName);
}

void rotatePages(ZVPDFView* view, const std::vector<int>& indexes, int degrees)
{
    turnPages(view, indexes, degrees);
}

// `dropIndex` counts the pages as they lie before the move. The undo goes to the target's manager.
std::vector<int> movePages(ZVPDFView* source, std::vector<int> indexes, ZVPDFView* target, int dropIndex)
{
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    int insertAt = dropIndex;
    // Within one document, moved pages in front of the drop point leave first and shift it down:
    // moving 1 and 4 to 3 inserts at 2 and 3, which puts both in front of the old page 3.
    if (documentOf(source) && documentOf(source) == documentOf(target))
        insertAt -= int(std::count_if(indexes.begin(), indexes.end(), [dropIndex](int i) { return i < dropIndex; }));
    std::vector<int> to;
    for (size_t i = 0; i < indexes.size(); ++i)
        to.push_back(insertAt + int(i));
    return relocate(source, std::move(indexes), target, std::move(to), target);
}

} // namespace PDFPageEdits

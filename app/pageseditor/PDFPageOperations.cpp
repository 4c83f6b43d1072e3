/*
 * Turns page edits asked of a view into edits of the document it shows. The edits look up the
 * view's document and undo manager and hand both to ZVPageEdits, which does the work; a null view
 * becomes a null document and a null undo manager. A move looks up the documents of both views but
 * registers with the target's undo manager.
 */
#include "pageseditor/PDFPageOperations.h"

#include "foundation/UndoManager.h"
#include "pdfview/ZVPDFView.h"

#include <QCoreApplication>

namespace PDFPageOperations {

namespace {

std::shared_ptr<PDFDocument> documentOf(ZVPDFView* view)
{
    return view ? view->document() : nullptr;
}

} // namespace

UndoManager* undoManagerOf(ZVPDFView* view)
{
    return view ? view->undoManager() : nullptr;
}

std::vector<int> insertPages(ZVPDFView* view, const std::vector<std::shared_ptr<PDFPage>>& pages, int index,
                             const QString& actionName)
{
    return ZVPageEdits::insertPages(documentOf(view), undoManagerOf(view), pages, index, actionName);
}

PageInsertion::PageInsertion(ZVPDFView* view, std::vector<std::shared_ptr<PDFPage>> pages, int index,
                             QString actionName)
    : m_view(view)
    , m_insertion(documentOf(view), undoManagerOf(view), std::move(pages), index, std::move(actionName))
{
}

bool PageInsertion::step(int budgetMs)
{
    // The insertion keeps the document the view had at construction. Once the view shows another
    // one, further steps would fill a document no longer on show, so they stop here; finish()
    // makes no such check.
    if (!m_view || !m_insertion.document() || documentOf(m_view) != m_insertion.document())
        return false;
    return m_insertion.step(budgetMs);
}

std::vector<PageAt> removePages(ZVPDFView* view, std::vector<int> indexes, const QString& actionName)
{
    return ZVPageEdits::removePages(documentOf(view), undoManagerOf(view), std::move(indexes), actionName);
}

void rotatePages(ZVPDFView* view, const std::vector<int>& indexes, int degrees)
{
    ZVPageEdits::rotatePages(documentOf(view), undoManagerOf(view), indexes, degrees,
                             QCoreApplication::translate("PDFPageOperations", "Rotate Pages"));
}

std::vector<int> movePages(ZVPDFView* source, std::vector<int> indexes, ZVPDFView* target, int dropIndex)
{
    return ZVPageEdits::movePages(documentOf(source), std::move(indexes), documentOf(target), dropIndex,
                                  undoManagerOf(target));
}

} // namespace PDFPageOperations

#include "sidebar/PDFSearchResultsModel.h"

#include "controls/ZVTableView.h"
#include "pdfview/PDFViewSearcher.h"

#include <QPoint>

PDFSearchResultsModel::PDFSearchResultsModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void PDFSearchResultsModel::setSearcher(PDFViewSearcher* searcher)
{
    m_searcher = searcher;
    reload();
}

int PDFSearchResultsModel::searcherRowCount() const
{
    if (!m_searcher || !m_searcher->matchedItems())
        return 0;
    return int(m_searcher->matchedItems()->size());
}

void PDFSearchResultsModel::reload()
{
    beginResetModel();
    m_snippets.clear();
    m_rowCount = searcherRowCount();
    endResetModel();
}

void PDFSearchResultsModel::appendRows(int first, int end)
{
    const int available = searcherRowCount();
    if (first != m_rowCount || end > available || end < first) {
        reload();
        return;
    }
    if (end == first)
        return;
    beginInsertRows(QModelIndex(), first, end - 1);
    m_rowCount = end;
    endInsertRows();
}

const PDFViewSearchRow* PDFSearchResultsModel::rowAt(int row) const
{
    if (row < 0 || row >= m_rowCount || row >= searcherRowCount())
        return nullptr;
    return &(*m_searcher->matchedItems())[size_t(row)];
}

bool PDFSearchResultsModel::isGroupRow(int row) const
{
    const PDFViewSearchRow* item = rowAt(row);
    return item && item->isGroup();
}

PDFSearchSnippet PDFSearchResultsModel::snippetAt(int row) const
{
    const PDFViewSearchRow* item = rowAt(row);
    if (!item || !item->selection)
        return {};
    auto found = m_snippets.constFind(row);
    if (found == m_snippets.cend())
        found = m_snippets.insert(row, PDFSearchSnippet::ofMatch(*item->selection));
    return *found;
}

int PDFSearchResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

QVariant PDFSearchResultsModel::data(const QModelIndex& index, int role) const
{
    const PDFViewSearchRow* item = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!item)
        return {};
    if (item->isGroup()) {
        switch (role) {
        case Qt::DisplayRole:
            return item->page->pageIndex() + 1;
        case ZVTableView::GroupRowRole:
            return true;
        default:
            return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return snippetAt(index.row()).text;
    case keywordRole: {
        const PDFSearchSnippet snippet = snippetAt(index.row());
        return QPoint(int(snippet.keywordStart), int(snippet.keywordLength));
    }
    case ZVTableView::GroupRowRole:
        return false;
    default:
        return {};
    }
}

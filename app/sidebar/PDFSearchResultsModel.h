#pragma once

#include "pdfview/PDFViewSearcher.h"
#include "sidebar/PDFSearchSnippet.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>


// The rows of one searcher as a list model: page rows (Qt::DisplayRole the page number from 1,
// ZVTableView::GroupRowRole true) and match rows (Qt::DisplayRole the snippet's text,
// keywordRole the match's place in it as QPoint(start, length)). Rows are read from the
// searcher on every request; only the snippets of rows that were shown are kept, since a
// search can find tens of thousands of matches.
class PDFSearchResultsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { keywordRole = Qt::UserRole + 0x5E01 };

    explicit PDFSearchResultsModel(QObject* parent = nullptr);

    PDFViewSearcher* searcher() const { return m_searcher; }
    // Shows the rows of another searcher (or none).
    void setSearcher(PDFViewSearcher* searcher);
    // Forgets every row and reads them again.
    void reload();
    // The searcher appended rows [first, end); anything else than rows right after the ones
    // shown reloads the whole list.
    void appendRows(int first, int end);

    const PDFViewSearchRow* rowAt(int row) const;
    bool isGroupRow(int row) const;
    PDFSearchSnippet snippetAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    int searcherRowCount() const;

    QPointer<PDFViewSearcher> m_searcher;
    // What the list has announced; the searcher may be ahead of it between two batches.
    int m_rowCount = 0;
    mutable QHash<int, PDFSearchSnippet> m_snippets;
};

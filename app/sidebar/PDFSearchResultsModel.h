#pragma once

#include "pdfview/PDFViewSearcher.h"
#include "sidebar/PDFSearchSnippet.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

// The rows of one searcher as a list model: page rows (Qt::DisplayRole the page number from 1,
// Qt::AccessibleTextRole "Page 4", ZVTableView::GroupRowRole true) and match rows (Qt::DisplayRole the snippet's text,
// keywordRole the match's place in it as QPoint(start, length)). Rows are read from the
// searcher on every request.
//
// A search can find tens of thousands of matches while the list is in use, so the list never
// waits for them: new rows go into the list in a few large steps (the first batch at once, so
// its first match can be selected, later ones together at most every `appendInterval` ms). Each
// step makes the list lay every one of its rows out again (Qt's tree view knows no other way for
// rows added at its top level), some 200 ms at the 900,000 rows of a common word in a book of
// 48,000 pages: the list holds the first `rowsListedAtFirst` rows, and more (each time at most
// twice as many) as its owner asks for them: when the list is scrolled to its end, taken there by
// the End key or stepped past by the next match. (Not through Qt's fetchMore, which the tree view
// asks for at every layout.)
// and a snippet is made on a worker thread when its row is first asked for (reading a page's
// text takes the document's lock, which the search itself holds while it reads pages). Until
// it arrives the row shows no text; then the row is announced as changed. Only the snippets of
// rows asked for are kept.
class PDFSearchResultsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { keywordRole = Qt::UserRole + 0x5E01 };
    static constexpr int appendInterval = 100;
    // The rows listed before the list is scrolled to its end.
    static constexpr int rowsListedAtFirst = 20000;

    explicit PDFSearchResultsModel(QObject* parent = nullptr);
    ~PDFSearchResultsModel() override;

    PDFViewSearcher* searcher() const { return m_searcher; }
    // Shows the rows of another searcher (or none).
    void setSearcher(PDFViewSearcher* searcher);
    // Forgets every row and reads them again.
    void reload();
    // The searcher appended rows [first, end); anything else than rows right after the ones
    // listed or waiting reloads the whole list. The first rows of a list go in at once, later
    // ones with the next step.
    void appendRows(int first, int end);
    // Puts the rows waiting into the list now, as many as it holds.
    void flushRows();
    // How many rows the list holds before it is scrolled to its end, from the next search on
    // (rowsListedAtFirst unless set).
    void setRowsListedAtFirst(int rows) { m_rowsListedAtFirst = std::max(1, rows); }

    const PDFViewSearchRow* rowAt(int row) const;
    bool isGroupRow(int row) const;
    // The snippet of a match row once it was made; empty before (asking for the row's text
    // starts making it).
    bool hasSnippet(int row) const { return m_snippets.contains(row); }
    PDFSearchSnippet snippetAt(int row) const { return m_snippets.value(row); }

    // Whether rows were found beyond those the list holds (see above), and listing more of them.
    bool holdsRowsBack() const;
    void listMoreRows();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Asked for every row each time the list lays its rows out: answered from the row count
    // alone, without the base class's round of virtual calls.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The one column's name, "Match", which assistive technology reads for the column.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct SnippetJob;
    int searcherRowCount() const;
    void requestSnippet(int row) const;
    void startSnippetJob() const;
    void snippetsMade(const std::shared_ptr<SnippetJob>& job);

    QPointer<PDFViewSearcher> m_searcher;
    // What the list has announced; the searcher may be ahead of it between two batches.
    int m_rowCount = 0;
    // The end of the rows the searcher announced, listed or not.
    int m_pendingEnd = 0;
    // How many rows the list holds at most; raised as it is scrolled to its end.
    int m_rowsListedAtFirst = rowsListedAtFirst;
    int m_listLimit = rowsListedAtFirst;
    QTimer m_appendTimer;
    mutable QHash<int, PDFSearchSnippet> m_snippets;
    // Rows whose snippet is wanted and not being made yet, and whether a job runs.
    mutable std::vector<int> m_wanted;
    mutable QHash<int, bool> m_requested;
    mutable bool m_jobRunning = false;
    // Bumped whenever the rows are read afresh: snippets made for older rows are dropped.
    quint64 m_generation = 0;
    // One worker: snippets come in the order they were asked for, and the search keeps the
    // other cores.
    mutable QThreadPool m_workers;
};

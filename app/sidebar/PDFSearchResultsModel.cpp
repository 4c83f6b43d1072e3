/*
 * Lists a searcher's rows in steps and fills in their snippets later. Three ends are kept apart:
 * what the searcher holds, what it has announced (m_pendingEnd) and what the list has announced
 * (m_rowCount). appendRows moves the second, and flushRows lets the third catch up as far as
 * m_listLimit. When data() meets a match without a snippet it queues the row. One job at a time
 * then makes snippets on the worker, and snippetsMade stores them on the main thread and starts
 * the next job. reload() starts everything afresh and outdates the job still running.
 */
#include "sidebar/PDFSearchResultsModel.h"

#include "controls/ZVTableView.h"
#include "pdfview/PDFViewSearcher.h"

#include <QPoint>

#include <algorithm>
#include <limits>

namespace {

// Rows whose snippets one job makes: what is asked for together (the rows coming into view) is
// announced together.
constexpr size_t kSnippetsPerJob = 24;

} // namespace

// The matches a worker makes snippets of, and what it made. Made and dropped on the main thread;
// the worker only reads the selections and fills `snippets`.
struct PDFSearchResultsModel::SnippetJob {
    quint64 generation = 0;
    // The four vectors run in parallel: entry i of each belongs to the same match, so a row that
    // is skipped must be left out of all of them.
    std::vector<int> rows;
    std::vector<PDFSelection> matches;
    std::vector<PDFSearchSnippet::Neighbours> neighbours;
    std::vector<PDFSearchSnippet> snippets;
};

PDFSearchResultsModel::PDFSearchResultsModel(QObject* parent)
    : QAbstractListModel(parent)
{
    m_workers.setMaxThreadCount(1);
    m_appendTimer.setSingleShot(true);
    m_appendTimer.setInterval(appendInterval);
    connect(&m_appendTimer, &QTimer::timeout, this, &PDFSearchResultsModel::flushRows);
}

PDFSearchResultsModel::~PDFSearchResultsModel()
{
    // A job still running posts its snippets to this model; it must be done before the model goes.
    m_workers.clear();
    // clear() drops only jobs that have not started, so the one under way is waited for. Its
    // queued call needs no care: Qt discards it along with this object.
    m_workers.waitForDone();
}

void PDFSearchResultsModel::setSearcher(PDFViewSearcher* searcher)
{
    m_searcher = searcher;
    reload();
}

int PDFSearchResultsModel::searcherRowCount() const
{
    // The pointer turns null by itself when the searcher is destroyed, so the count falls to 0 and
    // rowAt() finds nothing.
    if (!m_searcher || !m_searcher->matchedItems())
        return 0;
    return int(m_searcher->matchedItems()->size());
}

void PDFSearchResultsModel::reload()
{
    beginResetModel();
    m_appendTimer.stop();
    ++m_generation;
    m_snippets.clear();
    m_wanted.clear();
    // Rows may be asked for again from here on. m_jobRunning stays as it is: the job under way
    // still reports back, and snippetsMade then starts on the rows wanted since.
    m_requested.clear();
    m_listLimit = m_rowsListedAtFirst;
    // Rows the searcher already has count as announced, so the next batch must begin here. With
    // 30,000 rows and a limit of 20,000, m_pendingEnd is 30,000 and m_rowCount 20,000.
    m_pendingEnd = searcherRowCount();
    m_rowCount = std::min(m_pendingEnd, m_listLimit);
    endResetModel();
}

void PDFSearchResultsModel::appendRows(int first, int end)
{
    const int available = searcherRowCount();
    // With m_pendingEnd at 50, rows [50, 80) are taken on; [40, 80) or [60, 80) would repeat or
    // miss rows, so the list is read again.
    if (first != m_pendingEnd || end > available || end < first) {
        reload();
        return;
    }
    m_pendingEnd = end;
    // A running timer is not started again: a steady stream of batches would otherwise keep
    // putting the step off.
    if (m_rowCount == 0)
        flushRows();
    else if (!m_appendTimer.isActive())
        m_appendTimer.start();
}

void PDFSearchResultsModel::flushRows()
{
    m_appendTimer.stop();
    // The searcher may by now hold fewer rows than it announced, hence its count here. The list
    // only grows in this method; fewer rows take a reload.
    const int end = std::min({m_pendingEnd, searcherRowCount(), m_listLimit});
    if (end <= m_rowCount)
        return;
    // Qt wants the last row itself, not the end: going from 50 rows to 80 inserts 50 to 79.
    beginInsertRows(QModelIndex(), m_rowCount, end - 1);
    m_rowCount = end;
    endInsertRows();
}

bool PDFSearchResultsModel::holdsRowsBack() const
{
    // Rows merely waiting for the timer are not held back; the list must also be full to its
    // limit.
    return m_rowCount >= m_listLimit && std::min(m_pendingEnd, searcherRowCount()) > m_rowCount;
}

void PDFSearchResultsModel::listMoreRows()
{
    if (!holdsRowsBack())
        return;
    // Doubled in 64 bits, so a limit above half of int's range stops at the maximum instead of
    // overflowing.
    m_listLimit = int(std::min<qint64>(std::numeric_limits<int>::max(), 2 * qint64(m_listLimit)));
    flushRows();
}

QModelIndex PDFSearchResultsModel::index(int row, int column, const QModelIndex& parent) const
{
    return !parent.isValid() && column == 0 && row >= 0 && row < m_rowCount ? createIndex(row, 0) : QModelIndex();
}

Qt::ItemFlags PDFSearchResultsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || index.row() >= m_rowCount)
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

const PDFViewSearchRow* PDFSearchResultsModel::rowAt(int row) const
{
    // Without a searcher the count is 0, so passing this check also means m_searcher can be
    // dereferenced. The pointer returned leads into the searcher's own list: use it at once rather
    // than keep it.
    if (row < 0 || row >= m_rowCount || row >= searcherRowCount())
        return nullptr;
    return &(*m_searcher->matchedItems())[size_t(row)];
}

bool PDFSearchResultsModel::isGroupRow(int row) const
{
    const PDFViewSearchRow* item = rowAt(row);
    return item && item->isGroup();
}

void PDFSearchResultsModel::requestSnippet(int row) const
{
    // A view asks for several roles of a row, and again at each paint; the row is queued once
    // until the next reload.
    if (m_requested.contains(row))
        return;
    m_requested.insert(row, true);
    m_wanted.push_back(row);
    // The first request starts a job with that row alone, and later ones gather while it runs: of
    // 20 rows coming into view, one goes first and the other 19 follow together.
    if (!m_jobRunning)
        startSnippetJob();
}

void PDFSearchResultsModel::startSnippetJob() const
{
    auto job = std::make_shared<SnippetJob>();
    job->generation = m_generation;
    // The rows asked for last first: they are the ones on screen now.
    while (!m_wanted.empty() && job->rows.size() < kSnippetsPerJob) {
        // With rows 1 to 30 waiting in that order, this job takes 30 down to 7 and leaves the rest
        // for the next.
        const int row = m_wanted.back();
        m_wanted.pop_back();
        const PDFViewSearchRow* item = rowAt(row);
        if (!item || !item->selection)
            continue;
        job->rows.push_back(row);
        // The job gets its own selection and neighbours here on the main thread, so the worker
        // never reads the searcher's list, which may change meanwhile.
        job->matches.push_back(*item->selection);
        job->neighbours.push_back(PDFSearchSnippet::neighboursOf(*item->selection));
    }
    // Every waiting row may have been skipped. The flag then stays false, so the next request can
    // start a job.
    if (job->rows.empty())
        return;
    // Set here and cleared in snippetsMade, both on the main thread, so it needs no lock.
    m_jobRunning = true;
    auto* self = const_cast<PDFSearchResultsModel*>(this);
    m_workers.start([self, job]() mutable {
        job->snippets.reserve(job->matches.size());
        for (size_t i = 0; i < job->matches.size(); ++i)
            job->snippets.push_back(PDFSearchSnippet::ofMatch(job->matches[i], job->neighbours[i]));
        // The job, with the pages its matches hold, goes back to the main thread whole.
        QMetaObject::invokeMethod(
            self, [self, job = std::move(job)] { self->snippetsMade(job); }, Qt::QueuedConnection);
    });
}

void PDFSearchResultsModel::snippetsMade(const std::shared_ptr<SnippetJob>& job)
{
    // Cleared for an outdated job too, or no later request would start one.
    m_jobRunning = false;
    if (job->generation == m_generation) {
        // Both start outside the possible rows, so the first row made sets them. Rows 12, 9 and 11
        // are announced as one range, 9 to 12.
        int first = m_rowCount;
        int last = -1;
        for (size_t i = 0; i < job->rows.size(); ++i) {
            const int row = job->rows[i];
            m_snippets.insert(row, job->snippets[i]);
            first = std::min(first, row);
            last = std::max(last, row);
        }
        if (last >= first && last < m_rowCount)
            emit dataChanged(index(first), index(last), {Qt::DisplayRole, Qt::AccessibleTextRole, keywordRole});
    }
    if (!m_wanted.empty())
        startSnippetJob();
}

QVariant PDFSearchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return ZVTableView::columnTitle(section, orientation, role, {tr("Match")});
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
        case Qt::AccessibleTextRole:
            return tr("Page %1").arg(item->page->pageIndex() + 1);
        case ZVTableView::GroupRowRole:
            return true;
        default:
            return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case keywordRole: {
        const auto found = m_snippets.constFind(index.row());
        if (found == m_snippets.cend()) {
            // The answer below is a placeholder; dataChanged makes the view ask again. A start of
            // -1 tells the cell there is no keyword to mark.
            requestSnippet(index.row());
            return role == keywordRole ? QVariant(QPoint(-1, 0)) : QVariant(QString());
        }
        if (role == keywordRole)
            return QPoint(int(found->keywordStart), int(found->keywordLength));
        return found->text;
    }
    case ZVTableView::GroupRowRole:
        return false;
    default:
        return {};
    }
}

/*
 * Turns the find notifications of a view's document into result rows. Once awakeFromNib has
 * subscribed, a changed query reaches begin, which clears the old rows and starts the document's
 * find. The document then reports back through match, which appends rows and lets flush announce
 * them in batches, and through end, which sends the remainder. Before each search and whenever the
 * view changes document, reset clears rows, counters and group pages together, so they describe
 * the same search.
 */
#include "pdfview/PDFViewSearcher.h"

#include "VQNotificationCenter.h"
#include "document/ZVDocument.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFDocumentNotificationInfo.h"
#include "pdfkit/core/PDFKitTypes.h"
#include "pdfkit/view/PDFView.h"
#include "pdfkit/view/PDFViewTypes.h"

#include <QVariantList>

namespace {

// The userInfo key of "PDFView_SearchDidFindMatches": the rows of the batch.
const QString kIndexSetKey = QStringLiteral("IndexSet");

} // namespace

std::optional<PDFViewSearchIndexRange> PDFViewSearchIndexRange::fromUserInfo(const QVariantMap& userInfo)
{
    const QVariantList list = userInfo.value(kIndexSetKey).toList();
    // A missing key gives an empty list, so it ends here too.
    if (list.size() != 2)
        return std::nullopt;
    return PDFViewSearchIndexRange{list.at(0).toInt(), list.at(1).toInt()};
}

PDFViewSearcher::PDFViewSearcher(QObject* parent)
    : QObject(parent)
{
}

PDFViewSearcher::~PDFViewSearcher()
{
    VQNotificationCenter::removeObserver(this, true);
}

void PDFViewSearcher::awakeFromNib()
{
    // A source still unset here is not observed later, since the setters only store the pointer.
    if (m_contents)
        VQNotificationCenter::addObserver(this, &PDFViewSearcher::onQueryStringChanged,
                                          PDFContentsQueryStringDidChangeNotification, m_contents.data());
    if (m_pdfView)
        VQNotificationCenter::addObserver(this, &PDFViewSearcher::onDocumentChanged, PDFViewDocumentChangedNotification,
                                          m_pdfView.data());
    // Covers a document the view already shows; later ones come through onDocumentChanged.
    bind();
}

bool PDFViewSearcher::isSearching() const
{
    const auto document = m_pdfView ? m_pdfView->document() : nullptr;
    return document && document->isFinding();
}

void PDFViewSearcher::bind()
{
    // Done before the returns, so the rows go even when the view now has no document.
    reset();
    if (!m_pdfView)
        return;
    const auto document = m_pdfView->document();
    if (!document)
        return;
    // Registrations for earlier documents stay (the handlers ignore them); a document shown
    // again is not registered twice, or each of its matches would be counted twice.
    std::erase_if(m_observedDocuments, [](const QPointer<QObject>& d) { return d.isNull(); });
    for (const auto& observed : m_observedDocuments)
        if (observed.data() == document.get())
            return;
    m_observedDocuments.emplace_back(document.get());
    VQNotificationCenter::addObserver(this, &PDFViewSearcher::match, PDFDocumentDidFindMatchNotification,
                                      document.get());
    VQNotificationCenter::addObserver(this, &PDFViewSearcher::end, PDFDocumentDidEndFindNotification, document.get());
}

void PDFViewSearcher::onDocumentChanged(const Notification&)
{
    bind();
}

void PDFViewSearcher::onQueryStringChanged(const Notification&)
{
    if (!m_contents)
        return;
    const QString query = m_contents->property("queryString").toString();
    // A missing property gives a null string as well. An empty but non-null query goes through
    // begin, which also clears the rows and then stops.
    if (query.isNull())
        reset();
    else
        begin(query);
}

void PDFViewSearcher::begin(const QString& query)
{
    // Comes before the checks, so a query that starts no search still removes the earlier results.
    reset();
    if (!m_pdfView)
        return;
    const auto document = m_pdfView->document();
    if (!document || !dynamic_cast<ZVDocument*>(document.get()))
        return;
    if (query.isEmpty())
        return;
    // Posted ahead of the find, so listeners hear of the beginning first even if a match is
    // reported from within beginFindString.
    VQNotificationCenter::post({PDFViewSearchDidBeginNotification, m_pdfView.data(), {}});
    document->beginFindString(query, NSCaseInsensitiveSearch);
}

bool PDFViewSearcher::isCurrentDocument(const QObject* object) const
{
    return m_pdfView && object && m_pdfView->document().get() == object;
}

void PDFViewSearcher::match(const Notification& notification)
{
    // Another document's match leaves everything as it was (also a results list of none).
    if (!isCurrentDocument(notification.object))
        return;
    if (!m_matchedItems)
        m_matchedItems.emplace();
    const auto found = PDFDocumentFoundSelectionInfo::fromUserInfo(notification.userInfo).selection;
    if (!found)
        return;
    const PDFSelection& selection = *found;
    // Counts matches, not rows: a selection without pages is counted here but adds no row.
    ++m_realMatchedCount;
    const auto pages = selection.pages();
    if (!pages.empty()) {
        const auto& page = pages.front();
        // The insertion succeeds only for a page not seen in this search, so the heading is added
        // once. Two matches on one page and then one on another give five rows: heading, match,
        // match, heading, match.
        if (m_groupPages.insert(page.get()).second) {
            m_matchedItems->push_back({page, std::nullopt});
            ++m_pendingMatchCount;
        }
        m_matchedItems->push_back({nullptr, selection});
        ++m_pendingMatchCount;
    }
    // Tested after both rows are in, so a heading never goes out without its first match. With 29
    // rows pending, a match on a new page makes a batch of 31.
    if (m_pendingMatchCount >= batchSize)
        flush();
}

void PDFViewSearcher::flush()
{
    if (!m_matchedItems || m_pendingMatchCount <= 0)
        return;
    const int count = int(m_matchedItems->size());
    // The pending rows are the last ones: after a batch [0, 31), 12 more rows give [31, 43).
    const QVariantList range{count - m_pendingMatchCount, count};
    // Zeroed before posting, so a flush caused by a listener cannot announce these rows again.
    m_pendingMatchCount = 0;
    VQNotificationCenter::post({PDFViewSearchDidFindMatchesNotification, m_pdfView.data(), {{kIndexSetKey, range}}});
}

void PDFViewSearcher::end(const Notification& notification)
{
    if (!isCurrentDocument(notification.object))
        return;
    // The last rows, fewer than batchSize, must reach listeners before the end does.
    flush();
    VQNotificationCenter::post({PDFViewSearchDidEndNotification, m_pdfView.data(), {}});
}

void PDFViewSearcher::reset()
{
    // Remembered now because the cancel is announced last, when listeners already find
    // matchedItems empty.
    const bool hadRows = m_matchedItems.has_value();
    m_matchedItems.reset();
    m_groupPages.clear();
    m_realMatchedCount = 0;
    m_pendingMatchCount = 0;
    m_lastSelectedRow = -1;
    if (!m_pdfView)
        return;
    if (const auto document = m_pdfView->document())
        document->cancelFindString();
    if (hadRows)
        VQNotificationCenter::post({PDFViewSearchDidCancelNotification, m_pdfView.data(), {}});
}

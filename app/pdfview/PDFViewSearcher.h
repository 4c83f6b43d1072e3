#pragma once

#include "pdfview/PDFViewQueryNotification.h"

#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSelection.h"
#include "pdfkit/view/PDFView.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <deque>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

struct Notification;

// Notifications a searcher posts, object its view.
inline constexpr char PDFViewSearchDidBeginNotification[] = "PDFView_SearchDidBegin";
// userInfo "IndexSet": the new rows, as a QVariantList of two ints [first, end) (see
// PDFViewSearchIndexRange).
inline constexpr char PDFViewSearchDidFindMatchesNotification[] = "PDFView_SearchDidFindMatches";
inline constexpr char PDFViewSearchDidEndNotification[] = "PDFView_SearchDidEnd";
inline constexpr char PDFViewSearchDidCancelNotification[] = "PDFView_SearchDidCancel";

// The rows of a "PDFView_SearchDidFindMatches" batch: [first, end).
struct PDFViewSearchIndexRange {
    int first = 0;
    int end = 0;
    static std::optional<PDFViewSearchIndexRange> fromUserInfo(const QVariantMap& userInfo);
};

// One result row: a page heading the matches found on it (page set, no selection) or one
// match (selection set, no page).
struct PDFViewSearchRow {
    std::shared_ptr<PDFPage> page;
    std::optional<PDFSelection> selection;
    bool isGroup() const { return page != nullptr; }
};

// Runs the text search of one PDF view: searches the view's document whenever the tab's query
// changes, gathers the matches as rows grouped by page, and announces them to the results list
// in batches so the list grows in a few large steps rather than one per match.
//
// Rows are only ever appended during a search, each batch is announced once with exactly its
// new rows, and rows go away only all at once (reset), announced by "PDFView_SearchDidCancel"
// when there were any. Main thread only.
class PDFViewSearcher : public QObject {
    Q_OBJECT
public:
    // Pending rows that make a batch go out.
    static constexpr int batchSize = 30;

    explicit PDFViewSearcher(QObject* parent = nullptr);
    ~PDFViewSearcher() override;

    // The tab contents (source of the query) and the view to search; both weak. Set both,
    // then call awakeFromNib once.
    QObject* contents() const { return m_contents.data(); }
    void setContents(QObject* contents) { m_contents = contents; }
    PDFView* pdfView() const { return m_pdfView.data(); }
    void setPdfView(PDFView* view) { m_pdfView = view; }
    void awakeFromNib();

    // None until the first match of a search arrives; a search that finds nothing leaves none.
    // A deque: rows are only appended, and a search can find a hundred thousand matches;
    // growing a vector would move every row at once, stalling the window for tens of
    // milliseconds each time.
    using Rows = std::deque<PDFViewSearchRow>;
    const std::optional<Rows>& matchedItems() const { return m_matchedItems; }
    // Matches of this search (group rows not counted).
    int realMatchedCount() const { return m_realMatchedCount; }
    int pendingMatchCount() const { return m_pendingMatchCount; }
    // Row last selected in the results list (-1: none); the list keeps it, the searcher resets it.
    int lastSelectedRow() const { return m_lastSelectedRow; }
    void setLastSelectedRow(int row) { m_lastSelectedRow = row; }
    bool isSearching() const;

    // Cancels any running find, then starts one for `query` (nothing for an empty query or a
    // document that is not the application's).
    void begin(const QString& query);
    // Forgets the rows and cancels the running find.
    void reset();

private:
    void bind();
    void flush();
    void match(const Notification& notification);
    void end(const Notification& notification);
    void onQueryStringChanged(const Notification& notification);
    void onDocumentChanged(const Notification& notification);
    bool isCurrentDocument(const QObject* object) const;

    QPointer<QObject> m_contents;
    QPointer<PDFView> m_pdfView;
    std::optional<Rows> m_matchedItems;
    // Pages that already head a group, so each match finds its group without walking every
    // row. Pages are told apart by identity: a document has one page object per page, and
    // asking a page for its index walks the document's page list.
    std::unordered_set<const PDFPage*> m_groupPages;
    int m_realMatchedCount = 0;
    int m_pendingMatchCount = 0;
    int m_lastSelectedRow = -1;
    // Documents whose find notifications are observed (registered once per document).
    std::vector<QPointer<QObject>> m_observedDocuments;
};

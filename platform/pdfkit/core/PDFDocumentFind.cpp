// Search. The worker thread reads page text by page index straight from the document core
// (no page objects are made for pages without matches, so starting a search costs nothing on
// the main thread) and keeps each page's search text packed, within a budget, so a repeated
// search skips most extraction; once through, it lets go of what it parsed to read the pages.
//
// The main thread must never wait for the worker: the worker holds the document's lock while
// it extracts a page's text, for several milliseconds at a time. So the worker hands over, with
// each page's matches, the page's index and its page object; as long as the page list has not
// changed since the search began, the main thread makes the page from those without taking the
// lock. The text geometry of each page with matches stays with the document (PageTextCache), so
// showing a match needs neither the lock nor a second reading; and where the main thread does
// want the lock, the page being read is called off for it and read again after. Results are posted in short turns (a few milliseconds, a bounded number of matches),
// each turn re-posting itself for the rest, so the event loop keeps turning however many
// matches arrive at once (a repeated search hands over every match of the document at once).
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFDocumentNotificationInfo.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSelection.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/Private.h"
#include "pdfkit/core/internal/RecentPageParts.h"

#include "foundation/NotificationCenter.h"
#include "foundation/WorkerPool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVariant>

#include <deque>
#include <optional>
#include <mutex>
#include <thread>
#include <unordered_set>

using namespace zvmu;

namespace {

// How much of the results one turn of the main thread posts.
constexpr qint64 kTurnBudgetNs = 4'000'000;
constexpr int kMatchesPerTurn = 256;
// How often the worker hands what it found over to the main thread.
constexpr qint64 kHandOverMs = 33;
// How many times in a row reading a page gives way to the main thread.
constexpr int kTimesGivingWay = 3;
// Giving memory back to the system holds the C library's heaps for a moment: worth it only after
// a search that read enough pages to leave megabytes behind.
constexpr int kPagesWorthGivingBack = 256;
// How many pages the worker reads before it lets go of what MuPDF parsed for them. Let go only at
// the end, a long document's objects grew the worker's heap by tens of megabytes, and giving those
// back held that heap, and any thread freeing into it, for 30-50 ms.
constexpr int kPagesBetweenReleases = 1024;
// The text of the pages with matches that is worth giving back to the system once the matches
// are gone: the search worker read it, so it lies in that thread's heap, which the C library keeps
// whole for later use by that thread, and the worker has ended.
constexpr size_t kTextWorthGivingBack = 4u << 20;

// A kept reference to a page object; dropped without the document's lock (a reference to an
// indirect object touches no document state).
class KeptObject {
public:
    KeptObject() = default;
    explicit KeptObject(pdf_obj* obj)
        : m_obj(obj)
    {
    }
    KeptObject(KeptObject&& other) noexcept
        : m_obj(std::exchange(other.m_obj, nullptr))
    {
    }
    KeptObject& operator=(KeptObject&& other) noexcept
    {
        std::swap(m_obj, other.m_obj);
        return *this;
    }
    KeptObject(const KeptObject&) = delete;
    KeptObject& operator=(const KeptObject&) = delete;
    ~KeptObject()
    {
        if (m_obj)
            pdf_drop_obj(ctx(), m_obj);
    }
    pdf_obj* get() const { return m_obj; }
    // The reference, given up to the caller.
    pdf_obj* release() { return std::exchange(m_obj, nullptr); }
    // For a call that may take the reference over (it then sets it to null).
    pdf_obj** slot() { return &m_obj; }

private:
    pdf_obj* m_obj = nullptr;
};

struct PageHits {
    int index = -1; // in the page list as the worker read it
    int objectNumber = 0;
    KeptObject object;
    std::vector<std::pair<int, int>> ranges;
};

// The pages a search visits: by index while the page tree stays as it was when the search
// began; after an edit, the pages then in the document that were not searched yet, in their
// new order, so no page is skipped or searched twice. The caller holds the document's lock.
class PageWalk {
public:
    PageWalk(DocCore* core, int pages, quint64 generation)
        : m_core(core)
        , m_pages(pages)
        , m_generation(generation)
    {
    }

    // Index (in the tree as it is now) of the next page to search; -1 at the end.
    int next(fz_context* c)
    {
        if (m_core->pageTreeGeneration != m_generation)
            relist(c);
        if (!m_listed)
            return m_next < m_pages ? m_next++ : -1;
        while (m_nextListed < m_listed->size()) {
            const int index = pageNumberOfObject(c, m_core, (*m_listed)[m_nextListed++]);
            if (index >= 0)
                return index;
        }
        return -1;
    }
    void searched(int objectNumber) { m_searched.insert(objectNumber); }

private:
    void relist(fz_context* c)
    {
        m_generation = m_core->pageTreeGeneration;
        m_listed.emplace();
        m_nextListed = 0;
        MuError e;
        const int count = countPages(c, m_core->doc, &e);
        for (int i = 0; i < count; ++i) {
            pdf_obj* obj = pageObject(c, m_core, i, &e);
            if (!obj)
                continue;
            const int num = pdf_to_num(c, obj);
            pdf_drop_obj(c, obj);
            if (!m_searched.contains(num))
                m_listed->push_back(num);
        }
    }

    DocCore* m_core;
    int m_pages;
    quint64 m_generation;
    int m_next = 0;
    std::optional<std::vector<int>> m_listed; // object numbers, once the tree was edited
    size_t m_nextListed = 0;
    std::unordered_set<int> m_searched;
};

} // namespace

struct FindState {
    std::atomic<bool> cancelled{false};
    std::thread worker;
    // Set by the worker before it hands its last over: it read many pages.
    std::atomic<bool> worthGivingBack{false};
    DocCorePtr core;

    // Main thread only.
    quint64 pageListGeneration = 0; // of the document when the search began
    std::deque<PageHits> pending;
    size_t nextRange = 0;                 // of pending.front()
    std::shared_ptr<PDFPage> currentPage; // of pending.front(), once its page find has begun
    int currentIndex = -1;
    bool workerDone = false;
    bool turnScheduled = false;

    // The page objects the main thread is done with whose pages it had made already, left for
    // the worker to drop. Dropping one takes MuPDF's allocation lock, which the worker reading a
    // page takes millions of times a second: on a loaded machine the main thread spun for it for
    // up to tens of milliseconds at a time. What is left once the worker has gone is dropped here.
    std::mutex unwantedMutex;
    std::vector<pdf_obj*> unwanted;

    FindState() = default;
    FindState(const FindState&) = delete;
    FindState& operator=(const FindState&) = delete;
    ~FindState()
    {
        for (pdf_obj* obj : unwanted)
            pdf_drop_obj(ctx(), obj);
    }

    // Main thread.
    void leaveToWorker(KeptObject& object)
    {
        if (!object.get())
            return;
        std::lock_guard lock(unwantedMutex);
        unwanted.push_back(object.release());
    }
    // Worker, without the document's lock.
    void dropUnwanted()
    {
        std::vector<pdf_obj*> objects;
        {
            std::lock_guard lock(unwantedMutex);
            objects.swap(unwanted);
        }
        for (pdf_obj* obj : objects)
            pdf_drop_obj(ctx(), obj);
    }
};

namespace {

// Every so many pages and once a search has been through them all, the page dictionaries MuPDF
// parsed to read them, and what it parsed with them, go again (a few thousand objects a hold of
// the lock, the main thread first), as after the document's first reading.
void letParsedPagesGo(DocCore* core, const std::atomic<bool>& cancelled)
{
    constexpr int kObjectsReleasedAHold = 4096;
    for (int from = 0; !cancelled; from += kObjectsReleasedAHold) {
        while (core->mutex.mainThreadWaiting() && !cancelled)
            std::this_thread::yield();
        std::lock_guard lock(core->mutex);
        if (from >= pdf_xref_len(ctx(), core->doc))
            break;
        releaseParsedObjects(ctx(), core->doc, from, kObjectsReleasedAHold);
    }
}

// Once what held the matches (the rows listed, their snippets) has gone too, on the next turns of
// the main thread, what was freed goes back to the system, off the main thread: giving back holds
// the C library's heaps for a moment.
void giveBackFreedMemorySoon()
{
    constexpr int kAfterMs = 500;
    if (QCoreApplication* application = QCoreApplication::instance())
        QTimer::singleShot(kAfterMs, application, [] { std::thread([] { returnFreedMemory(); }).detach(); });
}

void stopWorker(const std::shared_ptr<FindState>& state)
{
    if (!state)
        return;
    state->cancelled = true;
    // The page being read is not waited for.
    if (state->core)
        state->core->mutex.callOffYieldingWork();
    if (state->worker.joinable())
        state->worker.join();
}

} // namespace

std::vector<PDFSelection> PDFDocument::findString(const QString& string, int options)
{
    Q_UNUSED(options);
    std::vector<PDFSelection> out;
    if (string.isEmpty())
        return out;
    for (int i = 0; i < pageCount(); ++i) {
        auto page = pageAtIndex(i);
        if (!page)
            continue;
        for (auto [first, end] : zvpage::searchText(page.get())->find(string))
            out.emplace_back(page, first, end - first);
    }
    return out;
}

namespace {

// The page the worker found matches on, and its index now. Without page edits since the
// search began, the worker's index still holds and its page object makes the page; otherwise
// the page is looked up by its object (under the lock: a rare case).
std::shared_ptr<PDFPage> pageForHits(PDFDocument* document, const FindState& state, PageHits& hits, int* index)
{
    PDFDocumentPrivate* d = document->privateData();
    if (d->pageListGeneration == state.pageListGeneration) {
        *index = hits.index;
        return zvpage::pageAtIndexWithObject(document, hits.index, hits.object.slot());
    }
    if (!d->core)
        return nullptr;
    {
        std::lock_guard lock(d->core->mutex);
        *index = pageNumberOfObject(ctx(), d->core.get(), hits.objectNumber);
    }
    return document->pageAtIndex(*index);
}

} // namespace

namespace {

// Whether `state` is still the document's search, and running (an observer of a notification
// may have cancelled it, or begun another).
bool isLive(const PDFDocument* document, const std::shared_ptr<FindState>& state)
{
    return document->privateData()->find == state && !state->cancelled;
}

// What one turn of the main thread may post yet.
class TurnBudget {
public:
    TurnBudget() { m_clock.start(); }
    bool spent() const { return m_posted >= kMatchesPerTurn || timeSpent(); }
    bool timeSpent() const { return m_clock.nsecsElapsed() > kTurnBudgetNs; }
    bool matchesLeft() const { return m_posted < kMatchesPerTurn; }
    void posted() { ++m_posted; }

private:
    QElapsedTimer m_clock;
    int m_posted = 0;
};

enum class PageStart { ready, gone, stopped };

// Makes the page of the first pending hits the one whose matches are handed out, and tells
// that its page find begins; a page that left the document takes its hits with it. Once
// begun, a page that leaves the document while its matches are handed out ends them there.
PageStart startPageOfHits(PDFDocument* document, const std::shared_ptr<FindState>& state, PageHits& hits)
{
    if (state->currentPage) {
        if (document->privateData()->pageListGeneration != state->pageListGeneration
            && document->indexForPage(state->currentPage) < 0)
            state->nextRange = hits.ranges.size();
        return PageStart::ready;
    }
    int index = -1;
    state->currentPage = pageForHits(document, *state, hits, &index);
    state->currentIndex = index;
    if (!state->currentPage) {
        state->leaveToWorker(hits.object);
        state->pending.pop_front();
        return PageStart::gone;
    }
    state->nextRange = 0;
    NotificationCenter::defaultCenter().post(PDFDocumentDidBeginPageFindNotification, document,
                                             PDFDocumentPageIndexInfo{index}.toUserInfo());
    return isLive(document, state) ? PageStart::ready : PageStart::stopped;
}

// Posts the page's matches not posted yet, as many as the turn allows; false when an observer
// stopped the search.
bool postMatchesOfPage(PDFDocument* document, const std::shared_ptr<FindState>& state, const PageHits& hits,
                       TurnBudget& budget)
{
    while (state->nextRange < hits.ranges.size() && budget.matchesLeft()) {
        const auto [first, end] = hits.ranges[state->nextRange++];
        PDFSelection selection(state->currentPage, first, end - first);
        NotificationCenter::defaultCenter().post(PDFDocumentDidFindMatchNotification, document,
                                                 PDFDocumentFoundSelectionInfo{selection}.toUserInfo());
        budget.posted();
        if (!isLive(document, state))
            return false;
        if (budget.timeSpent())
            break;
    }
    return true;
}

// The page's matches are all out: its hits go and its page find ends. False when an observer
// stopped the search.
bool endPageOfHits(PDFDocument* document, const std::shared_ptr<FindState>& state, PageHits& hits)
{
    const int index = state->currentIndex;
    state->currentPage.reset();
    state->leaveToWorker(hits.object);
    state->pending.pop_front();
    NotificationCenter::defaultCenter().post(PDFDocumentDidEndPageFindNotification, document,
                                             PDFDocumentPageIndexInfo{index}.toUserInfo());
    return isLive(document, state);
}

// The worker has told its last and touches nothing of this document's again, but its ending (the
// page walk's record of every page, its thread's MuPDF context) took the main thread 20-25 ms to
// wait for at 48,300 pages: it is waited for elsewhere. Once it has gone (its page walk, its MuPDF
// context), what the C library keeps of the memory it read with goes back to the system: given
// back by the worker itself, before those went, a search of 19,000 pages left 6 MB more resident.
void endSearch(PDFDocument* document, FindState& state)
{
    if (state.worker.joinable())
        std::thread([worker = std::move(state.worker), giveBack = state.worthGivingBack.load()]() mutable {
            worker.join();
            if (giveBack)
                returnFreedMemory();
        }).detach();
    document->privateData()->find.reset();
    NotificationCenter::defaultCenter().post(PDFDocumentDidEndFindNotification, document);
}

// One turn of posting results on the main thread: the pending pages' matches, in order, as far
// as the turn's budget reaches; `nextTurn` is queued for the rest. The search ends here once
// the worker is done and every match is out.
void postResultsTurn(PDFDocument* document, const std::shared_ptr<FindState>& state,
                     const std::weak_ptr<std::function<void()>>& nextTurn)
{
    state->turnScheduled = false;
    if (!isLive(document, state))
        return;
    TurnBudget budget;
    while (!state->pending.empty()) {
        if (budget.spent()) {
            if (const auto next = nextTurn.lock()) {
                state->turnScheduled = true;
                QMetaObject::invokeMethod(
                    document, [next] { (*next)(); }, Qt::QueuedConnection);
            }
            return;
        }
        PageHits& hits = state->pending.front();
        const PageStart start = startPageOfHits(document, state, hits);
        if (start == PageStart::stopped)
            return;
        if (start == PageStart::gone)
            continue;
        if (!postMatchesOfPage(document, state, hits, budget))
            return;
        if (state->nextRange < hits.ranges.size())
            continue; // the budget check at the top re-posts the rest
        if (!endPageOfHits(document, state, hits))
            return;
    }
    if (state->workerDone)
        endSearch(document, *state);
}

// The worker's reading of the pages, one hold of the document's lock a page. A page whose
// reading gave way to the main thread is read again: by its object, as the page tree may have
// been edited in between.
class PageTextReader {
public:
    PageTextReader(DocCore* core, int pages, quint64 treeGeneration)
        : m_core(core)
        , m_walk(core, pages, treeGeneration)
    {
    }

    struct Page {
        int index = -1;
        int objectNumber = 0;
        pdf_obj* object = nullptr; // kept, for the caller to take
        std::shared_ptr<const SearchText> text;
    };
    enum class Outcome { read, calledOff, end };

    // Reads the next page's search text, or takes it from the texts kept (`read` says which).
    Outcome readNext(Page* page, zvpage::PageTextRead* read)
    {
        // One hold of the lock, so the index still names the page when it is read.
        std::lock_guard lock(m_core->mutex);
        // (A page that left the document meanwhile is not read again.)
        if (m_retryObject)
            page->index = pageNumberOfObject(ctx(), m_core, m_retryObject);
        m_retryObject = 0;
        if (page->index < 0)
            page->index = m_walk.next(ctx());
        if (page->index < 0)
            return Outcome::end;
        // Reading a dense page holds the lock for tens of milliseconds, and the main thread
        // wanting it then (to show a match that was clicked, to draw a page) would stall for as
        // long: the reading is called off for it, a few times a page at most so the search still
        // gets through while the main thread keeps coming back.
        read->yielding = m_givenWay < kTimesGivingWay;
        page->text = zvpage::searchTextAt(m_core, page->index, &page->objectNumber, &page->object, read);
        if (read->calledOff) {
            m_walk.searched(page->objectNumber); // not to be listed again after a page edit: it is retried now
            m_retryObject = page->objectNumber;
            ++m_givenWay;
            return Outcome::calledOff;
        }
        m_givenWay = 0;
        if (page->object)
            m_walk.searched(page->objectNumber);
        return Outcome::read;
    }

private:
    DocCore* m_core;
    PageWalk m_walk;
    int m_retryObject = 0;
    int m_givenWay = 0;
};

// The lock is free only for a moment between two pages, and a plain mutex is not fair: the main
// thread, waiting for it to show a match or draw a page, could miss that moment page after page
// for a quarter of a second. It goes first.
void letTheMainThreadGoFirst(DocCore* core, const std::atomic<bool>& cancelled)
{
    while (core->mutex.mainThreadWaiting() && !cancelled)
        std::this_thread::yield();
}

using ReceiveHits = std::function<void(std::vector<PageHits> hits, bool last)>;

// The pages with matches the worker found since it last handed them over to the main thread.
class HitsHandOver {
public:
    HitsHandOver(PDFDocument* document, ReceiveHits receive)
        : m_document(document)
        , m_receive(std::move(receive))
    {
        m_clock.start();
    }
    void add(PageHits hits) { m_batch.push_back(std::move(hits)); }
    bool isEmpty() const { return m_batch.empty(); }
    // Results appear while the search goes on, not only at its end.
    bool isDue() const { return !m_batch.empty() && m_clock.elapsed() > kHandOverMs; }
    void handOver(bool last)
    {
        QMetaObject::invokeMethod(
            m_document,
            [receive = m_receive, b = std::make_shared<std::vector<PageHits>>(std::move(m_batch)), last]() {
                receive(std::move(*b), last);
            },
            Qt::QueuedConnection);
        m_batch.clear(); // moved from: made empty and usable again
        m_clock.restart();
    }

private:
    PDFDocument* m_document;
    ReceiveHits m_receive;
    std::vector<PageHits> m_batch;
    QElapsedTimer m_clock;
};

// The worker: reads every page's search text (kept packed among the document's texts, within a
// budget) and hands the pages where `needle` is found over to the main thread as it goes.
void searchPages(PDFDocument* document, const std::shared_ptr<FindState>& state, const ReceiveHits& receive,
                 const DocCorePtr& core, int pages, quint64 treeGeneration, const QString& needle)
{
    WorkerPool::runAsBatchWork();
    HitsHandOver found(document, receive);
    PageTextReader reader(core.get(), pages, treeGeneration);
    int pagesRead = 0; // not found among the texts kept
    int pagesWalked = 0;
    while (core && !state->cancelled) {
        state->dropUnwanted();
        letTheMainThreadGoFirst(core.get(), state->cancelled);
        PageTextReader::Page page;
        zvpage::PageTextRead read;
        const PageTextReader::Outcome outcome = reader.readNext(&page, &read);
        if (outcome == PageTextReader::Outcome::end)
            break;
        if (outcome == PageTextReader::Outcome::calledOff)
            continue;
        KeptObject object(page.object);
        if (!page.text) {
            page.text = zvpage::completeSearchText(core.get(), page.objectNumber, &read);
            ++pagesRead;
        }
        if (++pagesWalked % kPagesBetweenReleases == 0)
            letParsedPagesGo(core.get(), state->cancelled);
        if (!page.text || needle.isEmpty())
            continue;
        auto ranges = page.text->find(needle);
        // Where a match is shown, its page's text is already read; a page without one keeps
        // nothing of it but its packed search text.
        if (!ranges.empty() && read.geometry)
            core->texts.insert(page.objectNumber, std::move(read.geometry), true);
        read.geometry.reset();
        if (!ranges.empty())
            found.add(PageHits{page.index, page.objectNumber, std::move(object), std::move(ranges)});
        if (found.isDue())
            found.handOver(false);
    }
    state->dropUnwanted();
    if (state->cancelled)
        return;
    if (!found.isEmpty())
        found.handOver(false);
    letParsedPagesGo(core.get(), state->cancelled);
    state->worthGivingBack = pagesRead >= kPagesWorthGivingBack;
    found.handOver(true);
}

} // namespace

void PDFDocument::beginFindString(const QString& string, int options)
{
    Q_UNUSED(options);
    cancelFindString();
    auto state = std::make_shared<FindState>();
    state->pageListGeneration = d->pageListGeneration;
    d->find = state;
    NotificationCenter::defaultCenter().post(PDFDocumentDidBeginFindNotification, this);

    auto turn = std::make_shared<std::function<void()>>();
    *turn = [this, state, weakTurn = std::weak_ptr(turn)] { postResultsTurn(this, state, weakTurn); };
    // Runs on the main thread for each hand-over of the worker.
    auto receive = [this, state, turn](std::vector<PageHits> hits, bool last) {
        if (d->find != state || state->cancelled)
            return;
        for (auto& h : hits)
            state->pending.push_back(std::move(h));
        state->workerDone = last;
        if (!state->turnScheduled)
            (*turn)();
    };

    const int pages = pageCount();
    DocCorePtr core = d->core;
    state->core = core;
    // Written only here, on the main thread, under the lock; so readable here without it.
    const quint64 treeGeneration = core ? core->pageTreeGeneration : 0;
    state->worker = std::thread([this, state, receive, core, pages, treeGeneration, needle = string] {
        searchPages(this, state, receive, core, pages, treeGeneration, needle);
    });
}

void PDFDocument::cancelFindString()
{
    auto state = std::move(d->find);
    d->find.reset();
    stopWorker(state);
    // The matches that needed them are gone, and so are the rows whose snippets were made from
    // them: the pages' text kept among the process's most recent goes too. A page still shown
    // with a selection keeps its text through the document (read outside a search) or reads it
    // again.
    if (d->core) {
        const size_t letGo = d->core->texts.letSearchResultsGo();
        zvpage::forgetRecentTextOf(d->core.get());
        if (letGo >= kTextWorthGivingBack)
            giveBackFreedMemorySoon();
    }
    // Results already handed over are dropped with the state by the turns still queued.
}

bool PDFDocument::isFinding() const
{
    return d->find != nullptr;
}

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

void PDFDocument::beginFindString(const QString& string, int options)
{
    Q_UNUSED(options);
    cancelFindString();
    auto state = std::make_shared<FindState>();
    state->pageListGeneration = d->pageListGeneration;
    d->find = state;
    NotificationCenter::defaultCenter().post(PDFDocumentDidBeginFindNotification, this);

    // One turn of posting results; schedules the next while any are left.
    auto turn = std::make_shared<std::function<void()>>();
    *turn = [this, state, weakTurn = std::weak_ptr(turn)]() {
        state->turnScheduled = false;
        auto live = [&] { return d->find == state && !state->cancelled; };
        if (!live())
            return;
        auto& center = NotificationCenter::defaultCenter();
        QElapsedTimer clock;
        clock.start();
        int posted = 0;
        while (!state->pending.empty()) {
            if (posted >= kMatchesPerTurn || clock.nsecsElapsed() > kTurnBudgetNs) {
                if (const auto next = weakTurn.lock()) {
                    state->turnScheduled = true;
                    QMetaObject::invokeMethod(
                        this, [next] { (*next)(); }, Qt::QueuedConnection);
                }
                return;
            }
            PageHits& hits = state->pending.front();
            if (!state->currentPage) {
                int index = -1;
                state->currentPage = pageForHits(this, *state, hits, &index);
                state->currentIndex = index;
                if (!state->currentPage) {
                    state->leaveToWorker(hits.object);
                    state->pending.pop_front();
                    continue;
                }
                state->nextRange = 0;
                center.post(PDFDocumentDidBeginPageFindNotification, this,
                            PDFDocumentPageIndexInfo{index}.toUserInfo());
                if (!live())
                    return; // an observer cancelled the search
            } else if (d->pageListGeneration != state->pageListGeneration && indexForPage(state->currentPage) < 0) {
                // The page left the document while its matches were being handed out.
                state->nextRange = hits.ranges.size();
            }
            while (state->nextRange < hits.ranges.size() && posted < kMatchesPerTurn) {
                const auto [first, end] = hits.ranges[state->nextRange++];
                PDFSelection selection(state->currentPage, first, end - first);
                center.post(PDFDocumentDidFindMatchNotification, this,
                            PDFDocumentFoundSelectionInfo{selection}.toUserInfo());
                ++posted;
                if (!live())
                    return;
                if (clock.nsecsElapsed() > kTurnBudgetNs)
                    break;
            }
            if (state->nextRange < hits.ranges.size())
                continue; // the budget check at the top re-posts the rest
            const int index = state->currentIndex;
            state->currentPage.reset();
            state->leaveToWorker(hits.object);
            state->pending.pop_front();
            center.post(PDFDocumentDidEndPageFindNotification, this, PDFDocumentPageIndexInfo{index}.toUserInfo());
            if (!live())
                return;
        }
        if (state->workerDone) {
            // The worker has told its last and touches nothing of this document's again, but its
            // ending (the page walk's record of every page, its thread's MuPDF context) took
            // the main thread 20-25 ms to wait for at 48,300 pages: it is waited for elsewhere.
            // Once it has gone (its page walk, its MuPDF context), what the C library keeps of the
            // memory it read with goes back to the system: given back by the worker itself, before
            // those went, a search of 19,000 pages left 6 MB more resident.
            if (state->worker.joinable())
                std::thread([worker = std::move(state->worker), giveBack = state->worthGivingBack.load()]() mutable {
                    worker.join();
                    if (giveBack)
                        returnFreedMemory();
                }).detach();
            d->find.reset();
            center.post(PDFDocumentDidEndFindNotification, this);
        }
    };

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
    state->worker = std::thread([this, state, receive, core, pages, treeGeneration, needle = string]() {
        WorkerPool::runAsBatchWork();
        std::vector<PageHits> batch;
        QElapsedTimer clock;
        clock.start();
        auto handOver = [&](bool last) {
            QMetaObject::invokeMethod(
                this,
                [receive, b = std::make_shared<std::vector<PageHits>>(std::move(batch)), last]() {
                    receive(std::move(*b), last);
                },
                Qt::QueuedConnection);
            batch.clear(); // moved from: made empty and usable again
            clock.restart();
        };
        PageWalk walk(core.get(), pages, treeGeneration);
        // A page whose reading gave way to the main thread is read again: by its object, as the
        // page tree may have been edited in between.
        int retryObject = 0;
        int givenWay = 0;
        int pagesRead = 0; // not found among the texts kept
        int pagesWalked = 0;
        while (core && !state->cancelled) {
            int i = -1;
            int num = 0;
            pdf_obj* obj = nullptr;
            std::shared_ptr<const SearchText> text;
            state->dropUnwanted();
            // The lock is free only for a moment between two pages, and a plain mutex is not
            // fair: the main thread, waiting for it to show a match or draw a page, could miss
            // that moment page after page for a quarter of a second. It goes first.
            while (core->mutex.mainThreadWaiting() && !state->cancelled)
                std::this_thread::yield();
            zvpage::PageTextRead read;
            {
                // One hold of the lock, so the index still names the page when it is read.
                std::lock_guard lock(core->mutex);
                // (A page that left the document meanwhile is not read again.)
                if (retryObject)
                    i = pageNumberOfObject(ctx(), core.get(), retryObject);
                retryObject = 0;
                if (i < 0)
                    i = walk.next(ctx());
                if (i < 0)
                    break;
                // Reading a dense page holds the lock for tens of milliseconds, and the main
                // thread wanting it then (to show a match that was clicked, to draw a page) would
                // stall for as long: the reading is called off for it, a few times a page at most
                // so the search still gets through while the main thread keeps coming back.
                read.yielding = givenWay < kTimesGivingWay;
                text = zvpage::searchTextAt(core.get(), i, &num, &obj, &read);
                if (read.calledOff) {
                    walk.searched(num); // not to be listed again after a page edit: it is retried now
                    retryObject = num;
                    ++givenWay;
                    continue;
                }
                givenWay = 0;
                if (obj)
                    walk.searched(num);
            }
            KeptObject object(obj);
            if (!text) {
                text = zvpage::completeSearchText(core.get(), num, &read);
                ++pagesRead;
            }
            if (++pagesWalked % kPagesBetweenReleases == 0)
                letParsedPagesGo(core.get(), state->cancelled);
            if (!text || needle.isEmpty())
                continue;
            auto ranges = text->find(needle);
            // Where a match is shown, its page's text is already read; a page without one keeps
            // nothing of it but its packed search text.
            if (!ranges.empty() && read.geometry)
                core->texts.insert(num, std::move(read.geometry), true);
            read.geometry.reset();
            if (!ranges.empty())
                batch.push_back(PageHits{i, num, std::move(object), std::move(ranges)});
            // Results appear while the search goes on, not only at its end.
            if (!batch.empty() && clock.elapsed() > kHandOverMs)
                handOver(false);
        }
        state->dropUnwanted();
        if (state->cancelled)
            return;
        if (!batch.empty())
            handOver(false);
        letParsedPagesGo(core.get(), state->cancelled);
        state->worthGivingBack = pagesRead >= kPagesWorthGivingBack;
        handOver(true);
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

#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "foundation/NotificationCenter.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFPageTextReading.h"
#include "pdfkit/core/PDFSelection.h"
#include "pdfkit/core/internal/Private.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

using pdftest::openFixture;

namespace {

// Page-space centre of the first occurrence of `word` on the page.
QPointF centreOf(const PDFPage& page, const QString& word)
{
    const int at = page.string().indexOf(word);
    return page.selectionForRange(at, int(word.size())).boundsForPage(&page).center();
}

} // namespace

TEST(PDFPageText, StringsTellNoTextFromText)
{
    auto doc = openFixture("text.pdf");
    auto first = doc->pageAtIndex(0);
    EXPECT_EQ(first->string(), "Zelvado fixture page 1\nalpha beta gamma needle\nsecond line with NEEDLE inside");
    EXPECT_EQ(first->numberOfCharacters(), int(first->string().size()));
    // A page without text answers an empty text, not "no text".
    EXPECT_FALSE(doc->pageAtIndex(3)->string().isNull());
    EXPECT_TRUE(doc->pageAtIndex(3)->string().isEmpty());
    EXPECT_EQ(doc->pageAtIndex(3)->numberOfCharacters(), 0);
    EXPECT_TRUE(first->characterBoundsAtIndex(-1).isEmpty());
    EXPECT_TRUE(first->characterBoundsAtIndex(9999).isEmpty());
}

TEST(PDFPageText, SelectionsByPointWordLineAndRect)
{
    auto doc = openFixture("text.pdf");
    auto page = doc->pageAtIndex(0);
    const QPointF beta = centreOf(*page, "beta");
    const QPointF inside = centreOf(*page, "inside");

    EXPECT_EQ(page->selectionForWordAtPoint(beta).string(), "beta");
    EXPECT_EQ(page->selectionForLineAtPoint(beta).string(), "alpha beta gamma needle");
    EXPECT_EQ(page->characterIndexAtPoint(beta), page->string().indexOf("beta") + 1);
    EXPECT_EQ(page->characterIndexAtPoint(QPointF(5, 5)), -1);
    EXPECT_TRUE(page->selectionForWordAtPoint(QPointF(5, 5)).isEmpty());

    // A drag from the middle of "beta" to the middle of "inside" runs across the line break.
    const PDFSelection drag = page->selectionFromPointToPoint(beta, inside);
    EXPECT_TRUE(drag.string().startsWith("ta gamma needle\nsecond line with NEEDLE in")) << drag.string().toStdString();
    // Backwards drags select the same.
    EXPECT_EQ(page->selectionFromPointToPoint(inside, beta).string(), drag.string());

    const auto lines = drag.selectionsByLine();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].string(), "ta gamma needle");
    const auto quads = drag.quadsForPage(page.get());
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_GT(quads[0][2].y(), quads[1][2].y()); // the first line is higher up

    const QRectF lineBox = page->selectionForLineAtPoint(beta).boundsForPage(page.get());
    EXPECT_EQ(page->selectionForRect(lineBox.adjusted(-1, -1, 1, 1)).string(), "alpha beta gamma needle");
    EXPECT_TRUE(page->selectionForRect(QRectF(0, 0, 20, 20)).isEmpty());
}

TEST(PDFSelectionTest, ExtendsAcrossPagesAndCopiesAreIndependent)
{
    auto doc = openFixture("text.pdf");
    auto p1 = doc->pageAtIndex(0), p2 = doc->pageAtIndex(1);
    const int at = p1->string().indexOf("inside");
    PDFSelection word = p1->selectionForRange(at, 6);
    PDFSelection copy = word;
    copy.extendSelectionAtEnd(10); // past the page end into page 2
    EXPECT_EQ(word.string(), "inside");
    ASSERT_EQ(copy.pages().size(), 2u);
    EXPECT_EQ(copy.pages()[1], p2);
    EXPECT_EQ(copy.string(), "inside\nZelvado fi");
    copy.extendSelectionAtEnd(-12);
    EXPECT_EQ(copy.string(), "insi"); // 6 + 10 characters less 12
    copy.extendSelectionAtEnd(-100);  // never below one character
    EXPECT_EQ(copy.string(), "i");

    PDFSelection second = p2->selectionForRange(0, 3);
    second.extendSelectionAtStart(4); // back onto page 1
    EXPECT_EQ(second.string(), "side\nZel");
    second.extendSelectionAtStart(-5); // the page break is not a character
    EXPECT_EQ(second.string(), "el");

    PDFSelection start = p1->selectionForRange(0, 2);
    start.extendSelectionAtStart(50); // nothing before the first character
    EXPECT_EQ(start.string(), "Ze");

    PDFSelection both = p2->selectionForRange(0, 7);
    both.addSelection(p1->selectionForRange(0, 7));
    both.addSelection(p1->selectionForRange(3, 6)); // overlaps: merged
    EXPECT_EQ(both.string(), "Zelvado f\nZelvado");
    EXPECT_EQ(both.numberOfTextRangesOnPage(p1.get()), 1);

    const PDFSelection across = doc->selectionFromPage(p1, centreOf(*p1, "inside"), p2, centreOf(*p2, "epsilon"));
    const QString head = across.string().section(QLatin1Char('\n'), 0, 0);
    EXPECT_TRUE(!head.isEmpty() && QString("inside").endsWith(head)) << across.string().toStdString();
    EXPECT_TRUE(across.string().contains("\nZelvado fixture page 2\ndelta eps")) << across.string().toStdString();
    EXPECT_EQ(doc->selectionForEntireDocument().pages().size(), 3u);
}

TEST(PDFDocumentFind, FindsCaseInsensitivelyInPageOrder)
{
    auto doc = openFixture("text.pdf");
    const auto hits = doc->findString("needle");
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].string(), "needle");
    EXPECT_EQ(hits[1].string(), "NEEDLE");
    EXPECT_EQ(hits[2].pages()[0], doc->pageAtIndex(1));
    EXPECT_EQ(doc->findString("gamma needle second").size(), 1u); // across a line break
    EXPECT_TRUE(doc->findString("absent").empty());
    EXPECT_TRUE(doc->findString("").empty());
}

TEST(PDFDocumentFind, AsyncSearchPostsMatchesInOrderThenEnds)
{
    auto doc = openFixture("text.pdf");
    std::vector<QString> events;
    std::vector<PDFSelection> found;
    auto& center = NotificationCenter::defaultCenter();
    std::vector<NotificationCenter::Token> tokens;
    for (const QString& name :
         {PDFDocumentDidBeginFindNotification, PDFDocumentDidFindMatchNotification, PDFDocumentDidEndFindNotification})
        tokens.push_back(center.addObserver(name, doc.get(), [&](const Notification& n) {
            events.push_back(n.name);
            if (n.name == PDFDocumentDidFindMatchNotification)
                found.push_back(n.userInfo.value(PDFDocumentFoundSelectionKey).value<PDFSelection>());
        }));
    doc->beginFindString("NEEDLE", NSCaseInsensitiveSearch);
    EXPECT_TRUE(doc->isFinding());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !doc->isFinding(); }, 10000));
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events.front(), PDFDocumentDidBeginFindNotification);
    EXPECT_EQ(events.back(), PDFDocumentDidEndFindNotification);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].pages()[0]->pageIndex(), 0);
    EXPECT_EQ(found[2].pages()[0]->pageIndex(), 1);

    // A cancelled search delivers nothing more, not even its end.
    events.clear();
    doc->beginFindString("needle");
    doc->cancelFindString();
    EXPECT_FALSE(doc->isFinding());
    QTest::qWait(50);
    EXPECT_EQ(events, std::vector<QString>{PDFDocumentDidBeginFindNotification});

    // Pages reordered while the worker runs: every match still names the page it is on.
    found.clear();
    doc->beginFindString("needle");
    doc->exchangePageAtIndex(0, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !doc->isFinding(); }, 10000));
    ASSERT_EQ(found.size(), 3u);
    for (const auto& selection : found)
        EXPECT_EQ(selection.string().toLower(), "needle");
}

namespace {

// The real-world paper of the corpus (14 pages of text).
std::shared_ptr<PDFDocument> openPaper()
{
    return PDFDocument::documentWithFile(zvtest::corpusPath(QStringLiteral("pdfjs-tracemonkey.pdf")));
}

// Runs a background search to its end, recording the matches.
struct FindRecorder {
    std::vector<PDFSelection> found;
    std::vector<int> beganPages;
    bool ended = false;
    std::vector<NotificationCenter::Token> tokens;
    std::function<void(const PDFSelection&)> onMatch;

    explicit FindRecorder(PDFDocument* doc)
    {
        auto& center = NotificationCenter::defaultCenter();
        tokens.push_back(center.addObserver(PDFDocumentDidFindMatchNotification, doc, [this](const Notification& n) {
            found.push_back(n.userInfo.value(PDFDocumentFoundSelectionKey).value<PDFSelection>());
            if (onMatch)
                onMatch(found.back());
        }));
        tokens.push_back(
            center.addObserver(PDFDocumentDidBeginPageFindNotification, doc, [this](const Notification& n) {
                beganPages.push_back(n.userInfo.value(PDFDocumentPageIndexKey).toInt());
            }));
        tokens.push_back(
            center.addObserver(PDFDocumentDidEndFindNotification, doc, [this](const Notification&) { ended = true; }));
    }
    void reset()
    {
        found.clear();
        beganPages.clear();
        ended = false;
    }
};

} // namespace

TEST(PDFDocumentFind, ManyMatchesArriveOverSeveralTurnsOfTheEventLoop)
{
    auto doc = openPaper();
    ASSERT_TRUE(doc);
    const auto expected = doc->findString("e"); // page text now cached: the worker hands all over at once
    ASSERT_GT(expected.size(), 2000u);

    FindRecorder recorder(doc.get());
    int matchesBeforeProbe = -1;
    bool probePosted = false;
    recorder.onMatch = [&](const PDFSelection&) {
        if (probePosted)
            return;
        probePosted = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { matchesBeforeProbe = int(recorder.found.size()); },
            Qt::QueuedConnection);
    };
    doc->beginFindString("e");
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.ended; }, 30000));

    // Other work got its turn while the matches were still coming.
    EXPECT_GT(matchesBeforeProbe, 0);
    EXPECT_LT(matchesBeforeProbe, int(expected.size()));
    // And nothing was lost or reordered on the way: the same matches as the blocking find,
    // on the document's own page objects, each page announced once, in page order.
    ASSERT_EQ(recorder.found.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(recorder.found[i], expected[i]) << "match " << i;
        ASSERT_EQ(recorder.found[i].pages().front(), expected[i].pages().front());
    }
    EXPECT_TRUE(std::is_sorted(recorder.beganPages.begin(), recorder.beganPages.end()));
    EXPECT_EQ(std::adjacent_find(recorder.beganPages.begin(), recorder.beganPages.end()), recorder.beganPages.end());
    EXPECT_FALSE(doc->isFinding());
}

TEST(PDFDocumentFind, CancellingFromAMatchObserverStopsDeliveryAtOnce)
{
    auto doc = openPaper();
    ASSERT_TRUE(doc);
    FindRecorder recorder(doc.get());
    recorder.onMatch = [&](const PDFSelection&) {
        if (recorder.found.size() == 10)
            doc->cancelFindString();
    };
    doc->beginFindString("e");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !doc->isFinding(); }, 30000));
    QTest::qWait(100);
    EXPECT_EQ(recorder.found.size(), 10u);
    EXPECT_FALSE(recorder.ended);

    // A new search started from an observer replaces the old one; only its results arrive.
    recorder.reset();
    bool restarted = false;
    recorder.onMatch = [&](const PDFSelection&) {
        if (!restarted && recorder.found.size() == 5) {
            restarted = true;
            doc->beginFindString("trace");
        }
    };
    doc->beginFindString("e");
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.ended; }, 30000));
    ASSERT_GT(recorder.found.size(), 5u);
    for (size_t i = 5; i < recorder.found.size(); ++i)
        ASSERT_EQ(recorder.found[i].string().toLower(), "trace") << "match " << i;
}

// Pages edited while the worker walks the document: every page that is in the document at the
// end is searched exactly once, and no match names a page that left it.
TEST(PDFDocumentFind, PageEditsDuringASearchSkipNoPageAndRepeatNone)
{
    const struct {
        const char* name;
        std::function<bool(PDFDocument&)> edit;
    } cases[] = {
        {"first page removed", [](PDFDocument& doc) { return doc.removePageAtIndex(0); }},
        {"first and last exchanged", [](PDFDocument& doc) { return doc.exchangePageAtIndex(0, doc.pageCount() - 1); }},
        {"a page moved to the front",
         [](PDFDocument& doc) { return doc.insertPage(doc.pageAtIndex(doc.pageCount() - 2), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = openPaper();
        ASSERT_TRUE(doc);
        FindRecorder recorder(doc.get());
        doc->beginFindString("the");
        // Let the worker get some way into the document first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.found.empty() || recorder.ended; }, 30000));
        const size_t beforeEdit = recorder.found.size();
        ASSERT_TRUE(c.edit(*doc));
        ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.ended; }, 30000));

        std::map<int, int> foundPerPage, expectedPerPage;
        for (size_t i = 0; i < recorder.found.size(); ++i) {
            const auto& selection = recorder.found[i];
            ASSERT_EQ(selection.string().toLower(), "the");
            const int index = doc->indexForPage(selection.pages().front());
            // Only matches handed out before the edit may be on a page that has left since.
            if (i >= beforeEdit) {
                ASSERT_GE(index, 0) << "match " << i << " is on a page that left the document";
            }
            if (index >= 0)
                ++foundPerPage[index];
        }
        for (const auto& selection : doc->findString("the"))
            ++expectedPerPage[doc->indexForPage(selection.pages().front())];
        EXPECT_EQ(foundPerPage, expectedPerPage);
    }
}

// A match the search found is shown (its bounds, its text) from the text the search read: the
// main thread does not wait for the document's lock, which a search or a page being drawn holds
// for tens of milliseconds at a time while it reads a page.
TEST(PDFDocumentFind, AFoundMatchShowsWithoutTheDocumentsLock)
{
    auto doc = openFixture("text.pdf");
    FindRecorder recorder(doc.get());
    doc->beginFindString("needle");
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.ended; }, 10000));
    ASSERT_EQ(recorder.found.size(), 3u);

    zvmu::DocMutex& lock = doc->privateData()->core->mutex;
    std::atomic<bool> held{false}, shown{false};
    bool shownWhileHeld = false;
    std::thread holder([&] {
        std::lock_guard hold(lock);
        held = true;
        // Let go once the match was shown, or (when showing it waits for the lock) after a while.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!shown && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        shownWhileHeld = shown;
    });
    while (!held)
        std::this_thread::yield();
    std::vector<std::pair<QRectF, QString>> shownMatches;
    for (const auto& match : recorder.found)
        shownMatches.emplace_back(match.boundsForPage(match.pages().front().get()), match.string());
    shown = true;
    holder.join();
    EXPECT_TRUE(shownWhileHeld);

    // And it is the same as a document that read the pages itself shows.
    const auto reference = openFixture("text.pdf");
    const auto expected = reference->findString("needle");
    ASSERT_EQ(expected.size(), shownMatches.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(shownMatches[i].first, expected[i].boundsForPage(expected[i].pages().front().get())) << "match " << i;
        EXPECT_EQ(shownMatches[i].second, expected[i].string()) << "match " << i;
    }
}

// The page objects a search hands over with its matches are dropped by its worker once the main
// thread is done with them: dropping one takes MuPDF's allocation lock, which the worker reading
// pages takes all the time, and the main thread spun for it for milliseconds at a time.
TEST(PDFDocumentFind, HandingOutMatchesWaitsForNoLockOfMuPDFs)
{
    auto doc = openFixture("search.pdf");
    // Pages made before the search: the page objects the worker hands over are not taken over.
    for (int i = 0; i < doc->pageCount(); ++i)
        ASSERT_TRUE(doc->pageAtIndex(i));
    FindRecorder recorder(doc.get());
    enum { idle, asked, held, released };
    std::atomic<int> allocLock{idle};
    std::atomic<int> pagesEndedWhileHeld{0};
    std::thread holder;
    // From the first match on, MuPDF's allocation lock is held elsewhere until the main thread
    // has been through a page of matches, or for five seconds.
    recorder.onMatch = [&](const PDFSelection&) {
        if (allocLock != idle)
            return;
        allocLock = asked;
        holder = std::thread([&] {
            fz_context* c = zvmu::ctx();
            fz_lock(c, FZ_LOCK_ALLOC);
            allocLock = held;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (pagesEndedWhileHeld == 0 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            fz_unlock(c, FZ_LOCK_ALLOC);
            allocLock = released;
        });
        while (allocLock == asked)
            std::this_thread::yield();
    };
    auto token = NotificationCenter::defaultCenter().addObserver(PDFDocumentDidEndPageFindNotification, doc.get(),
                                                                 [&](const Notification&) {
                                                                     if (allocLock == held)
                                                                         ++pagesEndedWhileHeld;
                                                                 });
    doc->beginFindString("end of page");
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.ended; }, 30000));
    if (holder.joinable())
        holder.join();
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_GE(pagesEndedWhileHeld, 1);
    EXPECT_EQ(recorder.found.size(), 40u);
}

// The main thread wanting the document's lock calls off the page the search is reading; that page
// is read again, so every match still arrives, once.
TEST(PDFDocumentFind, PagesWhoseReadingGaveWayToTheMainThreadAreStillSearched)
{
    auto doc = openPaper();
    ASSERT_TRUE(doc);
    const auto reference = openPaper();
    const auto expected = reference->findString("the");
    ASSERT_GT(expected.size(), 100u);
    zvmu::DocCore* core = doc->privateData()->core.get();

    FindRecorder recorder(doc.get());
    // The main thread comes back for the lock all through the search, as drawing pages does.
    int taken = 0;
    QTimer taker;
    taker.setInterval(0);
    QObject::connect(&taker, &QTimer::timeout, [&] {
        std::lock_guard hold(core->mutex);
        ++taken;
    });
    taker.start();
    doc->beginFindString("the");
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.ended; }, 60000));
    taker.stop();
    EXPECT_GT(taken, 0);
    ASSERT_EQ(recorder.found.size(), expected.size());
    auto place = [](const PDFSelection& match) {
        const auto page = match.pages().front();
        return std::make_pair(page->pageIndex(), match.boundsForPage(page.get()));
    };
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(place(recorder.found[i]), place(expected[i])) << "match " << i;
    EXPECT_EQ(std::adjacent_find(recorder.beganPages.begin(), recorder.beganPages.end()), recorder.beganPages.end());
}

// A page's text read on a worker for the main thread: the main thread reads nothing itself, finds
// the text at hand once told, and is not told when what asked is gone.
TEST(PDFPageText, TextReadInTheBackgroundIsAtHandWithoutTheMainThreadReadingIt)
{
    auto doc = openFixture("text.pdf");
    const QString expected = openFixture("text.pdf")->pageAtIndex(1)->string();
    const auto page = doc->pageAtIndex(1);
    ASSERT_TRUE(page);
    EXPECT_FALSE(PDFPageTextReading::isAtHand(*page));
    const quint64 readsBefore = PDFPageTextReading::readsOnMainThread();

    QObject receiver;
    int answers = 0;
    bool onMainThread = false;
    PDFPageTextReading::readInBackground(*page, &receiver, [&] {
        ++answers;
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers > 0; }, 10000));
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(onMainThread);
    EXPECT_TRUE(PDFPageTextReading::isAtHand(*page));
    EXPECT_EQ(page->string(), expected);
    const PDFSelection word = page->selectionForWordAtPoint(centreOf(*page, QStringLiteral("fixture")));
    EXPECT_EQ(word.string(), QStringLiteral("fixture"));
    EXPECT_EQ(PDFPageTextReading::readsOnMainThread(), readsBefore);

    // Reading it here is counted: the counter tells the main thread's own readings.
    const auto unread = doc->pageAtIndex(0);
    ASSERT_FALSE(PDFPageTextReading::isAtHand(*unread));
    EXPECT_FALSE(unread->string().isEmpty());
    EXPECT_EQ(PDFPageTextReading::readsOnMainThread(), readsBefore + 1);

    // What asked went meanwhile: the text is still read, and nobody is told.
    const auto other = doc->pageAtIndex(2);
    bool told = false;
    {
        QObject gone;
        PDFPageTextReading::readInBackground(*other, &gone, [&] { told = true; });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return PDFPageTextReading::isAtHand(*other); }, 10000));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(told);
}

// The worker reading for the main thread waits for the document's lock as the main thread does:
// announced, so a search reading page after page lets it through.
TEST(PDFPageText, TextReadForTheMainThreadGoesAheadOfOtherWorkers)
{
    auto doc = openFixture("text.pdf");
    const auto page = doc->pageAtIndex(1);
    zvmu::DocMutex& lock = doc->privateData()->core->mutex;
    std::atomic<bool> held{false};
    bool waitingSeen = false;
    // Holds the lock until someone waits for it as the main thread would, or for a long while.
    std::thread holder([&] {
        std::lock_guard hold(lock);
        held = true;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!lock.mainThreadWaiting() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        waitingSeen = lock.mainThreadWaiting();
    });
    while (!held)
        std::this_thread::yield();
    QObject receiver;
    bool answered = false;
    PDFPageTextReading::readInBackground(*page, &receiver, [&] { answered = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 20000));
    holder.join();
    EXPECT_TRUE(waitingSeen);
    EXPECT_TRUE(PDFPageTextReading::isAtHand(*page));
    EXPECT_FALSE(lock.mainThreadWaiting());
}

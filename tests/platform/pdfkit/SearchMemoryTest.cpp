// What a search leaves behind. A search reads every page of the document; what it keeps of the
// pages without matches grows with the document (hundreds of megabytes at tens of thousands of
// pages), so it keeps their text only packed, within a budget, and lets go of the rest.

#include "AnnotationTestSupport.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "foundation/NotificationCenter.h"
#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSelection.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/PackedSearchTexts.h"
#include "pdfkit/core/internal/Private.h"
#include "pdfkit/core/internal/TextPage.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

using pdftest::openFixture;
using pdftest::parsedPages;

namespace {

// search.pdf: 40 pages, each headed "Search page N" over the same lines and ending "end of page N".
constexpr int kPages = 40;

struct Match {
    int page = -1;
    QString text;
    QRectF bounds;
    bool operator==(const Match& other) const
    {
        return page == other.page && text == other.text && bounds == other.bounds;
    }
};

// Runs a background search to its end, as the program does.
std::vector<PDFSelection> searchToTheEnd(PDFDocument& doc, const QString& word)
{
    std::vector<PDFSelection> found;
    bool ended = false;
    auto& center = NotificationCenter::defaultCenter();
    std::vector<NotificationCenter::Token> tokens;
    tokens.push_back(center.addObserver(PDFDocumentDidFindMatchNotification, &doc, [&](const Notification& n) {
        found.push_back(n.userInfo.value(PDFDocumentFoundSelectionKey).value<PDFSelection>());
    }));
    tokens.push_back(center.addObserver(PDFDocumentDidEndFindNotification, &doc, [&](const Notification&) { ended = true; }));
    doc.beginFindString(word);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 30000));
    return found;
}

// The matches as they show: page, text and bounds.
std::vector<Match> shown(PDFDocument& doc, const std::vector<PDFSelection>& selections)
{
    std::vector<Match> out;
    for (const auto& selection : selections) {
        const auto page = selection.pages().front();
        out.push_back({doc.indexForPage(page), selection.string(), selection.boundsForPage(page.get())});
    }
    return out;
}

std::vector<Match> expectedMatches(const QString& word)
{
    const auto reference = openFixture("search.pdf");
    return shown(*reference, reference->findString(word));
}

// The document as the program has it once open: its pages' sizes read ahead and the page
// dictionaries parsed for that let go.
std::shared_ptr<PDFDocument> openRead()
{
    auto doc = openFixture("search.pdf");
    EXPECT_TRUE(pdftest::readAhead(*doc));
    return doc;
}

int objectNumberOf(PDFDocument& doc, int index)
{
    int number = 0;
    zvpage::searchTextAt(doc.privateData()->core.get(), index, &number);
    return number;
}


} // namespace

// With no room for packed texts, a finished search keeps nothing of a page without matches: no
// text, no text geometry, no parsed page dictionary. The matches still show as a reading of the
// pages shows them, and the same search again finds the same.
TEST(SearchMemory, PagesWithoutMatchesKeepNothingOnceASearchEnds)
{
    auto doc = openRead();
    ASSERT_EQ(doc->pageCount(), kPages);
    zvmu::DocCore* core = doc->privateData()->core.get();
    core->searchTexts.setBudget(0);
    ASSERT_EQ(parsedPages(*doc), 0);

    const auto expected = expectedMatches("search page 27");
    ASSERT_EQ(expected.size(), 1u);
    const auto found = searchToTheEnd(*doc, "search page 27");

    EXPECT_EQ(core->searchTexts.count(), 0u);
    EXPECT_EQ(core->texts.count(), 1u);
    EXPECT_TRUE(core->texts.contains(objectNumberOf(*doc, 26)));
    // The page of the match keeps its dictionary (its page object holds it); no other does.
    EXPECT_EQ(parsedPages(*doc), 1);
    EXPECT_EQ(shown(*doc, found), expected);

    EXPECT_EQ(shown(*doc, searchToTheEnd(*doc, "search page 27")), expected);
    EXPECT_EQ(shown(*doc, searchToTheEnd(*doc, "search page 3")), expectedMatches("search page 3"));
}

// Within its budget the document keeps every page's text packed, and a repeated search reads
// from it the same as from the pages; beyond the budget, the pages that did not fit are read again.
TEST(SearchMemory, ARepeatedSearchFindsTheSameFromThePackedTexts)
{
    for (const size_t budget : {size_t(zvmu::PackedSearchTexts::kDefaultBudgetBytes), size_t(4096)}) {
        SCOPED_TRACE(budget);
        auto doc = openRead();
        zvmu::DocCore* core = doc->privateData()->core.get();
        core->searchTexts.setBudget(budget);
        const auto expected = expectedMatches("search page 3");
        ASSERT_EQ(expected.size(), 11u); // pages 3 and 30-39
        EXPECT_EQ(shown(*doc, searchToTheEnd(*doc, "search page 3")), expected);
        const size_t kept = core->searchTexts.count();
        if (budget > 4096)
            EXPECT_EQ(kept, size_t(kPages));
        else
            EXPECT_TRUE(kept > 0 && kept < size_t(kPages)) << kept;
        EXPECT_LE(core->searchTexts.bytes(), budget);
        EXPECT_EQ(shown(*doc, searchToTheEnd(*doc, "search page 3")), expected);
        EXPECT_EQ(searchToTheEnd(*doc, "QUICK BROWN").size(), expectedMatches("quick brown").size());
    }
}

// A search of a long document lets go of the page dictionaries it parsed as it goes, not only at
// its end: they would otherwise grow the worker's heap with the whole document, and giving that
// back at the end held the heap, and every thread freeing into it, for tens of milliseconds.
TEST(SearchMemory, ALongSearchLetsGoOfWhatItParsedAsItGoes)
{
    constexpr int kLongDocument = 3000;
    const auto dir = pdftest::tempDir();
    const QString path = dir->filePath(QStringLiteral("long.pdf"));
    ASSERT_TRUE(annottest::blankDocument(kLongDocument)->writeToFile(path));
    auto doc = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(pdftest::readAhead(*doc));
    ASSERT_LT(parsedPages(*doc), 10);

    bool ended = false;
    const auto token = NotificationCenter::defaultCenter().addObserver(PDFDocumentDidEndFindNotification, doc.get(),
                                                                       [&](const Notification&) { ended = true; });
    doc->beginFindString(QStringLiteral("nowhere"));
    int most = 0;
    int looks = 0;
    QElapsedTimer clock;
    clock.start();
    while (!ended && clock.elapsed() < 60000) {
        // Looked at now and then: the worker gives way to every look.
        most = std::max(most, parsedPages(*doc));
        ++looks;
        QTest::qWait(2);
    }
    ASSERT_TRUE(ended);
    EXPECT_GT(looks, 1);
    // A thousand pages or so between two lettings go (pages read again after giving way to a look
    // come on top), never the whole document.
    EXPECT_LE(most, kLongDocument / 2) << "page dictionaries parsed at once during the search";
    EXPECT_LT(parsedPages(*doc), 10);
}

// A new search, or none, lets go of the text geometry the last one kept for its matches. (Each
// search here reads the pages: one that finds them packed keeps no geometry of its own.)
TEST(SearchMemory, TheMatchesTextGoesWithTheMatches)
{
    auto doc = openRead();
    zvmu::DocCore* core = doc->privateData()->core.get();
    core->searchTexts.setBudget(0);
    ASSERT_EQ(searchToTheEnd(*doc, "search page 3").size(), 11u);
    EXPECT_EQ(core->texts.count(), 11u);

    EXPECT_TRUE(searchToTheEnd(*doc, "no such words").empty());
    EXPECT_EQ(core->texts.count(), 0u);

    ASSERT_EQ(searchToTheEnd(*doc, "search page 27").size(), 1u);
    EXPECT_EQ(core->texts.count(), 1u);
    doc->cancelFindString();
    EXPECT_EQ(core->texts.count(), 0u);
}

// The text of a match's page that was used to show the match (its words in a row of the list,
// its highlight) goes with the matches, and so does everything kept of a page once its document
// has closed: the process keeps the pages it used last whatever their document, and kept these
// for as long as no other pages took their place.
TEST(SearchMemory, TheTextShownForAMatchGoesWithTheMatches)
{
    auto doc = openRead();
    doc->privateData()->core->searchTexts.setBudget(0);
    const auto found = searchToTheEnd(*doc, "search page 27");
    ASSERT_EQ(found.size(), 1u);
    std::weak_ptr<const zvmu::TextPage> text;
    {
        const auto page = found.front().pages().front();
        EXPECT_EQ(found.front().string(), QStringLiteral("Search page 27"));
        text = zvpage::text(page.get());
        ASSERT_FALSE(text.expired());
    }
    doc->cancelFindString();
    EXPECT_TRUE(text.expired()) << "the text of a match's page is kept once the matches are gone";
}

TEST(SearchMemory, AClosedDocumentKeepsNothingOfItsPages)
{
    std::weak_ptr<const zvmu::TextPage> text;
    std::weak_ptr<const PDFDisplayList> list;
    {
        auto doc = openRead();
        const auto page = doc->pageAtIndex(3);
        ASSERT_TRUE(page->string().contains(QStringLiteral("Search page 4")));
        text = zvpage::text(page.get());
        list = zvpage::record(page.get(), zvpage::RecordedAnnotations::All);
        ASSERT_FALSE(text.expired());
        ASSERT_FALSE(list.expired());
    }
    // A worker may still hold the document's core for a moment, and with it its own text cache.
    EXPECT_TRUE(QTest::qWaitFor([&] { return text.expired(); }, 5000)) << "a closed document's page text is kept";
    EXPECT_TRUE(list.expired()) << "a closed document's display list is kept";
}

// A page searched, with or without matches, still gives its text to a selection, a copy and a
// click, as a page never searched does.
TEST(SearchMemory, SearchedPagesStillSelectAndCopy)
{
    auto doc = openRead();
    doc->privateData()->core->searchTexts.setBudget(0);
    ASSERT_EQ(searchToTheEnd(*doc, "search page 27").size(), 1u);
    const auto reference = openFixture("search.pdf");
    for (const int index : {26, 5}) {
        SCOPED_TRACE(index);
        const auto page = doc->pageAtIndex(index);
        const auto unsearched = reference->pageAtIndex(index);
        ASSERT_EQ(page->string(), unsearched->string());
        ASSERT_TRUE(page->string().contains(QStringLiteral("Search page %1").arg(index + 1)));
        // Copied across a line end.
        const auto lines = page->selectionForRange(0, 40);
        EXPECT_EQ(lines.string(), unsearched->selectionForRange(0, 40).string());
        EXPECT_TRUE(lines.string().contains('\n'));
        EXPECT_EQ(lines.boundsForPage(page.get()), unsearched->selectionForRange(0, 40).boundsForPage(unsearched.get()));
        // Clicked: the first word.
        const QPointF click = page->selectionForRange(0, 6).boundsForPage(page.get()).center();
        const auto word = page->selectionForWordAtPoint(click);
        EXPECT_EQ(word.string(), QStringLiteral("Search"));
        EXPECT_EQ(word.string(), unsearched->selectionForWordAtPoint(click).string());
    }
}

// Packed and unpacked, a page's search text is the same, its characters where they were, also
// where a character takes two UTF-16 units.
TEST(SearchMemory, PackedTextsKeepEveryCharacterInItsPlace)
{
    const QString face = QString::fromUcs4(U"\U0001F600");
    const struct {
        const char* name;
        QString text;
        std::vector<int> charOfUnit;
    } cases[] = {
        {"plain", QStringLiteral("alpha beta\ngamma"), {}},
        {"empty", QString(), {}},
        {"two units", QStringLiteral("a") + face + QStringLiteral("b"), {0, 1, 1, 2}},
        {"two in a row", face + face, {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zvmu::PackedSearchTexts packed;
        const auto original = zvmu::SearchText::fromText(c.text);
        EXPECT_EQ(original.charOfUnit, c.charOfUnit);
        packed.insert(7, original);
        const auto back = packed.find(7);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->text, QString(c.text).replace('\n', ' '));
        EXPECT_EQ(back->charOfUnit, c.charOfUnit);
        EXPECT_EQ(back->find(QStringLiteral("B")), original.find(QStringLiteral("B")));
    }
    EXPECT_FALSE(zvmu::PackedSearchTexts().find(1));
}

// The first pages put in stay: a search reads the pages in order, and the next one asks for them
// in the same order.
TEST(SearchMemory, AFullStoreKeepsThePagesItHas)
{
    zvmu::PackedSearchTexts packed(8192);
    // Text that packs to little less than it is.
    QString words;
    quint32 seed = 1;
    for (int i = 0; i < 1000; ++i) {
        seed = seed * 1103515245u + 12345u;
        words += QChar(u'a' + char16_t((seed >> 16) % 26));
    }
    const auto text = zvmu::SearchText::fromText(words);
    for (int page = 1; page <= 20; ++page)
        packed.insert(page, text);
    ASSERT_GT(packed.count(), 0u);
    ASSERT_LT(packed.count(), 20u);
    EXPECT_TRUE(packed.contains(1));
    EXPECT_FALSE(packed.contains(20));
    EXPECT_LE(packed.bytes(), 8192u);
    ASSERT_TRUE(packed.find(1));
    EXPECT_EQ(packed.find(1)->text, words);
    // Room made by a page whose contents changed takes another.
    const size_t count = packed.count();
    for (int page = 1; page <= 3; ++page)
        packed.erase(page);
    EXPECT_EQ(packed.count(), count - 3);
    packed.insert(20, text);
    EXPECT_TRUE(packed.contains(20));
    EXPECT_EQ(packed.find(20)->text, words);
    EXPECT_EQ(packed.find(4)->text, words);
}

#include "DocumentTestSupport.h"

#include "document/ZVDocumentNotifications.h"

#include "VQNotificationCenter.h"

#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <functional>

using namespace documenttest;

namespace {

struct Counters {
    qint64 annotation = 0;
    qint64 page = 0;
    qint64 other = 0;
    bool operator==(const Counters&) const = default;
};

void PrintTo(const Counters& c, std::ostream* os)
{
    *os << "(annotation " << c.annotation << ", page " << c.page << ", other " << c.other << ")";
}

Counters countersOf(const ZVDocument& document)
{
    return {document.numberOfAnnotationChanges(), document.numberOfPageChanges(), document.numberOfOtherChanges()};
}

struct CounterCase {
    const char* name;
    Counters start;
    std::function<void(ZVDocument&)> change;
    Counters expected;
    QStringList posted;
};

void PrintTo(const CounterCase& c, std::ostream* os)
{
    *os << c.name;
}

const QString Ann = PDFView_DocumentAnnDidChange;
const QString Page = PDFView_DocumentPageDidChange;

std::vector<CounterCase> counterCases()
{
    return {
        {"ResetOfZeroCountersPostsBoth",
         {0, 0, 0},
         [](ZVDocument& d) { d.setNumberOfChanges(0); },
         {0, 0, 0},
         {Ann, Page}},
        {"ResetClearsAllThree", {3, 4, 5}, [](ZVDocument& d) { d.setNumberOfChanges(0); }, {0, 0, 0}, {Ann, Page}},
        {"NonZeroTotalGoesIntoOtherChanges", {1, 2, 0}, [](ZVDocument& d) { d.setNumberOfChanges(5); }, {1, 2, 2}, {}},
        {"TotalBelowTheOtherTwoMakesOtherNegative",
         {4, 3, 9},
         [](ZVDocument& d) { d.setNumberOfChanges(2); },
         {4, 3, -5},
         {}},
        {"AnnotationRaisePostsOnce",
         {0, 0, 0},
         [](ZVDocument& d) { d.setNumberOfAnnotationChanges(d.numberOfAnnotationChanges() + 1); },
         {1, 0, 0},
         {Ann}},
        {"PageRaisePostsOnce",
         {0, 2, 0},
         [](ZVDocument& d) { d.setNumberOfPageChanges(d.numberOfPageChanges() + 1); },
         {0, 3, 0},
         {Page}},
        {"AssigningTheSameValuePostsAgain",
         {2, 7, 0},
         [](ZVDocument& d) {
             d.setNumberOfAnnotationChanges(2);
             d.setNumberOfPageChanges(7);
             d.setNumberOfAnnotationChanges(2);
         },
         {2, 7, 0},
         {Ann, Page, Ann}},
        {"OtherChangesPostNothing", {1, 1, 0}, [](ZVDocument& d) { d.setNumberOfOtherChanges(4); }, {1, 1, 4}, {}},
    };
}

class CounterTest : public ::testing::TestWithParam<std::tuple<CounterCase, bool>> {};

TEST_P(CounterTest, ChangesCountersAndPostsInOrder)
{
    const auto& [c, shownByView] = GetParam();
    FakeView view;
    ZVDocument document;
    if (shownByView)
        document.setPdfView(&view);
    document.setNumberOfAnnotationChanges(c.start.annotation);
    document.setNumberOfPageChanges(c.start.page);
    document.setNumberOfOtherChanges(c.start.other);

    NotificationLog log(kDocumentNotifications);
    c.change(document);

    EXPECT_EQ(countersOf(document), c.expected);
    EXPECT_EQ(document.numberOfChanges(), c.expected.annotation + c.expected.page + c.expected.other);
    EXPECT_EQ(log.names(), c.posted);
    for (const auto& entry : log.entries) {
        EXPECT_EQ(entry.object, shownByView ? &view : nullptr) << entry.name.toStdString();
        EXPECT_TRUE(entry.userInfo.isEmpty()) << entry.name.toStdString();
    }
    // Without a file there is nothing to check.
    EXPECT_FALSE(document.hasCheckedWritePermission());
}

INSTANTIATE_TEST_SUITE_P(Document, CounterTest,
                         ::testing::Combine(::testing::ValuesIn(counterCases()), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name)
                                    + (std::get<1>(info.param) ? "_ShownByView" : "_NoView");
                         });

// The tab and the sidebars observe per view: a document that no view shows, or whose view went
// away, reaches none of them, while a view's observers hear only their own document.
TEST(DocumentNotifications, ReachOnlyTheObserversOfTheShowingView)
{
    FakeView first;
    auto second = std::make_unique<FakeView>();
    ZVDocument shown;
    ZVDocument other;
    ZVDocument unshown;
    shown.setPdfView(&first);
    other.setPdfView(second.get());

    QObject observer;
    QStringList heard;
    VQNotificationCenter::addObserver(
        &observer, [&](const Notification& n) { heard << "ann:" + n.object->objectName(); },
        PDFView_DocumentAnnDidChange, &first);
    VQNotificationCenter::addObserver(
        &observer, [&](const Notification& n) { heard << "page:" + n.object->objectName(); },
        PDFView_DocumentPageDidChange, &first);
    first.setObjectName("first");

    shown.setNumberOfAnnotationChanges(1);
    other.setNumberOfAnnotationChanges(1);
    unshown.setNumberOfChanges(0);
    shown.setNumberOfChanges(0);
    EXPECT_EQ(heard, (QStringList{"ann:first", "ann:first", "page:first"}));

    // The link to the view is weak: once the view is gone the document posts with no object.
    NotificationLog log(kDocumentNotifications);
    second.reset();
    EXPECT_EQ(other.pdfView(), nullptr);
    other.setNumberOfPageChanges(2);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].object, nullptr);

    // Letting the document go clears the link the same way.
    shown.setPdfView(nullptr);
    shown.setNumberOfAnnotationChanges(5);
    EXPECT_EQ(heard.size(), 3);
    VQNotificationCenter::removeObserver(&observer);
}

// A document shown by several views (both panes of a tab, tabs of other windows) tells each of
// them, so that every tab marks it changed; a view that lets it go or goes away hears no more.
TEST(DocumentNotifications, ReachEveryViewThatShowsTheDocument)
{
    FakeView first;
    auto second = std::make_unique<FakeView>();
    FakeView third;
    first.setObjectName("first");
    second->setObjectName("second");
    third.setObjectName("third");
    ZVDocument shown;
    shown.setPdfView(&first);
    shown.addPdfView(second.get());
    shown.addPdfView(&first); // already there: stays first, once
    EXPECT_EQ(shown.pdfViews(), (QList<QObject*>{&first, second.get()}));

    NotificationLog log(kDocumentNotifications);
    shown.setNumberOfAnnotationChanges(1);
    QStringList heard;
    for (const auto& entry : log.entries)
        heard << entry.name + ":" + (entry.object ? entry.object->objectName() : QStringLiteral("none"));
    EXPECT_EQ(heard, (QStringList{Ann + ":first", Ann + ":second"}));

    // The first view lets it go: the second becomes the one that shows it.
    shown.removePdfView(&first);
    EXPECT_EQ(shown.pdfView(), second.get());
    shown.addPdfView(&third);
    second.reset();
    EXPECT_EQ(shown.pdfViews(), QList<QObject*>{&third});
    log.entries.clear();
    shown.setNumberOfPageChanges(1);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].object, &third);

    // Shown by none: posted once, with no object.
    shown.removePdfView(&third);
    log.entries.clear();
    shown.setNumberOfChanges(0);
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].object, nullptr);
    EXPECT_EQ(shown.pdfView(), nullptr);
}

// Code that holds any document asks it for its file and changes; a plain PDF document has neither.
TEST(DocumentNotifications, AnyDocumentAnswersFileAndChanges)
{
    PDFDocument plain;
    PDFDocumentZelvado::setFileURL(&plain, QUrl::fromLocalFile("/somewhere/a.pdf"));
    PDFDocumentZelvado::setNumberOfChanges(&plain, 3);
    EXPECT_EQ(PDFDocumentZelvado::fileURL(&plain), QUrl());
    EXPECT_EQ(PDFDocumentZelvado::numberOfChanges(&plain), 0);

    auto dir = makeTempDir();
    const QUrl url = QUrl::fromLocalFile(dir->filePath("a.pdf"));
    ZVDocument ours;
    PDFDocument* asPlain = &ours;
    NotificationLog log(kDocumentNotifications);
    PDFDocumentZelvado::setFileURL(asPlain, url);
    PDFDocumentZelvado::setNumberOfChanges(asPlain, 3);
    EXPECT_EQ(PDFDocumentZelvado::fileURL(asPlain), url);
    EXPECT_EQ(PDFDocumentZelvado::numberOfChanges(asPlain), 3);
    EXPECT_EQ(ours.numberOfOtherChanges(), 3);
    EXPECT_TRUE(log.entries.empty());
    PDFDocumentZelvado::setNumberOfChanges(asPlain, 0);
    EXPECT_EQ(log.names(), (QStringList{Ann, Page}));
    EXPECT_EQ(PDFDocumentZelvado::numberOfChanges(nullptr), 0);
}

} // namespace

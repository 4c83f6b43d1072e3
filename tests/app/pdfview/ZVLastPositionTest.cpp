/*
 * Checks how a view's last position is stored with its file and applied again. Saving leaves one
 * item of archived data on the view's document, the tests write that data to the PDF as an
 * extended attribute, and restoring takes display mode, scale and page from there. The fixture
 * gives each test its own ten-page PDF, a shown view and a scale controller. A test that restores
 * has to write the attribute first, since saving just queues the item on the document. The text
 * form of a destination is tested on its own, without a view.
 */
#include "PDFViewTestFiles.h"
#include "TestSupport.h"

#include "support/ZVXAttr.h"
#include "foundation/NonKeyedArchive.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/view/PDFView.h"
#include "pdfview/ZVLastPosition.h"
#include "pdfview/ZVLastPositionRecord.h"
#include "pdfview/ZVScaleModeController.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pdfviewapptest;

namespace {

const QString kAttribute = QString::fromLatin1(ZVLastPositionAttributeName);

class ZVLastPositionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The record lives in an extended attribute, which some file systems do not support, so
        // the folder has to lie on one that does.
        dir = std::make_unique<QTemporaryDir>(zvtest::xattrCapableTempRoot() + "/position-XXXXXX");
        ASSERT_TRUE(dir->isValid());
        // Ten pages give the indices 0 to 9: the tests can go to 5, 6 or 7, and 10 is the first
        // index past the end.
        path = writeTextPDF(dir->filePath("doc.pdf"), std::vector<TextPage>(10, TextPage{{"text"}}));
        ASSERT_FALSE(path.isEmpty());
        view = makeView();
        scaling = new ZVScaleModeController(view.get());
        document = openDocument(path, &delegate);
        ASSERT_TRUE(document);
        view->setDocument(document);
        QApplication::processEvents();
    }

    // The size is fixed because a fitted scale depends on it; a test that wants another fit
    // resizes its view afterwards.
    static std::unique_ptr<PDFView> makeView()
    {
        auto view = std::make_unique<PDFView>();
        view->resize(800, 600);
        view->show();
        return view;
    }

    // Puts the bytes straight on the file, in place of saving the document. A failed ASSERT leaves
    // this helper but not the test that called it.
    void setAttribute(const QByteArray& value)
    {
        ASSERT_TRUE(ZVSetXAttr(QUrl::fromLocalFile(path), kAttribute, value).ok());
    }

    // Uses EXPECT because the ASSERT macros return without a value and so do not compile in a
    // function that returns one.
    static QByteArray archive(const ArchiveValue::Dictionary& entries)
    {
        QString error;
        const QByteArray data = NonKeyedArchive::encodeDictionary(entries, &error);
        EXPECT_FALSE(data.isEmpty()) << error.toStdString();
        return data;
    }

    // Members are destroyed in reverse order: document and view go before the delegate whose
    // address the document was opened with, and the folder goes last.
    std::unique_ptr<QTemporaryDir> dir;
    QString path;
    PlainDelegate delegate;
    std::unique_ptr<PDFView> view;
    ZVScaleModeController* scaling = nullptr;
    std::shared_ptr<ZVDocument> document;
};

TEST(ZVLastPositionRecordTest, DestinationStrings)
{
    EXPECT_EQ(ZVLastPositionRecord::formatDestination(3, 0, 792, 1), "3,0.000000,792.000000,1.000000");
    // Six decimals are kept, so 1e-7 becomes 0.000000, while the page is written as a plain
    // integer.
    EXPECT_EQ(ZVLastPositionRecord::formatDestination(0, -12.5, 1e-7, 2.25), "0,-12.500000,0.000000,2.250000");

    using Numbers = std::optional<std::array<float, 4>>;
    // Parts between commas are trimmed and converted, those that are no number are dropped, and
    // exactly four must remain. "2,page,0,792,1" has five parts, loses one and passes; "1\n,2,3,4"
    // has four, loses one and fails.
    const struct {
        const char* text;
        Numbers expected;
    } cases[] = {
        {"3,0.000000,792.000000,1.000000", std::array<float, 4>{3, 0, 792, 1}},
        {" 3 ,\t0 ,  792\t, 1 ", std::array<float, 4>{3, 0, 792, 1}},
        {"\u00a03\u2003,0,1,2", std::array<float, 4>{3, 0, 1, 2}}, // Unicode spaces are trimmed
        {"2,page,0,792,1", std::array<float, 4>{2, 0, 792, 1}},    // a part that is no number is dropped
        {"0x10,+1e2,-.5,1", std::array<float, 4>{16, 100, -0.5f, 1}},
        {"1,,2,3,4", std::array<float, 4>{1, 2, 3, 4}},
        {"1,2,3", std::nullopt},
        {"1,2,3,4,5", std::nullopt},
        {"1\n,2,3,4", std::nullopt},    // line breaks are not trimmed: the part is dropped
        {"1 2,3,4,5", std::nullopt},    // white space inside a part
        {"\u0661,2,3,4", std::nullopt}, // digits outside ASCII
        {"1.5x,2,3,4", std::nullopt},   // not consumed whole
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Numbers parsed = ZVLastPositionRecord::parseDestination(QString::fromUtf8(c.text));
        EXPECT_EQ(parsed, c.expected);
    }
    // Kept out of the table because NaN is not equal to itself, so comparing whole arrays would
    // fail even on a correct result.
    const auto special = ZVLastPositionRecord::parseDestination("nan,inf,-infinity,1");
    ASSERT_TRUE(special);
    EXPECT_TRUE(std::isnan((*special)[0]));
    EXPECT_TRUE(std::isinf((*special)[1]) && std::isinf((*special)[2]));
}

// Follows one record the whole way: saved from a view, inspected as an archive, written to the
// file and restored in a second view that has its own document object.
TEST_F(ZVLastPositionTest, SavedRecordRestoresInAnotherView)
{
    view->setDisplayMode(kPDFDisplaySinglePage);
    view->setScaleFactor(1.25);
    view->goToPage(document->pageAtIndex(6));
    ASSERT_EQ(view->currentPageIndex(), 6);

    EXPECT_FALSE(ZVLastPosition::hasSavedStatus(view.get()));
    ZVLastPosition::saveStatus(view.get(), scaling);
    // Saving leaves the item with the document. The file has no attribute until setAttribute()
    // writes one below.
    ASSERT_EQ(document->xattrItemsToSave().size(), 1u);
    const ZVXAttrItem item = document->xattrItemsToSave().front();
    EXPECT_EQ(item.name, kAttribute);

    // The record as other readers of the archive see it.
    const auto dictionary = NonKeyedArchive::decodeDictionary(item.data);
    ASSERT_TRUE(dictionary);
    const ArchiveValue root = ArchiveValue::fromDictionary(*dictionary);
    ASSERT_TRUE(root.value("Destination") && root.value("Destination")->isString());
    EXPECT_TRUE(root.value("Destination")->toString().startsWith("6,"));
    // Integers are expected with the type code 'q' and the factor with 'd'. Scale mode 0 says that
    // the stored factor counts, not a fit.
    EXPECT_EQ(*root.value("ScaleMode"), ArchiveValue::fromInteger(0, 'q'));
    EXPECT_EQ(*root.value("ScaleFactor"), ArchiveValue::fromReal(1.25, 'd'));
    EXPECT_EQ(*root.value("DisplayMode"), ArchiveValue::fromInteger(0, 'q'));

    setAttribute(item.data);
    EXPECT_TRUE(ZVLastPosition::hasSavedStatus(view.get()));

    auto other = makeView();
    // Declared after the view it is given, so it is destroyed before that view.
    ZVScaleModeController otherScaling(other.get());
    // Starts from a different mode, so that single page afterwards can come from nothing but the
    // record.
    other->setDisplayMode(kPDFDisplayTwoUpContinuous);
    other->setDocument(openDocument(path, &delegate));
    QApplication::processEvents();
    ZVLastPosition::restoreStatus(other.get(), &otherScaling);
    EXPECT_EQ(other->displayMode(), kPDFDisplaySinglePage);
    EXPECT_DOUBLE_EQ(other->scaleFactor(), 1.25);
    EXPECT_EQ(other->currentPageIndex(), 6);
}

TEST_F(ZVLastPositionTest, FitModesAreSavedAndRefitOnRestore)
{
    scaling->setScaleMode(PDFViewScaleMode::fitWidth);
    scaling->zoomToFitWidth();
    ZVLastPosition::saveStatus(view.get(), scaling);
    setAttribute(document->xattrItemsToSave().front().data);

    auto other = makeView();
    // The second view is smaller on purpose: a factor copied from the 800 wide view would be too
    // large. The expected scale is the new width less the scroller, divided by the page width of
    // 612, so below 500 / 612 = 0.82.
    other->resize(500, 400);
    ZVScaleModeController otherScaling(other.get());
    other->setDocument(openDocument(path, &delegate));
    ZVLastPosition::restoreStatus(other.get(), &otherScaling);
    EXPECT_EQ(otherScaling.scaleMode(), PDFViewScaleMode::fitWidth);
    EXPECT_NEAR(other->scaleFactor(), (other->width() - other->scrollerWidth()) / 612.0, 1e-9);
}

TEST_F(ZVLastPositionTest, NoDocumentOrNoPositionWritesTheEmptyDestination)
{
    auto empty = std::make_shared<ZVDocument>();
    PDFView bare;
    ZVScaleModeController bareScaling(&bare);
    bare.setDocument(empty);
    ZVLastPosition::saveStatus(&bare, &bareScaling);
    ASSERT_EQ(empty->xattrItemsToSave().size(), 1u);
    const auto record = ZVLastPositionRecord::fromArchive(empty->xattrItemsToSave().front().data);
    ASSERT_TRUE(record);
    // This is a fixed text, not the output of formatDestination(), which would write six decimals.
    // It still parses as four numbers; restoring then leaves the page alone because -1 is no page.
    EXPECT_EQ(record->destination, "-1,0,0,0");
    EXPECT_FALSE(ZVLastPosition::hasSavedStatus(&bare)); // no file

    // A plain document is not the application's: nothing to store it in.
    auto plain = PDFDocument::documentWithFile(path);
    bare.setDocument(plain);
    ZVLastPosition::saveStatus(&bare, &bareScaling);
    // This document does have a file, so the answer shows that saving wrote no attribute to it
    // either.
    EXPECT_FALSE(ZVLastPosition::hasSavedStatus(&bare));
}

// Each record is applied to a view in single page mode at scale 1 showing page 7 of 10. What
// cannot be used is skipped; the rest is applied.
TEST_F(ZVLastPositionTest, RecordValuesAreCheckedBeforeUse)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Builds a record in which a value of none leaves its key out altogether, so that a missing
    // entry can be told from one of the wrong type.
    auto entries = [](qint64 displayMode, ArchiveValue scaleMode, double scaleFactor, ArchiveValue destination) {
        ArchiveValue::Dictionary d;
        if (!destination.isNone())
            d.emplace_back("Destination", destination);
        if (!scaleMode.isNone())
            d.emplace_back("ScaleMode", scaleMode);
        d.emplace_back("ScaleFactor", ArchiveValue::fromReal(scaleFactor, 'd'));
        d.emplace_back("DisplayMode", ArchiveValue::fromInteger(displayMode, 'q'));
        return d;
    };
    // Scale mode 0, under which the stored factor is applied: the first case goes from scale 1 to
    // 1.5.
    const ArchiveValue none0 = ArchiveValue::fromInteger(0);
    auto dest = [](const char* s) { return ArchiveValue::fromString(QString::fromUtf8(s)); };
    const struct {
        const char* name;
        ArchiveValue::Dictionary record;
        // This and the next two fields are what the view must show afterwards. Starting from 0,
        // 1.0 and 7, a bad part leaves its own value there while the others still change: display
        // mode 7 is skipped, yet scale 1.5 and page 3 are applied. Page numbers are cut towards
        // zero, so 2.9 gives 2 and -0.5 gives 0.
        int displayMode;
        double scale;
        int page;
    } cases[] = {
        {"all valid", entries(1, none0, 1.5, dest("3,0,792,1")), 1, 1.5, 3},
        {"display mode past the known ones", entries(7, none0, 1.5, dest("3,0,792,1")), 0, 1.5, 3},
        {"negative display mode", entries(-1, none0, 1.5, dest("3,0,792,1")), 0, 1.5, 3},
        {"NaN factor", entries(0, none0, nan, dest("3,0,792,1")), 0, 1.0, 3},
        {"infinite factor", entries(0, none0, inf, dest("3,0,792,1")), 0, 1.0, 3},
        {"zero factor", entries(0, none0, 0, dest("3,0,792,1")), 0, 1.0, 3},
        {"negative factor", entries(0, none0, -2, dest("3,0,792,1")), 0, 1.0, 3},
        {"huge factor is clamped", entries(0, none0, 1e9, dest("3,0,792,1")), 0, 10.0, 3},
        {"unknown scale mode skips the scale", entries(1, ArchiveValue::fromInteger(5), 3, dest("3,0,792,1")), 1, 1.0,
         3},
        {"missing scale mode skips the factor", entries(0, ArchiveValue(), 3, dest("3,0,792,1")), 0, 1.0, 3},
        {"scale mode as a string", entries(0, ArchiveValue::fromString("0"), 3, dest("3,0,792,1")), 0, 1.0, 3},
        {"page 2.9 is page 2", entries(0, none0, 1, dest("2.9,0,792,1")), 0, 1.0, 2},
        {"page -0.5 is page 0", entries(0, none0, 1, dest("-0.5,0,792,1")), 0, 1.0, 0},
        {"spaces around numbers", entries(0, none0, 1, dest(" 4 , 0 ,\t792 , 1 ")), 0, 1.0, 4},
        {"a word among four numbers", entries(0, none0, 1, dest("4,top,0,792,1")), 0, 1.0, 4},
        {"no position", entries(0, none0, 1, dest("-1,0,0,0")), 0, 1.0, 7},
        {"page past the end", entries(0, none0, 1, dest("10,0,792,1")), 0, 1.0, 7},
        {"page far past the int range", entries(0, none0, 1, dest("1e30,0,792,1")), 0, 1.0, 7},
        {"NaN page", entries(0, none0, 1, dest("nan,0,792,1")), 0, 1.0, 7},
        {"infinite page", entries(0, none0, 1, dest("inf,0,792,1")), 0, 1.0, 7},
        {"NaN point", entries(0, none0, 1, dest("3,nan,792,1")), 0, 1.0, 7},
        {"three numbers", entries(0, none0, 1, dest("3,0,792")), 0, 1.0, 7},
        {"five numbers", entries(0, none0, 1, dest("3,0,792,1,1")), 0, 1.0, 7},
        {"destination as a number", entries(0, none0, 1, ArchiveValue::fromInteger(3)), 0, 1.0, 7},
        {"silly zoom is harmless", entries(0, none0, 1, dest("3,0,792,-inf")), 0, 1.0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One view serves all cases, so mode, scale, scale mode and page are set back each time;
        // otherwise a skipped value would show what the case before it left.
        view->setDisplayMode(kPDFDisplaySinglePage);
        view->setScaleFactor(1.0);
        scaling->setScaleMode(PDFViewScaleMode::none);
        view->goToPage(document->pageAtIndex(7));
        ASSERT_EQ(view->currentPageIndex(), 7);

        setAttribute(archive(c.record));
        ZVLastPosition::restoreStatus(view.get(), scaling);
        EXPECT_EQ(int(view->displayMode()), c.displayMode);
        EXPECT_DOUBLE_EQ(view->scaleFactor(), c.scale);
        EXPECT_EQ(view->currentPageIndex(), c.page);
        EXPECT_TRUE(std::isfinite(view->scaleFactor()));
    }
}

TEST_F(ZVLastPositionTest, AttributesThatAreNoRecordChangeNothing)
{
    // The second value holds a text that would be a valid destination, but as the root of the
    // archive instead of inside a dictionary, so it is no record.
    const QByteArray values[] = {
        "garbage", NonKeyedArchive::encode(ArchiveValue::fromString("3,0,792,1")),
        NonKeyedArchive::encode(ArchiveValue::fromInteger(2)),
        archive({{"DisplayMode", ArchiveValue::fromInteger(1)}}).left(20), // cut short
    };
    for (const QByteArray& value : values) {
        // The values hold bytes that cannot be printed, so a failure names the case by its first
        // 24 bytes in hex.
        SCOPED_TRACE(value.left(24).toHex().toStdString());
        view->setDisplayMode(kPDFDisplaySinglePage);
        view->setScaleFactor(1.0);
        view->goToPage(document->pageAtIndex(5));
        setAttribute(value);
        // Asks whether the attribute is there, not whether it can be used: the answer is true even
        // for garbage, and restoring has to cope with it.
        EXPECT_TRUE(ZVLastPosition::hasSavedStatus(view.get()));
        ZVLastPosition::restoreStatus(view.get(), scaling);
        EXPECT_EQ(view->displayMode(), kPDFDisplaySinglePage);
        EXPECT_EQ(view->scaleFactor(), 1.0);
        EXPECT_EQ(view->currentPageIndex(), 5);
    }
}

} // namespace

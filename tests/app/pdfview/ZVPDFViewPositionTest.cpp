// The application view's last reading position and scale modes, end to end: a view lets a
// changed document go, the saving service writes the file with its position, and a new view
// opening the file finds it there.
#include "pdfview/ZVPDFView.h"

#include "PDFViewTestFiles.h"
#include "ZVPDFViewTestSupport.h"

#include "document/PDFSavingService.h"
#include "document/ZVDefaults.h"
#include "support/ZVXAttr.h"
#include "foundation/NonKeyedArchive.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfview/ZVLastPositionRecord.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zvpdfviewtest;
using namespace pdfviewapptest;

namespace {

// The helpers that read and write the attribute share this name, so they reach the same one the
// view uses.
const QString kAttribute = QString::fromLatin1(ZVLastPositionAttributeName);

// Each test gets its own file, view window and directory. Views that a test leaves alive are
// children of the window, which is destroyed before the directory with their file.
class ZVPDFViewPositionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PDFSavingService::shared();
        ASSERT_TRUE(dir.isValid());
        // Ten equal pages give the page indexes 0 to 9, so a stored index of 10 is the first one
        // past the end.
        path = writeTextPDF(dir.filePath("Reading.pdf"), std::vector<TextPage>(10, TextPage{{"some text"}}));
        ASSERT_FALSE(path.isEmpty());
        url = QUrl::fromLocalFile(path);
        window.resize(900, 900);
        // Shown, so that resizing a view reaches it at once.
        window.show();
    }

    // Nothing is loaded yet, so a test can read the view's initial state, or look at it between
    // loadDocument and the next turn of the event loop.
    ZVPDFView* placedView(QSize size = {600, 700})
    {
        auto* view = new ZVPDFView(&window);
        view->resize(size);
        view->show();
        return view;
    }

    // A view that has loaded the file and applied whatever the load step defers.
    ZVPDFView* openedView(QSize size = {600, 700})
    {
        ZVPDFView* view = placedView(size);
        view->loadDocument(url);
        drainEvents();
        EXPECT_TRUE(view->zvDocument());
        EXPECT_FALSE(view->isLoading());
        return view;
    }

    // Lets the view go of its document with one change, and waits until the file is written.
    void closeChanged(ZVPDFView* view)
    {
        // This pointer keeps the document alive after the view has dropped it, so its change count
        // can still be read once the save is over.
        const auto document = view->zvDocument();
        ASSERT_TRUE(document);
        // Setting the count is enough to make the document count as changed. No annotation is
        // really edited.
        document->setNumberOfAnnotationChanges(1);
        view->setDocument(nullptr);
        // qWaitFor keeps processing events while it waits, for up to 30 seconds, and ends as soon
        // as the service has no task left.
        ASSERT_TRUE(QTest::qWaitFor([] { return PDFSavingService::shared().numberOfTasks() == 0; }, 30000));
        // No remaining tasks means only that the service is done. The count going back to 0 is
        // what tells a successful save from a failed one.
        EXPECT_EQ(document->numberOfChanges(), 0) << "the save did not succeed";
    }

    // Reads the attribute from the file itself and not from a view, so it shows what was really
    // stored. A file without the attribute gives nullopt.
    std::optional<ZVLastPositionRecord> recordOnFile() const
    {
        const auto data = ZVGetXAttr(url, kAttribute);
        if (!data)
            return std::nullopt;
        return ZVLastPositionRecord::fromArchive(*data);
    }

    // Takes raw bytes, so a test can also store values that are no valid record.
    void setAttribute(const QByteArray& value) { ASSERT_TRUE(ZVSetXAttr(url, kAttribute, value).ok()); }

    // Leaves a position record on the file as an earlier reading would have; answers the
    // stored bytes.
    QByteArray storeRecord(const QString& destination, qint64 scaleMode, double scaleFactor, qint64 displayMode)
    {
        // The bytes come from the record's own toArchive, and returning them lets a test check
        // later that the file still holds exactly the same ones.
        ZVLastPositionRecord record;
        record.destination = destination;
        record.scaleMode = scaleMode;
        record.scaleFactor = scaleFactor;
        record.displayMode = displayMode;
        const QByteArray archive = record.toArchive();
        setAttribute(archive);
        return archive;
    }

    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/position-view-XXXXXX"};
    QString path;
    QUrl url;
    QWidget window;
};

// The scroller's strip is not available to the page. A view 600 wide with a scroller of 15 and a
// page 612 wide gives 585 / 612, about 0.956.
double widthFit(const ZVPDFView& view, double pageWidth)
{
    return (view.width() - view.scrollerWidth()) / pageWidth;
}

TEST_F(ZVPDFViewPositionTest, ThePositionTravelsWithTheFileOfAChangedDocument)
{
    ScopedDefault remember(ZVDefaults::RememberLastPositionKey, 1);
    // With the value 1 a file without a position opens in fitWidth, which the first check relies
    // on. Both defaults hold for the length of the test.
    ScopedDefault fit(ZVDefaults::DefaultScaleModeKey, 1);

    ZVPDFView* first = openedView();
    EXPECT_EQ(first->scaleMode(), PDFViewScaleMode::fitWidth) << "no position yet: the default mode";
    first->setDisplayMode(kPDFDisplaySinglePage);
    // The scale, the display mode and the page are all moved away from what a fresh view shows, so
    // each value found again must come from the record.
    first->setScaleFactor(1.5);
    EXPECT_EQ(first->scaleMode(), PDFViewScaleMode::none) << "a scale of its own ends the fit";
    first->goToPage(first->document()->pageAtIndex(6));
    ASSERT_EQ(first->currentPageIndex(), 6);
    closeChanged(first);

    const auto record = recordOnFile();
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->destination);
    // The destination is text separated by commas, with the page index, counted from 0, in front.
    EXPECT_TRUE(record->destination->startsWith("6,")) << record->destination->toStdString();
    EXPECT_EQ(record->scaleMode, 0);
    // 1.5 has an exact binary form, so the stored factor can be compared without a tolerance.
    EXPECT_EQ(record->scaleFactor, 1.5);
    EXPECT_EQ(record->displayMode, qint64(kPDFDisplaySinglePage));
    QString output;
    EXPECT_EQ(zvtest::runTool("qpdf", {"--check", path}, &output), 0) << output.toStdString();

    // openedView would drain the events at once, but the checks below need the state before the
    // position is applied.
    ZVPDFView* second = placedView();
    second->loadDocument(url);
    EXPECT_TRUE(second->hasSavedStatus());
    EXPECT_TRUE(second->isLoading()) << "the position is applied on the next turn";
    EXPECT_EQ(second->scaleMode(), PDFViewScaleMode::none) << "a file with a position gets no default mode";
    drainEvents();
    EXPECT_FALSE(second->isLoading());
    EXPECT_EQ(second->displayMode(), kPDFDisplaySinglePage);
    EXPECT_DOUBLE_EQ(second->scaleFactor(), 1.5);
    EXPECT_EQ(second->currentPageIndex(), 6);
}

TEST_F(ZVPDFViewPositionTest, AViewDestroyedWithAChangedDocumentStillRecordsThePosition)
{
    ZVPDFView* view = openedView();
    view->goToPage(view->document()->pageAtIndex(5));
    view->zvDocument()->setNumberOfAnnotationChanges(1);
    // The view's destruction must hand the document over just as setDocument(nullptr) does. The
    // test keeps no document pointer, so the record on the file is its proof that the save took
    // place.
    delete view;
    ASSERT_TRUE(QTest::qWaitFor([] { return PDFSavingService::shared().numberOfTasks() == 0; }, 30000));
    const auto record = recordOnFile();
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->destination);
    EXPECT_TRUE(record->destination->startsWith("5,")) << record->destination->toStdString();
}

TEST_F(ZVPDFViewPositionTest, AFitModeIsRefittedToTheNewView)
{
    ScopedDefault remember(ZVDefaults::RememberLastPositionKey, 1);
    // The two views differ in width on purpose. With a scroller of 15, the first fits at 585 /
    // 612, about 0.956, and the second at 405 / 612, about 0.662, so reusing the stored factor
    // would fail.
    ZVPDFView* first = openedView({600, 700});
    first->setScaleMode(PDFViewScaleMode::fitWidth);
    first->zoomToFitWidth();
    closeChanged(first);

    ZVPDFView* second = placedView({420, 500});
    second->loadDocument(url);
    drainEvents();
    EXPECT_EQ(second->scaleMode(), PDFViewScaleMode::fitWidth);
    EXPECT_NEAR(second->scaleFactor(), widthFit(*second, 612), 1e-9);
}

TEST_F(ZVPDFViewPositionTest, AnUnchangedDocumentLeavesTheFileAsItWas)
{
    // The record names page 2 and a factor of 0.75, while the view moves to page 8 and 2.0, so any
    // rewriting would change the bytes.
    const QByteArray old = storeRecord(QStringLiteral("2,0.000000,792.000000,1.000000"), 0, 0.75, 1);

    ZVPDFView* view = openedView();
    view->setScaleFactor(2.0);
    view->goToPage(view->document()->pageAtIndex(8));
    view->setDocument(nullptr);
    // Scrolling and zooming don't count as changes to the document. The number is checked right
    // after the release, without waiting, because no task may have been started.
    EXPECT_EQ(PDFSavingService::shared().numberOfTasks(), 0);
    EXPECT_EQ(ZVGetXAttr(url, kAttribute), old);
}

TEST_F(ZVPDFViewPositionTest, WithoutRememberingThePositionIsNotApplied)
{
    ScopedDefault remember(ZVDefaults::RememberLastPositionKey, 0);
    // The value 2 stands for fitPage. The record below holds another page, a fixed factor and the
    // two-up mode, so each part that was applied by mistake would show.
    ScopedDefault fit(ZVDefaults::DefaultScaleModeKey, 2);
    storeRecord(QStringLiteral("5,0,792,1"), 0, 2.0, 2);

    ZVPDFView* view = placedView();
    view->loadDocument(url);
    // Nothing is put off to the next turn when the position isn't to be applied.
    EXPECT_FALSE(view->isLoading());
    drainEvents();
    EXPECT_EQ(view->scaleMode(), PDFViewScaleMode::fitPage);
    EXPECT_NE(view->displayMode(), kPDFDisplayTwoUp);
    EXPECT_EQ(view->currentPageIndex(), 0);
}

TEST_F(ZVPDFViewPositionTest, APageFragmentWinsOverTheSavedPosition)
{
    ScopedDefault remember(ZVDefaults::RememberLastPositionKey, 1);
    storeRecord(QStringLiteral("5,0,792,1"), 0, 2.0, 0);

    ZVPDFView* view = placedView();
    QUrl withPage = url;
    // The fragment is taken as an index from 0, so "3" leads to page index 3. The record names
    // page 5 and a factor of 2.0, and neither may come through.
    withPage.setFragment("3");
    view->loadDocument(withPage);
    EXPECT_FALSE(view->isLoading());
    drainEvents();
    EXPECT_EQ(view->currentPageIndex(), 3);
    EXPECT_NE(view->scaleFactor(), 2.0);
}

// Records on the file are read through the view as it opens the file. Whatever they hold, the
// view ends up with a display mode it knows, a finite factor in its range and a page of the
// document; the values that can be used are.
TEST_F(ZVPDFViewPositionTest, MalformedRecordsOnTheFileAreCheckedBeforeUse)
{
    ScopedDefault remember(ZVDefaults::RememberLastPositionKey, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Builds the archive entry by entry, because the fields of ZVLastPositionRecord couldn't hold
    // wrong types such as a text for the scale mode. A value of none leaves its key out.
    auto record = [](ArchiveValue destination, ArchiveValue scaleMode, ArchiveValue scaleFactor,
                     ArchiveValue displayMode) {
        ArchiveValue::Dictionary entries;
        for (const auto& [key, value] : {std::pair{"Destination", destination}, std::pair{"ScaleMode", scaleMode},
                                         std::pair{"ScaleFactor", scaleFactor}, std::pair{"DisplayMode", displayMode}})
            if (!value.isNone())
                entries.emplace_back(key, value);
        QString error;
        const QByteArray data = NonKeyedArchive::encodeDictionary(entries, &error);
        EXPECT_FALSE(data.isEmpty()) << error.toStdString();
        return data;
    };
    auto dest = [](const char* s) { return ArchiveValue::fromString(QString::fromUtf8(s)); };
    auto integer = [](qint64 v) { return ArchiveValue::fromInteger(v, 'q'); };
    auto real = [](double v) { return ArchiveValue::fromReal(v, 'd'); };
    const ArchiveValue none;
    // Both markers are -1, which is no valid factor or display mode, so they can't be confused
    // with a real expected value.
    constexpr double keep = -1; // the view's own scale after loading
    constexpr int defaultMode = -1;

    // Each entry is judged separately, so one bad value doesn't spoil the rest: with display mode
    // 9 the view keeps its own mode but still takes the factor 1.5 and page 4. Bytes that aren't
    // an archived dictionary give nothing to use, and the view stays as it was.
    const struct {
        const char* name;
        QByteArray value;
        int displayMode; // -1: the view's default
        // Finite positive factors are brought into range, so 1e12 becomes 10.0 and 1e-12 becomes
        // 0.1. NaN, infinity, zero and negative factors are dropped. A factor is also ignored if
        // its scale mode is unknown or of the wrong type, as with mode 7 and factor 3.
        double scale;    // -1: unchanged
        // A destination needs four numbers, a page index from 0 to 9 and a usable point, or the
        // view stays on page 0. The fourth number is treated more mildly: with "-inf" there, page
        // 4 is still reached and the scale is kept.
        int page;
    } cases[] = {
        {"a sound record", record(dest("4,0,792,1"), integer(0), real(1.5), integer(0)), 0, 1.5, 4},
        {"not an archive", QByteArray("streamtyped garbage"), defaultMode, keep, 0},
        {"an archive of a string", NonKeyedArchive::encode(dest("4,0,792,1")), defaultMode, keep, 0},
        {"display mode 9", record(dest("4,0,792,1"), integer(0), real(1.5), integer(9)), defaultMode, 1.5, 4},
        {"display mode -2", record(none, none, none, integer(-2)), defaultMode, keep, 0},
        {"NaN factor", record(dest("4,0,792,1"), integer(0), real(nan), integer(0)), 0, keep, 4},
        {"infinite factor", record(none, integer(0), real(inf), none), defaultMode, keep, 0},
        {"negative factor", record(none, integer(0), real(-3), none), defaultMode, keep, 0},
        {"zero factor", record(none, integer(0), real(0), none), defaultMode, keep, 0},
        {"huge factor", record(none, integer(0), real(1e12), none), defaultMode, 10.0, 0},
        {"tiny factor", record(none, integer(0), real(1e-12), none), defaultMode, 0.1, 0},
        {"scale mode 7", record(dest("4,0,792,1"), integer(7), real(3), integer(0)), 0, keep, 4},
        {"scale mode as text", record(none, dest("1"), real(3), none), defaultMode, keep, 0},
        {"page past the end", record(dest("10,0,792,1"), none, none, none), defaultMode, keep, 0},
        {"negative page", record(dest("-3,0,792,1"), none, none, none), defaultMode, keep, 0},
        {"NaN page", record(dest("nan,0,792,1"), none, none, none), defaultMode, keep, 0},
        {"huge page", record(dest("1e30,0,792,1"), none, none, none), defaultMode, keep, 0},
        {"NaN point", record(dest("4,nan,792,1"), none, none, none), defaultMode, keep, 0},
        {"three numbers", record(dest("4,0,792"), none, none, none), defaultMode, keep, 0},
        {"destination as a number", record(integer(4), none, none, none), defaultMode, keep, 0},
        {"silly zoom", record(dest("4,0,792,-inf"), none, none, none), defaultMode, keep, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same file, and each replaces the attribute of the one before. No
        // document is changed, so deleting a view doesn't write a record over it.
        setAttribute(c.value);
        ZVPDFView* fresh = placedView();
        // Mode and scale are noted before loading, since a rejected value must leave the view with
        // exactly these.
        const PDFDisplayMode initialMode = fresh->displayMode();
        const double initialScale = fresh->scaleFactor();
        fresh->loadDocument(url);
        ASSERT_TRUE(fresh->zvDocument());
        // The attribute's presence is what counts here, so this is true even for bytes that can't
        // be decoded.
        EXPECT_TRUE(fresh->hasSavedStatus());
        drainEvents();
        EXPECT_FALSE(fresh->isLoading());
        EXPECT_EQ(int(fresh->displayMode()), c.displayMode == defaultMode ? int(initialMode) : c.displayMode);
        EXPECT_DOUBLE_EQ(fresh->scaleFactor(), c.scale == keep ? initialScale : c.scale);
        EXPECT_EQ(fresh->currentPageIndex(), c.page);
        EXPECT_TRUE(std::isfinite(fresh->scaleFactor()));
        EXPECT_GE(fresh->scaleFactor(), fresh->minScaleFactor());
        EXPECT_LE(fresh->scaleFactor(), fresh->maxScaleFactor());
        delete fresh;
    }
}

TEST_F(ZVPDFViewPositionTest, FitWidthFollowsResizesUntilTheUserZooms)
{
    ZVPDFView* view = openedView({600, 700});
    view->setScaleMode(PDFViewScaleMode::fitWidth);
    view->zoomToFitWidth();
    EXPECT_NEAR(view->scaleFactor(), widthFit(*view, 612), 1e-9);
    EXPECT_NEAR(view->scaleFactorByMode(), view->scaleFactor(), 1e-9);

    // No zoom call follows the resize: the view has to fit itself again from the mode it
    // remembers.
    view->resize(800, 700);
    EXPECT_EQ(view->scaleMode(), PDFViewScaleMode::fitWidth);
    EXPECT_NEAR(view->scaleFactor(), widthFit(*view, 612), 1e-9);

    // fitPage on a portrait page fits the frame's height, and follows it too.
    view->setScaleMode(PDFViewScaleMode::fitPage);
    view->zoomToFitPage();
    // With page breaks shown, the gap adds 8 to the page's height, so a view 700 high gives 700 /
    // (792 + 8) = 0.875. After the resize to a height of 500 it is 500 / 800 = 0.625.
    const double gap = view->displaysPageBreaks() ? 8.0 : 0.0;
    EXPECT_NEAR(view->scaleFactor(), view->height() / (792 + gap), 1e-9);
    view->resize(800, 500);
    EXPECT_NEAR(view->scaleFactor(), view->height() / (792 + gap), 1e-9);

    // Zooming by hand starts from the fitted factor and ends the mode, so the next resize must not
    // bring the fit back.
    const double fitted = view->scaleFactor();
    view->zoomIn();
    EXPECT_EQ(view->scaleMode(), PDFViewScaleMode::none);
    EXPECT_GT(view->scaleFactor(), fitted);
    const double zoomed = view->scaleFactor();
    view->resize(600, 500);
    EXPECT_EQ(view->scaleFactor(), zoomed) << "no mode: a resize keeps the factor";

    // The mode is set again before each zoom call, so that there is a mode for the call to end.
    view->setScaleMode(PDFViewScaleMode::fitWidth);
    view->zoomOut();
    EXPECT_EQ(view->scaleMode(), PDFViewScaleMode::none);
    EXPECT_LT(view->scaleFactor(), zoomed);

    view->setScaleMode(PDFViewScaleMode::fitWidth);
    view->zoomActualSize();
    EXPECT_EQ(view->scaleMode(), PDFViewScaleMode::none);
    EXPECT_EQ(view->scaleFactor(), 1.0);
}

// Without pages there is no page size to fit to, so the fit calls and the resize must leave the
// factor alone and still keep the chosen mode.
TEST_F(ZVPDFViewPositionTest, FittingADocumentWithoutPagesKeepsTheScale)
{
    ZVPDFView* view = placedView();
    view->setDocument(std::make_shared<ZVDocument>());
    ASSERT_EQ(view->document()->pageCount(), 0);
    // The factor is set before the mode, because setting a factor ends a fit mode. 1.25 also
    // differs from the actual size of 1.0, so a reset would be noticed.
    view->setScaleFactor(1.25);
    for (auto mode : {PDFViewScaleMode::fitWidth, PDFViewScaleMode::fitPage}) {
        view->setScaleMode(mode);
        mode == PDFViewScaleMode::fitWidth ? view->zoomToFitWidth() : view->zoomToFitPage();
        view->resize(640, 480);
        EXPECT_EQ(view->scaleFactor(), 1.25);
        EXPECT_EQ(view->scaleMode(), mode);
    }
}

} // namespace

/*
 * Drives a ZVScaleModeController on a shown PDFView and compares the view's scale factor with fits
 * worked out by hand. The fixture makes the view and the controller; show() then writes a PDF of
 * equal pages and hands it to the view, and widthFit() gives the expected factor. A test sets a
 * mode, then causes a fit through the controller or by resizing the view, and checks both the
 * factor and the mode that is left.
 */
#include "PDFViewTestFiles.h"
#include "TestSupport.h"

#include "pdfkit/view/PDFView.h"
#include "pdfview/ZVScaleModeController.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace pdfviewapptest;

namespace {

class ZVScaleModeControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = std::make_unique<QTemporaryDir>(zvtest::xattrCapableTempRoot() + "/scale-XXXXXX");
        ASSERT_TRUE(dir->isValid());
        view = std::make_unique<PDFView>();
        view->resize(800, 600);
        // Qt holds back the resize event of a hidden widget until it is shown; the tests read the
        // factor straight after resize(), so the view has to be visible.
        view->show();
        scaling = new ZVScaleModeController(view.get());
    }

    void show(QSizeF pageSize, int pages = 3)
    {
        // Static, so a number is not used twice in one run: the display mode table opens five
        // documents in one folder, and a repeated name would write over an earlier file.
        static int serial = 0;
        const QString path = writeTextPDF(dir->filePath(QStringLiteral("s%1.pdf").arg(serial++)),
                                          std::vector<TextPage>(pages, TextPage{{"text"}, pageSize}));
        document = openDocument(path, &delegate);
        ASSERT_TRUE(document);
        view->setDocument(document);
        QApplication::processEvents();
    }

    double widthFit(double pageWidth, int columns = 1) const
    {
        // Reads the view's width at the time of the call, so the same call after a resize gives
        // the new expectation. Two columns double the divisor, from 612 to 1224.
        return (view->width() - view->scrollerWidth()) / (pageWidth * columns);
    }

    std::unique_ptr<QTemporaryDir> dir;
    PlainDelegate delegate;
    std::unique_ptr<PDFView> view;
    ZVScaleModeController* scaling = nullptr;
    std::shared_ptr<ZVDocument> document;
};

TEST_F(ZVScaleModeControllerTest, FitWidthFollowsTheViewAsItIsResized)
{
    show({612, 792});
    scaling->setScaleMode(PDFViewScaleMode::fitWidth);
    scaling->zoomToFitWidth();
    EXPECT_NEAR(view->scaleFactor(), widthFit(612), 1e-9);

    view->resize(1000, 600);
    EXPECT_EQ(scaling->scaleMode(), PDFViewScaleMode::fitWidth);
    EXPECT_NEAR(view->scaleFactor(), widthFit(612), 1e-9);
    EXPECT_NEAR(scaling->scaleFactorByMode(), view->scaleFactor(), 1e-9);

    // In no mode a resize leaves the factor alone.
    scaling->setScaleMode(PDFViewScaleMode::none);
    const double before = view->scaleFactor();
    view->resize(500, 600);
    EXPECT_EQ(view->scaleFactor(), before);
}

TEST_F(ZVScaleModeControllerTest, FitsByDisplayModeAndPageShape)
{
    struct Case {
        const char* name;
        QSizeF page;
        PDFDisplayMode mode;
        bool pageBreaks;
        PDFViewScaleMode scaleMode;
        double heightGap; // below 0: a width fit over the given columns
        int columns;
    };
    // Page fits in numbers, for a view 600 high: a portrait page with breaks gives 600 / (792 + 8)
    // = 0.75, without them 600 / 792, about 0.758. Two-up, the row is 1224 wide and 792 high, so
    // the width decides.
    const Case cases[] = {
        {"two-up width fit halves the factor",
         {612, 792},
         kPDFDisplayTwoUpContinuous,
         true,
         PDFViewScaleMode::fitWidth,
         -1,
         2},
        {"portrait page fits its height plus the break gap",
         {612, 792},
         kPDFDisplaySinglePageContinuous,
         true,
         PDFViewScaleMode::fitPage,
         8,
         1},
        {"portrait page without breaks fits its height",
         {612, 792},
         kPDFDisplaySinglePage,
         false,
         PDFViewScaleMode::fitPage,
         0,
         1},
        {"landscape page falls back to the width",
         {792, 612},
         kPDFDisplaySinglePageContinuous,
         true,
         PDFViewScaleMode::fitPage,
         -1,
         1},
        {"a two-up row wider than tall fits the width",
         {612, 792},
         kPDFDisplayTwoUp,
         true,
         PDFViewScaleMode::fitPage,
         -1,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.page);
        view->setDisplayMode(c.mode);
        view->setDisplaysPageBreaks(c.pageBreaks);
        // Starts far from the expected fit, so a refit that does nothing fails. It comes before
        // setScaleMode() because a factor set by hand this far from the fit ends the mode.
        view->setScaleFactor(3.0);
        scaling->setScaleMode(c.scaleMode);
        scaling->refit();
        const double expected =
            c.heightGap >= 0 ? view->height() / (c.page.height() + c.heightGap) : widthFit(c.page.width(), c.columns);
        EXPECT_NEAR(view->scaleFactor(), expected, 1e-9);
        EXPECT_EQ(scaling->scaleMode(), c.scaleMode);
    }
}

TEST_F(ZVScaleModeControllerTest, OtherScaleChangesLeaveTheMode)
{
    show({612, 792});
    scaling->setScaleMode(PDFViewScaleMode::fitWidth);
    scaling->zoomToFitWidth();
    const double fitted = view->scaleFactor();

    // A factor set by hand within the tolerance keeps the mode.
    view->setScaleFactor(fitted + 0.0005);
    EXPECT_EQ(scaling->scaleMode(), PDFViewScaleMode::fitWidth);

    scaling->zoomIn();
    EXPECT_EQ(scaling->scaleMode(), PDFViewScaleMode::none);
    const auto& steps = PDFView::zoomSteps();
    // zoomIn() goes to the first step more than 0.1 percent above the current factor, so a step
    // all but equal to it is passed over.
    const auto next = std::find_if(steps.begin(), steps.end(), [&](double s) { return s > (fitted + 0.0005) * 1.001; });
    ASSERT_NE(next, steps.end());
    EXPECT_DOUBLE_EQ(view->scaleFactor(), *next);

    scaling->setScaleMode(PDFViewScaleMode::fitPage);
    scaling->zoomActualSize();
    EXPECT_EQ(scaling->scaleMode(), PDFViewScaleMode::none);
    EXPECT_EQ(view->scaleFactor(), 1.0);

    scaling->setScaleMode(PDFViewScaleMode::fitWidth);
    view->setScaleFactor(2.5);
    EXPECT_EQ(scaling->scaleMode(), PDFViewScaleMode::none);

    // A fit the view cannot take (beyond its largest factor) ends the mode as well.
    view->setMaxScaleFactor(0.5);
    scaling->setScaleMode(PDFViewScaleMode::fitWidth);
    scaling->zoomToFitWidth();
    EXPECT_EQ(view->scaleFactor(), 0.5);
    EXPECT_EQ(scaling->scaleMode(), PDFViewScaleMode::none);
}

TEST_F(ZVScaleModeControllerTest, NothingToFitKeepsTheScale)
{
    // No document is opened, so there is no page to measure: a mode can be chosen and stays
    // chosen, but the factor is left alone.
    view->setScaleFactor(1.75);
    for (auto mode : {PDFViewScaleMode::fitWidth, PDFViewScaleMode::fitPage}) {
        scaling->setScaleMode(mode);
        scaling->refit();
        view->resize(700, 500);
        EXPECT_EQ(view->scaleFactor(), 1.75);
        EXPECT_EQ(scaling->scaleMode(), mode);
    }
}

TEST_F(ZVScaleModeControllerTest, RawModes)
{
    EXPECT_EQ(ZVScaleModeController::scaleModeFromRaw(0), PDFViewScaleMode::none);
    EXPECT_EQ(ZVScaleModeController::scaleModeFromRaw(1), PDFViewScaleMode::fitWidth);
    EXPECT_EQ(ZVScaleModeController::scaleModeFromRaw(2), PDFViewScaleMode::fitPage);
    // 2^32 cut down to 32 bits would be 0 and read as none, so the range has to be checked on the
    // full 64-bit value.
    for (qint64 raw : {qint64(-1), qint64(3), qint64(1) << 32})
        EXPECT_FALSE(ZVScaleModeController::scaleModeFromRaw(raw)) << raw;
}

} // namespace

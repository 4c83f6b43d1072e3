/*
 * Tests an overlay widget that lies over each page view and draws annotations, selection frames,
 * the pending ink stroke, the area selection and the bookmark ribbon. A typical test opens a
 * ShownCopy of a fixture, builds annotations with the factories below, adds them and compares
 * pictures taken before and after with differingPixels or near. Points and rectangles are given in
 * page space, whose y grows upwards, and pass through the overlay's pageTransform() to reach
 * picture pixels. Changes reach the overlay by direct calls on the view, by posted notifications
 * or by mouse events sent to the viewport. The current theme and the user defaults are shared by
 * the whole process, so tests that alter them have to put them back.
 */
#include "OverlayTestSupport.h"

#include "annotations/ZVAnnotationClasses.h"
#include "annotations/ZVAnnotationMarkup.h"
#include "document/ZVBookmark.h"
#include "support/ZVColorDefaults.h"
#include "annotations/ZVSettingsKeys.h"
#include "document/ZVPage.h"
#include "annotations/ZVAnnotationKinds.h"
#include "annotations/ZVInkAnnotation.h"
#include "annotations/ZVInkGeometry.h"
#include "annotations/ZVInkSmoothing.h"
#include "graphics/ZVStartupImages.h"
#include "theme/ZVThemeProvider.h"

#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfkit/core/PDFAnnotationInk.h"
#include "pdfkit/core/PDFAnnotationLine.h"
#include "pdfkit/core/PDFAnnotationMarkup.h"
#include "pdfkit/core/PDFAnnotationPopup.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFAnnotationStamp.h"
#include "pdfkit/core/PDFAnnotationText.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/internal/Private.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

using namespace overlaytest;

namespace {

class VQOverlayViewTest : public testing::Test {
protected:
    // The theme is process-wide, so it is set to blue both before and after a test. Several tests
    // switch to green, red or night and rely on TearDown to undo it, which also happens when an
    // ASSERT ends the test early.
    void SetUp() override
    {
        ZVRegisterStartupImages();
        ZVThemeProvider::setCurrent(ZVThemeProvider::blue());
    }
    void TearDown() override { ZVThemeProvider::setCurrent(ZVThemeProvider::blue()); }
};

// ---- The annotations of every kind the program makes ------------------------------------------

// The view's own class for the kind when one is registered, else the program's class.
template <class Kind, class ProgramClass>
std::shared_ptr<Kind> make(ZVPDFView& view, const QString& subtype)
{
    // The cast gives null both when the view returns nothing and when it returns an annotation
    // that is not a Kind, so either case ends in the fallback. ProgramClass has to derive from
    // Kind, or the fallback's return does not compile.
    if (auto made = std::dynamic_pointer_cast<Kind>(view.makeAnnotation(subtype)))
        return made;
    return std::make_shared<ProgramClass>();
}

// Covers x 80 to 220 and y 400 to 480 in page space, with its centre at (150, 440). Tests sample
// that centre and other fixed points on the yellow fill, so moving or resizing the square means
// changing those points too.
std::shared_ptr<PDFAnnotation> square(ZVPDFView& view)
{
    auto a = make<PDFAnnotationSquare, ZVAnnotationSquare>(view, "Square");
    a->setBounds(QRectF(80, 400, 140, 80));
    a->setColor(QColor(200, 0, 0));
    a->setInteriorColor(QColor(255, 230, 0));
    a->setBorder(PDFBorder(4, kPDFBorderStyleSolid));
    return a;
}

std::shared_ptr<PDFAnnotation> circle(ZVPDFView& view)
{
    auto a = make<PDFAnnotationCircle, ZVAnnotationCircle>(view, "Circle");
    a->setBounds(QRectF(260, 400, 120, 90));
    a->setColor(QColor(0, 0, 220));
    a->setBorder(PDFBorder(3, kPDFBorderStyleDashed, {6, 3}));
    return a;
}

// The end points are relative to the corner of the bounds with the smallest x and y: {0, 0} is
// page point (80, 250) and {200, 100} is (280, 350). Whoever changes the bounds has to set the end
// point to match.
std::shared_ptr<PDFAnnotation> line(ZVPDFView& view, int startStyle = kPDFLineStyleNone,
                                    int endStyle = kPDFLineStyleOpenArrow)
{
    auto a = make<PDFAnnotationLine, ZVAnnotationLine>(view, "Line");
    a->setBounds(QRectF(80, 250, 200, 100));
    a->setStartPoint({0, 0});
    a->setEndPoint({200, 100});
    a->setStartLineStyle(startStyle);
    a->setEndLineStyle(endStyle);
    a->setColor(QColor(0, 120, 0));
    a->setBorder(PDFBorder(3, kPDFBorderStyleSolid));
    return a;
}

std::shared_ptr<PDFAnnotation> ink(ZVPDFView& view)
{
    QPainterPath path;
    // Twenty-five points along the upper half of an ellipse: t runs from 0 to pi, so the stroke
    // goes from (480, 150) over (400, 200) to (320, 150). The bounds are then computed from this
    // same path.
    for (int i = 0; i <= 24; ++i) {
        const qreal t = i / 24.0 * M_PI;
        YExtensions::addPoint({400 + 80 * std::cos(t), 150 + 50 * std::sin(t)}, path);
    }
    auto a = make<PDFAnnotationInk, ZVAnnotationInk>(view, "Ink");
    a->setBounds(ZVInkBoundsForPaths({path}));
    a->setColor(QColor(150, 0, 150));
    a->setBorder(PDFBorder(3, kPDFBorderStyleSolid));
    YExtensions::addPagePaths(*a, {path});
    return a;
}

std::shared_ptr<PDFAnnotation> freeText(ZVPDFView& view)
{
    auto a = make<PDFAnnotationFreeText, ZVAnnotationFreeText>(view, "FreeText");
    a->setBounds(QRectF(320, 250, 220, 40));
    a->setFont(QFont(QStringLiteral("Helvetica"), 18));
    a->setFontColor(Qt::black);
    // Alpha 0 makes the background fully transparent, so the text is what changes the page's
    // pixels.
    a->setColor(QColor(255, 255, 255, 0));
    a->setContents(QStringLiteral("Overlay text"));
    return a;
}

std::shared_ptr<PDFAnnotation> note(ZVPDFView& view)
{
    auto a = make<PDFAnnotationText, ZVAnnotationText>(view, "Text");
    a->setBounds(QRectF(450, 520, 20, 20));
    a->setColor(QColor(230, 120, 0));
    a->setContents(QStringLiteral("A note"));
    return a;
}

std::shared_ptr<PDFAnnotation> stamp(ZVPDFView& view)
{
    auto a = make<PDFAnnotationStamp, ZVAnnotationStamp>(view, "Stamp");
    a->setBounds(QRectF(80, 540, 150, 50));
    a->setColor(QColor(200, 0, 0));
    return a;
}

std::shared_ptr<PDFAnnotation> highlight(ZVPDFView& view)
{
    auto a = make<PDFAnnotationMarkup, ZVAnnotationMarkup>(view, "Highlight");
    // Over "alpha beta gamma needle" and the line below it.
    a->setBounds(QRectF(70, 625, 180, 40));
    // Two quadrilaterals of four points each, in the order upper left, upper right, lower left,
    // lower right, relative to the origin of the bounds. With the origin at (70, 625) the first
    // covers x 72 to 220 and y 647 to 663, the second x 72 to 240 and y 628 to 644. The frame test
    // derives its expected outlines from these numbers.
    a->setQuadrilateralPoints({{2, 38}, {150, 38}, {2, 22}, {150, 22}, {2, 19}, {170, 19}, {2, 3}, {170, 3}});
    a->setColor(QColor(255, 230, 0));
    return a;
}

struct Kind {
    const char* name;
    std::function<std::shared_ptr<PDFAnnotation>(ZVPDFView&)> make;
};

// Order and names both matter to the callers. One test takes front() to be the square and back()
// to be the highlight, and the screenshot test finds two of the lines by comparing their names.
// The plain line needs a lambda because default arguments are not part of a function's type, so
// std::function could not call line with the view alone.
const std::vector<Kind>& allKinds()
{
    static const std::vector<Kind> kinds = {
        {"square", square},
        {"circle, dashed", circle},
        {"line with an open arrow", [](ZVPDFView& v) { return line(v); }},
        {"line with closed arrow and square ends",
         [](ZVPDFView& v) { return line(v, kPDFLineStyleSquare, kPDFLineStyleClosedArrow); }},
        {"line with circle and diamond ends",
         [](ZVPDFView& v) { return line(v, kPDFLineStyleCircle, kPDFLineStyleDiamond); }},
        {"ink", ink},
        {"free text", freeText},
        {"note", note},
        {"stamp", stamp},
        {"highlight", highlight},
    };
    return kinds;
}

QImage renderSaved(const QString& path, int pageIndex, qreal scale)
{
    const auto saved = PDFDocument::documentWithFile(path);
    // A file that does not open or a page that is not there gives a null image, which the caller
    // has to check before it compares pixels.
    if (!saved || !saved->pageAtIndex(pageIndex))
        return {};
    return saved->pageAtIndex(pageIndex)
        ->imageForBox(kPDFDisplayBoxCropBox, scale, true)
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace

// ---- Placement ------------------------------------------------------------------------------------

TEST_F(VQOverlayViewTest, EveryPageViewCarriesOneOverlayThatFillsItAndLetsThePointerThrough)
{
    // The window is tall enough at scale 1 for more than one page to be on screen, which the count
    // after the loop depends on.
    ShownCopy shown("text.pdf", 1.0, QSize(700, 1800));
    ASSERT_TRUE(shown.view->document());
    int seen = 0;
    for (int i = 0; i < shown.view->document()->pageCount(); ++i) {
        PDFPageView* pageView = shown.pageView(i);
        // A page can be without a page view, so it is skipped here and not counted as a failure.
        if (!pageView)
            continue;
        ++seen;
        const auto overlays = pageView->findChildren<VQOverlayView*>();
        ASSERT_EQ(overlays.size(), 1);
        VQOverlayView* overlay = overlays.front();
        EXPECT_EQ(overlay->geometry(), pageView->rect());
        EXPECT_TRUE(overlay->isVisible());
        EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_EQ(overlay->page(), shown.page(i));
        EXPECT_EQ(overlay->pdfView(), shown.view.get());
        // The overlay's page space lines up with the page view's.
        EXPECT_EQ(overlay->pageTransform(), pageView->pageTransform());
    }
    // Without this lower limit the loop could skip every page and the test would still pass.
    EXPECT_GE(seen, 2);

    // Zooming resizes page views; their overlays follow.
    shown.view->setScaleFactor(2.0);
    shown.settle();
    // The page view and its overlay are looked up again after the zoom; pointers from the loop are
    // not carried over.
    PDFPageView* pageView = shown.pageView(0);
    ASSERT_TRUE(pageView);
    ASSERT_TRUE(shown.overlay(0));
    EXPECT_EQ(shown.overlay(0)->geometry(), pageView->rect());
}

TEST_F(VQOverlayViewTest, TheKindsItDrawsLeaveThePageRenderAndTheOthersStay)
{
    ShownCopy shown("text.pdf");
    ZVPDFView& view = *shown.view;
    std::vector<std::pair<std::shared_ptr<PDFAnnotation>, bool>> expected;
    for (const Kind& kind : allKinds()) {
        const auto annotation = kind.make(view);
        shown.add(annotation);
        // The answer is recorded when the annotation is added but compared only after all kinds
        // are on the page, so adding a later annotation must not change how an earlier one is
        // shown.
        expected.emplace_back(annotation, YExtensions::shouldDisplayOnOverlay(*annotation));
    }
    for (const auto& [annotation, overlaid] : expected) {
        SCOPED_TRACE(annotation->type().toStdString());
        EXPECT_EQ(annotation->shouldDisplay(), !overlaid);
    }
    // Markup stays with the page render; shapes, lines, ink, text boxes, notes and stamps go.
    EXPECT_TRUE(expected.back().first->shouldDisplay());
    // The loop only shows that two flags are opposites, which would still hold if both were wrong
    // together. These fixed answers for the highlight, last in the list, and the square, first in
    // it, pin down which way round they are.
    EXPECT_FALSE(expected.front().first->shouldDisplay());
}

TEST_F(VQOverlayViewTest, AnnotationsReadFromAFileAreHandedOverWhenTheirPageIsShown)
{
    // A file written with a square, a free text with a border and a note with its pop-up.
    QString savedPath;
    // Declared outside the inner block so that the saved file outlives the view that wrote it. The
    // block ends that first view before the file is opened again.
    QTemporaryDir dir(zvtest::xattrCapableTempRoot() + QStringLiteral("/overlayXXXXXX"));
    {
        ShownCopy shown("text.pdf");
        shown.add(square(*shown.view));
        auto box = freeText(*shown.view);
        box->setBorder(PDFBorder(2, kPDFBorderStyleSolid));
        shown.add(box);
        shown.add(note(*shown.view));
        savedPath = dir.filePath("saved.pdf");
        ASSERT_TRUE(shown.view->document()->writeToFile(savedPath));
    }
    // The view starts on the plain fixture and then loads the saved file, so the annotations
    // arrive by way of loadDocument and not through add().
    ShownCopy reopened("text.pdf");
    reopened.view->loadDocument(QUrl::fromLocalFile(savedPath));
    reopened.view->setScaleFactor(1.5);
    reopened.settle();
    const auto page = reopened.page(0);
    ASSERT_TRUE(page);
    ASSERT_TRUE(reopened.overlay(0));
    int overlaid = 0;
    std::shared_ptr<PDFAnnotation> squareRead;
    for (const auto& annotation : page->annotations()) {
        SCOPED_TRACE(annotation->type().toStdString());
        // The note brings a pop-up annotation with it. It has to stay hidden and closed, and
        // continue keeps it out of the count below.
        if (dynamic_cast<PDFAnnotationPopup*>(annotation.get())) {
            EXPECT_FALSE(annotation->shouldDisplay());
            EXPECT_FALSE(static_cast<PDFAnnotationPopup*>(annotation.get())->isOpen());
            continue;
        }
        // Until they are edited they show the file's appearance, which the page render draws.
        EXPECT_TRUE(annotation->showsFileAppearance());
        EXPECT_TRUE(annotation->shouldDisplay());
        // Adds 1 for a kind the overlay can draw. Here that is true while shouldDisplay() is true
        // as well, unlike for freshly made annotations: the kind alone does not move an annotation
        // to the overlay as long as it shows the file's appearance.
        overlaid += YExtensions::shouldDisplayOnOverlay(*annotation);
        if (YExtensions::isSquare(*annotation))
            squareRead = annotation;
        if (YExtensions::isFreeText(*annotation)) {
            // Shown without its border once the program draws it; the border stays in the
            // document for the file.
            EXPECT_FALSE(annotation->displaysBorder());
            ASSERT_TRUE(annotation->border());
            EXPECT_EQ(annotation->border()->lineWidth(), 2);
        }
    }
    // The square, the free text and the note; the pop-up was skipped.
    EXPECT_EQ(overlaid, 3);
    // An edit hands it over to the overlay.
    ASSERT_TRUE(squareRead);
    squareRead->setColor(QColor(0, 0, 200));
    VQNotificationCenter::post(QString::fromLatin1(kPDFViewAnnotationDidChangeNotification), reopened.view.get(),
                               {{QStringLiteral("Annotation"), QVariant::fromValue(squareRead)},
                                {QStringLiteral("Page"), QVariant::fromValue(page)}});
    // Nothing drains the event queue between the post and these checks, so the handover has to be
    // complete when post() returns.
    EXPECT_FALSE(squareRead->showsFileAppearance());
    EXPECT_FALSE(squareRead->shouldDisplay());
}

// ---- What is seen is what is written -------------------------------------------------------------

TEST_F(VQOverlayViewTest, WhatTheScreenShowsMatchesTheSavedFile)
{
    const qreal scale = 1.5;
    const struct {
        const char* name;
        QString fixture;
        int pageIndex;
    } pages[] = {
        {"upright page", "text.pdf", 0},
        {"page turned 90", "rotated.pdf", 1},
        {"cropped page turned 90", "boxes.pdf", 1},
    };
    // Three pages times ten kinds gives thirty rounds, each with a fresh copy, so that one
    // annotation cannot affect the next comparison. A failing ASSERT ends the whole test, while a
    // failing EXPECT lets the remaining rounds run.
    for (const auto& p : pages)
        for (const Kind& kind : allKinds()) {
            SCOPED_TRACE(kind.name);
            SCOPED_TRACE(p.name);
            ShownCopy shown(p.fixture, scale);
            ASSERT_TRUE(shown.view->document());
            shown.view->goToPage(shown.page(p.pageIndex));
            // Taken before the annotation is added, so that the difference from either later
            // picture is the annotation alone.
            const QImage blank = shown.shownPage(p.pageIndex);
            const auto annotation = kind.make(*shown.view);
            shown.add(annotation, p.pageIndex);
            const QImage screen = shown.shownPage(p.pageIndex);
            ASSERT_FALSE(screen.isNull());
            const QRect drawn = differingPixels(blank, screen);
            ASSERT_FALSE(drawn.isEmpty()) << "the annotation shows";

            const QString savedPath = shown.dir.filePath("saved.pdf");
            ASSERT_TRUE(shown.view->document()->writeToFile(savedPath));
            // The screen picture is in device pixels, so the file is rendered at the view's scale
            // times the device pixel ratio: 1.5 on an ordinary screen, 3.0 where the ratio is 2.
            // The two sizes may still differ by one pixel through rounding.
            const QImage file = renderSaved(savedPath, p.pageIndex, scale * shown.view->devicePixelRatioF());
            ASSERT_FALSE(file.isNull());
            ASSERT_LE(std::abs(file.width() - screen.width()), 1);
            ASSERT_LE(std::abs(file.height() - screen.height()), 1);

            // Where the annotation is and how far it reaches: the same on screen and in the file.
            const QRect written = differingPixels(blank, file);
            ASSERT_FALSE(written.isEmpty()) << "the file shows it";
            const int slack = 2;
            EXPECT_NEAR(drawn.left(), written.left(), slack);
            EXPECT_NEAR(drawn.right(), written.right(), slack);
            EXPECT_NEAR(drawn.top(), written.top(), slack);
            EXPECT_NEAR(drawn.bottom(), written.bottom(), slack);

            // With ZV_OVERLAY_DIFF_DIR set, both pictures of each round are kept, named after page
            // and kind, for instance "upright page-square-screen.png". They are saved before the
            // pixel comparison so that they are at hand when it fails.
            if (const QString out = qEnvironmentVariable("ZV_OVERLAY_DIFF_DIR"); !out.isEmpty()) {
                screen.save(QDir(out).filePath(QString("%1-%2-screen.png").arg(p.name, kind.name)));
                file.save(QDir(out).filePath(QString("%1-%2-file.png").arg(p.name, kind.name)));
            }
            // Pixel for pixel, with half a pixel of play for antialiasing and placement.
            QRect onlyOnScreen, onlyInFile;
            // The comparison runs both ways because one direction cannot see everything: the first
            // call finds what the screen has and the file lacks, the second finds the reverse.
            const int screenExtra = unmatchedPixels(screen, file, &onlyOnScreen, 150);
            const int fileExtra = unmatchedPixels(file, screen, &onlyInFile, 150);
            // Dashes may start at another point of a closed outline.
            const bool dashed = annotation->border() && annotation->border()->style() == kPDFBorderStyleDashed;
            const int area = drawn.width() * drawn.height();
            // A note's frame is one device pixel on screen and one point in the file: at this scale
            // the file's is half a pixel wider all round.
            const int frame = YExtensions::isText(*annotation) ? 2 * (drawn.width() + drawn.height()) : 0;
            // The allowance grows with the drawn area, in whole numbers. A drawn area of 210 x 120
            // pixels allows 25200 / 200 + 10 = 136 stray pixels, and a dashed one of 180 x 135
            // allows 24300 / 50 = 486. A note drawn 30 x 30 gets 900 / 200 + 10 = 14 plus 120 for
            // its frame.
            const int allowed = (dashed ? area / 50 : area / 200 + 10) + frame;
            EXPECT_LE(screenExtra, allowed) << "only on screen: " << ::testing::PrintToString(onlyOnScreen);
            EXPECT_LE(fileExtra, allowed) << "only in the file: " << ::testing::PrintToString(onlyInFile);
        }
}

TEST_F(VQOverlayViewTest, ChangedAnnotationsAreShownWithTheirNewLookAtOnce)
{
    ShownCopy shown("text.pdf", 1.5);
    const QImage blank = shown.shownPage();
    const QTransform toPixels = shown.overlay()->pageTransform();
    // Plain ends keep arrowheads away from the points sampled below.
    const auto drawnLine = line(*shown.view, kPDFLineStyleNone, kPDFLineStyleNone);
    const auto box = freeText(*shown.view);
    shown.add(drawnLine);
    shown.add(box);
    const QImage first = shown.shownPage();
    ASSERT_FALSE(differingPixels(blank, first).isEmpty());

    // The line now ends lower and the text is red; as the engine's edits do, the change is announced.
    static_cast<PDFAnnotationLine*>(drawnLine.get())->setEndPoint({200, 0});
    static_cast<PDFAnnotationFreeText*>(box.get())->setFontColor(Qt::red);
    // The setters alone are not relied on to refresh the overlay; each change is announced with
    // its annotation and its page before the second picture is taken.
    for (const auto& changed : {drawnLine, box})
        VQNotificationCenter::post(QString::fromLatin1(kPDFViewAnnotationDidChangeNotification), shown.view.get(),
                                   {{QStringLiteral("Annotation"), QVariant::fromValue(changed)},
                                    {QStringLiteral("Page"), QVariant::fromValue(shown.page())}});
    const QImage second = shown.shownPage();
    // Where the line's old end was, the page is blank again; its new end shows.
    const QPoint oldEnd = toPixels.map(drawnLine->bounds().topLeft() + QPointF(190, 95)).toPoint();
    EXPECT_TRUE(near(second.pixel(oldEnd), qRgb(255, 255, 255))) << "old end at " << ::testing::PrintToString(oldEnd);
    // The old line rose 1 for every 2 across, so (190, 95) lay exactly on it. With the end point
    // at {200, 0} the line runs along the lower edge of the bounds, where (190, 0) lies.
    const QPoint newEnd = toPixels.map(drawnLine->bounds().topLeft() + QPointF(190, 0)).toPoint();
    EXPECT_TRUE(near(second.pixel(newEnd), qRgb(0, 120, 0), 120)) << "new end at " << ::testing::PrintToString(newEnd);
    // Some text pixels are red now.
    const QRect text = toPixels.mapRect(box->bounds()).toAlignedRect();
    // Counts pixels with strong red and little green. White fails on green and the earlier black
    // text fails on red. A half-covered edge pixel, about (255, 128, 128), fails too, so the count
    // comes from the solid parts of the letters.
    int red = 0;
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x)
            red += qRed(second.pixel(x, y)) > 180 && qGreen(second.pixel(x, y)) < 90;
    EXPECT_GT(red, 20);
}

// ---- The frame of the selected annotation ------------------------------------------------------

TEST_F(VQOverlayViewTest, TheSelectedAnnotationsFrameSitsWhereItShould)
{
    const qreal scale = 2.0;
    // How far the frame reaches beyond the bounds, in points: handles are discs 5.25 across with
    // a rim, the dashed frames one pixel wide.
    const qreal handleReach = (1.75 * 3.0 + 0.75) / 2;
    // One kind of annotation with the frame expected round it. The frame function returns a
    // page-space rectangle without the handles, and handles says whether their reach is added and
    // which of the two pixel checks runs. Cases that leave out the fixture use the uncropped page.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<PDFAnnotation>(ZVPDFView&)> make;
        QRectF (*frame)(const PDFAnnotation&);
        bool handles;
        QString fixture = QStringLiteral("text.pdf");
    };
    // The highlight's numbers follow from its quadrilaterals, which together span x 2 to 170 and y
    // 3 to 38 inside the bounds. Two points more on each side and one above and below give x 0 to
    // 172 and y 2 to 39, hence the offset (0, 2) and the size 172 x 37. The plain markup keeps the
    // bare span, 168 x 35 at (2, 3).
    const Case cases[] = {
        {"square: eight handles on its bounds", square, [](const PDFAnnotation& a) { return a.bounds(); }, true},
        {"free text: handles 2 points out", freeText,
         [](const PDFAnnotation& a) { return a.bounds().adjusted(-2, -2, 2, 2); }, true},
        {"note: dashed frame 5 points out", note,
         [](const PDFAnnotation& a) { return a.bounds().adjusted(-5, -5, 5, 5); }, false},
        {"ink: dashed frame on its bounds", ink, [](const PDFAnnotation& a) { return a.bounds(); }, false},
        // The crop box starts 20 and 50 points into the media box: the frame stays on the note.
        {"note on a cropped page", note, [](const PDFAnnotation& a) { return a.bounds().adjusted(-5, -5, 5, 5); },
         false, QStringLiteral("boxes.pdf")},
        {"square on a cropped page", square, [](const PDFAnnotation& a) { return a.bounds(); }, true,
         QStringLiteral("boxes.pdf")},
        // The program's markup: its outline 2 points beside the lines and 1 above and below.
        {"highlight: dashed outline round its lines", highlight,
         [](const PDFAnnotation& a) { return QRectF(a.bounds().topLeft() + QPointF(0, 2), QSizeF(172, 37)); }, false},
        // Markup of another class: its lines' own outline.
        {"plain highlight: dashed outline on its lines",
         [](ZVPDFView& view) {
             // Built directly and not through the view, so that it really is the base markup
             // class. It copies bounds, points and colour from the program's highlight, which
             // leaves the class as the difference between the two cases.
             auto plain = std::make_shared<PDFAnnotationMarkup>();
             const auto program = highlight(view);
             plain->setBounds(program->bounds());
             plain->setQuadrilateralPoints(static_cast<PDFAnnotationMarkup*>(program.get())->quadrilateralPoints());
             plain->setColor(program->color());
             return std::shared_ptr<PDFAnnotation>(plain);
         },
         [](const PDFAnnotation& a) { return QRectF(a.bounds().topLeft() + QPointF(2, 3), QSizeF(168, 35)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownCopy shown(c.fixture, scale);
        const auto annotation = c.make(*shown.view);
        shown.add(annotation);
        const QImage before = shown.shownPage();
        shown.view->setSelectedAnn(annotation);
        ASSERT_EQ(shown.view->selectedAnn(), annotation);
        const QImage after = shown.shownPage();
        // Both pictures contain the annotation, so what differs is the selection frame and nothing
        // of the annotation itself.
        const QRect ring = differingPixels(before, after, 30);
        ASSERT_FALSE(ring.isEmpty());

        const QTransform toPixels = shown.overlay()->pageTransform();
        const qreal reach = c.handles ? handleReach : 0.0;
        // The handles reach (5.25 + 0.75) / 2 = 3 points outwards, so the square's frame is 140 +
        // 2 * 3 = 146 points wide, or 292 pixels at scale 2. mapRect also puts the corners back in
        // order after the vertical flip, so top() is the upper edge on screen from here on.
        const QRectF expected = toPixels.mapRect(c.frame(*annotation).adjusted(-reach, -reach, reach, reach));
        EXPECT_NEAR(ring.left(), expected.left(), 1.5);
        // QRect::right() is the last pixel inside, while QRectF::right() is the edge after it: ten
        // pixels starting at 0 give 9 and 10. Adding 1 makes the two comparable, and the same goes
        // for bottom().
        EXPECT_NEAR(ring.right() + 1, expected.right(), 1.5);
        EXPECT_NEAR(ring.top(), expected.top(), 1.5);
        EXPECT_NEAR(ring.bottom() + 1, expected.bottom(), 1.5);

        const QRectF frame = c.frame(*annotation);
        if (c.handles) {
            // A blue disc on every corner and edge middle.
            const QPointF points[] = {frame.topLeft(),
                                      frame.topRight(),
                                      frame.bottomLeft(),
                                      frame.bottomRight(),
                                      QPointF(frame.center().x(), frame.top()),
                                      QPointF(frame.left(), frame.center().y())};
            // Six points are sampled: the four corners and the middles of the edges with the
            // smallest y and the smallest x. The frame is in page space, so frame.top() is its
            // lower edge on an upright page.
            for (QPointF p : points) {
                const QPoint px = toPixels.map(p).toPoint();
                EXPECT_TRUE(near(after.pixel(px), qRgb(58, 123, 226), 40)) << ::testing::PrintToString(px);
            }
        } else {
            // Dashed: along the top edge some pixels changed, some did not, and the changed ones
            // carry the theme's accent colour.
            const QColor accent = ZVThemeProvider::current()->primaryColor();
            // In page space bottom() is the larger y, which is the frame's upper edge on screen.
            const int y = int(std::floor(toPixels.map(QPointF(frame.center().x(), frame.bottom())).y()));
            int marked = 0, plain = 0;
            QRgb strongest = qRgb(255, 255, 255);
            // Six pixels are left out at each end so that the corners, where the dashes of the
            // side edges meet this one, do not count.
            for (int x = int(toPixels.map(frame.topLeft()).x()) + 6; x < int(toPixels.map(frame.topRight()).x()) - 6;
                 ++x) {
                bool changed = false;
                // A line one pixel wide can land in a neighbouring row after rounding, so the rows
                // above and below are searched too. A column counts once, however many of its
                // three pixels changed.
                for (int dy = -1; dy <= 1; ++dy) {
                    if (!near(before.pixel(x, y + dy), after.pixel(x, y + dy), 30)) {
                        changed = true;
                        // Keeps the changed pixel farthest from white. Antialiasing mixes the line
                        // with the white page, so a paler pixel would say little about the pen's
                        // colour. The check after the loop asks only that this one be closer to
                        // the accent colour than to white.
                        if (colourDistance(after.pixel(x, y + dy), qRgb(255, 255, 255))
                            > colourDistance(strongest, qRgb(255, 255, 255)))
                            strongest = after.pixel(x, y + dy);
                    }
                }
                (changed ? marked : plain) += 1;
            }
            EXPECT_GT(marked, 4);
            EXPECT_GT(plain, 4);
            EXPECT_LT(colourDistance(strongest, accent.rgb()), colourDistance(strongest, qRgb(255, 255, 255)));
        }

        // Deselecting takes the frame away again.
        shown.view->setSelectedAnn(nullptr);
        EXPECT_TRUE(differingPixels(before, shown.shownPage(), 30).isEmpty());
    }
}

// A line is framed differently from the other kinds: the sampled handles sit on its own end
// points, (80, 250) and (280, 350). Its ends are plain, so no arrowhead covers those places.
TEST_F(VQOverlayViewTest, ASelectedLineShowsItsTwoEndHandlesAndNoFrame)
{
    const qreal scale = 2.0;
    ShownCopy shown("text.pdf", scale);
    const auto annotation = line(*shown.view, kPDFLineStyleNone, kPDFLineStyleNone);
    shown.add(annotation);
    const QImage before = shown.shownPage();
    shown.view->setSelectedAnn(annotation);
    const QImage after = shown.shownPage();
    const QTransform toPixels = shown.overlay()->pageTransform();
    const QPointF start = annotation->bounds().topLeft();
    const QPointF end = start + QPointF(200, 100);
    EXPECT_TRUE(near(after.pixel(toPixels.map(start).toPoint()), qRgb(58, 123, 226), 40));
    EXPECT_TRUE(near(after.pixel(toPixels.map(end).toPoint()), qRgb(58, 123, 226), 40));
    // Nothing changed at the other two corners of the bounds or along the line's middle.
    for (QPointF p : {QPointF(start.x(), end.y()), QPointF(end.x(), start.y()), (start + end) / 2}) {
        // Looks at 16 x 16 pixels round each point and not at a single one, so that a frame or
        // handle slightly out of place is caught as well.
        const QRect around = QRectF(toPixels.map(p) - QPointF(8, 8), QSizeF(16, 16)).toRect();
        EXPECT_TRUE(differingPixels(before.copy(around), after.copy(around), 30).isEmpty())
            << ::testing::PrintToString(p);
    }
}

// ---- The stroke being drawn and the area selection ---------------------------------------------

TEST_F(VQOverlayViewTest, ThePendingInkStrokeIsDrawnOverTheAnnotationsOfItsPage)
{
    // The stroke takes the ink tool's colour.
    YExtensions::setColor(UserDefaults::standard(), QColor(0, 0, 200), ZVAnnInkColorKey);
    // The colour is stored before the view is created. The test removes the key at its end so that
    // the blue does not carry over into later tests.
    ShownCopy shown("text.pdf", 1.5);
    ZVPDFView& view = *shown.view;
    const auto filled = square(view);
    shown.add(filled);
    const QImage before = shown.shownPage();
    QPainterPath stroke;
    stroke.moveTo(60, 440);
    stroke.lineTo(300, 440);
    view.setPendingInk(stroke, shown.page(), 4);
    VQNotificationCenter::post(QString::fromLatin1(kPDFViewPendingAnnInkDidChangeNotification), &view,
                               {{QStringLiteral("Page"), QVariant::fromValue(shown.page())}});
    const QImage drawing = shown.shownPage();
    const QTransform toPixels = shown.overlay()->pageTransform();
    const QRect changed = differingPixels(before, drawing, 30);
    // The stroke runs from x 60 to 300 at y 440 and is 4 wide. Half the width, 2 points, is added
    // on every side, which gives x 58 to 302 and y 438 to 442.
    const QRectF expected = toPixels.mapRect(QRectF(58, 438, 244, 4));
    EXPECT_NEAR(changed.left(), expected.left(), 2);
    EXPECT_NEAR(changed.right() + 1, expected.right(), 2);
    EXPECT_NEAR(changed.top(), expected.top(), 2);
    EXPECT_NEAR(changed.bottom() + 1, expected.bottom(), 2);
    // Over the square's yellow fill the stroke shows, not the fill.
    const QPoint onSquare = toPixels.map(QPointF(150, 440)).toPoint();
    // The point is the centre of the filled square, which the stroke crosses. If the stroke were
    // drawn beneath the annotations, the yellow fill would show here.
    EXPECT_FALSE(near(drawing.pixel(onSquare), qRgb(255, 230, 0), 60));
    // Not on the next page.
    ASSERT_TRUE(shown.pageView(1));
    // No notification is posted by the test this time: clearing the stroke has to be enough to
    // bring back the earlier picture.
    view.clearPendingInk();
    EXPECT_TRUE(differingPixels(before, shown.shownPage(), 30).isEmpty());
    UserDefaults::standard().removeValue(ZVAnnInkColorKey);
}

TEST_F(VQOverlayViewTest, TheAreaSelectionDimsTheAnnotationsToo)
{
    ShownCopy shown("text.pdf", 1.5);
    ZVPDFView& view = *shown.view;
    zvpdfviewtest::TestDelegate tab;
    tab.mode = PDFToolModeSelectArea;
    view.setToolModeDelegate(&tab);
    const auto filled = square(view);
    shown.add(filled);
    const QTransform toPixels = shown.overlay()->pageTransform();
    const QPoint onSquare = toPixels.map(QPointF(150, 440)).toPoint();
    // Lies inside the selected area, x 300 to 400 and y 100 to 200, on an empty part of the page,
    // so it should stay white.
    const QPoint inArea = toPixels.map(QPointF(320, 150)).toPoint();
    view.setCurrentSelectionPage(shown.page());
    view.setCurrentSelectionRect(QRectF(300, 100, 100, 100));
    ASSERT_TRUE(view.hasAreaSelection());
    const QImage selected = shown.shownPage();
    // Outside the area everything is darkened, the square drawn by the overlay included.
    const QRgb square = selected.pixel(onSquare);
    // The plain fill adds up to 255 + 230 + 0 = 485. The limit is 242, so the fill has to lose at
    // least half its brightness; a square drawn over the dimming would keep the full 485.
    EXPECT_LT(qRed(square) + qGreen(square) + qBlue(square), (255 + 230) / 2);
    EXPECT_TRUE(near(selected.pixel(inArea), qRgb(255, 255, 255), 30));
    // The view was given the address of a local object. tab is declared after shown and therefore
    // destroyed first, so it is detached while it still exists.
    view.setToolModeDelegate(nullptr);
}

// ---- Redrawing ------------------------------------------------------------------------------------

TEST_F(VQOverlayViewTest, AChangeRedrawsOnlyTheOverlayOfItsPage)
{
    ShownCopy shown("text.pdf", 0.5, QSize(800, 1200));
    ASSERT_TRUE(shown.overlay(0));
    ASSERT_TRUE(shown.overlay(1));
    const auto annotation = square(*shown.view);
    shown.add(annotation);
    // Lets the paints caused by adding the square finish before the counts are read; otherwise
    // they would be taken for paints caused by the notification.
    shown.settle();

    const int first = shown.overlay(0)->paintCount();
    const int second = shown.overlay(1)->paintCount();
    VQNotificationCenter::post(QString::fromLatin1(kPDFViewPendingAnnInkDidChangeNotification), shown.view.get(),
                               {{QStringLiteral("Page"), QVariant::fromValue(shown.page(0))}});
    zvtest::drainEvents();
    // Qt may merge several update requests into one paint, so the test asks for more paints than
    // before and not for an exact number. The other page is held to an exact count, since one
    // stray paint there is already wrong.
    EXPECT_GT(shown.overlay(0)->paintCount(), first);
    EXPECT_EQ(shown.overlay(1)->paintCount(), second);

    // Selecting on page 1 redraws page 1 only; a theme change redraws every page.
    const int firstAgain = shown.overlay(0)->paintCount();
    shown.view->setSelectedAnn(annotation);
    zvtest::drainEvents();
    EXPECT_GT(shown.overlay(0)->paintCount(), firstAgain);
    EXPECT_EQ(shown.overlay(1)->paintCount(), second);
    ZVThemeProvider::setCurrent(ZVThemeProvider::green());
    zvtest::drainEvents();
    EXPECT_GT(shown.overlay(1)->paintCount(), second);

    // Notifications about another view, or without what they need, change nothing.
    const int before = shown.overlay(0)->paintCount();
    // Stands in as a sender that is not this view. The page in the message is a real one, so the
    // sender is the only reason to ignore it.
    QObject elsewhere;
    VQNotificationCenter::post(QString::fromLatin1(kPDFViewPendingAnnInkDidChangeNotification), &elsewhere,
                               {{QStringLiteral("Page"), QVariant::fromValue(shown.page(0))}});
    VQNotificationCenter::post(QString::fromLatin1(kPDFViewAnnotationDidChangeNotification), shown.view.get(),
                               {{QStringLiteral("Page"), QVariant::fromValue(shown.page(0))}});
    VQNotificationCenter::post(QString::fromLatin1(kPDFViewAnnotationDidChangeNotification), shown.view.get(),
                               {{QStringLiteral("Annotation"), QStringLiteral("not an annotation")},
                                {QStringLiteral("Page"), QVariant::fromValue(shown.page(0))}});
    VQNotificationCenter::post(PDFDocument_BookmarkDidAdd, shown.view.get(), {});
    // The unwanted notifications are drained together, so a paint caused by any one of them would
    // raise the count. If this fails, post them one at a time to find which it was.
    zvtest::drainEvents();
    EXPECT_EQ(shown.overlay(0)->paintCount(), before);
}

// ---- Bookmark ribbon ------------------------------------------------------------------------------

TEST_F(VQOverlayViewTest, TheRibbonShowsTheBookmarkAndAnOutlineWhileThePointerIsNear)
{
    ShownCopy shown("text.pdf", 1.5);
    VQOverlayView* overlay = shown.overlay();
    ASSERT_TRUE(overlay);
    const auto page = shown.page();
    const QTransform toPixels = overlay->pageTransform();
    const QSizeF size = page->boundsForBox(shown.view->displayBox()).size();
    // Inside the ribbon, above the notch cut into its lower end.
    const QPointF ribbonPoint(size.width() - 20, size.height() - 8);
    const QColor ribbonColour = ZVThemeProvider::current()->secondaryColor();

    const QImage plain = shown.shownPage();
    EXPECT_TRUE(near(plain.pixel(toPixels.map(ribbonPoint).toPoint()), qRgb(255, 255, 255)));

    // Hover: a pointer move into the 70 x 60 corner area outlines the ribbon, one out of it clears.
    const QRectF hot = overlay->trackingArea();
    // The tracking area is in the overlay's own pixels and follows the zoom: 70 and 60 points
    // become 105 and 90 at scale 1.5.
    EXPECT_NEAR(hot.width(), 70 * 1.5, 0.01);
    EXPECT_NEAR(hot.height(), 60 * 1.5, 0.01);
    EXPECT_NEAR(hot.right(), overlay->width(), 1.0);
    EXPECT_NEAR(hot.top(), 0, 1.0);
    // The overlay lets mouse events through, so moves are sent to the viewport. This offset turns
    // a position in the overlay into one in the viewport. sendEvent delivers at once, so the hover
    // state can be read straight after a move.
    const QPoint overlayOrigin = overlay->mapTo(shown.view->viewport(), QPoint(0, 0));
    auto moveTo = [&](QPointF local) {
        QMouseEvent move(QEvent::MouseMove, local + overlayOrigin,
                         shown.view->viewport()->mapToGlobal(local + overlayOrigin), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(shown.view->viewport(), &move);
    };
    // Off the centre but still inside: in an area of 105 x 90 this is 32.5 from its left edge and
    // 55 from its top.
    moveTo(hot.center() + QPointF(-20, 10));
    EXPECT_TRUE(overlay->isMouseInBookmarkIndicatorHotArea());
    const QImage hovered = shown.shownPage();
    if (const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !dir.isEmpty())
        hovered.copy(hovered.width() - 140, 0, 140, 110)
            .scaled(420, 330)
            .save(QDir(dir).filePath("overlay-ribbon-hover.png"));
    const QRect outline = differingPixels(plain, hovered, 30);
    ASSERT_FALSE(outline.isEmpty());
    // The view gives the ribbon's path in page space. Its left, right and top limits are compared
    // with the pixels that changed on hover.
    const QRectF ribbonPixels = toPixels.mapRect(shown.view->bookmarkIndicatorPathWithPage(page).boundingRect());
    EXPECT_NEAR(outline.left(), ribbonPixels.left(), 2);
    EXPECT_NEAR(outline.right(), ribbonPixels.right(), 2);
    EXPECT_NEAR(outline.top(), ribbonPixels.top(), 2);
    // Outlined, not filled.
    EXPECT_TRUE(near(hovered.pixel(toPixels.map(ribbonPoint).toPoint()), qRgb(255, 255, 255)));
    moveTo(QPointF(overlay->width() / 2.0, overlay->height() / 2.0));
    EXPECT_FALSE(overlay->isMouseInBookmarkIndicatorHotArea());
    EXPECT_TRUE(differingPixels(plain, shown.shownPage(), 30).isEmpty());

    // Bookmarked: the ribbon is filled with the theme's second colour.
    ASSERT_TRUE(shown.view->zvDocument()->addBookmarkWith(page, QStringLiteral("Mark")));
    // The pointer was last moved to the middle of the page, so the fill comes from the bookmark
    // and does not depend on hovering.
    const QImage marked = shown.shownPage();
    EXPECT_TRUE(near(marked.pixel(toPixels.map(ribbonPoint).toPoint()), ribbonColour.rgb(), 30));
    // The pointer leaving the view takes the outline away.
    moveTo(hot.center());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(shown.view->viewport(), &leave);
    EXPECT_FALSE(overlay->isMouseInBookmarkIndicatorHotArea());

    // In another theme the ribbon takes that theme's colour.
    ZVThemeProvider::setCurrent(ZVThemeProvider::red());
    // The bookmark added above is still there, so the ribbon stays filled and only its colour
    // should change with the theme.
    const QImage red = shown.shownPage();
    EXPECT_TRUE(
        near(red.pixel(toPixels.map(ribbonPoint).toPoint()), ZVThemeProvider::red()->secondaryColor().rgb(), 30));
}

// ---- Screenshots ----------------------------------------------------------------------------------

// A page with every kind, a selected square and a bookmark, in the default and the night theme.
// With ZV_SCREENSHOT_DIR set the pictures are kept there as overlay-<theme>.png.
TEST_F(VQOverlayViewTest, APageWithEveryKindInTheDefaultAndNightTheme)
{
    ShownCopy shown("text.pdf", 1.0, QSize(700, 860));
    std::shared_ptr<PDFAnnotation> selected;
    for (const Kind& kind : allKinds()) {
        const auto annotation = kind.make(*shown.view);
        // The three lines come with the same bounds and would lie on top of each other, so two are
        // moved. Their end points are relative to the bounds and are reset to the new sizes. The
        // name is wrapped in std::string because comparing two character pointers would compare
        // addresses and not text.
        if (std::string(kind.name) == "line with closed arrow and square ends") {
            auto* l = static_cast<PDFAnnotationLine*>(annotation.get());
            l->setBounds(QRectF(60, 60, 150, 60));
            l->setEndPoint({150, 60});
        } else if (std::string(kind.name) == "line with circle and diamond ends") {
            auto* l = static_cast<PDFAnnotationLine*>(annotation.get());
            l->setBounds(QRectF(250, 40, 100, 80));
            l->setEndPoint({100, 80});
        }
        shown.add(annotation);
        if (YExtensions::isSquare(*annotation))
            selected = annotation;
    }
    ASSERT_TRUE(shown.view->zvDocument()->addBookmarkWith(shown.page(), QStringLiteral("Every kind")));
    shown.view->setSelectedAnn(selected);

    // The same view goes through both themes with its annotations, selection and bookmark kept, so
    // the theme is what differs between the two pictures.
    for (ZVTheme* theme : {ZVThemeProvider::blue(), ZVThemeProvider::night()}) {
        ZVThemeProvider::setCurrent(theme);
        const QImage page = shown.shownPage();
        ASSERT_FALSE(page.isNull());
        const QString name = theme == ZVThemeProvider::night() ? "night" : "default";
        if (const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !dir.isEmpty()) {
            shown.settle();
            shown.view->grab().save(QDir(dir).filePath(QString("overlay-%1.png").arg(name)));
        }
        // The square's fill shows in its own colour in both themes: the overlay is not tinted.
        const QPoint inside =
            (shown.overlay()->pageTransform().map(selected->bounds().center()) * page.devicePixelRatio()).toPoint();
        EXPECT_TRUE(near(page.pixel(inside), qRgb(255, 230, 0), 30)) << name.toStdString();
    }
}

// ---- Through the pointer ----------------------------------------------------------------------

namespace {

// button is the one whose state changed and buttons are those held down during the event. A move
// while dragging therefore passes NoButton with LeftButton held, and a release passes LeftButton
// with none held. The position is in viewport coordinates, and the event has been handled when the
// function returns.
void sendMouse(ZVPDFView& view, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &event);
}

} // namespace

TEST_F(VQOverlayViewTest, AClickOnTheRibbonFillsItAndASecondClickEmptiesIt)
{
    ShownCopy shown("text.pdf", 1.5);
    ZVPDFView& view = *shown.view;
    const auto page = shown.page();
    const QSizeF size = page->boundsForBox(view.displayBox()).size();
    // The same page point is needed in two coordinate systems: the viewport's for the clicks and
    // the overlay's for reading pixels out of the page picture.
    const QPointF onRibbon = view.convertPointFromPage(QPointF(size.width() - 20, size.height() - 8), page.get());
    const QPoint inOverlay =
        shown.overlay()->pageTransform().map(QPointF(size.width() - 20, size.height() - 8)).toPoint();
    const QColor ribbon = ZVThemeProvider::current()->secondaryColor();

    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, onRibbon.toPoint());
    ASSERT_TRUE(view.zvDocument()->bookmarkFor(page));
    EXPECT_TRUE(near(shown.shownPage().pixel(inOverlay), ribbon.rgb(), 30));

    // Wait out the double-click interval so the second click is a click of its own.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, onRibbon.toPoint());
    EXPECT_FALSE(view.zvDocument()->bookmarkFor(page));
    // The pointer is still over the corner: the ribbon shows its dashed outline, no fill.
    sendMouse(view, QEvent::MouseMove, onRibbon, Qt::NoButton, Qt::NoButton);
    // The sampled point lies inside the ribbon and away from its outline, so white here means that
    // the fill is gone.
    EXPECT_TRUE(shown.overlay()->isMouseInBookmarkIndicatorHotArea());
    EXPECT_TRUE(near(shown.shownPage().pixel(inOverlay), qRgb(255, 255, 255), 30));
}

TEST_F(VQOverlayViewTest, AFreehandStrokeShowsWhileItIsDrawn)
{
    // The tool's colour and width are stored before the view exists and removed at the end, so
    // later tests do not inherit them.
    YExtensions::setColor(UserDefaults::standard(), QColor(0, 0, 200), ZVAnnInkColorKey);
    UserDefaults::standard().setValue(QString::fromLatin1(ZVAnnInkLineWidthKey), 3.0);
    ShownCopy shown("text.pdf", 1.5);
    ZVPDFView& view = *shown.view;
    zvpdfviewtest::TestDelegate tab;
    tab.mode = PDFToolModeInk;
    view.setToolModeDelegate(&tab);
    const auto page = shown.page();
    const QImage before = shown.shownPage();
    const int painted = shown.overlay()->paintCount();

    auto at = [&](qreal x, qreal y) { return view.convertPointFromPage(QPointF(x, y), page.get()); };
    sendMouse(view, QEvent::MouseButtonPress, at(100, 300), Qt::LeftButton, Qt::LeftButton);
    // Twenty steps of (10, 3) lead from (100, 300) to (300, 360), which is also where the button
    // is released. Draining afterwards lets the repaints asked for by the moves run before the
    // count is read.
    for (int i = 1; i <= 20; ++i)
        sendMouse(view, QEvent::MouseMove, at(100 + 10 * i, 300 + 3 * i), Qt::NoButton, Qt::LeftButton);
    zvtest::drainEvents();
    EXPECT_GT(shown.overlay()->paintCount(), painted);
    const QImage drawing = shown.shownPage();
    const QRect stroke = differingPixels(before, drawing, 30);
    // This is the box of the stroke's centre line. A 3-point pen adds 3 * 1.5 / 2 = 2.25 pixels on
    // each side, which the tolerance of 4 covers.
    const QRectF expected = shown.overlay()->pageTransform().mapRect(QRectF(100, 300, 200, 60));
    EXPECT_NEAR(stroke.left(), expected.left(), 4);
    EXPECT_NEAR(stroke.right(), expected.right(), 4);
    EXPECT_NEAR(stroke.top(), expected.top(), 4);
    EXPECT_NEAR(stroke.bottom(), expected.bottom(), 4);

    // Released, the stroke becomes an ink annotation that the overlay draws in its place.
    sendMouse(view, QEvent::MouseButtonRelease, at(300, 360), Qt::LeftButton, Qt::NoButton);
    const auto annotations = YExtensions::validAnnotations(*page);
    ASSERT_EQ(annotations.size(), 1u);
    EXPECT_TRUE(YExtensions::isInk(*annotations.front()));
    // False means that the page render leaves the new annotation out, so it is not drawn twice.
    EXPECT_FALSE(annotations.front()->shouldDisplay());
    const QRect made = differingPixels(before, shown.shownPage(), 30);
    // The finished ink need not match the live stroke exactly. Its box grown by 4 pixels has to
    // contain the stroke's box shrunk by 2, so an edge may pull in by up to 6. Growth is not
    // limited here.
    EXPECT_TRUE(made.adjusted(-4, -4, 4, 4).contains(stroke.adjusted(2, 2, -2, -2)));

    view.setToolModeDelegate(nullptr);
    // Releasing the stroke added an annotation to the document, so its change count is set back to
    // 0 before the copy is torn down.
    view.zvDocument()->setNumberOfChanges(0);
    UserDefaults::standard().removeValue(ZVAnnInkColorKey);
    UserDefaults::standard().removeValue(QString::fromLatin1(ZVAnnInkLineWidthKey));
}

TEST_F(VQOverlayViewTest, AnAnnotationDraggedByThePointerIsShownWhereItIsNow)
{
    ShownCopy shown("text.pdf", 1.5);
    ZVPDFView& view = *shown.view;
    zvpdfviewtest::TestDelegate tab;
    view.setToolModeDelegate(&tab);
    const auto page = shown.page();
    const auto moved = square(view);
    shown.add(moved);
    view.startObservingAnnotations({moved});
    const QTransform toPixels = shown.overlay()->pageTransform();
    auto at = [&](qreal x, qreal y) { return view.convertPointFromPage(QPointF(x, y), page.get()); };

    // Press inside the square, drag it 100 points to the right, look before letting go.
    sendMouse(view, QEvent::MouseButtonPress, at(150, 440), Qt::LeftButton, Qt::LeftButton);
    // Ten steps of 10 points each, so the square's left edge goes from 80 to 180. The picture is
    // taken before the release, because the overlay has to follow the drag and not only its
    // result.
    for (int i = 1; i <= 10; ++i)
        sendMouse(view, QEvent::MouseMove, at(150 + 10 * i, 440), Qt::NoButton, Qt::LeftButton);
    const QImage dragging = shown.shownPage();
    EXPECT_NEAR(moved->bounds().left(), 180, 1);
    // The two points tell the places apart: x 260 lies in the new range, 180 to 320, and not in
    // the old one, 80 to 220, while x 120 is the other way round.
    EXPECT_TRUE(near(dragging.pixel(toPixels.map(QPointF(260, 440)).toPoint()), qRgb(255, 230, 0), 40))
        << "the fill shows at the new place";
    EXPECT_TRUE(near(dragging.pixel(toPixels.map(QPointF(120, 440)).toPoint()), qRgb(255, 255, 255), 40))
        << "and no longer at the old one";
    sendMouse(view, QEvent::MouseButtonRelease, at(250, 440), Qt::LeftButton, Qt::NoButton);
    view.setToolModeDelegate(nullptr);
}

// Drawing the overlay of a page that has nothing on it to draw (links only) does not wait for the
// document: right after a file opens, a worker holds it for a while reading every page.
TEST_F(VQOverlayViewTest, APageWithNothingToDrawIsPaintedWhileAWorkerHoldsTheDocument)
{
    ShownCopy shown(QStringLiteral("links.pdf"));
    ASSERT_TRUE(shown.overlay());
    const auto core = shown.view->document()->privateData()->core;
    // Shared between the two threads, hence atomic. held says that the worker has the lock,
    // release asks it to let go, and released records that it is about to.
    std::atomic<bool> held{false}, release{false}, released{false};
    std::thread holder([&] {
        std::lock_guard lock(core->mutex);
        held = true;
        // The time limit keeps a failing run from hanging. If the paint waits for the lock, this
        // thread cannot set release, so the worker gives up after 5 seconds by itself. It sets
        // released while still holding the lock, so a paint that had to wait is certain to find it
        // true.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!release && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        released = true;
    });
    // The paint must not start before the worker owns the lock, or the test would pass without
    // testing anything.
    while (!held)
        std::this_thread::yield();
    shown.overlay()->grab();
    // An EXPECT and not an ASSERT, because the lines after it have to run: destroying a
    // std::thread that has not been joined ends the program.
    EXPECT_FALSE(released) << "the paint waited for the document";
    release = true;
    holder.join();
}

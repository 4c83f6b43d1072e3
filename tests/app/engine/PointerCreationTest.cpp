// Creating annotations with each tool by clicks and drags, and undoing and redoing each creation.

#include "PointerTestSupport.h"

#include "annotations/ZVAnnotationCreation.h"
#include "annotations/ZVAnnotationKinds.h"
#include "annotations/ZVSettingsKeys.h"
#include "foundation/UserDefaults.h"
#include "graphics/ZVLineArrowType.h"
#include "pdfkit/core/PDFAnnotations.h"
#include "pdfkit/core/PDFDocument.h"

#include "QpdfObjects.h"

#include <QJsonArray>

#include <QRegularExpression>

#include <functional>

using namespace pointertest;

namespace {

struct CreationCase {
    const char* name;
    PDFToolMode mode;
    std::vector<QPointF> path; // page 0, page space: press, drags..., release
    QString type;              // empty: nothing is created
    bool selectedAfterwards;
    int editorRequests;
    std::function<void(const PDFAnnotation&)> check;
};

const QPointF kPress(300, 300);

std::vector<CreationCase> creationCases()
{
    return {
        {"circle by drag down-right",
         PDFToolModeCircle,
         {kPress, {330, 280}, {360, 250}},
         "Circle",
         true,
         0,
         [](const PDFAnnotation& a) { zvtest::expectRect(a.bounds(), QRectF(300, 250, 60, 50), 1.0); }},
        {"square by drag up-left",
         PDFToolModeSquare,
         {kPress, {270, 320}, {240, 350}},
         "Square",
         true,
         0,
         [](const PDFAnnotation& a) { zvtest::expectRect(a.bounds(), QRectF(240, 300, 60, 50), 1.0); }},
        {"line: end at the press, start at the release",
         PDFToolModeLine,
         {kPress, {350, 310}, {400, 320}},
         "Line",
         true,
         0,
         [](const PDFAnnotation& a) {
             const auto& line = dynamic_cast<const PDFAnnotationLine&>(a);
             const QPointF origin = a.bounds().topLeft();
             EXPECT_NEAR((line.endPoint() + origin).x(), 300, 1);
             EXPECT_NEAR((line.endPoint() + origin).y(), 300, 1);
             EXPECT_NEAR((line.startPoint() + origin).x(), 400, 1);
             EXPECT_NEAR((line.startPoint() + origin).y(), 320, 1);
         }},
        {"free text by drag",
         PDFToolModeFreeText,
         {kPress, {360, 250}},
         "FreeText",
         true,
         1,
         [](const PDFAnnotation& a) { zvtest::expectRect(a.bounds(), QRectF(300, 250, 60, 50), 1.0); }},
        {"free text by click: one line, 100 wide",
         PDFToolModeFreeText,
         {kPress},
         "FreeText",
         true,
         1,
         [](const PDFAnnotation& a) {
             EXPECT_EQ(a.bounds().width(), 100);
             EXPECT_NEAR(a.bounds().x(), 295, 1);
             EXPECT_GT(a.bounds().height(), 5);
         }},
        {"note by click",
         PDFToolModeText,
         {kPress},
         "Text",
         true,
         1,
         [](const PDFAnnotation& a) { zvtest::expectRect(a.bounds(), QRectF(300, 300, 24, 24), 1.0); }},
        {"note by drag follows the pointer",
         PDFToolModeText,
         {kPress, {320, 310}, {350, 260}},
         "Text",
         true,
         1,
         [](const PDFAnnotation& a) { zvtest::expectRect(a.bounds(), QRectF(350, 260, 24, 24), 1.0); }},
        {"ink stroke",
         PDFToolModeInk,
         {kPress, {310, 305}, {320, 315}, {335, 320}, {350, 330}, {365, 335}},
         "Ink",
         true,
         0,
         [](const PDFAnnotation& a) {
             EXPECT_TRUE(a.bounds().contains(QPointF(300, 300)));
             EXPECT_TRUE(a.bounds().contains(QPointF(365, 335)));
         }},
        {"ink click draws nothing", PDFToolModeInk, {kPress}, "", false, 0, nullptr},
        {"circle click creates nothing", PDFToolModeCircle, {kPress}, "", false, 0, nullptr},
        {"stamp drag creates nothing", PDFToolModeStamp, {kPress, {360, 250}}, "", false, 0, nullptr},
        {"highlight from a text selection",
         PDFToolModeHighlight,
         {{74, 654}, {120, 654}, {200, 654}},
         "Highlight",
         false,
         0,
         [](const PDFAnnotation& a) {
             EXPECT_GT(a.bounds().width(), 50);
             EXPECT_TRUE(a.bounds().contains(QPointF(150, 654)));
         }},
    };
}

std::vector<std::shared_ptr<PDFAnnotation>> annotationsOf(const PDFPage& page)
{
    return page.annotations();
}

} // namespace

TEST(PointerCreation, EachToolCreatesByClickOrDragWithUndoAndRedo)
{
    for (const CreationCase& c : creationCases()) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.delegate.mode = c.mode;
        const auto page = h.page(0);
        const size_t before = annotationsOf(*page).size();
        const qint64 changesBefore = h.changes();

        h.press(h.at(0, c.path.front()));
        for (size_t i = 1; i < c.path.size(); ++i)
            h.drag(h.at(0, c.path[i]));
        h.release(h.at(0, c.path.back()));
        EXPECT_EQ(h.view->editorRequests, 0) << "the editor waits for the event to finish";
        drainEvents();

        const auto after = annotationsOf(*page);
        if (c.type.isEmpty()) {
            EXPECT_EQ(after.size(), before);
            EXPECT_EQ(h.posts->count(kPDFViewAnnotationDidAddNotification), 0);
            EXPECT_FALSE(h.undo()->canUndo());
            continue;
        }
        ASSERT_EQ(after.size(), before + 1);
        const auto made = after.back();
        EXPECT_EQ(made->type(), c.type);
        c.check(*made);
        EXPECT_EQ(h.view->selectedAnn() == made, c.selectedAfterwards);
        EXPECT_EQ(h.view->editorRequests, c.editorRequests);
        const auto adds = h.posts->named(kPDFViewAnnotationDidAddNotification);
        ASSERT_EQ(adds.size(), 1u);
        EXPECT_EQ(annotationIn(adds[0]), made);
        EXPECT_EQ(pageIn(adds[0]), page);
        EXPECT_GT(h.changes(), changesBefore);
        const QRectF finalBounds = made->bounds();

        // The whole gesture is one step.
        h.posts->clear();
        const qint64 changesBeforeUndo = h.changes();
        h.undo()->undo();
        drainEvents();
        EXPECT_EQ(annotationsOf(*page).size(), before);
        EXPECT_EQ(made->page(), nullptr);
        EXPECT_EQ(h.posts->count(kPDFViewAnnotationDidRemoveNotification), 1);
        EXPECT_EQ(h.changes(), 0) << "all undone, the document reads as unchanged";
        EXPECT_FALSE(h.undo()->canUndo());

        h.posts->clear();
        h.undo()->redo();
        drainEvents();
        ASSERT_EQ(annotationsOf(*page).size(), before + 1);
        EXPECT_EQ(made->page(), page);
        zvtest::expectRect(made->bounds(), finalBounds, 0.01);
        EXPECT_EQ(h.posts->count(kPDFViewAnnotationDidAddNotification), 1);
        EXPECT_TRUE(h.undo()->canUndo());
        EXPECT_FALSE(h.undo()->canRedo());
        // The redo puts back what the undo took, and the redo of its text would follow.
        EXPECT_EQ(h.view->editorRequests, c.editorRequests) << "a redo opens no editor";
    }
}

// The main loop turns between the events of a real drag: a note or text box that the press makes
// and the drag draws out asks for its editor once the button is up, over the rectangle drawn, and
// never while the pointer is still drawing it (a text box's editor took the release for a click
// outside it and removed the box).
TEST(PointerCreation, ANoteOrTextBoxDrawnByADragIsEditedOnceReleased)
{
    struct Case {
        const char* name;
        PDFToolMode mode;
        QRectF bounds;
    };
    const Case cases[] = {
        {"text box", PDFToolModeFreeText, QRectF(300, 230, 90, 70)},
        {"note", PDFToolModeText, QRectF(390, 230, 24, 24)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.delegate.mode = c.mode;
        h.press(h.at(0, kPress));
        drainEvents();
        for (const QPointF p : {QPointF(330, 280), QPointF(360, 250), QPointF(390, 230)}) {
            h.drag(h.at(0, p));
            drainEvents();
        }
        EXPECT_EQ(h.view->editorRequests, 0) << "not while the button is down";
        h.release(h.at(0, {390, 230}));
        EXPECT_EQ(h.view->editorRequests, 0) << "not inside the release either";
        drainEvents();
        EXPECT_EQ(h.view->editorRequests, 1);
        ASSERT_EQ(h.page(0)->annotations().size(), 1u);
        const auto made = h.page(0)->annotations().front();
        EXPECT_EQ(h.view->selectedAnn(), made);
        zvtest::expectRect(made->bounds(), c.bounds, 1.0);
        EXPECT_EQ(h.undo()->undoActionName(), QStringLiteral("Add Note"));
        EXPECT_EQ(h.posts->count(kPDFViewAnnotationDidRemoveNotification), 0);
    }
}

TEST(PointerCreation, HighlightLeavesNoTextSelectionAndNothingSelected)
{
    Harness h;
    h.delegate.mode = PDFToolModeHighlight;
    h.gesture(0, {{74, 654}, {200, 654}});
    EXPECT_FALSE(h.view->currentSelection().has_value());
    EXPECT_EQ(h.view->selectedAnn(), nullptr);
    EXPECT_EQ(h.page(0)->annotations().size(), 1u);
    EXPECT_EQ(h.undo()->undoActionName(), QStringLiteral("Add Note"));
}

TEST(PointerCreation, InkStrokeIsAnnouncedWhileDrawnAndDroppedOnRelease)
{
    Harness h;
    h.delegate.mode = PDFToolModeInk;
    h.press(h.at(0, {300, 300}));
    h.drag(h.at(0, {310, 310}));
    h.drag(h.at(0, {330, 320}));
    EXPECT_FALSE(h.view->pendingInkPath().isEmpty());
    EXPECT_EQ(h.view->pendingInkPage(), h.page(0));
    const auto inkPosts = h.posts->named(kPDFViewPendingAnnInkDidChangeNotification);
    ASSERT_EQ(inkPosts.size(), 2u);
    EXPECT_EQ(pageIn(inkPosts[0]), h.page(0));
    h.release(h.at(0, {330, 320}));
    EXPECT_TRUE(h.view->pendingInkPath().isEmpty());
    EXPECT_EQ(h.view->pendingInkPage(), nullptr);
}

TEST(PointerCreation, InkDragFromAnUnselectedCircleDrawsButFromTheSelectedOneMovesIt)
{
    Harness h;
    const auto page = h.page(0);
    auto circle = std::make_shared<ZVAnnotationCircle>(QRectF(280, 280, 60, 60));
    page->addAnnotation(circle);
    h.delegate.mode = PDFToolModeInk;

    h.gesture(0, {{310, 310}, {320, 320}, {330, 330}, {340, 345}, {350, 355}, {360, 360}});
    EXPECT_EQ(page->annotations().size(), 2u) << "a stroke was drawn";
    zvtest::expectRect(circle->bounds(), QRectF(280, 280, 60, 60), 0.01);

    h.view->setSelectedAnn(circle);
    h.gesture(0, {{310, 310}, {330, 320}});
    zvtest::expectRect(circle->bounds(), QRectF(300, 290, 60, 60), 1.0);
    EXPECT_EQ(page->annotations().size(), 2u);
}

// On a page whose crop box is offset from its media box, a note lands under the pointer, is
// hit there, and is written where other readers show it: where the user clicked.
TEST(PointerCreation, NoteOnAnOffsetCropBoxLandsUnderThePointerAndInTheFile)
{
    Harness h(QStringLiteral("boxes.pdf"));
    h.delegate.mode = PDFToolModeText;
    const auto page = h.page(0);
    const QPointF click(200, 300);
    h.gesture(0, {click});
    ASSERT_EQ(page->annotations().size(), 1u);
    const auto note = page->annotations().front();
    zvtest::expectRect(note->bounds(), QRectF(click, QSizeF(24, 24)), 1.0);

    h.view->setSelectedAnn(nullptr);
    h.delegate.mode = PDFToolModeSelect;
    h.gesture(0, {click + QPointF(12, 12)});
    EXPECT_EQ(h.view->selectedAnn(), note) << "a click on the note selects it";

    // The file's /Rect is in user space: the media box starts at (100, 200). It holds the note's
    // framed box, 2 points beyond its bounds.
    const QString saved = h.dir.filePath("saved.pdf");
    ASSERT_TRUE(h.view->document()->writeToFile(saved));
    QString json;
    ASSERT_EQ(zvtest::runTool("qpdf", {"--json", "--json-key=qpdf", saved}, &json), 0);
    EXPECT_TRUE(json.contains(QRegularExpression(R"("/Rect":\s*\[\s*298(\.0+)?,\s*498(\.0+)?,)")))
        << json.toStdString();
    const auto reread = PDFDocument::documentWithFile(saved);
    ASSERT_TRUE(reread && reread->pageAtIndex(0) && reread->pageAtIndex(0)->annotations().size() == 1u);
    zvtest::expectRect(reread->pageAtIndex(0)->annotations().front()->bounds(), note->bounds(), 1.0);
}

// With an arrow at the end point only, a line dragged from left to right is written with its end,
// and so its arrowhead, where the drag began.
TEST(PointerCreation, LineToolPutsTheEndAndItsArrowheadAtThePressInTheSavedFile)
{
    UserDefaults::standard().setValue(QString::fromLatin1(ZVAnnLineArrowTypeKey), int(ZVLineArrowTypeEnd));
    Harness h;
    h.delegate.mode = PDFToolModeLine;
    h.gesture(0, {{200, 400}, {260, 410}, {320, 430}});
    UserDefaults::standard().removeValue(QString::fromLatin1(ZVAnnLineArrowTypeKey));
    ASSERT_EQ(h.page(0)->annotations().size(), 1u);

    const QString saved = h.dir.filePath("saved.pdf");
    ASSERT_TRUE(h.view->document()->writeToFile(saved));
    const annottest::QpdfObjects pdf(saved);
    const auto lines = pdf.annotations(0, QStringLiteral("/Line"));
    ASSERT_EQ(lines.size(), 1u);
    const QJsonArray l = pdf.resolve(lines[0].value(QStringLiteral("/L"))).toArray();
    ASSERT_EQ(l.size(), 4);
    // text.pdf's media box starts at (0, 0): page space is user space.
    EXPECT_NEAR(l[0].toDouble(), 320, 1) << "start: the release";
    EXPECT_NEAR(l[1].toDouble(), 430, 1);
    EXPECT_NEAR(l[2].toDouble(), 200, 1) << "end: the press";
    EXPECT_NEAR(l[3].toDouble(), 400, 1);
    const QJsonArray le = pdf.resolve(lines[0].value(QStringLiteral("/LE"))).toArray();
    ASSERT_EQ(le.size(), 2);
    EXPECT_EQ(le[0].toString(), QStringLiteral("/None"));
    EXPECT_EQ(le[1].toString(), QStringLiteral("/OpenArrow")) << "the arrowhead where the drag began";
}

// A text box made by a click near the crop box's edge is placed inside it, where readers show it,
// rather than hanging past the edge and cut off there.
TEST(PointerCreation, FreeTextClickedNearTheCropBoxEdgeLiesInsideIt)
{
    // boxes.pdf's first page: media box [100 200 712 992], crop box [120 250 600 900], so the crop
    // box is (20, 50)-(500, 700) in page space.
    const QRectF crop(QPointF(20, 50), QPointF(500, 700));
    for (const QPointF click : {QPointF(480, 400), QPointF(30, 699), QPointF(498, 52)}) {
        SCOPED_TRACE(QStringLiteral("%1, %2").arg(click.x()).arg(click.y()).toStdString());
        Harness h(QStringLiteral("boxes.pdf"));
        h.delegate.mode = PDFToolModeFreeText;
        h.gesture(0, {click});
        ASSERT_EQ(h.page(0)->annotations().size(), 1u);
        const auto box = h.page(0)->annotations().front();
        EXPECT_EQ(box->bounds().width(), 100) << "sized as a click sizes it";
        EXPECT_TRUE(crop.contains(box->bounds())) << box->bounds().x() << " " << box->bounds().y() << " "
                                                  << box->bounds().right() << " " << box->bounds().bottom();
        box->setContents(QStringLiteral("Box near the edge"));

        const QString saved = h.dir.filePath("saved.pdf");
        ASSERT_TRUE(h.view->document()->writeToFile(saved));
        const annottest::QpdfObjects pdf(saved);
        const auto boxes = pdf.annotations(0, QStringLiteral("/FreeText"));
        ASSERT_EQ(boxes.size(), 1u);
        const QJsonArray rect = pdf.resolve(boxes[0].value(QStringLiteral("/Rect"))).toArray();
        ASSERT_EQ(rect.size(), 4);
        // In user space, inside [120 250 600 900]; the box's look is a page of whole points,
        // which may reach less than a point further right and down than the box, blank.
        EXPECT_GE(rect[0].toDouble(), 120 - 0.01);
        EXPECT_GT(rect[1].toDouble(), 250 - 1);
        EXPECT_LT(rect[2].toDouble(), 600 + 1);
        EXPECT_LE(rect[3].toDouble(), 900 + 0.01);
    }
}

TEST(PointerCreation, NoCreationWhileTheSelectedNoteIsBeingEdited)
{
    Harness h;
    const auto page = h.page(0);
    auto note = std::make_shared<ZVAnnotationText>(QRectF(100, 100, 24, 24));
    page->addAnnotation(note);
    h.view->setSelectedAnn(note);
    note->setIsEditing(true);
    h.delegate.mode = PDFToolModeFreeText;
    h.gesture(0, {{300, 300}});
    EXPECT_EQ(page->annotations().size(), 1u);
    note->setIsEditing(false);
}

// A damaged file's annotation whose bounds reach billions of points off the page (a number set
// to 2147483647) covers every point of it: a drag there with the square tool draws a square, and
// leaves that annotation as the file holds it, rather than taking hold of it and squeezing it
// onto the page. The page is drawn with it in view and with it selected.
TEST(PointerCreation, ASquareIsDrawnOverAnAnnotationWhoseBoundsReachFarOffThePage)
{
    const QByteArray text = "BT /F1 24 Tf 72 700 Td (Page one) Tj ET";
    struct Case {
        const char* name;
        QByteArray annotation;
    };
    const Case cases[] = {
        {"a square over everything",
         "/Subtype /Square /Rect [-2147483648 -2147483648 2147483647 2147483647] /C [1 0 0] /IC [1 0 0]"},
        {"a text box reaching right",
         "/Subtype /FreeText /Rect [200 250 2147483647 350] /DA (/Helv 12 Tf 0 g) /Contents (Far)"},
        {"a circle reaching down and up", "/Subtype /Circle /Rect [250 -2147483648 350 1215752191] /C [0 0 1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = zvtest::assemblePDF({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
            "/Contents 4 0 R /Annots [6 0 R] >>",
            "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
            "<< /Type /Annot " + c.annotation + " >>",
        });
        Harness h(QStringLiteral("far.pdf"), bytes);
        const auto page = h.page(0);
        ASSERT_EQ(page->annotations().size(), 1u);
        const auto far = page->annotations().front();
        const QRectF farBounds = far->bounds();
        h.window.grab();

        h.delegate.mode = PDFToolModeSquare;
        h.gesture(0, {kPress, {330, 280}, {360, 250}});
        h.window.grab();
        ASSERT_EQ(page->annotations().size(), 2u) << "a square was drawn";
        const auto square = page->annotations().back();
        EXPECT_EQ(square->type(), QStringLiteral("Square"));
        zvtest::expectRect(square->bounds(), QRectF(300, 250, 60, 50), 1.0);
        EXPECT_EQ(far->bounds(), farBounds) << "the far one is as the file holds it";

        h.view->setSelectedAnn(far);
        drainEvents();
        h.window.grab();

        const QString saved = h.dir.filePath("saved.pdf");
        ASSERT_TRUE(h.view->document()->writeToFile(saved)) << h.view->document()->error().message.toStdString();
        const annottest::QpdfObjects pdf(saved);
        EXPECT_EQ(pdf.annotations(0, QStringLiteral("/Square")).size(), c.annotation.contains("/Square") ? 2u : 1u);
        const auto reread = PDFDocument::documentWithFile(saved);
        ASSERT_TRUE(reread && reread->pageAtIndex(0) && reread->pageAtIndex(0)->annotations().size() == 2u);
        EXPECT_EQ(reread->pageAtIndex(0)->annotations().front()->bounds(), farBounds);
    }
}

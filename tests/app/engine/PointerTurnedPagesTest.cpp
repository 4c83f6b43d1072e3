// Annotations made and hit on pages turned by /Rotate: what the user sees is what a click makes
// and what a click hits. turned.pdf's pages 1-4 are turned by 0, 90, 180 and 270.

#include "PointerTestSupport.h"
#include "PdfAssembly.h"

#include "annotations/ZVAnnotationKindDrawing.h"
#include "graphics/ZVStartupImages.h"
#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfkit/core/PDFDocument.h"

#include <QImage>
#include <QPainter>

using namespace pointertest;

namespace {

constexpr int kTurns[] = {0, 90, 180, 270};

// Where `annotation` puts ink on its page, in page space: the page drawn without it and with it
// (the overlay's own drawing, at 4 pixels a point), and the pixels that differ.
QRectF drawnArea(const PDFAnnotation& annotation)
{
    const auto page = annotation.page();
    if (!page)
        return {};
    constexpr qreal kDensity = 4;
    const QSizeF shown = page->displaySize(kPDFDisplayBoxCropBox) * kDensity;
    QImage image(shown.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.scale(kDensity, kDensity);
        YExtensions::drawWithBox(annotation, kPDFDisplayBoxCropBox, painter);
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ink |= QRect(x, y, 1, 1);
    if (ink.isEmpty())
        return {};
    const QRectF display(ink.x() / kDensity, ink.y() / kDensity, ink.width() / kDensity, ink.height() / kDensity);
    return page->transformForBox(kPDFDisplayBoxCropBox).inverted().mapRect(display);
}

} // namespace

// A click with the text box tool makes the same box on every page as the user sees it: 100
// points along the text and one line high, the click 5 points inside its left edge at half
// height. On a page turned a quarter it came out one line wide and 100 points tall.
TEST(PointerOnTurnedPages, AClickMadeTextBoxLooksTheSameOnEveryTurn)
{
    Harness h(QStringLiteral("turned.pdf"));
    h.delegate.mode = PDFToolModeFreeText;
    const qreal scale = h.view->scaleFactor();
    QSizeF upright;
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(kTurns[index]);
        ASSERT_EQ(h.page(index)->rotation(), kTurns[index]);
        h.view->goToPage(h.page(index));
        drainEvents();
        const QPointF click(300, 400);
        h.gesture(index, {click});
        ASSERT_EQ(h.page(index)->annotations().size(), 1u);
        const auto box = h.page(index)->annotations().front();
        ASSERT_TRUE(dynamic_cast<const PDFAnnotationFreeText*>(box.get()));
        const QRectF onScreen = h.view->convertRectFromPage(box->bounds(), h.page(index).get()).normalized();
        if (index == 0)
            upright = box->bounds().size();
        EXPECT_NEAR(upright.width(), 100, 0.01);
        const QPointF clickOnScreen = h.at(index, click);
        zvtest::expectRect(onScreen,
                           QRectF(clickOnScreen.x() - 5 * scale, clickOnScreen.y() - upright.height() * scale / 2,
                                  upright.width() * scale, upright.height() * scale),
                           1.0);
        h.view->setSelectedAnn(nullptr);
    }
}

// Pasted text hangs down from the point as the page shows it, a third of the shown page wide, ten
// points further right and down each time: on a turned page it ran sideways from the point, a
// third of the unturned page wide.
TEST(PointerOnTurnedPages, PastedTextHangsFromThePointAsShown)
{
    Harness h(QStringLiteral("turned.pdf"));
    const qreal scale = h.view->scaleFactor();
    QSizeF upright;
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(kTurns[index]);
        h.view->goToPage(h.page(index));
        drainEvents();
        const auto page = h.page(index);
        const QSizeF shownPage = page->displaySize(h.view->displayBox());
        const QPointF point(300, 400);
        h.view->setPasteCounter(0);
        for (int n = 0; n < 2; ++n) {
            const auto box = h.view->addFreeTextWithContents(QStringLiteral("pasted words that wrap"), page, point);
            ASSERT_TRUE(box);
            const QRectF onScreen = h.view->convertRectFromPage(box->bounds(), page.get()).normalized();
            if (index == 0 && n == 0)
                upright = onScreen.size();
            const QPointF from = h.at(index, point) + QPointF(10, 10) * n * scale;
            zvtest::expectRect(onScreen, QRectF(from, QSizeF(shownPage.width() / 3 * scale, upright.height())), 1.0);
        }
        h.view->setSelectedAnn(nullptr);
    }
}

// A note's icon keeps upright on a turned page, drawn turned about a corner of its bounds; for an
// icon that is not square that is off the bounds. A click on any part of the icon as drawn hits
// it (and no click beside it), on every turn.
TEST(PointerOnTurnedPages, ANoteIsHitWhereItsIconIsDrawn)
{
    ZVRegisterStartupImages();
    Harness h(QStringLiteral("turned.pdf"));
    h.delegate.mode = PDFToolModeSelect;
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(kTurns[index]);
        h.view->goToPage(h.page(index));
        drainEvents();
        auto note = std::make_shared<ZVAnnotationText>(QRectF(250, 300, 60, 24));
        h.page(index)->addAnnotation(note);
        const QRectF drawn = drawnArea(*note);
        ASSERT_FALSE(drawn.isEmpty());
        // Inside the drawing near each corner, its centre, and 4 points outside each edge.
        const QPointF c = drawn.center();
        const std::vector<std::pair<QPointF, bool>> clicks = {
            {c, true},
            {drawn.topLeft() + QPointF(3, 3), true},
            {drawn.topRight() + QPointF(-3, 3), true},
            {drawn.bottomLeft() + QPointF(3, -3), true},
            {drawn.bottomRight() + QPointF(-3, -3), true},
            {QPointF(drawn.left() - 4, c.y()), false},
            {QPointF(drawn.right() + 4, c.y()), false},
            {QPointF(c.x(), drawn.top() - 4), false},
            {QPointF(c.x(), drawn.bottom() + 4), false},
        };
        for (const auto& [point, hits] : clicks) {
            SCOPED_TRACE(QStringLiteral("(%1, %2)").arg(point.x()).arg(point.y()).toStdString());
            h.view->setSelectedAnn(nullptr);
            h.gesture(index, {point});
            EXPECT_EQ(h.view->selectedAnn() == note, hits);
        }
        h.view->setSelectedAnn(nullptr);
        h.page(index)->removeAnnotation(note);
    }
}

namespace {

// Pages turned by 0, 90, 180 and 270, each with a black stamp of 120 x 40 points at user
// (100, 500) whose look the file keeps upright (the no-rotate flag), and on the page turned by 90
// a second one below it that turns with its page.
QByteArray stampsFile()
{
    const QByteArray look = "0 0 0 rg 0 0 120 40 re f";
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /Rotate 0 /Annots [7 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /Rotate 90 /Annots [8 0 R 11 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /Rotate 180 /Annots [9 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /Rotate 270 /Annots [10 0 R] >>",
    };
    for (int i = 0; i < 4; ++i)
        objects.push_back("<< /Type /Annot /Subtype /Stamp /Rect [100 500 220 540] /F 20 /Name /Approved "
                          "/AP << /N 12 0 R >> >>");
    objects.push_back("<< /Type /Annot /Subtype /Stamp /Rect [100 200 220 240] /F 4 /Name /Approved "
                      "/AP << /N 12 0 R >> >>");
    objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 120 40] /Length " + QByteArray::number(look.size())
                      + " >>\nstream\n" + look + "\nendstream");
    return zvtest::assemblePDF(objects);
}

// The black areas Poppler draws on page `index` of `pdf`, in the page's space (y up).
QRectF blackInPopplersDrawing(const QString& pdf, const PDFPage& page, int index, const QString& stem,
                              const QRectF& within)
{
    const QString number = QString::number(index + 1);
    if (zvtest::runTool("pdftoppm", {"-r", "72", "-f", number, "-l", number, "-singlefile", "-png", pdf, stem}) != 0)
        return {};
    const QImage image(stem + ".png");
    const QTransform toPage = page.transformForBox(kPDFDisplayBoxCropBox).inverted();
    QRectF black;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRectF pixel = toPage.mapRect(QRectF(x, y, 1, 1));
            if (qGray(image.pixel(x, y)) < 60 && within.contains(pixel.center()))
                black |= pixel;
        }
    return black;
}

} // namespace

// A stamp whose look the file keeps upright is drawn by readers unturned from a corner of its
// rectangle, on a turned page off its rectangle: a click on it as drawn hits it and a click on
// the rectangle beside the drawing does not. One that turns with the page is hit on its
// rectangle, as drawn.
TEST(PointerOnTurnedPages, AStampIsHitWhereReadersDrawIt)
{
    Harness h(QStringLiteral("stamps.pdf"), stampsFile());
    h.delegate.mode = PDFToolModeSelect;
    struct Stamp {
        int index;
        QRectF rect; // the file's rectangle, page space
    };
    const Stamp stamps[] = {{0, {100, 500, 120, 40}},
                            {1, {100, 500, 120, 40}},
                            {1, {100, 200, 120, 40}},
                            {2, {100, 500, 120, 40}},
                            {3, {100, 500, 120, 40}}};
    for (const Stamp& s : stamps) {
        SCOPED_TRACE(QStringLiteral("turn %1, stamp at %2").arg(90 * s.index).arg(s.rect.y()).toStdString());
        const auto page = h.page(s.index);
        std::shared_ptr<PDFAnnotation> stamp;
        for (const auto& a : page->annotations())
            if (a->bounds().center() == s.rect.center())
                stamp = a;
        ASSERT_TRUE(stamp);
        // The part of the page where only this stamp may lie, drawn upright from a corner.
        const QRectF reach(s.rect.x() - 130, s.rect.y() - 130, 380, 300);
        const QRectF drawn = blackInPopplersDrawing(h.path, *page, s.index,
                                                    h.dir.filePath(QStringLiteral("page-%1").arg(s.index)), reach);
        ASSERT_FALSE(drawn.isEmpty());
        h.view->goToPage(page);
        drainEvents();
        const QPointF c = drawn.center();
        std::vector<std::pair<QPointF, bool>> clicks = {
            {c, true},
            {drawn.topLeft() + QPointF(3, 3), true},
            {drawn.bottomRight() + QPointF(-3, -3), true},
            {QPointF(drawn.left() - 4, c.y()), false},
            {QPointF(drawn.right() + 4, c.y()), false},
            {QPointF(c.x(), drawn.top() - 4), false},
            {QPointF(c.x(), drawn.bottom() + 4), false},
        };
        // Inside the rectangle but away from the drawing.
        for (const QPointF corner : {s.rect.topLeft() + QPointF(3, 3), s.rect.topRight() + QPointF(-3, 3),
                                     s.rect.bottomLeft() + QPointF(3, -3), s.rect.bottomRight() + QPointF(-3, -3)})
            if (!drawn.adjusted(-4, -4, 4, 4).contains(corner))
                clicks.push_back({corner, false});
        for (const auto& [point, hits] : clicks) {
            SCOPED_TRACE(QStringLiteral("(%1, %2)").arg(point.x()).arg(point.y()).toStdString());
            h.view->setSelectedAnn(nullptr);
            h.gesture(s.index, {point});
            EXPECT_EQ(h.view->selectedAnn() == stamp, hits);
        }

        // Its handles are where it is drawn: the corner dragged outwards takes the drawing with
        // it, the other corners stay, and readers draw the saved file so.
        h.view->setSelectedAnn(nullptr);
        h.gesture(s.index, {c});
        ASSERT_EQ(h.view->selectedAnn(), stamp);
        const QRectF before = stamp->shownBounds();
        zvtest::expectRect(before.intersected(page->boundsForBox(kPDFDisplayBoxCropBox)), drawn, 1.0);
        const QPointF grip(before.right(), before.bottom()); // the corner of largest x and y
        h.gesture(s.index, {grip, grip + QPointF(6, 6), grip + QPointF(12, 12)});
        const QRectF after = stamp->shownBounds();
        zvtest::expectRect(after, before.adjusted(0, 0, 12, 12), 1.0);
        const QString saved = h.dir.filePath(QStringLiteral("resized-%1-%2.pdf").arg(s.index).arg(s.rect.y()));
        ASSERT_TRUE(h.view->document()->writeToFile(saved));
        zvtest::expectRect(blackInPopplersDrawing(saved, *page, s.index, saved, reach.adjusted(0, 0, 12, 12)),
                           after.intersected(page->boundsForBox(kPDFDisplayBoxCropBox)), 1.5);
    }
    h.view->setSelectedAnn(nullptr);
}

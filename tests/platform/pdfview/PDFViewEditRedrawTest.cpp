// An edit of one annotation on a page crowded with them redraws only the tiles it touches, and
// only the part of them it touches; the picture is the one a full redraw gives.

#include "CrowdedPage.h"
#include "ViewFixture.h"

#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/view/PDFPageView.h"
#include "pdfkit/view/PDFTileCache.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>
#include <QRegion>

#include <functional>
#include <map>

namespace pdfviewtest {
namespace {

// Tiles are squares of this many device pixels.
constexpr int kTileSize = 512;
constexpr double kScale = 1.25;

// Grey bands and a diagonal line under the annotations, so a redrawn part shows the contents too.
const QByteArray kContents = "0.85 g 0 0 612 396 re f 0.2 0.5 0.8 rg 40 600 520 30 re f 0 0 1 RG 2 w 0 0 m 612 792 l S";

// How two images of one size differ: the largest difference of any colour channel, and how many
// pixels differ by more than one step.
struct Difference {
    int largest = 0;
    int pixels = 0;
};

Difference difference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    Difference found;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int largest =
                std::max({std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                          std::abs(qBlue(p[col]) - qBlue(q[col]))});
            found.largest = std::max(found.largest, largest);
            found.pixels += largest > 1;
        }
    }
    return found;
}

// Whether two images of one size agree on every pixel outside `kept` (in their own pixels).
bool sameOutside(const QImage& a, const QImage& b, const QRect& kept)
{
    for (int row = 0; row < a.height(); ++row)
        for (int col = 0; col < a.width(); ++col)
            if (!kept.contains(col, row) && a.pixel(col, row) != b.pixel(col, row))
                return false;
    return true;
}

struct EditCase {
    const char* name;
    // Makes the edit on the page; answers the part of the page it touched (page space), or a
    // null rectangle for the whole page.
    std::function<QRectF(PDFPage&)> edit;
};

class PDFViewEditRedraw : public ViewFixture, public ::testing::WithParamInterface<EditCase> {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        const QString path = tempPath() + QStringLiteral("/crowded.pdf");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(zvtest::crowdedPage(600, kContents));
        file.close();
        document = PDFDocument::documentWithFile(path);
        ASSERT_TRUE(document);
        // The whole page shows, in tiles of two columns and two rows.
        view->resize(900, 1100);
        view->setDocument(document);
        view->setScaleFactor(kScale);
        QApplication::processEvents();
        page = document->pageAtIndex(0);
        ASSERT_EQ(page->annotations().size(), 600u);
    }

    // The page's tiles of the current picture, by column and row.
    std::map<std::pair<int, int>, QImage> tiles()
    {
        const quint32 scaleKey = PDFTileCache::scaleKeyFor(kScale * viewport()->devicePixelRatioF());
        std::map<std::pair<int, int>, QImage> found;
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
                if (const QImage tile =
                        view->tileCache()->find({view->tileSerialForPage(page.get()),
                                                 quint32(page->displayGeneration()), scaleKey, column, row});
                    !tile.isNull())
                    found[{column, row}] = tile;
        return found;
    }

    // The page's view once its picture is sharp and drawn.
    PDFPageView* settledPageView()
    {
        view->waitForRendering();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        return view->pageViewForPage(page.get());
    }

    // The page view's repaints stayed near the part of the page the edit touched.
    void expectRepaintedOnlyAround(const QRectF& touched, PDFPageView* shown, const QRegion& painted)
    {
        const QRect inViewport =
            view->convertRectFromPage(touched.adjusted(-24, -24, 24, 24), page.get()).toAlignedRect();
        const QRect around(shown->mapFrom(view->viewport(), inViewport.topLeft()), inViewport.size());
        EXPECT_TRUE(around.contains(painted.boundingRect()))
            << "repainted " << ::testing::PrintToString(painted.boundingRect()) << " for an edit within "
            << ::testing::PrintToString(around);
    }

    std::shared_ptr<PDFPage> page;
};

TEST_P(PDFViewEditRedraw, RedrawsOnlyWhatTheEditTouchedAndShowsWhatAFullRedrawShows)
{
    view->waitForRendering();
    ASSERT_TRUE(view->isSharp());
    const auto before = tiles();
    ASSERT_EQ(before.size(), 4u);

    const QRectF touched = GetParam().edit(*page);
    view->waitForRendering();
    ASSERT_TRUE(view->isSharp());
    const auto after = tiles();
    ASSERT_EQ(after.size(), before.size());

    // What the edit touched in pixels of the page image, with room for a wide look and for
    // smoothing.
    const double scale = PDFTileCache::scaleForKey(PDFTileCache::scaleKeyFor(kScale * viewport()->devicePixelRatioF()));
    const QRectF display = page->transformForBox(view->displayBox()).mapRect(touched.adjusted(-16, -16, 16, 16));
    const QRect pixels = touched.isNull() ? QRect(0, 0, 1 << 20, 1 << 20)
                                          : QRectF(display.topLeft() * scale, display.size() * scale).toAlignedRect();
    const auto full = page->displayListForView();
    ASSERT_TRUE(full);
    int redrawn = 0;
    for (const auto& [cell, tile] : after) {
        const QImage& old = before.at(cell);
        const QRect cellRect(cell.first * kTileSize, cell.second * kTileSize, tile.width(), tile.height());
        SCOPED_TRACE(testing::Message() << "tile " << cell.first << "," << cell.second);
        if (!cellRect.intersects(pixels)) {
            EXPECT_EQ(tile.cacheKey(), old.cacheKey()) << "a tile the edit did not touch was drawn again";
        } else {
            ++redrawn;
            EXPECT_NE(tile.cacheKey(), old.cacheKey());
            EXPECT_TRUE(sameOutside(tile, old, pixels.translated(-cellRect.topLeft())))
                << "the tile changed beyond what the edit touched";
        }
        PDFRenderRequest request;
        request.box = view->displayBox();
        request.scale = scale;
        request.tile = cellRect;
        // Smoothing at the edge of a part drawn alone may round a pixel or two otherwise.
        const Difference off = difference(tile, full->render(request));
        EXPECT_LE(off.pixels, tile.width() * tile.height() / 1000) << "the picture differs from a full redraw";
        EXPECT_LE(off.largest, 16) << "the picture differs from a full redraw";
    }
    EXPECT_GE(redrawn, 1);
}

// The regions a widget is asked to paint.
class PaintWatch : public QObject {
public:
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// The page view (and so the overlays on it, which may draw thousands of annotations) repaints
// only around what the edit touched, as the parts of its picture arrive, the page's preview too.
TEST_P(PDFViewEditRedraw, RepaintsOnlyAroundWhatTheEditTouched)
{
    PDFPageView* shown = settledPageView();
    ASSERT_TRUE(shown);
    PaintWatch watch;
    shown->installEventFilter(&watch);
    // On a busy machine parts of the first picture (the page's preview) may still be arriving:
    // the edit is made once the page view has stopped repainting.
    QElapsedTimer settling;
    settling.start();
    for (int quiet = 0; quiet < 3 && settling.elapsed() < 10000;) {
        watch.painted = QRegion();
        QTest::qWait(50);
        QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        quiet = watch.painted.isEmpty() ? quiet + 1 : 0;
    }
    watch.painted = QRegion();
    const QRectF touched = GetParam().edit(*page);
    view->waitForRendering();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    shown->removeEventFilter(&watch);

    ASSERT_FALSE(watch.painted.isEmpty());
    if (touched.isNull()) {
        EXPECT_EQ(watch.painted.boundingRect(), shown->rect());
        return;
    }
    expectRepaintedOnlyAround(touched, shown, watch.painted);
}

// A page shown sharp whose preview was let go (the cache's budget, or a preview still to come
// when the tiles were done) gets a new preview after an edit: the page view repaints only around
// the edit, where the sharp picture it shows no longer holds.
TEST_P(PDFViewEditRedraw, APreviewWithNoneBeforeItRepaintsOnlyAroundTheEdit)
{
    PDFPageView* shown = settledPageView();
    ASSERT_TRUE(shown);
    // The preview's scale is a fixed long side in device pixels; its tile has no column or row.
    const QSizeF size = page->displaySize(view->displayBox());
    const PDFTileKey preview{view->tileSerialForPage(page.get()), quint32(page->displayGeneration()),
                             PDFTileCache::scaleKeyFor(384.0 / std::max(size.width(), size.height())), -1, -1};
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->tileCache()->contains(preview); }, 10000));
    view->tileCache()->remove(preview);
    PaintWatch watch;
    shown->installEventFilter(&watch);
    const QRectF touched = GetParam().edit(*page);
    view->waitForRendering();
    const PDFTileKey newPreview{preview.page, quint32(page->displayGeneration()), preview.scaleKey, -1, -1};
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->tileCache()->contains(newPreview); }, 10000));
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    shown->removeEventFilter(&watch);
    if (touched.isNull())
        return;
    expectRepaintedOnlyAround(touched, shown, watch.painted);
}

// Annotation 253 of the crowded page (a text box, 18 points square at 86, 240 in page space) sits
// well inside one tile: column 0, row 1 at 1.25 times.
std::shared_ptr<PDFAnnotation> inOneTile(PDFPage& page)
{
    return page.annotations()[253];
}

INSTANTIATE_TEST_SUITE_P(Edits, PDFViewEditRedraw,
                         ::testing::Values(EditCase{"Move",
                                                    [](PDFPage& page) {
                                                        const auto annotation = inOneTile(page);
                                                        const QRectF old = annotation->bounds();
                                                        annotation->setBounds(old.translated(30, 0));
                                                        return old.united(annotation->bounds());
                                                    }},
                                           EditCase{"Recolour",
                                                    [](PDFPage& page) {
                                                        const auto annotation =
                                                            page.annotations()[251]; // a square beside it
                                                        annotation->setColor(Qt::green);
                                                        return annotation->bounds();
                                                    }},
                                           EditCase{"Add",
                                                    [](PDFPage& page) {
                                                        const QRectF bounds(60, 250, 40, 40);
                                                        auto square = std::make_shared<PDFAnnotationSquare>(bounds);
                                                        square->setColor(Qt::magenta);
                                                        page.addAnnotation(square);
                                                        return bounds;
                                                    }},
                                           EditCase{"Remove",
                                                    [](PDFPage& page) {
                                                        const auto annotation = inOneTile(page);
                                                        page.removeAnnotation(annotation);
                                                        return annotation->bounds();
                                                    }},
                                           EditCase{"TwoEditsBeforeTheRedraw",
                                                    [](PDFPage& page) {
                                                        const auto annotation = inOneTile(page);
                                                        const QRectF old = annotation->bounds();
                                                        annotation->setBounds(old.translated(0, 20));
                                                        annotation->setBounds(old.translated(20, 20));
                                                        return old.united(annotation->bounds());
                                                    }},
                                           EditCase{"WholePage",
                                                    [](PDFPage& page) {
                                                        page.invalidateDisplay();
                                                        return QRectF();
                                                    }}),
                         [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pdfviewtest

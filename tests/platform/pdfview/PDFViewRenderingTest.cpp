// Tiled rendering, stand-ins while tiles render, redraw after changes, printing, and a look
// at a real document.

#include "ViewFixture.h"

#include "pdfkit/view/PDFPageView.h"
#include "pdfkit/view/PDFPrinting.h"
#include "pdfkit/view/PDFTileCache.h"
#include "pdfkit/view/PDFTileRenderer.h"

#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>

namespace pdfviewtest {
namespace {

int darkPixels(const QImage& image, const QRect& area)
{
    int dark = 0;
    const QRect bounded = area.intersected(image.rect());
    for (int y = bounded.top(); y <= bounded.bottom(); ++y) {
        for (int x = bounded.left(); x <= bounded.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    }
    return dark;
}

class PDFViewRendering : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        std::vector<Page> pages = letterPages(6);
        for (Page& page : pages)
            page.text.push_back({QPointF(72, 640), QStringLiteral("MMMMMMMMMMMM"), 48});
        show(pages);
    }

    QImage grab() const { return viewport()->grab().toImage(); }
    // The big "M" run of page `index`, in view coordinates.
    QRect inkRect(int index) const
    {
        return view->convertRectFromPage(QRectF(72, 640, 300, 30), document->pageAtIndex(index).get()).toRect();
    }
};

TEST_F(PDFViewRendering, VisiblePagesBecomeSharpAndShowTheirInk)
{
    view->waitForRendering();
    EXPECT_TRUE(view->isSharp());
    const QImage image = grab();
    EXPECT_GT(darkPixels(image, inkRect(0)), 500);
    const QRectF page = view->pageRectInView(document->pageAtIndex(0).get());
    EXPECT_EQ(QColor(image.pixel(page.center().toPoint() + QPoint(0, 150))), QColor(Qt::white))
        << "blank paper is white";
    EXPECT_EQ(QColor(image.pixel(2, 300)), view->backgroundColor()) << "beside the page is the background";
    EXPECT_GT(view->tileCache()->count(), 0);
}

TEST_F(PDFViewRendering, ZoomingShowsTheOldPictureUntilTheSharpOneArrives)
{
    view->waitForRendering();
    view->setScaleFactor(2.0);
    EXPECT_FALSE(view->isSharp());
    // Painted before any new tile exists: the old tiles, scaled, stand in.
    EXPECT_GT(darkPixels(grab(), inkRect(0)), 500);
    view->waitForRendering();
    EXPECT_TRUE(view->isSharp());
    EXPECT_GT(darkPixels(grab(), inkRect(0)), 1500);
}

TEST_F(PDFViewRendering, ScrolledToPagesShowAPreviewFirst)
{
    view->waitForRendering();
    view->tileRenderer()->waitForIdle();
    // Previews of pages a few screens away are rendered ahead of time.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + 2 * 800);
    view->tileRenderer()->cancelAll();
    EXPECT_FALSE(view->isSharp());
    EXPECT_GT(darkPixels(grab(), inkRect(2)), 200) << "no blank page while sharp tiles are pending";
}

TEST_F(PDFViewRendering, ChangedPagesAreDrawnAgain)
{
    view->waitForRendering();
    const auto first = document->pageAtIndex(0);
    const quint64 before = first->displayGeneration();
    view->annotationsChangedOnPage(first);
    EXPECT_NE(first->displayGeneration(), before);
    EXPECT_FALSE(view->isSharp());
    view->waitForRendering();
    EXPECT_TRUE(view->isSharp());
}

// Bytes of the tiles a screen of `size` device pixels can meet (four bytes a pixel).
qint64 screenTileBytes(QSize size)
{
    return qint64((size.width() + 511) / 512 + 1) * ((size.height() + 511) / 512 + 1) * 512 * 512 * 4;
}

TEST_F(PDFViewRendering, TheBudgetFollowsTheViewAndMemoryStaysFlatWhileScrolling)
{
    PDFTileCache* cache = view->tileCache();
    cache->clear();
    auto many = letterPages(40);
    for (Page& page : many)
        page.text.push_back({QPointF(72, 640), QStringLiteral("MMMMMMMMMMMM"), 48});
    show(many);
    view->setScaleFactor(3.0);
    const qint64 screen = screenTileBytes(viewport()->size() * viewport()->devicePixelRatioF());
    std::vector<qint64> used;
    for (int step = 0; step < 12; ++step) {
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + 1500);
        view->waitForRendering();
        EXPECT_TRUE(view->isSharp()) << "step " << step;
        EXPECT_LE(cache->usedBytes(), cache->budgetBytes()) << "step " << step;
        used.push_back(cache->usedBytes());
    }
    // A few screens of sharp tiles, and previews of the pages around: nowhere near the pages
    // scrolled through (12 steps of 1500 px at 3x would be about 20 screens of tiles).
    EXPECT_LE(view->tileBytesWanted(), 5 * screen);
    EXPECT_LE(cache->budgetBytes(), std::max(cache->minimumBudgetBytes(), view->tileBytesWanted()));
    EXPECT_LE(*std::max_element(used.begin(), used.end()), 5 * screen) << "flat however far the view scrolls";

    // A bigger view wants more; a hidden one wants nothing.
    const qint64 before = view->tileBytesWanted();
    view->resize(1600, 1200);
    view->waitForRendering();
    EXPECT_GT(view->tileBytesWanted(), before);
    view->hide();
    EXPECT_EQ(view->tileBytesWanted(), 0);
}

TEST_F(PDFViewRendering, EveryShownViewAddsItsShareAndKeepsItsScreen)
{
    PDFTileCache* cache = view->tileCache();
    view->setScaleFactor(3.0);
    view->waitForRendering();
    const qint64 alone = cache->budgetBytes();
    // A split view draws into the same cache: the budget grows by its share, and neither view
    // loses the tiles it shows to the other.
    PDFView second;
    second.resize(800, 600);
    second.show();
    second.setDocument(open(letterPages(3)));
    second.setScaleFactor(3.0);
    second.waitForRendering();
    EXPECT_EQ(second.tileCache(), cache);
    EXPECT_EQ(cache->budgetBytes(),
              std::max(cache->minimumBudgetBytes(), view->tileBytesWanted() + second.tileBytesWanted()));
    EXPECT_GT(cache->budgetBytes(), alone);
    EXPECT_TRUE(second.isSharp());
    EXPECT_TRUE(view->isSharp());
    second.hide();
    EXPECT_EQ(cache->budgetBytes(), std::max(cache->minimumBudgetBytes(), view->tileBytesWanted()));
    EXPECT_LE(cache->usedBytes(), cache->budgetBytes()) << "the hidden view's tiles went";
    EXPECT_TRUE(view->isSharp());
}

TEST_F(PDFViewRendering, RenderingSettlesWhenZoomedIn)
{
    view->setScaleFactor(4.0);
    view->goToRect(QRectF(72, 640, 100, 30), document->pageAtIndex(0));
    view->waitForRendering();
    // Settled: asking again finds nothing new to draw, rather than tiles evicting each other.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + 1);
    QApplication::processEvents();
    QApplication::processEvents();
    view->tileRenderer()->waitForIdle();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() - 1);
    QApplication::processEvents();
    EXPECT_TRUE(view->tileRenderer()->isIdle());
    EXPECT_TRUE(view->isSharp());
    EXPECT_LE(view->tileCache()->usedBytes(), view->tileCache()->budgetBytes());
    const QImage image = grab();
    EXPECT_GT(darkPixels(image, inkRect(0)), 500) << "the page still shows";
}

TEST_F(PDFViewRendering, SubclassesDrawOverPagesInPageSpace)
{
    struct MarkingView : PDFView {
        int pagesDrawn = 0;
        void drawPage(const std::shared_ptr<PDFPage>& page, QPainter* painter) override
        {
            PDFView::drawPage(page, painter);
            ++pagesDrawn;
            painter->fillRect(QRectF(0, 700, 100, 92), Qt::red); // page space: the top-left corner
        }
    };
    auto marking = std::make_unique<MarkingView>();
    marking->resize(800, 600);
    marking->show();
    marking->setDocument(document);
    marking->goToPage(document->pageAtIndex(0));
    const QImage image = marking->viewport()->grab().toImage();
    EXPECT_GT(marking->pagesDrawn, 0);
    const auto first = document->pageAtIndex(0);
    const QPoint inside = marking->convertPointFromPage(QPointF(50, 750), first.get()).toPoint();
    const QPoint beside = marking->convertPointFromPage(QPointF(300, 750), first.get()).toPoint();
    const QPoint below = marking->convertPointFromPage(QPointF(50, 600), first.get()).toPoint();
    EXPECT_EQ(QColor(image.pixel(inside)), QColor(Qt::red));
    EXPECT_NE(QColor(image.pixel(beside)), QColor(Qt::red));
    EXPECT_NE(QColor(image.pixel(below)), QColor(Qt::red));
}

TEST_F(PDFViewRendering, PrintsEveryPageUprightOnPaper)
{
    Page landscape;
    landscape.mediaBox = QRectF(0, 0, 792, 612);
    landscape.text.push_back({QPointF(72, 500), QStringLiteral("Landscape")});
    auto doc = open({letterPages(1)[0], landscape, letterPages(1)[0]});
    ASSERT_TRUE(doc);
    const QString out = tempPath() + "/printed.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    view->setDocument(doc);
    ASSERT_TRUE(view->printWithPrinter(&printer, true, true));

    QString info;
    ASSERT_EQ(zvtest::runTool("pdfinfo", {"-f", "1", "-l", "3", out}, &info), 0) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+3"))) << info.toStdString();
    EXPECT_EQ(info.count(QRegularExpression("Page\\s+\\d size:\\s+612 x 792")), 3) << info.toStdString();

    // The panel decides: a cancel prints nothing, an accept prints with its settings.
    struct PanelView : PDFView {
        bool accept = false;
        int shown = 0;
        bool runPrintPanel(QPrinter* printer) override
        {
            ++shown;
            printer->setFromTo(2, 2);
            return accept;
        }
    } panelView;
    panelView.setDocument(doc);
    const QString single = tempPath() + "/single.pdf";
    printer.setOutputFileName(single);
    EXPECT_FALSE(panelView.printWithPanel(&printer));
    EXPECT_FALSE(QFile::exists(single));
    panelView.accept = true;
    EXPECT_TRUE(panelView.printWithPanel(&printer));
    EXPECT_EQ(panelView.shown, 2);
    ASSERT_EQ(zvtest::runTool("pdfinfo", {single}, &info), 0) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1"))) << info.toStdString();

    PDFDocument empty;
    EXPECT_FALSE(PDFPrintDocument(empty, &printer, kPDFDisplayBoxCropBox, true, true));
    EXPECT_FALSE(PDFPrintDocument(*doc, nullptr, kPDFDisplayBoxCropBox, true, true));
}

TEST(PDFViewCorpus, ShowsARealDocument)
{
    const QString path = zvtest::corpusPath("pdfjs-tracemonkey.pdf");
    auto doc = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(doc);
    PDFView view;
    view.resize(1000, 800);
    view.show();
    view.setDocument(doc);
    // Three quarters of the width, scrolled to a page break, so paper, ink, gap and shadow show.
    view.setScaleFactor(0.75 * view.scaleFactorForSizeToFit());
    view.goToPage(doc->pageAtIndex(1));
    const QRectF page = view.pageRectInView(doc->pageAtIndex(1).get());
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + int(page.height()) - 400);
    view.waitForRendering();
    ASSERT_TRUE(view.isSharp());
    const QImage image = view.viewport()->grab().toImage();
    EXPECT_GT(darkPixels(image, image.rect()), 2000);
    EXPECT_EQ(QColor(image.pixel(5, 5)), view.backgroundColor());
    const QString grabPath = qEnvironmentVariable("ZV_PDFVIEW_GRAB");
    if (!grabPath.isEmpty())
        image.save(grabPath);
}

// A client whose screen is a range of rows: a tile's distance is how many rows it lies outside.
struct RowsClient : PDFTileCacheClient {
    quint64 page = 0;
    qint64 wanted = 0;
    int firstShown = 0, lastShown = 0;
    qint64 tileBytesWanted() const override { return wanted; }
    double tileDistance(const PDFTileKey& key) const override
    {
        if (key.page != page)
            return PDFTileCache::kNotMine;
        return key.row < firstShown ? firstShown - key.row : std::max(0, key.row - lastShown);
    }
};

QImage tileImage(int bytes)
{
    QImage image(bytes / 4, 1, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

TEST(PDFTileCache, DropsTheTilesFarthestFromAScreenFirstAndNeverOneOnScreen)
{
    constexpr int kTile = 3000; // bytes
    PDFTileCache cache(0);
    RowsClient client;
    client.page = PDFTileCache::newPageSerial();
    client.wanted = 4 * kTile;
    client.firstShown = 10;
    client.lastShown = 11;
    cache.addClient(&client);
    EXPECT_EQ(cache.budgetBytes(), 4 * kTile) << "the budget is what the clients want";

    // Rows filled in order from far below to the screen; the far ones are the oldest used too,
    // so look up the farthest last to show distance, not use, decides.
    for (int row : {0, 14, 9, 10, 11, 12})
        cache.insert({client.page, 1, 1024, 0, row}, tileImage(kTile));
    cache.find({client.page, 1, 1024, 0, 0});
    cache.insert({client.page, 1, 1024, 0, 13}, tileImage(kTile));
    EXPECT_LE(cache.usedBytes(), cache.budgetBytes());
    struct Case {
        int row;
        bool kept;
    };
    for (const Case& c :
         std::vector<Case>{{0, false}, {14, false}, {13, false}, {9, true}, {10, true}, {11, true}, {12, true}})
        EXPECT_EQ(cache.contains({client.page, 1, 1024, 0, c.row}), c.kept) << "row " << c.row;

    // Tiles on screen stay even beyond the budget: they are being looked at.
    client.wanted = kTile;
    client.firstShown = 9;
    client.lastShown = 12;
    cache.clientsChanged();
    for (int row : {9, 10, 11, 12})
        EXPECT_TRUE(cache.contains({client.page, 1, 1024, 0, row})) << "row " << row;

    // A tile no client shows goes before any client's tile.
    const quint64 stranger = PDFTileCache::newPageSerial();
    client.wanted = 5 * kTile;
    cache.clientsChanged();
    cache.insert({stranger, 1, 1024, 0, 0}, tileImage(kTile));
    cache.insert({client.page, 1, 1024, 0, 20}, tileImage(kTile));
    EXPECT_FALSE(cache.contains({stranger, 1, 1024, 0, 0}));
    EXPECT_TRUE(cache.contains({client.page, 1, 1024, 0, 20}));

    // Without clients the minimum holds, least recently used first out.
    cache.removeClient(&client);
    cache.setMinimumBudgetBytes(2 * kTile);
    for (int row : {0, 1, 2})
        cache.insert({stranger, 1, 1024, 0, row}, tileImage(kTile));
    EXPECT_EQ(cache.budgetBytes(), 2 * kTile);
    EXPECT_LE(cache.usedBytes(), 2 * kTile);
    EXPECT_FALSE(cache.contains({stranger, 1, 1024, 0, 0}));
    EXPECT_TRUE(cache.contains({stranger, 1, 1024, 0, 2}));
}

// A closed view's tiles could never be shown again (their page serials were its own): they go
// with it, though the budget has room for them, and another client's stay.
TEST(PDFTileCache, TheTilesOfAClientThatGoesGoWithIt)
{
    constexpr int kTile = 3000; // bytes
    PDFTileCache cache(100 * kTile);
    RowsClient closing, staying;
    closing.page = PDFTileCache::newPageSerial();
    staying.page = PDFTileCache::newPageSerial();
    cache.addClient(&closing);
    cache.addClient(&staying);
    for (int row : {0, 1, 5}) {
        cache.insert({closing.page, 1, 1024, 0, row}, tileImage(kTile));
        cache.insert({staying.page, 1, 1024, 0, row}, tileImage(kTile));
    }
    cache.removeClient(&closing);
    for (int row : {0, 1, 5}) {
        EXPECT_FALSE(cache.contains({closing.page, 1, 1024, 0, row})) << "row " << row;
        EXPECT_TRUE(cache.contains({staying.page, 1, 1024, 0, row})) << "row " << row;
    }
    EXPECT_EQ(cache.usedBytes(), 3 * kTile);
    EXPECT_EQ(cache.count(), 3);
}

TEST(PDFTileRenderer, FilesResultsAndSkipsWhatIsCachedOrStale)
{
    PDFTileCache cache(1 << 20);
    PDFTileRenderer renderer(&cache);
    std::atomic<int> runs{0};
    auto job = [&runs](QColor colour) {
        return [&runs, colour]() -> PDFTileRenderer::Result {
            ++runs;
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(colour);
            return {image, nullptr};
        };
    };
    const quint64 a = PDFTileCache::newPageSerial(), b = PDFTileCache::newPageSerial();
    renderer.setWanted({{{a, 1, 1024, 0, 0}, job(Qt::red)}, {{b, 1, 1024, 0, 0}, job(Qt::blue)}});
    renderer.waitForIdle();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(QColor(cache.find({a, 1, 1024, 0, 0}).pixel(0, 0)), QColor(Qt::red));

    renderer.setWanted({{{a, 1, 1024, 0, 0}, job(Qt::green)}});
    renderer.waitForIdle();
    EXPECT_EQ(runs, 2) << "a cached tile is not drawn again";

    renderer.setWanted({{{a, 2, 1024, 0, 0}, [] { return PDFTileRenderer::Result{}; }}});
    renderer.waitForIdle();
    EXPECT_TRUE(cache.contains({a, 2, 1024, 0, 0})) << "a failed tile is filed so it is not retried on every paint";

    // A renderer that goes away with work queued and running neither crashes nor leaks calls.
    auto shortLived = std::make_unique<PDFTileRenderer>(&cache);
    std::vector<PDFTileRenderer::Request> many;
    for (int i = 0; i < 50; ++i)
        many.push_back({{b, 9, 1024, i, 0}, job(Qt::black)});
    shortLived->setWanted(std::move(many));
    shortLived.reset();
    QApplication::processEvents();
}

} // namespace
} // namespace pdfviewtest

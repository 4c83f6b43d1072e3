// The page overlay: what one repaint of a page's overlay costs with many annotations on it, as
// happens on every scroll step and every edit. Squares are painted from their properties; lines
// and free text are shown from their rendered appearance, kept between repaints. The "changed"
// runs change one annotation before each repaint, so its appearance is rendered again.
#include "annotations/ZVAnnotationClasses.h"
#include "pdfview/VQOverlayView.h"
#include "pdfview/ZVPDFView.h"

#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfkit/core/PDFAnnotationLine.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFPage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace {

// One blank Letter page; MuPDF rebuilds the cross-reference table it lacks.
const char kBlankPage[] = "%PDF-1.4\n1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n"
                          "2 0 obj <</Type /Pages /Kids [3 0 R] /Count 1>> endobj\n"
                          "3 0 obj <</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]>> endobj\n"
                          "trailer <</Root 1 0 R>>\n%%EOF\n";

enum Kind { Squares, Lines, FreeTexts };

// Builds the i-th annotation of a scene. Its place depends only on i, so scenes of different kinds
// with the same count have the same layout.
std::shared_ptr<PDFAnnotation> make(Kind kind, int i)
{
    // Ten to a row, 55 apart across and 70 down, so the 45 by 50 boxes never overlap. For i = 99
    // the box starts at (535, 690) and ends at (580, 740), still on the 612 by 792 page; from i =
    // 100 on, the boxes would run past 792.
    const QRectF bounds(40 + (i % 10) * 55, 60 + (i / 10) * 70, 45, 50);
    switch (kind) {
    case Squares: {
        auto a = std::make_shared<ZVAnnotationSquare>(bounds);
        a->setColor(Qt::red);
        a->setBorder(PDFBorder(2, kPDFBorderStyleSolid));
        return a;
    }
    case Lines: {
        auto a = std::make_shared<ZVAnnotationLine>(bounds);
        // The two points span 45 by 50, the size of the bounds, so they are offsets within the box
        // and stay the same for every i.
        a->setStartPoint({0, 0});
        a->setEndPoint({45, 50});
        a->setEndLineStyle(4);
        a->setColor(Qt::darkGreen);
        a->setBorder(PDFBorder(2, kPDFBorderStyleSolid));
        return a;
    }
    case FreeTexts: {
        auto a = std::make_shared<ZVAnnotationFreeText>(bounds);
        a->setContents(QStringLiteral("Note %1").arg(i));
        a->setFont(QFont(QStringLiteral("Helvetica"), 10));
        return a;
    }
    }
    // Reached only with a value outside the enum, which the cast from a benchmark argument would
    // let through.
    return nullptr;
}

// Members are destroyed in reverse order, so the view goes before the temporary directory that
// holds its file.
struct Scene {
    QTemporaryDir dir;
    std::unique_ptr<ZVPDFView> view;
    std::vector<std::shared_ptr<PDFAnnotation>> annotations;

    Scene(Kind kind, int count)
    {
        const QString path = dir.filePath(QStringLiteral("blank.pdf"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(kBlankPage);
        // Closing flushes the buffered bytes, so the view opens a complete file.
        file.close();
        view.reset(ZVPDFView::createStandalone(QUrl::fromLocalFile(path)));
        view->resize(900, 1100);
        view->show();
        view->setScaleFactor(1.5);
        const auto page = view->document()->pageAtIndex(0);
        for (int i = 0; i < count; ++i) {
            annotations.push_back(make(kind, i));
            page->addAnnotation(annotations.back());
        }
        // The page's rendering and the events queued by the setup are finished here, so they don't
        // fall into the timed loop.
        view->waitForRendering();
        QCoreApplication::processEvents();
    }
    // Runs while the view still exists, and clears the document's change count before the view is
    // destroyed.
    ~Scene()
    {
        if (const auto document = view->zvDocument())
            document->setNumberOfChanges(0);
    }
    VQOverlayView* overlay() const { return view->overlayForPage(view->document()->pageAtIndex(0).get()); }
};

void BM_OverlayRepaint(benchmark::State& state)
{
    Scene scene(Kind(state.range(0)), int(state.range(1)));
    VQOverlayView* overlay = scene.overlay();
    if (!overlay) {
        state.SkipWithError("no overlay");
        return;
    }
    // repaint() paints before it returns; update() would only queue a paint, and the loop would
    // time almost nothing.
    for (auto _ : state)
        overlay->repaint();
    // Counts annotations, not repaints: 50 iterations over 100 annotations give 5000 items.
    state.SetItemsProcessed(state.iterations() * state.range(1));
}
BENCHMARK(BM_OverlayRepaint)
    ->ArgNames({"kind", "count"})
    ->Args({Squares, 10})
    ->Args({Squares, 100})
    ->Args({Lines, 10})
    ->Args({Lines, 100})
    ->Args({FreeTexts, 10})
    ->Args({FreeTexts, 100})
    ->Unit(benchmark::kMillisecond);

void BM_OverlayRepaintAfterAChange(benchmark::State& state)
{
    Scene scene(Kind(state.range(0)), int(state.range(1)));
    VQOverlayView* overlay = scene.overlay();
    if (!overlay) {
        state.SkipWithError("no overlay");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        // The first pass sets blue, the second red, and so on, so each pass sets a colour that
        // differs from the one before.
        scene.annotations.front()->setColor(++i % 2 ? Qt::blue : Qt::red);
        overlay->repaint();
    }
}
BENCHMARK(BM_OverlayRepaintAfterAChange)
    ->ArgNames({"kind", "count"})
    ->Args({Lines, 10})
    ->Args({Lines, 100})
    ->Args({FreeTexts, 10})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

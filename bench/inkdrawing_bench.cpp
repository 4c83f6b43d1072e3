// Freehand strokes: the cost of each pointer sample while drawing, of hit testing a finished
// stroke, and of drawing it on a page-sized image.
#include "annotations/ZVAnnotationDrawing.h"
#include "annotations/ZVInkGeometry.h"
#include "annotations/ZVInkSmoothing.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

// Follows a fixed curve, so each run gets the same points: x stays within 100 to 500 and y within
// 250 to 550, inside the 612 by 792 area that BM_DrawInk paints.
QPointF sample(int i)
{
    return {300 + 200 * std::sin(i * 0.013), 400 + 150 * std::sin(i * 0.029)};
}

QPainterPath strokeOf(int samples)
{
    QPainterPath path;
    for (int i = 0; i < samples; ++i)
        YExtensions::addPoint(sample(i), path);
    return path;
}

void BM_AddPoint(benchmark::State& state)
{
    const int samples = int(state.range(0));
    for (auto _ : state) {
        // Starts empty on every iteration, so the time covers growing the stroke from its first
        // point to its last.
        QPainterPath path;
        for (int i = 0; i < samples; ++i)
            YExtensions::addPoint(sample(i), path);
        benchmark::DoNotOptimize(path);
    }
    state.SetItemsProcessed(state.iterations() * samples);
}
BENCHMARK(BM_AddPoint)->Arg(100)->Arg(1000)->Arg(10000);

void BM_InkHitTest(benchmark::State& state)
{
    const QPainterPath stroke = strokeOf(int(state.range(0)));
    const QRectF bounds = ZVInkBoundsForPaths({stroke});
    const QList<QPainterPath> paths = ZVTranslatedPaths({stroke}, -bounds.topLeft());
    // Picks samples seven apart, wrapping at the count: with 100 samples, i = 15 gives 105 % 100 =
    // 5, and being odd shifts the point by 6.
    int i = 0;
    for (auto _ : state) {
        // Alternately on the stroke and beside it.
        const QPointF p = sample(i * 7 % int(state.range(0))) + QPointF(0, (i % 2) * 6);
        benchmark::DoNotOptimize(ZVInkHitTest(p, bounds, paths, 2));
        ++i;
    }
}
BENCHMARK(BM_InkHitTest)->Arg(100)->Arg(1000);

void BM_DrawInk(benchmark::State& state)
{
    const QPainterPath stroke = strokeOf(int(state.range(0)));
    QImage image(612 * 2, 792 * 2, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Clearing is part of the measured time; it keeps strokes from piling up over earlier
        // ones.
        image.fill(Qt::white);
        QPainter painter(&image);
        // Doubles the scale and turns y upwards: (300, 400) lands on pixel (600, 1584 - 800 =
        // 784).
        painter.setTransform(QTransform(2, 0, 0, -2, 0, image.height()));
        ZVDrawInkPaths(painter, {stroke}, {0, 0}, {Qt::blue, 2, {}});
    }
}
BENCHMARK(BM_DrawInk)->Arg(100)->Arg(1000);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which chooses its platform plugin while being
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

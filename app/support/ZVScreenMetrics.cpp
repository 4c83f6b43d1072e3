#include "ZVScreenMetrics.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

constexpr qreal kPointsPerInch = 72.0;

bool usable(qreal v)
{
    return std::isfinite(v) && v > 0;
}

} // namespace

qreal ZVPixelsPerInchForScreen(qreal widthInPixels, qreal physicalWidthMM, qreal logicalDpi)
{
    if (usable(widthInPixels) && usable(physicalWidthMM)) {
        // 25.4 as a float, the millimetres-per-inch constant the layout numbers were tuned with.
        const qreal ppi = widthInPixels / physicalWidthMM * qreal(25.4f);
        if (usable(ppi))
            return ppi;
    }
    return usable(logicalDpi) ? logicalDpi : kPointsPerInch;
}

qreal ZVScreenPixelsPerInch()
{
    const QScreen* screen =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen)
        return kPointsPerInch;
    return ZVPixelsPerInchForScreen(screen->geometry().width(), screen->physicalSize().width(),
                                    screen->logicalDotsPerInchX());
}

qreal ZVPointsToScreenPixels(qreal points)
{
    return ZVScreenPixelsPerInch() / kPointsPerInch * points;
}

qreal ZVScreenPixelsToPoints(qreal pixels)
{
    return pixels * kPointsPerInch / ZVScreenPixelsPerInch();
}

#include "shell/WindowFrameString.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr double kLargestCoordinate = 1.0e6;

} // namespace

QString ZVStringFromRect(const QRect& rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

std::optional<QRect> ZVRectFromString(const QString& text)
{
    static const QString number = QStringLiteral(R"(\s*([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)\s*)");
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*\{\s*\{%1,%1\}\s*,\s*\{%1,%1\}\s*\}\s*$)").arg(number));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = match.captured(i + 1).toDouble(&ok);
        if (!ok || !std::isfinite(values[i]) || std::fabs(values[i]) > kLargestCoordinate)
            return std::nullopt;
    }
    const QRect rect(qRound(values[0]), qRound(values[1]), qRound(values[2]), qRound(values[3]));
    if (rect.width() <= 0 || rect.height() <= 0)
        return std::nullopt;
    return rect;
}

QRect ZVFrameOnScreen(const QRect& frame)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens)
        if (screen->availableGeometry().intersects(frame))
            return frame;
    // The screen nearest the frame's centre takes it, made to fit and moved wholly onto it.
    const QPoint centre = frame.center();
    std::optional<QRect> nearest;
    qint64 nearestDistance = std::numeric_limits<qint64>::max();
    for (const QScreen* screen : screens) {
        const QRect available = screen->availableGeometry();
        const qint64 dx =
            std::max({qint64(available.left()) - centre.x(), qint64(0), qint64(centre.x()) - available.right()});
        const qint64 dy =
            std::max({qint64(available.top()) - centre.y(), qint64(0), qint64(centre.y()) - available.bottom()});
        if (dx * dx + dy * dy < nearestDistance) {
            nearestDistance = dx * dx + dy * dy;
            nearest = available;
        }
    }
    if (!nearest || nearest->isEmpty())
        return frame;
    const QSize size = frame.size().boundedTo(nearest->size());
    const int x = std::clamp(frame.x(), nearest->left(), nearest->left() + nearest->width() - size.width());
    const int y = std::clamp(frame.y(), nearest->top(), nearest->top() + nearest->height() - size.height());
    return QRect(QPoint(x, y), size);
}

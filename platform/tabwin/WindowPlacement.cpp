#include "tabwin/WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <limits>

QMargins windowFrameMargins(const QWidget* window)
{
    const auto margins = [](const QWidget* widget) {
        const QRect frame = widget->frameGeometry();
        const QRect inside = widget->geometry();
        return QMargins(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                        frame.bottom() - inside.bottom());
    };
    if (window && window->isVisible()) {
        const QMargins own = margins(window);
        if (!own.isNull())
            return own;
    }
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible() || other->windowType() != Qt::Window)
            continue;
        const QMargins theirs = margins(other);
        if (!theirs.isNull())
            return theirs;
    }
    return {};
}

QRect availableScreenArea(const QRect& frame)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QRect best;
    qint64 bestShared = 0;
    for (const QScreen* screen : screens) {
        const QRect shared = screen->geometry().intersected(frame);
        const qint64 area = qint64(shared.width()) * shared.height();
        if (!shared.isEmpty() && area > bestShared) {
            bestShared = area;
            best = screen->availableGeometry();
        }
    }
    if (bestShared > 0)
        return best;
    const QPoint centre = frame.center();
    qint64 nearest = std::numeric_limits<qint64>::max();
    for (const QScreen* screen : screens) {
        const QRect area = screen->geometry();
        const qint64 dx = std::max({qint64(area.left()) - centre.x(), qint64(0), qint64(centre.x()) - area.right()});
        const qint64 dy = std::max({qint64(area.top()) - centre.y(), qint64(0), qint64(centre.y()) - area.bottom()});
        if (dx * dx + dy * dy < nearest) {
            nearest = dx * dx + dy * dy;
            best = screen->availableGeometry();
        }
    }
    return best;
}

QRect geometryInsideArea(const QRect& geometry, const QMargins& frame, const QRect& available)
{
    if (available.isEmpty())
        return geometry;
    const QRect room = available.marginsRemoved(frame);
    const QSize size = geometry.size().boundedTo(room.size().expandedTo(QSize(1, 1)));
    // The top-left corner comes in last, so a title bar too tall for the room stays reachable.
    const int x = std::max(room.left(), std::min(geometry.x(), room.left() + room.width() - size.width()));
    const int y = std::max(room.top(), std::min(geometry.y(), room.top() + room.height() - size.height()));
    return QRect(QPoint(x, y), size);
}

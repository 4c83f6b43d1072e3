#include "tabwin/WindowPlacement.h"

#include "foundation/UserDefaults.h"

#include <QApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <limits>

namespace {

const QString kLastFrameKey = QStringLiteral("LastWindowFrameMargins");

// Sane window frames only: a stored value could be anything.
bool isPlausibleFrame(const QMargins& frame)
{
    const auto fits = [](int side) { return side >= 0 && side <= 200; };
    return fits(frame.left()) && fits(frame.top()) && fits(frame.right()) && fits(frame.bottom());
}

QMargins& lastSeenFrame()
{
    static QMargins frame = [] {
        const QVariantList sides = UserDefaults::standard().array(kLastFrameKey);
        QMargins stored;
        if (sides.size() == 4)
            stored = QMargins(sides[0].toInt(), sides[1].toInt(), sides[2].toInt(), sides[3].toInt());
        return isPlausibleFrame(stored) ? stored : QMargins();
    }();
    return frame;
}

void rememberFrame(const QMargins& frame)
{
    if (frame.isNull() || frame == lastSeenFrame() || !isPlausibleFrame(frame))
        return;
    lastSeenFrame() = frame;
    UserDefaults::standard().setValue(kLastFrameKey,
                                      QVariantList{frame.left(), frame.top(), frame.right(), frame.bottom()});
}

} // namespace

QMargins ownFrameMargins(const QWidget* window)
{
    // The platform window's own answer: on X11 it reads the extents again whenever the window
    // manager changes them. QWidget::frameGeometry keeps the frame it read when the window last
    // moved or changed size, which for a window framed without moving is none.
    const QWindow* handle = window && window->isVisible() ? window->windowHandle() : nullptr;
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    rememberFrame(frame);
    return frame;
}

QMargins windowFrameMargins(const QWidget* window)
{
    const QMargins own = ownFrameMargins(window);
    if (!own.isNull())
        return own;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || other->windowType() != Qt::Window)
            continue;
        const QMargins theirs = ownFrameMargins(other);
        if (!theirs.isNull())
            return theirs;
    }
    // The first window of a run is placed before any window is framed.
    return lastSeenFrame();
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

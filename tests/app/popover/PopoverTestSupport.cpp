/*
 * Implements the popover tests' helpers: a controller that logs its hooks, a window of buttons
 * that is ready for input, and a conversion to screen coordinates.
 */
#include "PopoverTestSupport.h"

#include "popover/ZVPopover.h"

#include <QTest>

#include <gtest/gtest.h>

namespace popovertest {

void RecordingPopover::onWillShow()
{
    hooks << QStringLiteral("willShow");
    visibleDuringWillShow = popover()->isVisible();
}

void RecordingPopover::onThemeChanged(const Notification* notification)
{
    ZVPopoverController::onThemeChanged(notification);
    // A null notification is logged as the call made on showing, any other as a real theme change.
    hooks << (notification ? QStringLiteral("theme:changed") : QStringLiteral("theme:shown"));
}

ButtonWindow::ButtonWindow(const QRect& frame, const QList<QRect>& buttonFrames)
    : window(std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint))
{
    window->setGeometry(frame);
    for (const QRect& buttonFrame : buttonFrames) {
        // The size is read before the button is appended, so the texts run B0, B1 and so on.
        auto* button = new QPushButton(QStringLiteral("B%1").arg(buttons.size()), window.get());
        button->setCheckable(true);
        button->setGeometry(buttonFrame);
        buttons << button;
    }
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
}

QRect globalFrame(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

} // namespace popovertest

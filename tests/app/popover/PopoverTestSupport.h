#pragma once

#include "popover/ZVPopoverController.h"

#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace popovertest {

// A popover with a fixed-size view that records its hooks in order.
class RecordingPopover : public ZVPopoverController {
public:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 100;

    QStringList hooks;
    // Whether the popover was already on screen while onWillShow ran.
    bool visibleDuringWillShow = false;

protected:
    QWidget* loadView() override
    {
        auto* view = new QWidget();
        view->setFixedSize(kWidth, kHeight);
        return view;
    }
    void onWillShow() override;
    void onWillClose() override { hooks << QStringLiteral("willClose"); }
    void onThemeChanged(const Notification* notification) override;
};

// A shown frameless window, placed at `frame`, holding toggle buttons at the given frames.
struct ButtonWindow {
    explicit ButtonWindow(const QRect& frame, const QList<QRect>& buttonFrames = {});
    std::unique_ptr<QWidget> window;
    QList<QPushButton*> buttons;
};

// The rectangle of `widget` in screen coordinates.
QRect globalFrame(const QWidget* widget);

} // namespace popovertest

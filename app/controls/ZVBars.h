#pragma once

#include "ZVView.h"

#include <QWidget>

// The strip behind the sidebar's tab buttons: transparent, with a one-device-pixel line in the
// theme's border colour along its right edge. It repaints with the theme through the ZVView
// it sits in.
class ZVVerticalTabBar : public QWidget {
    Q_OBJECT

public:
    explicit ZVVerticalTabBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A themed horizontal bar with an optional line, one device pixel high, in the theme's border
// colour, whose lower edge lies one device pixel above the bar's bottom edge.
class ZVHorizontalInfoBar : public ZVView {
    Q_OBJECT
    Q_PROPERTY(bool drawBottomBorder READ drawBottomBorder WRITE setDrawBottomBorder)

public:
    explicit ZVHorizontalInfoBar(QWidget* parent = nullptr);

    bool drawBottomBorder() const { return m_drawBottomBorder; }
    // Stores only; the next repaint shows it.
    void setDrawBottomBorder(bool draw) { m_drawBottomBorder = draw; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_drawBottomBorder = true;
};

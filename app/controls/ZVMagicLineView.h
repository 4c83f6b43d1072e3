#pragma once

#include <QColor>
#include <QWidget>

// A separator line one device pixel wide (also on double-density screens), along the view's
// left edge when the view is taller than wide, else (a square too) along its bottom edge.
// `padding` is left free at each end.
// It does not follow the theme; the setters only store, so a visible line shows a change at
// its next repaint.
class ZVMagicLineView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(qreal padding READ padding WRITE setPadding)
    Q_PROPERTY(bool isDashed READ isDashed WRITE setIsDashed)

public:
    explicit ZVMagicLineView(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color) { m_color = color; }

    qreal padding() const { return m_padding; }
    void setPadding(qreal padding) { m_padding = padding; }

    // Dashes of 3 points with gaps of 2.
    bool isDashed() const { return m_isDashed; }
    void setIsDashed(bool dashed) { m_isDashed = dashed; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color = QColor::fromRgbF(66 / 255.0f, 66 / 255.0f, 66 / 255.0f, 1.0f);
    qreal m_padding = 0;
    bool m_isDashed = false;
};

#pragma once

#include "ZVView.h"

class QPainter;

// The badge that shows a page number: with `style` 0 a disc inscribed in the view, filled with
// the theme's primary or secondary colour, with the number in the middle; with any other style
// a label that reads "PAGE" on a 46-point left part and the number on the rest. It repaints in
// the new colours on every theme switch (through ZVView).
class ZVNumberBubble : public ZVView {
    Q_OBJECT
    Q_PROPERTY(int style READ style WRITE setStyle)
    Q_PROPERTY(bool isPrimary READ isPrimary WRITE setIsPrimary)
    Q_PROPERTY(int number READ number WRITE setNumber)

public:
    explicit ZVNumberBubble(QWidget* parent = nullptr);

    // Stores only.
    int style() const { return m_style; }
    void setStyle(int style) { m_style = style; }

    // Stores only.
    bool isPrimary() const { return m_isPrimary; }
    void setIsPrimary(bool primary) { m_isPrimary = primary; }

    int number() const { return m_number; }
    // Stores and repaints; also the accessible name.
    void setNumber(int number);

    // The width of the "PAGE" part of the label style.
    static constexpr qreal labelPartWidth = 46.0;

    // Draws a bubble of `style` into `bounds` with the painter's font, as the view paints itself:
    // for lists that show a number on every row without a widget (or a picture) for each.
    static void draw(QPainter& painter, const QRectF& bounds, int style, bool isPrimary, int number);

protected:
    void paintEvent(QPaintEvent* event) override;
    void onThemeChanged(const std::optional<Notification>& notification) override;

private:
    int m_style = 0;
    bool m_isPrimary = true;
    int m_number = -2;
};

#pragma once

#include <QColor>
#include <QWidget>

// A plain container that paints its background in one colour. Used for the window's own areas
// instead of a palette, which would spread to the tabs' widgets.
class FilledArea : public QWidget {
    Q_OBJECT
public:
    explicit FilledArea(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }

    QColor fillColor() const { return m_color; }
    void setFillColor(const QColor& color)
    {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

#pragma once

#include <QColor>
#include <QWidget>

// The base kit's plain view: fills its bounds with an optional background colour and can
// stroke a border (a rounded rectangle 1 point inside the bounds, solid or dashed, one device
// pixel or a given width). Interface builders set the properties by name.
//
// Setters only store: a caller that changes a visible view calls update() itself.
class VQView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(bool hasBorder READ hasBorder WRITE setHasBorder)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(qreal borderRadius READ borderRadius WRITE setBorderRadius)
    Q_PROPERTY(qreal borderDashPainted READ borderDashPainted WRITE setBorderDashPainted)
    Q_PROPERTY(qreal borderDashNotPainted READ borderDashNotPainted WRITE setBorderDashNotPainted)

public:
    explicit VQView(QWidget* parent = nullptr);

    // An invalid colour means no fill. Drawing reads it through this function, so a subclass
    // may compute it.
    virtual QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color) { m_backgroundColor = color; }

    bool hasBorder() const { return m_hasBorder; }
    void setHasBorder(bool hasBorder) { m_hasBorder = hasBorder; }

    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& color) { m_borderColor = color; }

    // 0 means one device pixel.
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal width) { m_borderWidth = width; }

    qreal borderRadius() const { return m_borderRadius; }
    void setBorderRadius(qreal radius) { m_borderRadius = radius; }

    // Above 0 the border is dashed: painted lengths with gaps of borderDashNotPainted.
    qreal borderDashPainted() const { return m_borderDashPainted; }
    void setBorderDashPainted(qreal length) { m_borderDashPainted = length; }

    qreal borderDashNotPainted() const { return m_borderDashNotPainted; }
    void setBorderDashNotPainted(qreal length) { m_borderDashNotPainted = length; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_backgroundColor;
    bool m_hasBorder = false;
    QColor m_borderColor;
    qreal m_borderWidth = 1.0;
    qreal m_borderRadius = 0;
    qreal m_borderDashPainted = 0;
    qreal m_borderDashNotPainted = 0;
};

/*
 * Gives the pickers their common building blocks, so that their controls look and behave alike.
 * Images of either kind become pixmaps here, and the image buttons and captions come back already
 * named and placed. Widgets made with a parent belong to it; the separated view is made without
 * one and is its receiver's to place.
 */
#include "pickers/PickerControls.h"

#include "controls/ZVButton.h"
#include "controls/ZVCommonImageProvider.h"
#include "controls/ZVTextField.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QWidget>

#include <utility>

namespace {

class SeparatedView : public QWidget {
public:
    explicit SeparatedView(std::function<QList<QLineF>(const QSize&)> lines)
        : m_lines(std::move(lines))
    {
    }

protected:
    // The lines are asked for at each paint, so they follow the view's size without being stored.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // At a device pixel ratio of 2 the pen is 0.5 wide, which is one device pixel.
        p.setPen(QPen(Qt::lightGray, 1.0 / devicePixelRatioF()));
        p.drawLines(m_lines(size()));
    }

private:
    std::function<QList<QLineF>(const QSize&)> m_lines;
};

} // namespace

namespace ZVPickerControls {

QWidget* separatedView(std::function<QList<QLineF>(const QSize&)> lines)
{
    return new SeparatedView(std::move(lines));
}

QPixmap pixmap(const QImage& image)
{
    return QPixmap::fromImage(image);
}

QPixmap pixmap(const ZVDrawnImage& image)
{
    return image.pixmap(kImageScale);
}

QPixmap markPixmap(bool marked)
{
    // The icon is fetched at each call rather than kept, so callers have to ask again to replace a
    // mark already shown.
    ZVCommonImageProvider* provider = ZVCommonImageProvider::shared();
    return pixmap(marked ? provider->enabledMarkIcon() : provider->disabledMarkIcon());
}

ZVButton* imageButton(QWidget* parent, const QPixmap& image, const QString& title, const QRect& frame, bool canToggle)
{
    auto* button = new ZVButton(parent);
    button->setCanToggle(canToggle);
    button->setText(title);
    button->setToolTip(title);
    button->setAccessibleName(title);
    button->setImage(image);
    button->setGeometry(frame);
    return button;
}

QLabel* caption(QWidget* parent, const QString& text, const QRect& frame)
{
    auto* label = new ZVTextField(text, parent);
    QFont font = label->font();
    // Works from a font sized in points, 12 becoming 10.2; Qt answers -1 as the point size of a
    // font sized in pixels.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setBold(true);
    label->setFont(font);
    label->setAccessibleName(text);
    label->setGeometry(frame);
    return label;
}

} // namespace ZVPickerControls

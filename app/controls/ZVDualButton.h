#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

class ZVTheme;

// The large two-tone button of the start tab: a rounded rectangle split into a 32-point square
// on the left, holding an 18-point image, and an area on the right holding the centred title.
// Three styles decide the colours, each with a resting, a hover (pointer over an enabled button)
// and a pressed look; the colours come from the current theme and fixed greys, read at every
// repaint, so a theme switch shows at the next one. Styles other than 0, 1 and 2 draw as 0.
//
// The button is given one image; it shows a near-white version of it and, pressed in style 0, a
// dark-grey one.
class ZVDualButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(int style READ style WRITE setStyle)

public:
    enum class State { Rest, Hover, Pressed };

    // What one look draws: the square's fill, the title area's fill, the image and the title.
    struct Look {
        QColor square;
        QColor titleArea;
        bool darkImage = false;
        QColor title;
    };

    explicit ZVDualButton(QWidget* parent = nullptr);

    int style() const { return m_style; }
    void setStyle(int style);

    // Derives the two images the button shows from `image`.
    void setImage(const QPixmap& image);
    QPixmap image() const { return m_image; }
    QPixmap alternateImage() const { return m_alternateImage; }

    State currentState() const;
    static Look lookFor(int style, State state, bool enabled, const ZVTheme& theme);

    QSize sizeHint() const override;

    static constexpr qreal squareWidth = 32.0;
    static constexpr qreal imageSide = 18.0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_style = 0;
    QPixmap m_image;
    QPixmap m_alternateImage;
    bool m_hovered = false;
};

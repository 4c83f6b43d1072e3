#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

class QGraphicsDropShadowEffect;

// A flat button with a rounded, bordered background, an icon drawn as a coloured silhouette of
// its image, an optional alternate icon, a title and an optional glow. Every colour comes in a
// normal and an active set; the button moves between them, animated, whenever its on/off state
// changes, and that state changes on hover, on press and on release:
//  - momentary (the default): entering shows the active colours, pressing the normal ones,
//    releasing the active ones again and sends clicked(), leaving the normal ones;
//  - not momentary: a press flips the state for good.
// It does not follow the program's themes: its colours are whatever its properties hold, and
// until a colour, `momentary` or the glow is set, or the state changes, it shows none.
// Disabled it is drawn at half opacity and takes no presses.
class FlatButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool momentary READ momentary WRITE setMomentary)
    Q_PROPERTY(double onAnimationDuration READ onAnimationDuration WRITE setOnAnimationDuration)
    Q_PROPERTY(double offAnimationDuration READ offAnimationDuration WRITE setOffAnimationDuration)
    Q_PROPERTY(qreal glowRadius READ glowRadius WRITE setGlowRadius)
    Q_PROPERTY(float glowOpacity READ glowOpacity WRITE setGlowOpacity)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(QColor activeBorderColor READ activeBorderColor WRITE setActiveBorderColor)
    Q_PROPERTY(QColor buttonColor READ buttonColor WRITE setButtonColor)
    Q_PROPERTY(QColor activeButtonColor READ activeButtonColor WRITE setActiveButtonColor)
    Q_PROPERTY(QColor iconColor READ iconColor WRITE setIconColor)
    Q_PROPERTY(QColor activeIconColor READ activeIconColor WRITE setActiveIconColor)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(QColor activeTextColor READ activeTextColor WRITE setActiveTextColor)
    // The colours on screen, which the animations move.
    Q_PROPERTY(QColor shownButtonColor READ shownButtonColor WRITE setShownButtonColor)
    Q_PROPERTY(QColor shownBorderColor READ shownBorderColor WRITE setShownBorderColor)
    Q_PROPERTY(QColor shownIconColor READ shownIconColor WRITE setShownIconColor)
    Q_PROPERTY(QColor shownAlternateIconColor READ shownAlternateIconColor WRITE setShownAlternateIconColor)
    Q_PROPERTY(QColor shownGlowColor READ shownGlowColor WRITE setShownGlowColor)

public:
    // Where the icon goes relative to the title.
    enum ImagePosition {
        NoImage = 0,
        ImageOnly = 1,
        ImageLeft = 2,
        ImageRight = 3,
        ImageBelow = 4,
        ImageAbove = 5,
        ImageOverlaps = 6
    };
    Q_ENUM(ImagePosition)

    explicit FlatButton(QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    // Changes the state and animates to its colours; setting the state it has does nothing.
    void setOn(bool on);

    bool momentary() const { return m_momentary; }
    void setMomentary(bool momentary);
    double onAnimationDuration() const { return m_onAnimationDuration; }
    void setOnAnimationDuration(double seconds) { m_onAnimationDuration = seconds; }
    double offAnimationDuration() const { return m_offAnimationDuration; }
    void setOffAnimationDuration(double seconds) { m_offAnimationDuration = seconds; }
    qreal glowRadius() const { return m_glowRadius; }
    void setGlowRadius(qreal radius);
    float glowOpacity() const { return m_glowOpacity; }
    void setGlowOpacity(float opacity);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal width);

    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& color) { reapply(m_borderColor, color); }
    QColor activeBorderColor() const { return m_activeBorderColor; }
    void setActiveBorderColor(const QColor& color) { reapply(m_activeBorderColor, color); }
    QColor buttonColor() const { return m_buttonColor; }
    void setButtonColor(const QColor& color) { reapply(m_buttonColor, color); }
    QColor activeButtonColor() const { return m_activeButtonColor; }
    void setActiveButtonColor(const QColor& color) { reapply(m_activeButtonColor, color); }
    QColor iconColor() const { return m_iconColor; }
    void setIconColor(const QColor& color) { reapply(m_iconColor, color); }
    QColor activeIconColor() const { return m_activeIconColor; }
    void setActiveIconColor(const QColor& color) { reapply(m_activeIconColor, color); }
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color) { reapply(m_textColor, color); }
    QColor activeTextColor() const { return m_activeTextColor; }
    void setActiveTextColor(const QColor& color) { reapply(m_activeTextColor, color); }

    QPixmap image() const { return m_image; }
    void setImage(const QPixmap& image);
    QPixmap alternateImage() const { return m_alternateImage; }
    void setAlternateImage(const QPixmap& image);
    void setImagePosition(ImagePosition position);

    QColor shownButtonColor() const { return m_shown[Background]; }
    void setShownButtonColor(const QColor& c) { setShown(Background, c); }
    QColor shownBorderColor() const { return m_shown[Border]; }
    void setShownBorderColor(const QColor& c) { setShown(Border, c); }
    QColor shownIconColor() const { return m_shown[Icon]; }
    void setShownIconColor(const QColor& c) { setShown(Icon, c); }
    QColor shownAlternateIconColor() const { return m_shown[AlternateIcon]; }
    void setShownAlternateIconColor(const QColor& c) { setShown(AlternateIcon, c); }
    QColor shownGlowColor() const { return m_shown[Glow]; }
    void setShownGlowColor(const QColor& c) { setShown(Glow, c); }
    QColor shownTitleColor() const { return m_shownTitleColor; }

    // Where the icon (and the alternate icon) and the title go, from the top-left corner.
    QRectF iconFrame();
    QRectF titleFrame();

    // How many colour animations the button has started: a change to the colour a part already
    // has, or is moving to, starts none.
    int startedAnimations() const { return m_startedAnimations; }
    // Half when disabled.
    qreal opacity() const { return isEnabled() ? 1.0 : 0.5; }

    QSize sizeHint() const override;

    // A darker shade of `color` (brightness times 0.8, or 0.2 for black).
    static QColor tintedColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum Part { Background, Border, Icon, AlternateIcon, Glow, PartCount };

    void reapply(QColor& field, const QColor& value);
    void animateColor(bool on);
    void removeAnimations();
    void animate(Part part, const QColor& to, double seconds);
    void setShown(Part part, const QColor& color);
    void positionTitleAndImage();
    void flip() { setOn(!m_on); }

    bool m_on = false;
    bool m_mouseDown = false;
    bool m_momentary = true;
    double m_onAnimationDuration = 0.0;
    double m_offAnimationDuration = 0.1;
    qreal m_glowRadius = 0.0;
    float m_glowOpacity = 0.0f;
    qreal m_cornerRadius = 4.0;
    qreal m_borderWidth = 1.0;
    QColor m_borderColor = QColor::fromRgbF(1 / 3.0f, 1 / 3.0f, 1 / 3.0f);
    QColor m_activeBorderColor = Qt::white;
    QColor m_buttonColor = Qt::white;
    QColor m_activeButtonColor = Qt::white;
    QColor m_iconColor = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    QColor m_activeIconColor = Qt::black;
    QColor m_textColor = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    QColor m_activeTextColor = QColor::fromRgbF(0.5f, 0.5f, 0.5f);

    QPixmap m_image;
    QPixmap m_alternateImage;
    ImagePosition m_imagePosition = NoImage;
    QRectF m_iconFrame;
    QRectF m_titleFrame;

    QColor m_shown[PartCount];
    QColor m_shownTitleColor;
    int m_startedAnimations = 0;
    QGraphicsDropShadowEffect* m_glow;
};

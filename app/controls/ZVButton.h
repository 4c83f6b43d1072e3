#pragma once

#include "foundation/NotificationCenter.h"

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

#include <memory>

class ZVWindowTracker;

// The program's themed image button (tool buttons, preference tabs, buttons that anchor
// popovers). It shows its image only, never its title, and no bezel or background; disabled, it
// draws the image faint.
//
// The button keeps the image it was given (the raw image) and derives what it shows from it,
// so recolouring for a theme never tints an already tinted image:
//  - with both fixed tints set, the image in `tintColor` and the alternate image in
//    `alternateTintColor`, whatever the theme;
//  - otherwise, in a dark theme the image tinted white, in a light one tinted with the theme's
//    label colour; the alternate image is that image in the theme's primary colour.
// The alternate image shows while the pointer is over an enabled button and while a toggle
// button (`canToggle`) is on, even a disabled one.
//
// Images are rebuilt on every move into a window, every theme switch while in one, and every
// `setImage`; setting `canToggle` or the tints only stores until then.
//
// It takes the keyboard from Tab only (a click leaves the focus where it was); focused, it shows
// a ring and Space or Return press it.
//
// The title is not drawn: it is the button's accessible name, and its tooltip when no tooltip
// was given. `alternateTitle`, when set, becomes the tooltip at the next rebuild and is cleared.
class ZVButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool canToggle READ canToggle WRITE setCanToggle)
    Q_PROPERTY(QColor tintColor READ tintColor WRITE setTintColor)
    Q_PROPERTY(QColor alternateTintColor READ alternateTintColor WRITE setAlternateTintColor)
    Q_PROPERTY(QString alternateTitle READ alternateTitle WRITE setAlternateTitle)

public:
    // How strongly a disabled button draws its image.
    static constexpr qreal kDisabledOpacity = 0.35;

    explicit ZVButton(QWidget* parent = nullptr);
    ~ZVButton() override;

    bool canToggle() const { return m_canToggle; }
    void setCanToggle(bool canToggle) { m_canToggle = canToggle; }

    // An invalid colour means none.
    QColor tintColor() const { return m_tintColor; }
    void setTintColor(const QColor& color) { m_tintColor = color; }
    QColor alternateTintColor() const { return m_alternateTintColor; }
    void setAlternateTintColor(const QColor& color) { m_alternateTintColor = color; }

    QString alternateTitle() const { return m_alternateTitle; }
    void setAlternateTitle(const QString& title) { m_alternateTitle = title; }

    QPixmap image() const { return m_image; }
    // Takes `image` as the new raw image and rebuilds at once.
    void setImage(const QPixmap& image);
    QPixmap alternateImage() const { return m_alternateImage; }
    QPixmap rawImage() const { return m_rawImage; }

    // Whether the alternate image is the one drawn now.
    bool showsAlternateImage() const;

    void updateImages();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void onThemeChanged(const Notification& notification);

    bool m_canToggle = true;
    QColor m_tintColor;
    QColor m_alternateTintColor;
    QString m_alternateTitle;
    QPixmap m_rawImage;
    QPixmap m_image;
    QPixmap m_alternateImage;
    bool m_hovered = false;
    std::unique_ptr<ZVWindowTracker> m_tracker;
};

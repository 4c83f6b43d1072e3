/*
 * Offers one checkable badge per theme and makes the clicked one current for the whole
 * application. Badges and themes are two lists matched by position. A click sets the theme, and
 * the checked states are then read back from the provider, never from the click. Theme changes
 * made elsewhere arrive through onThemeChanged() and refresh the same states.
 */
#include "pickers/ZVThemePicker.h"

#include "graphics/ZVPickerImages.h"
#include "pickers/PickerControls.h"
#include "theme/ZVThemeProvider.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMetaObject>
#include <QThread>
#include <QToolButton>

namespace {

// The name is untranslated source text, marked for translation in the list and passed through tr()
// when the buttons are built.
struct ThemeBadge {
    const char* name;
    QColor color;
};

// The badge colours are read once: they stay as the themes were when first shown.
const QList<ThemeBadge>& badges()
{
    // The order must be that of themes(), as loadView() pairs the entries by index: a swap here
    // would put a badge on the wrong theme.
    static const QList<ThemeBadge> list{
        {QT_TRANSLATE_NOOP("ZVThemePicker", "Red Theme"), ZVThemeProvider::red()->primaryColor()},
        {QT_TRANSLATE_NOOP("ZVThemePicker", "Blue Theme"), ZVThemeProvider::blue()->primaryColor()},
        {QT_TRANSLATE_NOOP("ZVThemePicker", "Green Theme"), ZVThemeProvider::green()->primaryColor()},
        {QT_TRANSLATE_NOOP("ZVThemePicker", "Sunset Theme"), QColor::fromRgbF(1.0f, 179 / 255.0f, 0.0f)},
        {QT_TRANSLATE_NOOP("ZVThemePicker", "Night Theme"), QColor::fromRgbF(0.3f, 0.3f, 0.3f)},
    };
    return list;
}

} // namespace

ZVThemePicker::ZVThemePicker()
{
    setTitle(tr("Theme"));
}

QList<ZVTheme*> ZVThemePicker::themes()
{
    return {ZVThemeProvider::red(), ZVThemeProvider::blue(), ZVThemeProvider::green(), ZVThemeProvider::sunset(),
            ZVThemeProvider::night()};
}

QList<QToolButton*> ZVThemePicker::themeButtons() const
{
    // In the order of themes(), and empty until the view is built.
    QList<QToolButton*> buttons;
    for (const auto& button : m_buttons)
        buttons << button.data();
    return buttons;
}

QWidget* ZVThemePicker::loadView()
{
    auto* view = new QWidget();
    constexpr int kBadge = 40;
    constexpr int kGap = 12;
    // Five badges of 40 with gaps of 12 around them give 12 + 5 * 52 = 272 by 64. The 5 has to
    // change along with the list of badges.
    view->setFixedSize(kGap + 5 * (kBadge + kGap), kBadge + 2 * kGap);
    view->setAccessibleName(tr("Theme"));
    const QList<ZVTheme*> all = themes();
    for (int i = 0; i < badges().size(); ++i) {
        const ThemeBadge& badge = badges()[i];
        // The icon holds both looks, and Qt picks the On pixmap while the button is checked, so
        // changing the state is enough to change the picture.
        QIcon icon;
        icon.addPixmap(
            ZVPickerControls::pixmap(ZVCreateLargeCheckBadgeImage(badge.color, false, ZVPickerControls::kImageScale)),
            QIcon::Normal, QIcon::Off);
        icon.addPixmap(
            ZVPickerControls::pixmap(ZVCreateLargeCheckBadgeImage(badge.color, true, ZVPickerControls::kImageScale)),
            QIcon::Normal, QIcon::On);
        auto* button = new QToolButton(view);
        button->setIcon(icon);
        button->setIconSize(QSize(kBadge, kBadge));
        button->setAutoRaise(true);
        button->setCheckable(true);
        button->setAccessibleName(tr(badge.name));
        button->setToolTip(tr(badge.name));
        button->setGeometry(kGap + i * (kBadge + kGap), kGap, kBadge, kBadge);
        // Borderless, but for the keyboard's place among them.
        button->setStyleSheet(
            QStringLiteral("QToolButton { border: none; padding: 0; }"
                           "QToolButton:focus { border: 2px solid palette(highlight); border-radius: 4px; }"));
        ZVTheme* theme = all[i];
        connect(button, &QToolButton::clicked, this, [this, theme] {
            chooseTheme(theme);
            // The click flipped the button; the states follow the current theme.
            updateButtonStates();
        });
        m_buttons << button;
    }
    // Marks the current theme from the start, without waiting for a click or a theme change.
    updateButtonStates();
    return view;
}

void ZVThemePicker::chooseTheme(ZVTheme* theme)
{
    // The theme is set on the application's thread. Another thread waits until that is done, so
    // the caller's next look at the current theme already sees the new one. The direct call is
    // needed on the application's own thread, where a blocking queued call would wait for itself
    // forever.
    if (QThread::currentThread() == qApp->thread())
        ZVThemeProvider::setCurrent(theme);
    else
        QMetaObject::invokeMethod(
            qApp, [theme] { ZVThemeProvider::setCurrent(theme); }, Qt::BlockingQueuedConnection);
}

void ZVThemePicker::onThemeChanged(const Notification* notification)
{
    // The base class handles the change as for other popovers before the badges follow.
    ZVPopoverController::onThemeChanged(notification);
    updateButtonStates();
}

void ZVThemePicker::updateButtonStates()
{
    const ZVTheme* current = ZVThemeProvider::current();
    const QList<ZVTheme*> all = themes();
    // Themes are compared by address, so a button is checked only for the very object the provider
    // calls current; with none, all are unchecked. setChecked() does not emit clicked(), so this
    // cannot lead back into chooseTheme().
    for (int i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i])
            m_buttons[i]->setChecked(current && all[i] == current);
}

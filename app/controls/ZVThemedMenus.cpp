#include "ZVThemedMenus.h"

#include "theme/ZVTheme.h"
#include "theme/ZVThemeProvider.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>

namespace {

QPalette darkMenuPalette(const ZVTheme& theme)
{
    QPalette colours(theme.primaryButtonBackgroundColor(), theme.toolbarBackgroundColor());
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        colours.setColor(role, theme.labelColor());
    colours.setColor(QPalette::Base, theme.toolbarBackgroundColor());
    colours.setColor(QPalette::Highlight, theme.primaryColor());
    colours.setColor(QPalette::HighlightedText, theme.selectedTextColor());
    // Items that cannot act now read as dimmed, not as black on dark grey.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        colours.setColor(QPalette::Disabled, role, theme.tertiaryLabelColor());
    return colours;
}

// An empty palette sets no colour of its own: what has it inherits again.
QPalette menuPalette(const ZVTheme& theme)
{
    return theme.isDark() ? darkMenuPalette(theme) : QPalette();
}

// Colours a menu the moment before it shows, so it opens in the theme of the moment, whenever
// and by whomever it was made.
class MenuThemeFollower : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* menu = qobject_cast<QMenu*>(watched))
                applyThemeToMenu(*menu, *ZVThemeProvider::current());
        }
        return false;
    }
};

} // namespace

void applyThemeToMenuBar(QMenuBar& bar, const ZVTheme& theme)
{
    const QPalette colours = menuPalette(theme);
    bar.setPalette(colours);
    // Menus open as windows of their own, which take no colours from the bar.
    for (QMenu* menu : bar.findChildren<QMenu*>())
        menu->setPalette(colours);
}

void applyThemeToMenu(QMenu& menu, const ZVTheme& theme)
{
    menu.setPalette(menuPalette(theme));
}

void followThemeInEveryMenu()
{
    static const bool installed = [] {
        QCoreApplication::instance()->installEventFilter(new MenuThemeFollower(QCoreApplication::instance()));
        return true;
    }();
    Q_UNUSED(installed);
}

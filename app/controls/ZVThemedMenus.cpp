#include "ZVThemedMenus.h"

#include "theme/ZVTheme.h"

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

} // namespace

void applyThemeToMenuBar(QMenuBar& bar, const ZVTheme& theme)
{
    // An empty palette sets no colour of its own: the bar and its menus inherit again.
    const QPalette colours = theme.isDark() ? darkMenuPalette(theme) : QPalette();
    bar.setPalette(colours);
    // Menus open as windows of their own, which take no colours from the bar.
    for (QMenu* menu : bar.findChildren<QMenu*>())
        menu->setPalette(colours);
}

/*
 * Recolours four roles in a copy of the list's palette; the caller must set the result.
 */
#include "ZVListPalette.h"

#include "theme/ZVTheme.h"

#include <QWidget>

QPalette listPalette(const QWidget& list, const ZVTheme& theme)
{
    // Roles not set below, such as Highlight, keep the widget's colours.
    QPalette colours = list.palette();
    colours.setColor(QPalette::Base, theme.tableViewBackgroundColor());
    colours.setColor(QPalette::Window, theme.tableViewBackgroundColor());
    colours.setColor(QPalette::Text, theme.labelColor());
    colours.setColor(QPalette::WindowText, theme.labelColor());
    return colours;
}

#include "ZVThemedScrollBars.h"

#include "theme/ZVTheme.h"

#include <QAbstractScrollArea>
#include <QPalette>
#include <QScrollBar>

namespace {

// The style builds a bar's groove and knob from the button colour (the groove a shade darker,
// the knob a shade lighter), its outlines from the window colour and its arrows from the text
// colour: a dark button colour on the theme's background gives a dark bar whose knob still
// stands out from its groove, as the light bar's does.
QPalette darkScrollBarPalette(const ZVTheme& theme)
{
    QPalette colours(theme.primaryButtonBackgroundColor(), theme.contentViewBackgroundColor());
    colours.setColor(QPalette::WindowText, theme.labelColor());
    colours.setColor(QPalette::ButtonText, theme.labelColor());
    return colours;
}

} // namespace

void applyThemeToScrollBars(QAbstractScrollArea& area, const ZVTheme& theme)
{
    // An empty palette sets no colour of its own: the bar inherits its area's again.
    const QPalette colours = theme.isDark() ? darkScrollBarPalette(theme) : QPalette();
    for (QScrollBar* bar : {area.horizontalScrollBar(), area.verticalScrollBar()})
        bar->setPalette(colours);
    // The square where the two bars meet belongs to the area, which paints it again.
    area.update();
}

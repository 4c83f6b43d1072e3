#pragma once

#include "graphics/ZVDrawnImage.h"

#include <QObject>

// The few icons drawn in code in the current theme's colours: the pane badges "A" and "B" (on
// and off) that tell a split tab's primary view from its secondary one, and the marks pickers
// show beside the chosen entry. Each icon is drawn on its first request and kept; all of them
// are dropped when the theme is about to change, so the next request draws them in the new one.
// An image handed out earlier keeps its colours.
class ZVCommonImageProvider : public QObject {
    Q_OBJECT

public:
    // The one provider, made on first use and kept for the run.
    static ZVCommonImageProvider* shared();

    // 17 x 17 point discs with a white letter.
    ZVDrawnImage primaryIndicatorOnStateIcon();    // "A" on the primary colour
    ZVDrawnImage primaryIndicatorOffStateIcon();   // "A" on the disabled-control colour
    ZVDrawnImage secondaryIndicatorOnStateIcon();  // "B" on the secondary colour (primary in dark themes)
    ZVDrawnImage secondaryIndicatorOffStateIcon(); // "B" on the disabled-control colour
    // 14 x 14 point check badges: with a white check on the primary colour, and a plain grey
    // (192, 192, 192) disc whatever the theme.
    ZVDrawnImage enabledMarkIcon();
    ZVDrawnImage disabledMarkIcon();

    // Drops every kept icon; the theme's "Global_ThemeWillChange" calls it.
    void dropIcons();

private:
    ZVCommonImageProvider();

    ZVDrawnImage m_primaryIndicatorOnStateIcon;
    ZVDrawnImage m_primaryIndicatorOffStateIcon;
    ZVDrawnImage m_secondaryIndicatorOnStateIcon;
    ZVDrawnImage m_secondaryIndicatorOffStateIcon;
    ZVDrawnImage m_enabledMarkIcon;
    ZVDrawnImage m_disabledMarkIcon;
};

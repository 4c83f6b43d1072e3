#pragma once

#include "engine/YPDFViewNotifications.h"

#include <QString>

// The notifications the screens share. "Global_UserDidDropFile" (a PDF view hands a dropped
// file to its window; object the window, userInfo "URL") comes from the view layer; this adds
// the window's Find command, posted with the window as object and no userInfo, which the main
// toolbar of that window answers by putting the focus in its search field.
inline const QString Global_PerformFindPanelAction = QStringLiteral("Global_PerformFindPanelAction");

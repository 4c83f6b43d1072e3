#pragma once

#include <QString>

// The window's Find command, posted with the window as object and no userInfo, which the main
// toolbar of that window answers by putting the focus in its search field. (A file dropped on a
// PDF view, "Global_UserDidDropFile", is the engine's to announce: YPDFViewNotifications.h.)
inline const QString Global_PerformFindPanelAction = QStringLiteral("Global_PerformFindPanelAction");

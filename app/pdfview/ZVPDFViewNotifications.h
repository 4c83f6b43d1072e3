#pragma once

#include "document/ZVDocumentNotifications.h"

#include <QString>

// Posted through VQNotificationCenter with the view as object and no userInfo, on every set of
// isPageNavigatorHidden; the pane's container shows or hides the navigator.
inline const QString PDFView_PageNavigatorVisibilityDidChange =
    QStringLiteral("PDFView_PageNavigatorVisibilityDidChange");

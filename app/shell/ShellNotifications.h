#pragma once

#include "engine/YPDFViewNotifications.h"
#include "pdfview/ZVDocumentTabNotifications.h"

#include <QString>

// Notifications of the document windows, posted through VQNotificationCenter on the main thread.

// A document window has been set up; posted one event-loop turn after, with its
// PDFWindowController as the object, so whoever made the window has added its first tabs.
inline const QString PDFWindow_DidCreate = QStringLiteral("PDFWindow_DidCreate");
// The user closes a window's last tab (posted before the tab goes), or a window has closed
// all its tabs and is about to close. The object is the window's PDFWindowController.
inline const QString PDFWindow_ShouldClose = QStringLiteral("PDFWindow_ShouldClose");

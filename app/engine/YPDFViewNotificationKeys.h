#pragma once

#include <QString>

// The userInfo keys of the PDF view's notifications (YPDFViewNotifications.h), for those who post
// them and those who read them.
inline const QString kPDFViewAnnotationKey = QStringLiteral("Annotation"); // the annotation added, removed or changed
inline const QString kPDFViewPageKey = QStringLiteral("Page");             // its page, or the page under the pointer
inline const QString kPDFViewOldPageKey = QStringLiteral("OldPage");       // the previously selected annotation's page

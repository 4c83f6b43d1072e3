#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

// Posted by the PDF view on NotificationCenter::defaultCenter(), synchronously, object the view.
// Annotations and pages travel in userInfo as std::shared_ptr<PDFAnnotation> and
// std::shared_ptr<PDFPage> (QVariant::fromValue); a missing page is an invalid QVariant.

// Once, when the view is made (tool-mode changes themselves are announced by the tab).
inline constexpr char kPDFViewToolModeDidChangeNotification[] = "kPDFViewToolModeDidChangeNotification";
// userInfo "OldPage", "Page": the pages of the previously and the newly selected annotation.
inline constexpr char kPDFViewSelectedAnnotationDidChangeNotification[] =
    "kPDFViewSelectedAnnotationDidChangeNotification";
// userInfo "Annotation", "Page".
inline constexpr char kPDFViewAnnotationDidAddNotification[] = "kPDFViewAnnotationDidAddNotification";
inline constexpr char kPDFViewAnnotationDidRemoveNotification[] = "kPDFViewAnnotationDidRemoveNotification";
inline constexpr char kPDFViewAnnotationDidChangeNotification[] = "kPDFViewAnnotationDidChangeNotification";
// No userInfo.
inline constexpr char kPDFViewContentSelectionDidChangeNotification[] = "kPDFViewContentSelectionDidChangeNotification";
// userInfo "Page": the page under the pointer.
inline constexpr char kPDFViewPendingAnnInkDidChangeNotification[] = "kPDFViewPendingAnnInkDidChangeNotification";

// Posted through VQNotificationCenter when files are dropped on a PDF view and no window
// controller takes them: the object is the view's top-level window, the first file's URL is
// under Global_UserDidDropFile_URLKey. The document window opens it.
inline const QString Global_UserDidDropFile = QStringLiteral("Global_UserDidDropFile");
inline const QString Global_UserDidDropFile_URLKey = QStringLiteral("URL");

// The payload of Global_UserDidDropFile: the dropped file's URL, empty when the payload has none
// (or something other than a URL under the key).
struct UserDidDropFileInfo {
    QUrl url;
    static UserDidDropFileInfo fromUserInfo(const QVariantMap& userInfo);
    QVariantMap toUserInfo() const;
};

#pragma once

#include "DocumentTestSupport.h"

#include "document/PDFSavingService.h"
#include "document/ZVBookmark.h"
#include "document/ZVBookmarkNotificationKeys.h"

#include <QJsonArray>
#include <QString>

namespace savetest {

// A page class that carries the bookmark flag, as the application's pages do.
class FlaggedPage : public PDFPage, public ZVBookmarkablePage {
public:
    bool isBookmarked() const override { return m_bookmarked; }
    void setIsBookmarked(bool bookmarked) override { m_bookmarked = bookmarked; }

private:
    bool m_bookmarked = false;
};

class FlaggedView : public QObject, public ZVDocumentViewDelegate {
public:
    QObject* documentView() override { return this; }
    std::shared_ptr<PDFPage> makePage() override { return std::make_shared<FlaggedPage>(); }
};

bool isFlagged(const std::shared_ptr<PDFPage>& page);

// The bookmark list's notification names, for a NotificationLog of them.
inline const QStringList kBookmarkNotifications = {PDFDocument_BookmarkDidAdd, PDFDocument_BookmarkDidRemove,
                                                   PDFDocument_BookmarkDidChange};
// What one of them says: the bookmark's position in the list and the bookmark.
inline ZVBookmarkChangeInfo bookmarkChange(const Notification& notification)
{
    return ZVBookmarkChangeInfo::fromUserInfo(notification.userInfo);
}

// Writes a PDF of `pages` pages, each with a line of text naming it.
bool writePdfWithPages(const QString& path, int pages);

// qpdf's JSON view of the file's outline (the "outlines" array); empty when qpdf fails.
QJsonArray qpdfOutlines(const QString& path);
// "qpdf --check" passes without warnings.
bool qpdfChecksClean(const QString& path, QString* output = nullptr);

// Turns the event loop until the service has no tasks left.
bool waitUntilIdle(PDFSavingService& service, int timeoutMs = 30000);

// Titles of the outline items directly below `root` (a document's outline root).
QStringList childLabels(const std::shared_ptr<PDFOutline>& root);

} // namespace savetest

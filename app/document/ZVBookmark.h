#pragma once

#include <QMetaType>
#include <QString>

#include <memory>
#include <optional>

class PDFPage;

// A page that shows whether a bookmark points at it (the application's page class). Bookmarks set
// and clear the flag on pages that have one; plain pages carry no flag.
class ZVBookmarkablePage {
public:
    virtual ~ZVBookmarkablePage() = default;
    virtual bool isBookmarked() const = 0;
    virtual void setIsBookmarked(bool bookmarked) = 0;
};

// One bookmark: a page of a document and a title. Compared by identity; held by std::shared_ptr
// in the document's bookmark list. Main thread only.
class ZVBookmark {
public:
    // A missing title becomes the empty text.
    ZVBookmark(std::optional<QString> title, std::shared_ptr<PDFPage> page);

    const std::shared_ptr<PDFPage>& page() const { return m_page; }

    // None only after setTitle(std::nullopt).
    const std::optional<QString>& title() const { return m_title; }
    void setTitle(std::optional<QString> title) { m_title = std::move(title); }

private:
    std::shared_ptr<PDFPage> m_page;
    std::optional<QString> m_title;
};

// Sets or clears the bookmark flag of `page` when its class has one.
void ZVSetPageBookmarked(const std::shared_ptr<PDFPage>& page, bool bookmarked);

// Notifications about a document's bookmark list, posted through VQNotificationCenter with the
// document's view as object and userInfo {"Index": position in the list (int), "Bookmark": the
// bookmark (std::shared_ptr<ZVBookmark>)}.
inline const QString PDFDocument_BookmarkDidAdd = QStringLiteral("PDFDocument_BookmarkDidAdd");
inline const QString PDFDocument_BookmarkDidRemove = QStringLiteral("PDFDocument_BookmarkDidRemove");
inline const QString PDFDocument_BookmarkDidChange = QStringLiteral("PDFDocument_BookmarkDidChange");

// The label of the outline folder that carries the bookmarks in the file.
inline const QString ZVBookmarksFolderLabel = QStringLiteral("My Bookmarks");

Q_DECLARE_METATYPE(std::shared_ptr<ZVBookmark>)

#include "document/ZVBookmark.h"
#include "document/ZVBookmarkNotificationKeys.h"
#include "document/ZVDocument.h"

#include "VQNotificationCenter.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFPage.h"

#include <algorithm>

namespace {

void postBookmarkNotification(ZVDocument& document, const QString& name, qsizetype index,
                              const std::shared_ptr<ZVBookmark>& bookmark)
{
    document.postToViews(name, ZVBookmarkChangeInfo{int(index), bookmark}.toUserInfo());
}

std::optional<qsizetype> positionOf(const ZVBookmarkList& list, const std::shared_ptr<ZVBookmark>& bookmark)
{
    const auto found = std::find(list.begin(), list.end(), bookmark);
    if (!bookmark || found == list.end())
        return std::nullopt;
    return qsizetype(found - list.begin());
}

} // namespace

bool ZVDocument::isBookmarksRootExisting()
{
    // Read straight from the file while the outline is unread: opening a document asks this, and
    // reading the outline would resolve every item's page.
    const QString label = firstOutlineTitle();
    return !label.isNull() && label == ZVBookmarksFolderLabel;
}

// A new bookmarks folder as the outline's first item (with an outline made for it when the
// document has none).
std::shared_ptr<PDFOutline> ZVDocument::insertBookmarksFolder()
{
    auto root = outlineRoot();
    if (!root) {
        root = PDFOutline::create();
        setOutlineRoot(root);
    }
    auto folder = PDFOutline::create();
    folder->setLabel(ZVBookmarksFolderLabel);
    root->insertChild(folder, 0);
    return folder;
}

std::shared_ptr<PDFOutline> ZVDocument::bookmarksRoot()
{
    if (isBookmarksRootExisting())
        return outlineRoot()->childAtIndex(0);
    return insertBookmarksFolder();
}

void ZVDocument::attachBookmarksToOutlineTree()
{
    detachBookmarksFromOutlineTree();
    // Always a folder of our own: a first item that the user named "My Bookmarks" in the table of
    // contents must neither receive the bookmarks nor be taken away by the detach that follows.
    const auto folder = insertBookmarksFolder();
    m_attachedBookmarksFolder = folder;
    if (!m_bookmarks)
        return;
    for (const auto& bookmark : *m_bookmarks) {
        // A bookmark whose page has left the document has nowhere to point in the file.
        if (indexForPage(bookmark->page()) < 0)
            continue;
        auto item = PDFOutline::create();
        if (bookmark->title())
            item->setLabel(*bookmark->title());
        item->setDestination(std::make_shared<PDFDestination>(bookmark->page(), QPointF(0, 0)));
        folder->insertChild(item, folder->numberOfChildren());
    }
}

void ZVDocument::detachBookmarksFromOutlineTree()
{
    if (const auto folder = m_attachedBookmarksFolder.lock())
        folder->removeFromParent();
    m_attachedBookmarksFolder.reset();
}

std::shared_ptr<ZVBookmark> ZVDocument::bookmarkFor(const std::shared_ptr<PDFPage>& page) const
{
    if (!page || !m_bookmarks)
        return nullptr;
    const int index = page->pageIndex();
    for (const auto& bookmark : *m_bookmarks)
        if (bookmark->page() && bookmark->page()->pageIndex() == index)
            return bookmark;
    return nullptr;
}

bool ZVDocument::addBookmarkWith(const std::shared_ptr<PDFPage>& page, const QString& title)
{
    if (!page)
        return false;
    if (!m_bookmarks)
        m_bookmarks.emplace();
    ZVBookmarkList& list = *m_bookmarks;
    const int index = page->pageIndex();
    qsizetype position = qsizetype(list.size());
    for (qsizetype i = 0; i < qsizetype(list.size()); ++i) {
        const int other = list[size_t(i)]->page() ? list[size_t(i)]->page()->pageIndex() : -1;
        if (other == index)
            return false;
        if (other > index) {
            position = i;
            break;
        }
    }
    ZVSetPageBookmarked(page, true);
    auto bookmark = std::make_shared<ZVBookmark>(title, page);
    list.insert(list.begin() + position, bookmark);
    postBookmarkNotification(*this, PDFDocument_BookmarkDidAdd, position, bookmark);
    noteChangeOutsideUndo();
    setNumberOfPageChanges(numberOfPageChanges() + 1);
    return true;
}

void ZVDocument::removeBookmark(const std::shared_ptr<ZVBookmark>& bookmark)
{
    if (!m_bookmarks)
        return;
    const auto position = positionOf(*m_bookmarks, bookmark);
    if (!position)
        return;
    ZVSetPageBookmarked(bookmark->page(), false);
    m_bookmarks->erase(m_bookmarks->begin() + *position);
    postBookmarkNotification(*this, PDFDocument_BookmarkDidRemove, *position, bookmark);
    noteChangeOutsideUndo();
    setNumberOfPageChanges(numberOfPageChanges() + 1);
}

void ZVDocument::updateBookmark(const std::shared_ptr<ZVBookmark>& bookmark, const std::optional<QString>& title)
{
    if (!m_bookmarks)
        return;
    const auto position = positionOf(*m_bookmarks, bookmark);
    if (!position)
        return;
    bookmark->setTitle(title);
    postBookmarkNotification(*this, PDFDocument_BookmarkDidChange, *position, bookmark);
    noteChangeOutsideUndo();
    setNumberOfPageChanges(numberOfPageChanges() + 1);
}

#include "document/ZVBookmarkLoading.h"

#include "document/ZVBookmark.h"
#include "document/ZVBookmarkMigration.h"
#include "document/ZVDocument.h"

#include "foundation/MainQueue.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFPage.h"

#include <set>
#include <utility>

namespace {

// The page the item leads to (by its destination or a go-to action, as other programs write
// them) when it is a page of this document.
std::shared_ptr<PDFPage> destinationPage(ZVDocument& document, const std::shared_ptr<PDFOutline>& item)
{
    const auto destination = item->targetDestination();
    if (!destination)
        return nullptr;
    auto page = destination->page();
    return document.indexForPage(page) >= 0 ? page : nullptr;
}

void appendBookmark(ZVDocument& document, const QString& title, const std::shared_ptr<PDFPage>& page)
{
    document.bookmarks()->push_back(std::make_shared<ZVBookmark>(title, page));
    ZVSetPageBookmarked(page, true);
}

// The bookmarks the file's folder holds, by page index and title.
std::set<std::pair<int, QString>> folderBookmarks(ZVDocument& document)
{
    std::set<std::pair<int, QString>> held;
    if (!document.isBookmarksRootExisting())
        return held;
    const auto folder = document.outlineRoot()->childAtIndex(0);
    for (int i = 0; i < folder->numberOfChildren(); ++i) {
        const auto child = folder->childAtIndex(i);
        if (!child || child->label().isNull())
            continue;
        if (const auto page = destinationPage(document, child))
            held.insert({document.indexForPage(page), child->label()});
    }
    return held;
}

void loadLegacyBookmarks(ZVDocument& document)
{
    const auto entries = ZVMigrateLegacyBookmarks(document.fileURL());
    // An older attribute that could not be moved is read again at every opening; what an
    // earlier run already saved into the folder is not added a second time.
    const auto held = entries.empty() ? std::set<std::pair<int, QString>>() : folderBookmarks(document);
    for (const auto& entry : entries) {
        if (entry.pageIndex < 0 || entry.pageIndex >= document.pageCount())
            continue;
        if (held.count({entry.pageIndex, entry.title}))
            continue;
        if (auto page = document.pageAtIndex(entry.pageIndex))
            appendBookmark(document, entry.title, page);
    }
    if (document.bookmarks()->empty())
        return;
    document.noteChangeOutsideUndo();
    document.setNumberOfPageChanges(document.numberOfPageChanges() + 1);
    // After the document's creation has finished, so that whoever made it holds it by then.
    std::weak_ptr<PDFDocument> weak = document.weak_from_this();
    MainQueue::async([weak] {
        if (auto held = std::dynamic_pointer_cast<ZVDocument>(weak.lock()))
            held->save();
    });
}

void loadFolder(ZVDocument& document)
{
    if (!document.isBookmarksRootExisting())
        return;
    const auto root = document.outlineRoot();
    const auto folder = root->childAtIndex(0);
    // Whatever in the folder is not a bookmark (items without a label or a page, and the items
    // below a bookmark) belongs to the outline: it stays there, where the folder was.
    std::vector<std::shared_ptr<PDFOutline>> kept;
    const int n = folder->numberOfChildren();
    for (int i = 0; i < n; ++i) {
        const auto child = folder->childAtIndex(i);
        if (!child)
            continue;
        const auto page = child->label().isNull() ? nullptr : destinationPage(document, child);
        if (!page) {
            kept.push_back(child);
            continue;
        }
        appendBookmark(document, child->label(), page);
        for (int j = 0; j < child->numberOfChildren(); ++j)
            kept.push_back(child->childAtIndex(j));
    }
    folder->removeFromParent();
    int position = 0;
    for (const auto& item : kept)
        root->insertChild(item, position++);
}

} // namespace

void ZVLoadBookmarks(ZVDocument& document)
{
    if (!document.bookmarks())
        document.setBookmarks(ZVBookmarkList());
    document.bookmarks()->clear();
    loadLegacyBookmarks(document);
    loadFolder(document);
}

bool ZVHasTableOfContents(ZVDocument& document)
{
    // Until the bookmarks are read the folder is still the outline's first item.
    const bool folderInOutline = !document.bookmarks() && document.isBookmarksRootExisting();
    if (!document.isOutlineRead() && !folderInOutline)
        return document.hasOutline();
    const auto root = document.outlineRoot();
    return root && root->numberOfChildren() > (folderInOutline ? 1 : 0);
}

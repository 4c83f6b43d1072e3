/*
 * Opens small PDFs through ZVDocument and checks the bookmark list it keeps: its order, its
 * notifications and change counts, and its passage through a folder in the outline. The list tests
 * edit an open TenPages document while NotificationLog objects record what is posted. The folder
 * tests either attach and detach the folder on an open document, or prepare a file first and then
 * look at which items became bookmarks and which stayed in the outline. Page numbers are indexes
 * counted from 0 throughout.
 */
#include "SavingTestSupport.h"
#include "TestSupport.h"

#include "document/ZVDocumentNotifications.h"

#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFOutline.h"

#include <QFile>

#include <gtest/gtest.h>

#include "QtPrinters.h"

using namespace documenttest;
using namespace savetest;

namespace {

// The member order matters: destruction runs backwards, so the document goes before the view whose
// address it was given, and the directory with its file goes last.
struct TenPages {
    std::unique_ptr<QTemporaryDir> dir = makeTempDir();
    FlaggedView view;
    std::shared_ptr<ZVDocument> document;

    // EXPECT is used because the ASSERT macros return from the function, which does not compile in
    // a constructor.
    TenPages()
    {
        const QString path = dir->path() + "/ten.pdf";
        EXPECT_TRUE(writePdfWithPages(path, 10));
        document = ZVDocument::documentWithURL(QUrl::fromLocalFile(path), &view);
        EXPECT_TRUE(document);
    }
    std::shared_ptr<PDFPage> page(int index) { return document->pageAtIndex(index); }
    // Reads the order through the pages themselves, so a test compares page indexes and needs no
    // titles.
    std::vector<int> listedPages() const
    {
        std::vector<int> indexes;
        for (const auto& bookmark : *document->bookmarks())
            indexes.push_back(bookmark->page()->pageIndex());
        return indexes;
    }
};

// Pages are added out of order (5, 2, 9), so a list that merely appended would fail the first
// comparison.
TEST(BookmarkList, AddingKeepsPageOrderOnePerPageAndAnnouncesThePosition)
{
    TenPages doc;
    // Both logs start after the document is open, so they hold nothing that opening it may have
    // posted.
    NotificationLog log(kBookmarkNotifications);
    NotificationLog changes(kDocumentNotifications);

    EXPECT_TRUE(doc.document->addBookmarkWith(doc.page(5), "five"));
    EXPECT_TRUE(doc.document->addBookmarkWith(doc.page(2), "two"));
    EXPECT_TRUE(doc.document->addBookmarkWith(doc.page(9), "nine"));
    EXPECT_EQ(doc.listedPages(), (std::vector<int>{2, 5, 9}));

    // A fatal check, since the loop below reads entries 0 to 2.
    ASSERT_EQ(log.entries.size(), 3u);
    // The position is the one at the time of adding: 5 enters an empty list at 0, 2 goes before it
    // at 0, and 9 lands behind both at 2. That "five" ends up at 1 does not alter its entry.
    const int expectedIndexes[] = {0, 0, 2};
    const char* expectedTitles[] = {"five", "two", "nine"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(log.entries[i].name, PDFDocument_BookmarkDidAdd);
        EXPECT_EQ(log.entries[i].object, &doc.view);
        // A payload without an index reads as -1, which is no row, so it fails the comparison
        // instead of throwing.
        EXPECT_EQ(bookmarkChange(log.entries[i]).index.value_or(-1), expectedIndexes[i]);
        ASSERT_TRUE(bookmarkChange(log.entries[i]).bookmark);
        EXPECT_EQ(bookmarkChange(log.entries[i]).bookmark->title(), QString(expectedTitles[i]));
    }
    // Each add is a page change, announced after the bookmark's own notification.
    EXPECT_EQ(doc.document->numberOfPageChanges(), 3);
    // The expected list is the same name three times, so any other document notification during
    // the adds would fail here too.
    EXPECT_EQ(changes.names(), QStringList(3, PDFView_DocumentPageDidChange));
    for (int index : {2, 5, 9})
        EXPECT_TRUE(isFlagged(doc.page(index))) << index;
    // A page without a bookmark, to show that the flag follows the page that was given.
    EXPECT_FALSE(isFlagged(doc.page(3)));

    // A second bookmark for a page changes nothing.
    EXPECT_FALSE(doc.document->addBookmarkWith(doc.page(5), "again"));
    EXPECT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(doc.document->numberOfPageChanges(), 3);
    // The refused add must not have retitled the bookmark already there.
    EXPECT_EQ(doc.document->bookmarkFor(doc.page(5))->title(), QString("five"));
    EXPECT_EQ(doc.document->bookmarkFor(doc.page(4)), nullptr);
}

// The list starts as pages 1, 4 and 7, and the middle one is removed, so the position of the last
// one shifts between the notifications.
TEST(BookmarkList, RemovingAndRenamingAnnounceThePositionAndCountAsPageChanges)
{
    TenPages doc;
    for (int index : {1, 4, 7})
        doc.document->addBookmarkWith(doc.page(index), QString::number(index));
    // These shared pointers keep the bookmarks usable after removal, for comparing them with the
    // payloads and for passing the removed one in again.
    const auto middle = doc.document->bookmarks()->at(1);
    const auto last = doc.document->bookmarks()->at(2);
    NotificationLog log(kBookmarkNotifications);
    // The three adds have already counted, so the edits below are measured against this value.
    const qint64 before = doc.document->numberOfPageChanges();

    doc.document->removeBookmark(middle);
    EXPECT_EQ(doc.listedPages(), (std::vector<int>{1, 7}));
    EXPECT_FALSE(isFlagged(doc.page(4)));
    doc.document->updateBookmark(last, QStringLiteral("7")); // the same title still counts
    // Passing no title clears it, and this too is announced as a change.
    doc.document->updateBookmark(last, std::nullopt);

    ASSERT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(log.entries[0].name, PDFDocument_BookmarkDidRemove);
    // The removed bookmark is announced with the row it had, 1 in {1, 4, 7}, which a list view
    // needs to drop the right row.
    EXPECT_EQ(bookmarkChange(log.entries[0]).index.value_or(-1), 1);
    EXPECT_EQ(bookmarkChange(log.entries[0]).bookmark, middle);
    EXPECT_EQ(log.entries[1].name, PDFDocument_BookmarkDidChange);
    // Page 7 was at row 2 and moved up to 1 with the removal, so the rename reports the new row.
    EXPECT_EQ(bookmarkChange(log.entries[1]).index.value_or(-1), 1);
    EXPECT_EQ(bookmarkChange(log.entries[2]).bookmark, last);
    EXPECT_FALSE(last->title().has_value());
    // One removal and two renames, the one with an unchanged title included.
    EXPECT_EQ(doc.document->numberOfPageChanges(), before + 3);

    // Bookmarks that are not in the list: nothing happens.
    doc.document->removeBookmark(middle);
    doc.document->updateBookmark(middle, QStringLiteral("gone"));
    // A null bookmark is treated like one that is not in the list.
    doc.document->removeBookmark(nullptr);
    EXPECT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(doc.document->numberOfPageChanges(), before + 3);
}

// The label cannot tell the two folders apart here, so detaching must find the attached one by
// other means than its name.
TEST(BookmarkFolder, AttachPutsTheBookmarksFirstAndDetachLeavesTheOutlineAsItWas)
{
    TenPages doc;
    doc.document->addBookmarkWith(doc.page(3), "three");
    doc.document->addBookmarkWith(doc.page(8), "eight");
    // The user's own first item is called "My Bookmarks" too.
    auto root = PDFOutline::create();
    auto own = PDFOutline::create();
    own->setLabel(ZVBookmarksFolderLabel);
    auto ownChild = PDFOutline::create();
    ownChild->setLabel("mine");
    own->insertChild(ownChild, 0);
    root->insertChild(own, 0);
    doc.document->setOutlineRoot(root);

    doc.document->attachBookmarksToOutlineTree();
    ASSERT_EQ(root->numberOfChildren(), 2);
    const auto folder = root->childAtIndex(0);
    // Compares the objects, since both items carry the same label.
    EXPECT_NE(folder, own);
    EXPECT_EQ(childLabels(folder), (QStringList{"three", "eight"}));
    const auto destination = folder->childAtIndex(1)->destination();
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->page(), doc.page(8));
    EXPECT_EQ(destination->point(), QPointF(0, 0));
    EXPECT_EQ(childLabels(own), QStringList{"mine"});

    doc.document->detachBookmarksFromOutlineTree();
    ASSERT_EQ(root->numberOfChildren(), 1);
    // The very same item must be back in first place, not a copy with the same label.
    EXPECT_EQ(root->childAtIndex(0), own);
    EXPECT_EQ(childLabels(own), QStringList{"mine"});
}

// The folder mixes an item with a page, one without, and one with a page and a child, to show what
// is taken and what is handed back to the outline.
TEST(BookmarkFolder, AnotherProgramsFolderGivesBookmarksAndKeepsWhatIsNoBookmark)
{
    auto dir = makeTempDir();
    const QString path = dir->path() + "/foreign.pdf";
    {
        // Written by our PDF layer as another program would have made it.
        ASSERT_TRUE(writePdfWithPages(path, 4));
        // A plain PDFDocument writes the folder as an ordinary outline item, with no bookmark list
        // involved.
        auto plain = PDFDocument::documentWithFile(path);
        ASSERT_TRUE(plain);
        auto root = PDFOutline::create();
        auto folder = PDFOutline::create();
        folder->setLabel(ZVBookmarksFolderLabel);
        // A negative page leaves the item without a destination, which makes it an item that
        // cannot become a bookmark.
        auto item = [&](const QString& label, int page) {
            auto child = PDFOutline::create();
            child->setLabel(label);
            if (page >= 0)
                child->setDestination(std::make_shared<PDFDestination>(plain->pageAtIndex(page), QPointF(0, 0)));
            return child;
        };
        folder->insertChild(item("two", 2), 0);
        folder->insertChild(item("loose", -1), 1);
        // "three" becomes a bookmark, but its child does not, even though it has a page of its
        // own: the child goes back to the outline.
        auto withKids = item("three", 3);
        withKids->insertChild(item("nested", 1), 0);
        folder->insertChild(withKids, 2);
        root->insertChild(folder, 0);
        root->insertChild(item("Chapter", 0), 1);
        plain->setOutlineRoot(root);
        ASSERT_TRUE(plain->writeToFile(path)) << plain->error().message.toStdString();
    }

    FlaggedView view;
    auto document = ZVDocument::documentWithURL(QUrl::fromLocalFile(path), &view);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->bookmarks()->size(), 2u);
    EXPECT_EQ(document->bookmarks()->at(0)->title(), QString("two"));
    EXPECT_EQ(document->bookmarks()->at(0)->page()->pageIndex(), 2);
    EXPECT_EQ(document->bookmarks()->at(1)->title(), QString("three"));
    EXPECT_TRUE(isFlagged(document->pageAtIndex(3)));
    EXPECT_FALSE(document->isBookmarksRootExisting());
    // Loading is no change.
    EXPECT_EQ(document->numberOfChanges(), 0);
    // What was no bookmark stays in the outline where the folder was.
    EXPECT_EQ(childLabels(document->outlineRoot()), (QStringList{"loose", "nested", "Chapter"}));
}

// Other programs write a bookmark's page as a go-to action, often through a named destination:
// each item that leads to a page of the file is a bookmark, whatever way it names the page.
TEST(BookmarkFolder, ItemsGoingToTheirPagesByActionsAndNamesAreBookmarks)
{
    auto dir = makeTempDir();
    const QString path = dir->path() + "/targets.pdf";
    ASSERT_FALSE(zvtest::copyFixture("outline-targets-folder.pdf", path).isEmpty());
    // Adds the owner's write permission to whatever mode the copy has and keeps the other bits.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    FlaggedView view;
    auto document = ZVDocument::documentWithURL(QUrl::fromLocalFile(path), &view);
    ASSERT_TRUE(document);
    // Title and page index are joined, as in "Explicit go-to@1", so one comparison covers order,
    // titles and targets.
    QStringList bookmarks;
    for (const auto& bookmark : *document->bookmarks())
        bookmarks
            << QStringLiteral("%1@%2").arg(bookmark->title().value_or(QString())).arg(bookmark->page()->pageIndex());
    EXPECT_EQ(bookmarks, (QStringList{"Explicit go-to@1", "Named string in the tree@2", "Named name in the tree@3",
                                      "Name in the catalog@4", "Destination by string@5"}));
    for (int index : {1, 2, 3, 4, 5})
        EXPECT_TRUE(isFlagged(document->pageAtIndex(index))) << index;
    // What leads nowhere in the file stays in the outline.
    EXPECT_EQ(childLabels(document->outlineRoot()), (QStringList{"Missing name", "Other file", "Website"}));
}

TEST(BookmarkFolder, OpeningReadsTheOutlineOnlyWhenItStartsWithTheFolder)
{
    // Reading the outline resolves the page of every item: a document whose outline does not
    // start with the folder is opened without it.
    struct Case {
        const char* name;
        QStringList firstLevel;
        bool read;
    };
    // The second case contains the folder as well, but in second place: its position decides, not
    // its presence.
    const Case cases[] = {
        {"folder first", {ZVBookmarksFolderLabel, QStringLiteral("Chapter")}, true},
        {"folder elsewhere", {QStringLiteral("Chapter"), ZVBookmarksFolderLabel}, false},
        {"no folder", {QStringLiteral("Chapter")}, false},
    };
    auto dir = makeTempDir();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir->path() + "/outline.pdf";
        {
            ASSERT_TRUE(writePdfWithPages(path, 3));
            auto plain = PDFDocument::documentWithFile(path);
            ASSERT_TRUE(plain);
            auto root = PDFOutline::create();
            // Every first-level item gets a child with a page, "Chapter" too, so the bookmark
            // count tells whether the folder's child, and no other, was taken.
            for (const QString& label : c.firstLevel) {
                auto item = PDFOutline::create();
                item->setLabel(label);
                auto child = PDFOutline::create();
                child->setLabel(QStringLiteral("on page 2"));
                child->setDestination(std::make_shared<PDFDestination>(plain->pageAtIndex(1), QPointF(0, 0)));
                item->insertChild(child, 0);
                root->insertChild(item, root->numberOfChildren());
            }
            plain->setOutlineRoot(root);
            ASSERT_TRUE(plain->writeToFile(path)) << plain->error().message.toStdString();
        }
        FlaggedView view;
        auto document = ZVDocument::documentWithURL(QUrl::fromLocalFile(path), &view);
        ASSERT_TRUE(document);
        // Checked before outlineRoot() is asked for below, which gives the labels even where
        // opening did not read the outline.
        EXPECT_EQ(document->isOutlineRead(), c.read);
        EXPECT_EQ(document->bookmarks()->size(), c.read ? 1u : 0u);
        EXPECT_FALSE(document->isBookmarksRootExisting()) << "a folder read is taken out of the outline";
        // Where the folder was not first it stays in the outline as an ordinary item, so the
        // labels come back unchanged.
        QStringList expected = c.firstLevel;
        if (c.read)
            expected = QStringList{QStringLiteral("Chapter")};
        EXPECT_EQ(childLabels(document->outlineRoot()), expected);
    }
}

} // namespace

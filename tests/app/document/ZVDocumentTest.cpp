/*
 * Follows a ZVDocument from its creation through its title and page edits to the moment it is
 * handed to a saver. Most tests open a fixture PDF with a fake view or a plain delegate, act on
 * the document, and then compare its links, page order, change counters and the notifications that
 * were logged. Counter setters post notifications, so a test prepares its counters before it
 * starts or clears the log. Saving only queues a task here: the recording saver keeps what it was
 * given, and must exist before save() or saveAs() is called.
 */
#include "DocumentTestSupport.h"

#include "document/ZVDocumentNotifications.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QFile>

using namespace documenttest;

namespace {

// Points at the shared fixture itself, so it suits tests that leave the file and its pages alone;
// the others take copyURL.
QUrl fixtureURL(const QString& name)
{
    return QUrl::fromLocalFile(zvtest::fixturePath(name));
}

// Documents whose counters a test raises live in the test's folder, so that the permission
// check never looks at the source tree.
QUrl copyURL(const QString& fixture, const QTemporaryDir& dir)
{
    return QUrl::fromLocalFile(copyFixture(fixture, dir.path(), fixture));
}

// ---- creation ---------------------------------------------------------------------------------

TEST(DocumentCreation, FromAFileShownByAView)
{
    FakeView view;
    const QUrl url = fixtureURL("text.pdf");
    // One argument fills two links: the delegate and, because a FakeView is a view, the view as
    // well.
    auto document = ZVDocument::documentWithURL(url, &view);
    ASSERT_TRUE(document);

    EXPECT_EQ(document->fileURL(), url);
    EXPECT_EQ(document->pdfView(), &view);
    EXPECT_EQ(document->delegate(), &view);
    EXPECT_EQ(document->pageCount(), 4);
    // The list is optional: present but empty means the document has no bookmarks, which differs
    // from having no list at all.
    ASSERT_TRUE(document->bookmarks().has_value());
    EXPECT_TRUE(document->bookmarks()->empty());
    EXPECT_TRUE(document->xattrItemsToSave().empty());
    EXPECT_EQ(document->numberOfChanges(), 0);
    EXPECT_FALSE(document->hasCheckedWritePermission());
    EXPECT_EQ(document->title(), "text");

    // The pages are the delegate's.
    EXPECT_TRUE(std::dynamic_pointer_cast<TestPage>(document->pageAtIndex(1)));
    // At least one, because the test leaves open how many pages a document makes to answer a
    // single request.
    EXPECT_GE(view.pagesMade, 1);
}

TEST(DocumentCreation, DelegateThatIsNoViewLeavesTheViewLinkEmpty)
{
    PlainDelegate delegate;
    auto document = ZVDocument::documentWithURL(fixtureURL("text.pdf"), &delegate);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->delegate(), &delegate);
    EXPECT_EQ(document->pdfView(), nullptr);
}

TEST(DocumentCreation, UntitledAndPlainDocuments)
{
    FakeView view;
    // An empty URL is not an error: it gives a document without pages that still gets its view and
    // an empty bookmark list.
    auto untitled = ZVDocument::documentWithURL(QUrl(), &view);
    ASSERT_TRUE(untitled);
    EXPECT_EQ(untitled->fileURL(), QUrl());
    EXPECT_EQ(untitled->pageCount(), 0);
    EXPECT_EQ(untitled->pdfView(), &view);
    EXPECT_TRUE(untitled->bookmarks().has_value());
    EXPECT_EQ(untitled->title(), "Untitled");

    // Made without a delegate: no list until one is loaded or set.
    ZVDocument plain;
    EXPECT_FALSE(plain.bookmarks().has_value());
    EXPECT_EQ(plain.pdfView(), nullptr);
    EXPECT_EQ(plain.delegate(), nullptr);
}

TEST(DocumentCreation, FilesThatAreNoReadablePdfGiveNoDocument)
{
    auto dir = makeTempDir();
    const QString text = dir->filePath("notes.pdf");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("these are not the bytes of a PDF\n");
    file.close();
    const QString empty = dir->filePath("empty.pdf");
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement, leaving zero bytes.
    QFile(empty).open(QIODevice::WriteOnly);

    FakeView view;
    // The kinds tell bad content from a bad place. Files holding plain text or nothing are NotPDF,
    // a folder exists but cannot be read as a file, and a web URL is turned down as not local.
    const struct {
        QUrl url;
        PDFErrorKind kind;
    } cases[] = {
        {QUrl::fromLocalFile(text), PDFErrorKind::NotPDF},
        {QUrl::fromLocalFile(empty), PDFErrorKind::NotPDF},
        {QUrl::fromLocalFile(dir->filePath("missing.pdf")), PDFErrorKind::FileMissing},
        {QUrl::fromLocalFile(dir->path()), PDFErrorKind::FileUnreadable},
        {QUrl("https://example.com/a.pdf"), PDFErrorKind::NotLocalFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        // Made anew for each case, so a kind or message left by the case before cannot satisfy the
        // checks.
        PDFError error;
        EXPECT_FALSE(ZVDocument::documentWithURL(c.url, &view, &error));
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_FALSE(error.message.isEmpty());
    }
}

TEST(DocumentCreation, ResetWithTakesTheNewViewAndKeepsTheBookmarks)
{
    PlainDelegate editor;
    FakeView first;
    FakeView second;
    auto document = ZVDocument::documentWithURL(fixtureURL("text.pdf"), &first);
    ASSERT_TRUE(document);
    document->setBookmarks(ZVBookmarkList(2));
    document->setPdfView(nullptr); // let go by its view

    // With the link empty, a delegate that is no view must leave it empty; the next step repeats
    // this with the link filled.
    document->resetWith(&editor);
    EXPECT_EQ(document->delegate(), &editor);
    EXPECT_EQ(document->pdfView(), nullptr);

    document->setPdfView(&first);
    document->resetWith(&editor);
    EXPECT_EQ(document->pdfView(), &first) << "a delegate that is no view leaves the link alone";

    // A delegate that is a view takes over both links, here in place of the editor and `first`.
    // The two bookmarks set at the start must have survived all three resets.
    document->resetWith(&second);
    EXPECT_EQ(document->delegate(), &second);
    EXPECT_EQ(document->pdfView(), &second);
    ASSERT_TRUE(document->bookmarks().has_value());
    EXPECT_EQ(document->bookmarks()->size(), 2u);
}

// A document can outlive its view (a save still running after the tab closed); it must then stop
// asking the gone view for pages.
TEST(DocumentCreation, ForgetsADelegateThatGoesAway)
{
    auto view = std::make_unique<FakeView>();
    auto document = ZVDocument::documentWithURL(fixtureURL("text.pdf"), view.get());
    ASSERT_TRUE(document);
    // Made while `view` still exists, so the two cannot share an address and be mistaken for each
    // other later.
    auto kept = std::make_unique<FakeView>();
    view.reset();
    EXPECT_EQ(document->delegate(), nullptr);
    EXPECT_EQ(document->pdfView(), nullptr);
    auto page = document->pageAtIndex(2);
    ASSERT_TRUE(page);
    // With no delegate to supply its own page class, the document still hands out a page, but not
    // a TestPage.
    EXPECT_FALSE(std::dynamic_pointer_cast<TestPage>(page));

    // Only the delegate in force is forgotten: one replaced earlier changes nothing when it goes.
    auto replaced = std::make_unique<FakeView>();
    // If the document went on watching `replaced` after the second reset, the end of that view
    // would wrongly clear the link to `kept`.
    document->resetWith(replaced.get());
    document->resetWith(kept.get());
    replaced.reset();
    EXPECT_EQ(document->delegate(), kept.get());
}

// ---- title ------------------------------------------------------------------------------------

struct TitleCase {
    QString path;
    QString title;
};

TEST(DocumentTitle, FileNameWithoutItsLastExtension)
{
    // Only the last dot starts an extension, and a dot that begins the name does not: "a.b.pdf"
    // gives "a.b", while ".hidden" stays whole. A closing dot counts as an empty extension and is
    // dropped. For "folder.d/" the slash is ignored and the last folder name is shortened like a
    // file name.
    const std::vector<TitleCase> cases = {
        {"/home/u/Report 2017.pdf", "Report 2017"},
        {"/home/u/a.b.pdf", "a.b"},
        {"/home/u/archive.tar.gz", "archive.tar"},
        {"/home/u/README", "README"},
        {"/home/u/.hidden", ".hidden"},
        {"/home/u/.hidden.pdf", ".hidden"},
        {"/home/u/Grüße – Übersicht.PDF", "Grüße – Übersicht"},
        {"/home/u/name with trailing dot.", "name with trailing dot"},
        {"/home/u/folder.d/", "folder"},
    };
    // One document takes all the paths in turn, so a title kept from an earlier URL would fail.
    ZVDocument document;
    for (const TitleCase& c : cases) {
        const QUrl url = QUrl::fromLocalFile(c.path);
        document.setFileURL(url);
        EXPECT_EQ(document.title(), c.title) << c.path.toStdString();
        EXPECT_EQ(ZVDocument::digestTitleFrom(url), c.title) << c.path.toStdString();
    }
    // An empty URL is where the two functions part: the document calls itself "Untitled", the
    // static function answers "(empty)".
    document.setFileURL(QUrl());
    EXPECT_EQ(document.title(), "Untitled");
    EXPECT_EQ(ZVDocument::digestTitleFrom(QUrl()), "(empty)");
}

// ---- pages ------------------------------------------------------------------------------------

struct PageCase {
    const char* name;
    // Runs the operation on `document` (text.pdf, pages A B C D) with `source` (outline.pdf) at hand.
    std::function<bool(ZVDocument& document, ZVDocument& source)> operation;
    bool succeeds;
    // Expected page order afterwards, by letters: A B C D for the document's pages, S for the
    // source's first page, ? for a new one.
    QString order;
    // Page changes the source document counts (a page moved out of it).
    qint64 sourceChanges;
};

// GoogleTest finds this overload by argument type and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const PageCase& c, std::ostream* os)
{
    *os << c.name;
}

class PageOperationTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageOperationTest, CountsEachChangeOnceAfterItIsMade)
{
    const PageCase& c = GetParam();
    FakeView view;
    auto dir = makeTempDir();
    auto document = ZVDocument::documentWithURL(copyURL("text.pdf", *dir), &view);
    auto source = ZVDocument::documentWithURL(copyURL("outline.pdf", *dir), nullptr);
    ASSERT_TRUE(document && source);
    // Pages are recognised by address, not by content. This works because the document hands out
    // the same object each time a page is asked for.
    std::map<PDFPage*, QChar> letters;
    for (int i = 0; i < 4; ++i)
        letters[document->pageAtIndex(i).get()] = QChar('A' + i);
    letters[source->pageAtIndex(0).get()] = 'S';
    // Starting at 4 tells raising the counter from setting it to 1. The post this causes goes out
    // before the log exists.
    document->setNumberOfPageChanges(4);

    // What the observers see must already be the changed document.
    int pageCountSeen = -1;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(
        &observer, [&](const Notification&) { pageCountSeen = document->pageCount(); }, PDFView_DocumentPageDidChange,
        &view);
    NotificationLog log(kDocumentNotifications);

    EXPECT_EQ(c.operation(*document, *source), c.succeeds);

    QString order;
    for (int i = 0; i < document->pageCount(); ++i)
        order += letters.count(document->pageAtIndex(i).get()) ? letters[document->pageAtIndex(i).get()] : QChar('?');
    EXPECT_EQ(order, c.order);
    // A successful operation takes the counter from 4 to 5, even when it moves a page within the
    // document; a refused one leaves it at 4.
    EXPECT_EQ(document->numberOfPageChanges(), c.succeeds ? 5 : 4);
    EXPECT_EQ(document->numberOfAnnotationChanges(), 0);
    EXPECT_EQ(source->numberOfPageChanges(), c.sourceChanges);

    int postsForView = 0;
    // The log hears every document. A page moved out of `source` makes that document post too, but
    // it has no view, so filtering by `view` leaves only the posts of the document under test.
    for (const auto& entry : log.entries)
        if (entry.object == &view) {
            EXPECT_EQ(entry.name, PDFView_DocumentPageDidChange);
            ++postsForView;
        }
    EXPECT_EQ(postsForView, c.succeeds ? 1 : 0);
    if (c.succeeds) {
        // Without a post the value would still be -1, and a post sent too early would carry the
        // old count: 4 instead of 3 for Remove. Moves and exchanges keep the count at 4, so it is
        // the insertions and removals that prove the order.
        EXPECT_EQ(pageCountSeen, document->pageCount());
    }
    // The callback refers to local variables of this test, so it is taken out before they go.
    NotificationCenter::defaultCenter().removeObserver(&observer);
}

// Insertion accepts 0 up to the page count, so with four pages 4 appends and 5 is refused. Removal
// and exchange need an existing page, so for them 4 is already out of range.
INSTANTIATE_TEST_SUITE_P(
    Document, PageOperationTest,
    ::testing::Values(
        PageCase{"InsertFromAnotherDocument",
                 [](ZVDocument& d, ZVDocument& s) { return d.insertPage(s.pageAtIndex(0), 1); }, true, "ASBCD", 1},
        PageCase{"InsertAtTheEnd", [](ZVDocument& d, ZVDocument& s) { return d.insertPage(s.pageAtIndex(0), 4); }, true,
                 "ABCDS", 1},
        PageCase{"InsertNewBlankPage",
                 [](ZVDocument& d, ZVDocument&) { return d.insertPage(std::make_shared<PDFPage>(), 0); }, true, "?ABCD",
                 0},
        PageCase{"MoveWithinTheDocument", [](ZVDocument& d, ZVDocument&) { return d.insertPage(d.pageAtIndex(2), 0); },
                 true, "CABD", 0},
        PageCase{"Remove", [](ZVDocument& d, ZVDocument&) { return d.removePageAtIndex(1); }, true, "ACD", 0},
        PageCase{"Exchange", [](ZVDocument& d, ZVDocument&) { return d.exchangePageAtIndex(0, 2); }, true, "CBAD", 0},
        PageCase{"InsertOutOfRange",
                 [](ZVDocument& d, ZVDocument&) { return d.insertPage(std::make_shared<PDFPage>(), 5); }, false, "ABCD",
                 0},
        PageCase{"InsertOutOfRangeFromAnotherDocument",
                 [](ZVDocument& d, ZVDocument& s) {
                     const auto page = s.pageAtIndex(0);
                     // False is the good result here: both insertions were refused and the page is
                     // still at index 0 of its own document. A refusal that came only after the
                     // page had been taken out would make the last part true.
                     return d.insertPage(page, 5) || d.insertPage(page, -1) || s.indexForPage(page) != 0;
                 },
                 false, "ABCD", 0},
        PageCase{"InsertNothing", [](ZVDocument& d, ZVDocument&) { return d.insertPage(nullptr, 0); }, false, "ABCD",
                 0},
        PageCase{"RemoveOutOfRange",
                 [](ZVDocument& d, ZVDocument&) { return d.removePageAtIndex(4) || d.removePageAtIndex(-1); }, false,
                 "ABCD", 0},
        PageCase{"ExchangeOutOfRange", [](ZVDocument& d, ZVDocument&) { return d.exchangePageAtIndex(0, 4); }, false,
                 "ABCD", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentSize, MoreThanAThousandPagesIsBig)
{
    ZVDocument document;
    // Appends at the current end each time, which gives exactly 1000 pages, the largest count that
    // is not yet big.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(document.insertPage(std::make_shared<PDFPage>(), i));
    EXPECT_EQ(document.pageCount(), 1000);
    EXPECT_FALSE(document.isBigFile());
    ASSERT_TRUE(document.insertPage(std::make_shared<PDFPage>(), 0));
    EXPECT_TRUE(document.isBigFile());
    ASSERT_TRUE(document.removePageAtIndex(0));
    EXPECT_FALSE(document.isBigFile());
    // 1000 insertions, one more to cross the limit and one removal make 1002: undoing an insertion
    // by removing the page counts as a further change.
    EXPECT_EQ(document.numberOfPageChanges(), 1002);
}

// ---- saving -----------------------------------------------------------------------------------

TEST(DocumentSaving, HandsTheDocumentToTheSaver)
{
    FakeView view;
    NotificationLog log(kDocumentNotifications);
    // save() is given no saver, so this object has to be in place before the call.
    RecordingSaver saver;
    auto dir = makeTempDir();
    const QUrl url = copyURL("text.pdf", *dir);
    auto document = ZVDocument::documentWithURL(url, &view);
    ASSERT_TRUE(document);
    // The explicit length keeps both bytes; without it the array would end at the leading zero
    // byte and be empty.
    const std::vector<ZVXAttrItem> items = {{"com.Morvantide.PDFView.LastPosition", QByteArray("\x00\x01", 2)},
                                            {"second", "2"}};
    document->setXattrItemsToSave(items);
    document->setNumberOfOtherChanges(2);
    document->setNumberOfAnnotationChanges(1);
    // Raising the annotation counter has already posted, so the log is emptied to leave only what
    // save() causes.
    log.clear();

    EXPECT_TRUE(document->save());
    ASSERT_EQ(saver.tasks.size(), 1u);
    EXPECT_EQ(saver.tasks[0].document, document);
    EXPECT_EQ(saver.tasks[0].url, url);
    // The task carries the total from before the save, 2 + 1 = 3, although the document's own
    // counters are back at 0 afterwards. That reset posts for annotations and pages alike, though
    // no page had changed.
    EXPECT_EQ(saver.tasks[0].numberOfChanges, 3);
    EXPECT_EQ(document->numberOfChanges(), 0);
    EXPECT_EQ(log.names(), (QStringList{PDFView_DocumentAnnDidChange, PDFView_DocumentPageDidChange}));
    // Every later save writes the same items again.
    EXPECT_EQ(document->xattrItemsToSave(), items);
    // This save starts with no changes and is queued all the same.
    EXPECT_TRUE(document->save());
    EXPECT_EQ(document->xattrItemsToSave(), items);
}

TEST(DocumentSaving, SaveAsHandsTheNewFileOverAndKeepsItsOwnUntilThatIsWritten)
{
    // The saver makes the new file the document's once it has written it; until then the
    // document, its title and its views stay with the file they have.
    auto dir = makeTempDir();
    const QUrl target = QUrl::fromLocalFile(dir->filePath("renamed.pdf"));
    FakeView view;
    NotificationLog log(kDocumentNotifications);
    RecordingSaver saver;
    auto document = ZVDocument::documentWithURL(copyURL("text.pdf", *dir), &view);
    ASSERT_TRUE(document);
    const QUrl own = document->fileURL();
    document->setNumberOfPageChanges(1);
    log.clear();

    EXPECT_TRUE(document->saveAs(target));
    EXPECT_EQ(document->fileURL(), own);
    EXPECT_EQ(document->title(), "text");
    ASSERT_EQ(saver.tasks.size(), 1u);
    EXPECT_EQ(saver.tasks[0].url, target);
    // Tells the saver that the target is not the document's present file, which fileURL() still
    // names at this point.
    EXPECT_TRUE(saver.tasks[0].intoAnotherFile);
    EXPECT_EQ(saver.tasks[0].numberOfChanges, 1);
    EXPECT_FALSE(log.names().contains(PDFView_URLDidChange));

    // Nothing to hand it to, or no URL: nothing is queued and nothing changes.
    {
        // saveAs() has a handler apart from the one save() uses, and it is null for the length of
        // this block.
        const zvtest::ScopedSaveIntoHandler noSaver(nullptr);
        document->setNumberOfOtherChanges(1);
        EXPECT_FALSE(document->saveAs(target));
    }
    EXPECT_FALSE(document->saveAs(QUrl()));
    // The 1 is the change set in the block above. The earlier page change was cleared when the
    // first saveAs() was queued, and the two refusals cleared nothing.
    EXPECT_EQ(document->numberOfChanges(), 1);
    EXPECT_EQ(document->fileURL(), own);
    EXPECT_EQ(saver.tasks.size(), 1u);
}

TEST(DocumentSaving, WhatCannotBeQueuedKeepsItsChanges)
{
    FakeView view;
    auto dir = makeTempDir();
    auto untitled = ZVDocument::documentWithURL(QUrl(), &view);
    ASSERT_TRUE(untitled);
    untitled->setNumberOfAnnotationChanges(2);
    {
        // No saver installed.
        const zvtest::ScopedSaveHandler noSaver(nullptr);
        auto titled = ZVDocument::documentWithURL(copyURL("text.pdf", *dir), &view);
        titled->setNumberOfOtherChanges(1);
        EXPECT_FALSE(titled->save());
        EXPECT_EQ(titled->numberOfChanges(), 1);
    }
    RecordingSaver saver;
    // Refused by the saver: no file.
    EXPECT_FALSE(untitled->save());
    // The counters are cleared only when the saver has accepted the task, so after a refusal the
    // document still shows its changes as unsaved.
    EXPECT_EQ(untitled->numberOfChanges(), 2);
    // Not held by a shared pointer: the saver could not keep it alive.
    ZVDocument loose;
    // With a file and a change to save, this document lacks nothing but a shared owner, so that
    // alone explains the refusal.
    loose.setFileURL(copyURL("text.pdf", *dir));
    loose.setNumberOfOtherChanges(1);
    EXPECT_FALSE(loose.save());
    EXPECT_EQ(loose.numberOfChanges(), 1);
    EXPECT_TRUE(saver.tasks.empty());
}

} // namespace

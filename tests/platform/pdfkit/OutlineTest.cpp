/*
 * Checks a PDF document's outline from reading through editing, saving and reopening, and when it
 * is read ahead on a worker. Most tests flatten the tree to lines of text with dump() and compare
 * them with kFixtureOutline, so one comparison covers label, nesting, open state, destination and
 * action together. writeAndReopen() supplies the round trip: what it returns is loaded from the
 * bytes just written, not from the objects that were edited. The tests of reading ahead split the
 * work into reading and adopting, and act on the document between the two to pin down who wins.
 */
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "foundation/NotificationCenter.h"
#include "pdfkit/core/PDFAction.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFKitTypes.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFOutlinePreview.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/internal/Private.h"

#include <QCoreApplication>
#include <QFile>
#include <QDeadlineTimer>

#include <functional>

#include <gtest/gtest.h>

using pdftest::openFixture;

namespace {

// An unspecified coordinate prints as "-", which keeps it apart from a real 0: "@-,-z-" names a
// page alone, "@0,0z-" a point on it.
QString number(qreal v)
{
    return v == kPDFDestinationUnspecifiedValue ? QStringLiteral("-") : QString::number(v);
}

// Page 1, point (0, 792) and zoom 2 give "p1@0,792z2". A null destination gives "none" and one
// without a page starts with "p-1", so the two cases stay distinct in a failure message.
QString describe(const std::shared_ptr<PDFDestination>& d)
{
    if (!d)
        return QStringLiteral("none");
    auto page = d->page();
    return QStringLiteral("p%1@%2,%3z%4")
        .arg(page ? page->pageIndex() : -1)
        .arg(number(d->point().x()), number(d->point().y()), number(d->zoom()));
}

// Tries the concrete action classes in turn. An action of another class, or one built without its
// class, shows its bare type name, so it still leaves a trace in the dump.
QString describe(const std::shared_ptr<PDFAction>& a)
{
    if (!a)
        return QStringLiteral("none");
    if (auto go = std::dynamic_pointer_cast<PDFActionGoTo>(a))
        return "GoTo " + describe(go->destination());
    if (auto r = std::dynamic_pointer_cast<PDFActionRemoteGoTo>(a))
        return QStringLiteral("GoToR %1 %2 %3,%4")
            .arg(r->url().toString())
            .arg(r->pageIndex())
            .arg(number(r->point().x()), number(r->point().y()));
    if (auto u = std::dynamic_pointer_cast<PDFActionURL>(a))
        return "URL " + u->url().toString();
    return a->type();
}

// One line per item: indentation, label, open state, destination and action.
void dump(const PDFOutline& item, int depth, QStringList* out)
{
    // The item passed in is not printed itself; callers pass the root, whose children therefore
    // stand at depth 0. Each item's line comes before those of its children, so a line's number in
    // the list is its place in reading order.
    for (int i = 0; i < item.numberOfChildren(); ++i) {
        auto child = item.childAtIndex(i);
        out->append(QString(depth * 2, ' ') + child->label() + (child->isOpen() ? " [open]" : "")
                    + " dest=" + describe(child->destination()) + " action=" + describe(child->action()));
        dump(*child, depth + 1, out);
    }
}

// Asking for the root reads the outline if that has not happened yet, so a test about the unread
// state has to make its checks before calling this. No outline and an outline without items both
// give an empty list.
QStringList dump(PDFDocument& doc)
{
    QStringList lines;
    if (auto root = doc.outlineRoot())
        dump(*root, 0, &lines);
    return lines;
}

// Failures here are recorded with EXPECT, so the function carries on and may return null. Callers
// assert the result before using it.
std::shared_ptr<PDFDocument> writeAndReopen(PDFDocument& doc)
{
    auto dir = pdftest::tempDir();
    const QString path = dir->filePath("outline.pdf");
    EXPECT_TRUE(doc.writeToFile(path)) << doc.error().message.toStdString();
    EXPECT_EQ(pdftest::qpdfProblems(path), QString());
    return PDFDocument::documentWithFile(path);
}

// The expected dump of outline.pdf. Tests pick lines by number (1 is Chapter 2, 4 the deepest
// item, 7 the one with an action alone) and use the length, 8, as the count of items, so adding or
// reordering entries means changing those tests too.
const QStringList kFixtureOutline = {
    "Chapter 1 dest=p0@72,720z- action=none",
    "Chapter 2 [open] dest=p1@0,792z2 action=none",
    "  Section 2.1 dest=p2@-,-z- action=none",
    "  Section 2.2 dest=p2@100,500z- action=none",
    "    Deep (nested) dest=p3@-,-z- action=none",
    "Website dest=none action=URL https://example.org/zelvado",
    "Other file dest=none action=GoToR other.pdf 4 10,20",
    "Action only dest=none action=GoTo p3@50,60z-",
};

} // namespace

TEST(PDFOutlineTest, ReadsTheTreeWithDestinationsAndActions)
{
    auto doc = openFixture("outline.pdf");
    ASSERT_TRUE(doc);
    EXPECT_EQ(dump(*doc), kFixtureOutline);
    auto root = doc->outlineRoot();
    EXPECT_EQ(root->document(), doc);
    // Second top-level item, its second child, that one's first child: Chapter 2, Section 2.2,
    // Deep (nested). Three levels down, the links to the document and the parent must still be
    // right.
    auto deep = root->childAtIndex(1)->childAtIndex(1)->childAtIndex(0);
    EXPECT_EQ(deep->document(), doc);
    EXPECT_EQ(deep->parent()->label(), "Section 2.2");
    EXPECT_EQ(deep->index(), 0);
    // A file without an outline gives a null root, not an empty one.
    EXPECT_FALSE(openFixture("text.pdf")->outlineRoot());
}

// The page index each item of outline-targets.pdf leads to (-1: none in this file), by how the
// file names it.
const std::vector<std::pair<QString, int>> kTargetPages = {
    {"Explicit go-to", 1},
    {"Named string in the tree", 2},
    {"Named name in the tree", 3},
    {"Name in the catalog", 4},
    {"Destination by string", 5},
    {"Missing name", -1},
    {"Other file", -1},
    {"Website", -1},
};

// Walks the top-level items only. An item with no target and one whose target has no page both
// count as -1; a document without an outline gives an empty list.
std::vector<std::pair<QString, int>> targetPages(PDFDocument& doc)
{
    std::vector<std::pair<QString, int>> out;
    const auto root = doc.outlineRoot();
    for (int i = 0; root && i < root->numberOfChildren(); ++i) {
        const auto item = root->childAtIndex(i);
        const auto target = item->targetDestination();
        const auto page = target ? target->page() : nullptr;
        out.emplace_back(item->label(), page ? doc.indexForPage(page) : -1);
    }
    return out;
}

// Files from LaTeX and Distiller reach pages through go-to actions and named destinations, in a
// name tree, in the catalog's dictionary, named by a string or by a name: each item finds its page,
// before and after the outline is written back.
TEST(PDFOutlineTest, ItemsReachTheirPagesThroughActionsAndNamedDestinations)
{
    auto doc = openFixture("outline-targets.pdf");
    ASSERT_TRUE(doc);
    EXPECT_EQ(targetPages(*doc), kTargetPages);
    // An item added last makes the writer write every item anew.
    auto added = PDFOutline::create();
    added->setLabel("Added");
    added->setDestination(std::make_shared<PDFDestination>(doc->pageAtIndex(0), QPointF()));
    doc->outlineRoot()->insertChild(added, doc->outlineRoot()->numberOfChildren());
    auto back = writeAndReopen(*doc);
    ASSERT_TRUE(back);
    auto expected = kTargetPages;
    // Inserted at numberOfChildren(), the new item comes last, so its entry goes at the end of the
    // expected list.
    expected.emplace_back("Added", 0);
    EXPECT_EQ(targetPages(*back), expected);
}

// Builds up one item that belongs to no tree: without an action it has no target, a web address
// gives none either, a go-to lends its own destination, and a destination set on the item then
// wins although the action is still there. The comparisons are of pointers, so the very object
// that was set must come back.
TEST(PDFOutlineTest, AnItemsOwnDestinationComesBeforeItsAction)
{
    auto doc = openFixture("outline.pdf");
    auto item = PDFOutline::create();
    EXPECT_FALSE(item->targetDestination());
    item->setAction(std::make_shared<PDFActionURL>(QUrl("https://example.org/")));
    EXPECT_FALSE(item->targetDestination());
    auto onPage3 = std::make_shared<PDFDestination>(doc->pageAtIndex(3), QPointF());
    item->setAction(std::make_shared<PDFActionGoTo>(onPage3));
    EXPECT_EQ(item->targetDestination(), onPage3);
    auto onPage1 = std::make_shared<PDFDestination>(doc->pageAtIndex(1), QPointF());
    item->setDestination(onPage1);
    EXPECT_EQ(item->targetDestination(), onPage1);
}

TEST(PDFOutlineTest, WritesTheTreeBackUnchanged)
{
    // Nothing is changed between opening and saving, so a difference in the dump comes from
    // reading or writing alone.
    auto doc = openFixture("outline.pdf");
    auto back = writeAndReopen(*doc);
    ASSERT_TRUE(back);
    EXPECT_EQ(dump(*back), kFixtureOutline);
}

TEST(PDFOutlineTest, EditsReachTheFile)
{
    auto doc = openFixture("outline.pdf");
    auto root = doc->outlineRoot();
    // Both items are fetched before the first edit, because the removals and insertions below
    // shift the indexes.
    auto chapter1 = root->childAtIndex(0), chapter2 = root->childAtIndex(1);
    root->childAtIndex(2)->removeFromParent(); // Website
    // Chapter 2 has two children, so index 2 puts the moved item after them.
    chapter2->insertChild(chapter1, 2);        // Chapter 1 moves under Chapter 2
    auto added = PDFOutline::create();
    added->setLabel("Added é ünïcode");
    added->setDestination(std::make_shared<PDFDestination>(doc->pageAtIndex(2), QPointF(0, 0)));
    // The top level now reads Added, Chapter 2, Other file, Action only; that is why index 1 below
    // is Chapter 2.
    root->insertChild(added, 0);
    chapter2->setIsOpen(false);
    // Were either of the next two insertions accepted, the tree would hold a cycle and dump()
    // would recurse without end.
    chapter2->insertChild(chapter2, 0);          // an item cannot contain itself: ignored
    root->childAtIndex(1)->insertChild(root, 0); // nor its ancestor

    // Taken from the edited document in memory, so the file is held to exactly what the user would
    // see before saving.
    const QStringList expected = dump(*doc);
    EXPECT_EQ(expected.first(), "Added é ünïcode dest=p2@0,0z- action=none");
    auto back = writeAndReopen(*doc);
    ASSERT_TRUE(back);
    EXPECT_EQ(dump(*back), expected);
}

// A go-to into another file names it by a path that may hold any character: read and written
// back, the path stays what the file said, '#' and '%' included.
TEST(PDFOutlineTest, GoToAnotherFileKeepsItsPathWhole)
{
    // Read as a URL, '#' would start a fragment and '%' an escape, cutting or changing the path.
    // The list also mixes relative paths with an absolute one. None holds a parenthesis or
    // backslash, so each can go into a PDF string below without escaping.
    const QStringList paths = {"doc #1 100%.pdf", "../other files/b.pdf", "/srv/docs/a #2.pdf"};
    QByteArray items;
    // Item i becomes object 5 + i, since four objects come before the items. Item 1 thus gets
    // /Prev 5 and /Next 7, while the first item has no /Prev and the last no /Next.
    for (int i = 0; i < paths.size(); ++i) {
        items += "<< /Title (Item " + QByteArray::number(i) + ") /Parent 4 0 R /A << /S /GoToR /F (" + paths[i].toUtf8()
                 + ") /D [0 /Fit] >>";
        if (i > 0)
            items += " /Prev " + QByteArray::number(5 + i - 1) + " 0 R";
        if (i + 1 < paths.size())
            items += " /Next " + QByteArray::number(5 + i + 1) + " 0 R";
        items += " >>\n";
    }
    // An object's place in this list is its number, starting at 1. /First 5, /Last 7 and /Count 3
    // are fixed for three paths and must change if the list of paths does.
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Type /Outlines /First 5 0 R /Last 7 0 R /Count 3 >>",
    };
    // Each item was ended with a newline, and no path contains one, so splitting there gives back
    // one dictionary per item. The empty piece after the last newline is dropped, or it would
    // become an object of its own.
    for (const QByteArray& item : items.split('\n'))
        if (!item.isEmpty())
            objects.push_back(item);
    const auto doc = PDFDocument::documentWithData(zvtest::assemblePDF(objects));
    ASSERT_TRUE(doc);
    // An item whose action is not a go-to into another file yields "?", so a wrong kind of action
    // shows as a mismatch instead of a null dereference. Other URLs are read fully decoded, which
    // turns an escape such as %23 back into '#'.
    const auto pathsOf = [](PDFDocument& d) {
        QStringList out;
        const auto root = d.outlineRoot();
        for (int i = 0; root && i < root->numberOfChildren(); ++i) {
            const auto remote = std::dynamic_pointer_cast<PDFActionRemoteGoTo>(root->childAtIndex(i)->action());
            out << (!remote                       ? QStringLiteral("?")
                    : remote->url().isLocalFile() ? remote->url().toLocalFile()
                                                  : remote->url().path(QUrl::FullyDecoded));
        }
        return out;
    };
    EXPECT_EQ(pathsOf(*doc), paths);
    // Renaming an item writes the whole outline anew.
    doc->outlineRoot()->childAtIndex(0)->setLabel(QStringLiteral("Renamed"));
    auto dir = pdftest::tempDir();
    const QString path = dir->filePath("remote.pdf");
    ASSERT_TRUE(doc->writeToFile(path));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The bytes are searched as well as read back, because a reader that undoes a wrong encoding
    // made by the writer would hide it. Inflating first lets the search see into compressed
    // streams.
    const QByteArray bytes = pdftest::everyByteInflated(written.readAll());
    for (const QString& p : paths)
        EXPECT_TRUE(bytes.contains("(" + p.toUtf8() + ")")) << p.toStdString();
    const auto back = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(pathsOf(*back), paths);
}

// The exchange puts old page 1 at index 0 and old page 0 at index 1, so the two chapters swap page
// numbers but keep their points and zoom. Removing index 3 then takes away the page that the
// deepest item and the last item lead to.
TEST(PDFOutlineTest, DestinationsFollowPagesAndLoseRemovedOnes)
{
    auto doc = openFixture("outline.pdf");
    // Called for its effect: the outline is read while the pages still have their old places, so
    // its items have to follow the changes below.
    doc->outlineRoot();
    doc->exchangePageAtIndex(0, 1);
    doc->removePageAtIndex(3);
    auto back = writeAndReopen(*doc);
    ASSERT_TRUE(back);
    const QStringList lines = dump(*back);
    ASSERT_EQ(lines.size(), kFixtureOutline.size());
    EXPECT_EQ(lines[0], "Chapter 1 dest=p1@72,720z- action=none");
    EXPECT_EQ(lines[1], "Chapter 2 [open] dest=p0@0,792z2 action=none");
    EXPECT_EQ(lines[4], "    Deep (nested) dest=none action=none");
    // The bare "GoTo" is the type name from describe()'s last line; a PDFActionGoTo with a null
    // destination would read "GoTo none".
    EXPECT_EQ(lines[7], "Action only dest=none action=GoTo"); // kept as the file has it, with no target
}

TEST(PDFOutlineTest, NewAndRemovedOutlines)
{
    auto doc = openFixture("text.pdf");
    auto root = PDFOutline::create();
    auto item = PDFOutline::create();
    item->setLabel("Only");
    item->setAction(std::make_shared<PDFActionURL>(QUrl("https://example.org/a?b=c")));
    // Index 5 is past the end of an empty root; the item is still taken in and ends up as the only
    // child.
    root->insertChild(item, 5);
    doc->setOutlineRoot(root);
    EXPECT_EQ(root->document(), doc);
    auto back = writeAndReopen(*doc);
    ASSERT_TRUE(back);
    EXPECT_EQ(dump(*back), QStringList{"Only dest=none action=URL https://example.org/a?b=c"});

    // Setting null removes the outline, and the next save must carry that into a file that had
    // one.
    back->setOutlineRoot(nullptr);
    auto none = writeAndReopen(*back);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->outlineRoot());
}

TEST(PDFOutlineTest, PeekingAtTheOutlineReadsNoItems)
{
    struct Case {
        const char* fixture;
        bool hasOutline;
        QString firstTitle;
    };
    const Case cases[] = {
        {"outline.pdf", true, QStringLiteral("Chapter 1")},
        {"text.pdf", false, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        auto doc = openFixture(c.fixture);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->hasOutline(), c.hasOutline);
        EXPECT_EQ(doc->firstOutlineTitle(), c.firstTitle);
        // Checked apart from the text, since QString's comparison treats a null string and an
        // empty one as equal. Null is the answer for a document with no outline.
        EXPECT_EQ(doc->firstOutlineTitle().isNull(), c.firstTitle.isNull());
        // Has to come before outlineRoot() below, which reads the outline and would make this
        // check fail.
        EXPECT_FALSE(doc->isOutlineRead()) << "peeking resolves no destination";
        // Once read, the answers follow the items, edits included.
        EXPECT_EQ(bool(doc->outlineRoot()), c.hasOutline);
        EXPECT_TRUE(doc->isOutlineRead());
        EXPECT_EQ(doc->firstOutlineTitle(), c.firstTitle);
    }

    auto doc = openFixture("outline.pdf");
    // After the outline is read, the title must come from the items in memory; the file still says
    // "Chapter 1" at this point.
    doc->outlineRoot()->childAtIndex(0)->setLabel(QStringLiteral("Renamed"));
    EXPECT_EQ(doc->firstOutlineTitle(), QStringLiteral("Renamed"));
    doc->setOutlineRoot(nullptr);
    EXPECT_FALSE(doc->hasOutline());
    EXPECT_TRUE(doc->firstOutlineTitle().isNull());
}

// A long document's pages and outline are read on a worker after opening; what it hands over must
// be what reading on demand gives, and must yield to whatever the main thread did meanwhile.
TEST(PDFOutlineTest, ReadingAheadOnAWorkerYieldsToTheMainThread)
{
    // Starts the read, runs the given action at once on this thread, and only then turns the event
    // loop until the callback sets done. The action therefore comes before this loop delivers
    // anything. After ten seconds the wait gives up, so a read that never finishes fails the test
    // instead of hanging it.
    auto readAhead = [](PDFDocument& doc, const std::function<void()>& meanwhile) {
        QObject receiver;
        bool done = false;
        doc.readPagesInBackground(&receiver, [&] { done = true; });
        meanwhile();
        const QDeadlineTimer deadline(10000);
        while (!done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(done);
    };

    auto plain = openFixture("outline.pdf");
    readAhead(*plain, [] {});
    // Must be checked before dump(), which would read the outline on demand and hide a worker that
    // delivered nothing.
    EXPECT_TRUE(plain->isOutlineRead()) << "read ahead, so a save or the contents need not read it";
    EXPECT_EQ(dump(*plain), kFixtureOutline);
    EXPECT_EQ(plain->outlineRoot()->document(), plain);
    auto back = writeAndReopen(*plain);
    ASSERT_TRUE(back);
    EXPECT_EQ(dump(*back), kFixtureOutline);

    // The outline set here has no items, so one taken from the worker by mistake could not pass
    // for it; comparing the pointers settles whose root is in place.
    auto set = openFixture("outline.pdf");
    auto own = PDFOutline::create();
    readAhead(*set, [&] { set->setOutlineRoot(own); });
    EXPECT_EQ(set->outlineRoot(), own) << "an outline set meanwhile stays";

    // The exchange happens after the read has been started, so page numbers noted by the worker
    // may be out of date. Chapter 1 must still go from p0 to p1 and Chapter 2 from p1 to p0.
    auto moved = openFixture("outline.pdf");
    readAhead(*moved, [&] { moved->exchangePageAtIndex(0, 1); });
    const QStringList lines = dump(*moved);
    ASSERT_EQ(lines.size(), kFixtureOutline.size());
    EXPECT_EQ(lines[0], "Chapter 1 dest=p1@72,720z- action=none") << "destinations follow pages moved meanwhile";
    EXPECT_EQ(lines[1], "Chapter 2 [open] dest=p0@0,792z2 action=none");

    auto none = openFixture("text.pdf");
    readAhead(*none, [] {});
    EXPECT_FALSE(none->outlineRoot());
}

// Taken in over several turns of the event loop, a read outline becomes the document's only at
// the last step: an outline the main thread reads and edits in between stays, edit and all.
TEST(PDFOutlineTest, AnOutlineTakenInStepsIsTheDocumentsOnlyAtTheLastStep)
{
    auto doc = openFixture("outline.pdf");
    PDFDocumentPrivate* d = doc->privateData();
    // The test plays both parts itself, worker and event loop: it reads the outline here and then
    // adopts it one step at a time, with no threads to make the order uncertain.
    const auto read = readOutline(d->core);
    int steps = 0;
    // True means that more steps remain. The last step returns false, so the body sees only the
    // states in between, where the document must still count its outline as unread.
    while (adoptOutlineStep(doc.get(), d, read)) {
        ++steps;
        EXPECT_FALSE(doc->isOutlineRead()) << "after step " << steps;
    }
    // At least two steps return true, which shows the work really is divided; the second half of
    // this test relies on it to stop after two.
    EXPECT_GT(steps, 1);
    EXPECT_TRUE(doc->isOutlineRead());
    EXPECT_EQ(dump(*doc), kFixtureOutline);
    auto back = writeAndReopen(*doc);
    ASSERT_TRUE(back);
    EXPECT_EQ(dump(*back), kFixtureOutline);

    auto edited = openFixture("outline.pdf");
    PDFDocumentPrivate* e = edited->privateData();
    const auto late = readOutline(e->core);
    ASSERT_TRUE(adoptOutlineStep(edited.get(), e, late));
    ASSERT_TRUE(adoptOutlineStep(edited.get(), e, late));
    // With two steps already taken, asking for the root reads the whole outline at once. That root
    // becomes the document's own, and the half-built one must not replace it.
    const auto own = edited->outlineRoot();
    own->childAtIndex(0)->setLabel(QStringLiteral("Renamed"));
    EXPECT_FALSE(adoptOutlineStep(edited.get(), e, late)) << "the main thread's reading ends it";
    EXPECT_EQ(edited->outlineRoot(), own);
    auto saved = writeAndReopen(*edited);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->outlineRoot()->childAtIndex(0)->label(), QStringLiteral("Renamed"));
}

// Before the page maps are made, a preview of the outline shows every title, and the pages of
// the top-level items only (those below would need the maps to be found quickly). It is for
// showing alone: the document's outline stays unread until it is read whole, and then the
// preview goes.
TEST(PDFOutlineTest, APreviewHasEveryTitleAndTheTopLevelPagesAndGivesWayToTheOutline)
{
    // Differs from kFixtureOutline in the three nested lines alone: they keep title and
    // indentation but have no destination. Actions stay, so the last item still shows its page.
    const QStringList preview = {
        "Chapter 1 dest=p0@72,720z- action=none",
        "Chapter 2 [open] dest=p1@0,792z2 action=none",
        "  Section 2.1 dest=none action=none",
        "  Section 2.2 dest=none action=none",
        "    Deep (nested) dest=none action=none",
        "Website dest=none action=URL https://example.org/zelvado",
        "Other file dest=none action=GoToR other.pdf 4 10,20",
        "Action only dest=none action=GoTo p3@50,60z-",
    };
    auto doc = openFixture("outline.pdf");
    PDFDocumentPrivate* d = doc->privateData();
    const auto read = readOutlinePreview(d->core);
    // Checked straight after the read, before adopting or dumping can touch the document; a null
    // map shows that the preview itself did not cause it to be built.
    EXPECT_FALSE(d->core->doc->fwd_page_map) << "read without the page maps";
    ASSERT_TRUE(adoptOutlinePreview(doc.get(), d, *read));
    ASSERT_TRUE(PDFDocumentOutlinePreview(*doc));
    QStringList lines;
    dump(*PDFDocumentOutlinePreview(*doc), 0, &lines);
    EXPECT_EQ(lines, preview);
    EXPECT_FALSE(doc->isOutlineRead());
    // Kept to compare pointers: a preview adopted later would have equal rows but be another
    // object.
    const auto shown = PDFDocumentOutlinePreview(*doc);
    EXPECT_FALSE(adoptOutlinePreview(doc.get(), d, *readOutlinePreview(d->core)));
    EXPECT_EQ(PDFDocumentOutlinePreview(*doc), shown) << "a second read ahead leaves the rows shown alone";

    // dump() reads the real outline, which is what drops the preview. The checks above depend on
    // the unread state and so have to stay above this line.
    EXPECT_EQ(dump(*doc), kFixtureOutline);
    EXPECT_FALSE(PDFDocumentOutlinePreview(*doc));
    EXPECT_FALSE(adoptOutlinePreview(doc.get(), d, *readOutlinePreview(d->core))) << "too late once read";
    auto back = writeAndReopen(*doc);
    ASSERT_TRUE(back);
    EXPECT_EQ(dump(*back), kFixtureOutline);

    // Read ahead on a worker, the preview comes first and goes with the outline.
    auto ahead = openFixture("outline.pdf");
    // Collects the notifications in the order they arrive, so the comparison at the end covers
    // both their order and that neither comes twice.
    QStringList heard;
    QObject observer;
    for (const QString& name : {PDFDocumentOutlinePreviewDidLoadNotification, PDFDocumentOutlineDidLoadNotification})
        NotificationCenter::defaultCenter().addObserver(
            &observer,
            [&, name](const Notification&) {
                // The name is captured by value because the loop variable is gone by the time a
                // notification arrives; the rest is captured by reference and lives in the test.
                heard << name;
                if (name == PDFDocumentOutlinePreviewDidLoadNotification) {
                    // The preview has to be looked at inside the handler: once the wait below is
                    // over, the full outline has replaced it.
                    QStringList items;
                    dump(*PDFDocumentOutlinePreview(*ahead), 0, &items);
                    EXPECT_EQ(items, preview);
                }
            },
            name, ahead.get());
    QObject receiver;
    bool done = false;
    ahead->readPagesInBackground(&receiver, [&] { done = true; });
    const QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(done);
    NotificationCenter::defaultCenter().removeObserver(&observer);
    EXPECT_EQ(heard,
              QStringList({PDFDocumentOutlinePreviewDidLoadNotification, PDFDocumentOutlineDidLoadNotification}));
    EXPECT_FALSE(PDFDocumentOutlinePreview(*ahead));
    EXPECT_EQ(dump(*ahead), kFixtureOutline);

    // An outline set before the preview is in stands; no preview shows over it.
    auto set = openFixture("outline.pdf");
    // Read before the new outline is set and adopted after it, the order in which a slow worker
    // would deliver.
    const auto late = readOutlinePreview(set->privateData()->core);
    set->setOutlineRoot(PDFOutline::create());
    EXPECT_FALSE(adoptOutlinePreview(set.get(), set->privateData(), *late));
    EXPECT_FALSE(PDFDocumentOutlinePreview(*set));
}

namespace {

// How many outline items a file holds anywhere in its bytes, items no longer reached included.
int itemsInFile(const QString& path)
{
    QFile file(path);
    // -1 can never equal a count of items, so a file that cannot be opened fails the comparison.
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Counts the key wherever it stands, so a /Title in the document information would be counted
    // as well. The fixture must have none outside its items for the comparison with 8 to hold.
    return int(pdftest::everyByteInflated(file.readAll()).count("/Title"));
}

// One way of changing pages, returning whether it worked. Documents that pages are pasted from go
// into others, whose owner keeps them open until the saves and checks are done.
struct PageChangeCase {
    const char* name;
    std::function<bool(PDFDocument& doc, std::vector<std::shared_ptr<PDFDocument>>& others)> change;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PageChangeCase; failures then show the case's name instead of raw bytes.
void PrintTo(const PageChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class OutlineAfterPageChanges : public testing::TestWithParam<PageChangeCase> {};

// Pages moved, exchanged or pasted leave the file's outline as it is: its items point at page
// objects, which stay the same. Written anew, the whole outline went into the update appended to
// the file on every later save, and the file's own items stayed in it unused.
TEST_P(OutlineAfterPageChanges, LeaveTheFilesOutlineItemsAsTheyAre)
{
    // Saving takes a document whose items are in memory and one whose outline was never asked for;
    // the file's items must survive both.
    for (const bool outlineRead : {true, false}) {
        SCOPED_TRACE(outlineRead ? "outline read first" : "outline not read");
        auto dir = pdftest::tempDir();
        const QString path = dir->filePath("outline.pdf");
        // The test saves over the file it opened, so it works on a copy, and the copy is made
        // writable in case the fixture is not.
        ASSERT_FALSE(zvtest::copyFixture("outline.pdf", path).isEmpty());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        auto doc = PDFDocument::documentWithFile(path);
        ASSERT_TRUE(doc);
        if (outlineRead)
            doc->outlineRoot();
        std::vector<std::shared_ptr<PDFDocument>> others;
        ASSERT_TRUE(GetParam().change(*doc, others)) << doc->error().message.toStdString();
        // Saved twice: each save appends to what the one before wrote.
        for (int save = 1; save <= 2; ++save)
            ASSERT_TRUE(doc->writeToFile(path)) << doc->error().message.toStdString();
        EXPECT_EQ(pdftest::qpdfProblems(path), QString());
        // Eight items, the same as before the saves. Since an update is appended and old bytes
        // stay, writing the outline anew even once would bring the count to 16.
        EXPECT_EQ(itemsInFile(path), kFixtureOutline.size());
        // Taken only after both saves, because dump() reads the outline and would turn the "not
        // read" case into the other one.
        const QStringList expected = dump(*doc);
        auto back = PDFDocument::documentWithFile(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(dump(*back), expected);
    }
}

// The name of each case becomes part of the test's name, where GoogleTest allows letters, digits
// and underscores only, so a new case needs a name without spaces.
INSTANTIATE_TEST_SUITE_P(
    PDFOutlineTest, OutlineAfterPageChanges,
    testing::Values(
        PageChangeCase{"APageMoved", [](PDFDocument& doc, auto&) { return doc.insertPage(doc.pageAtIndex(0), 3); }},
        PageChangeCase{"TwoPagesExchanged", [](PDFDocument& doc, auto&) { return doc.exchangePageAtIndex(0, 2); }},
        PageChangeCase{"APagePastedFromAnotherDocument",
                       [](PDFDocument& doc, auto& others) {
                           // Stored in the caller's list rather than a local, so the source
                           // document outlives this function and is still there when the page is
                           // saved.
                           others.push_back(openFixture("text.pdf"));
                           return doc.insertPage(others.back()->pageAtIndex(0), 1);
                       }},
        PageChangeCase{"APageDeletedAndPutBack",
                       [](PDFDocument& doc, auto&) {
                           // The shared pointer keeps the page while it is out of the document,
                           // and the same object goes back in. && makes sure of the order: nothing
                           // is inserted if the removal failed.
                           auto page = doc.pageAtIndex(1);
                           return doc.removePageAtIndex(1) && doc.insertPage(page, 1);
                       }}),
    [](const testing::TestParamInfo<PageChangeCase>& info) { return std::string(info.param.name); });

// A page deleted and saved loses the items' destinations to it; put back (undo) and saved again,
// they lead to it again.
TEST(PDFOutlineTest, AnUndoneDeletionSavedInBetweenGetsItsDestinationsBack)
{
    auto dir = pdftest::tempDir();
    const QString path = dir->filePath("outline.pdf");
    ASSERT_FALSE(zvtest::copyFixture("outline.pdf", path).isEmpty());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    auto doc = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(doc);
    doc->outlineRoot();
    // Held across the save so that the very same page can be put back, as undo does.
    auto page = doc->pageAtIndex(1);
    ASSERT_TRUE(doc->removePageAtIndex(1));
    ASSERT_TRUE(doc->writeToFile(path));
    auto deleted = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(deleted);
    // Chapter 2 led to the removed page. The file just saved must have lost that destination, or
    // the recovery checked below would prove nothing.
    EXPECT_EQ(dump(*deleted)[1], "Chapter 2 [open] dest=none action=none");
    ASSERT_TRUE(doc->insertPage(page, 1));
    // Saved to the same path again, over the file whose item has no destination, so the writer has
    // to bring it back.
    ASSERT_TRUE(doc->writeToFile(path));
    auto back = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(dump(*back), kFixtureOutline);
}

} // namespace

// The outline edits on a real document and undo manager: each edit and its undo and redo, the
// change count that makes the outline saved, and the tree that tells a table of contents.

#include "EditsTestSupport.h"

#include "document/ZVDocumentNotifications.h"
#include "edits/ZVOutlineEdits.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFPage.h"

#include "VQNotificationCenter.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

using editstest::Bench;

namespace {

// The outline as text: each item's title, its children in brackets after it.
QString shape(const PDFOutline& item)
{
    QStringList parts;
    for (int i = 0; i < item.numberOfChildren(); ++i) {
        const auto child = item.childAtIndex(i);
        // Calls itself for an item that has children, and adds no brackets for one without. The
        // item passed in is not named itself, so the root gives just its contents: "Chapter
        // 2[Section 2.1, Section 2.2[Deep (nested)]]" is one entry of them.
        parts << child->label() + (child->numberOfChildren() ? "[" + shape(*child) + "]" : QString());
    }
    return parts.join(", ");
}

// A tree that records the changes it is asked to make, then makes them.
class RecordingTree : public ZVOutlineTree {
public:
    QStringList calls;
    void insertItem(const std::shared_ptr<PDFOutline>& parent, int index,
                    const std::shared_ptr<PDFOutline>& item) override
    {
        calls << "insert " + item->label();
        ZVOutlineTree::insertItem(parent, index, item);
    }
    void removeItem(const std::shared_ptr<PDFOutline>& item) override
    {
        calls << "remove " + item->label();
        ZVOutlineTree::removeItem(item);
    }
    void changeItem(const std::shared_ptr<PDFOutline>& item, const QString& label,
                    const std::shared_ptr<PDFDestination>& destination,
                    const std::shared_ptr<PDFAction>& action) override
    {
        // Noted before the base class sets the new label, so renaming "Website" to "Home page"
        // reads "change Website". The other overrides also note first and then let the base class
        // do the work.
        calls << "change " + item->label();
        ZVOutlineTree::changeItem(item, label, destination, action);
    }
    void moveItem(const std::shared_ptr<PDFOutline>& item, const std::shared_ptr<PDFOutline>& parent,
                  int index) override
    {
        calls << "move " + item->label();
        ZVOutlineTree::moveItem(item, parent, index);
    }
};

// The outline that outline.pdf starts with. Its five top-level items have the indices 0 to 4,
// which the edits below count on.
const QString kOriginal =
    "Chapter 1, Chapter 2[Section 2.1, Section 2.2[Deep (nested)]], Website, Other file, Action only";

// `calls` lists what the tree hears from the edit alone; for the undo the test compares just the
// number of calls.
struct EditCase {
    const char* name;
    const char* actionName;
    std::function<void(const ZVOutlineEdits&, PDFOutline& root, PDFDocument& document)> edit;
    QString edited;
    QStringList calls;
};

std::shared_ptr<PDFOutline> child(const PDFOutline& item, int index)
{
    return item.childAtIndex(index);
}

std::vector<EditCase> editCases()
{
    return {
        {"AddAtTheEnd",
         "Add Outline Item",
         [](const ZVOutlineEdits& edits, PDFOutline& root, PDFDocument& document) {
             auto item = PDFOutline::create();
             item->setLabel("New");
             item->setDestination(std::make_shared<PDFDestination>(document.pageAtIndex(2), QPointF(0, 792)));
             // An index equal to the number of children appends: with five items at the top level,
             // the new one goes to index 5.
             edits.insertItem(root.shared_from_this(), root.numberOfChildren(), item);
         },
         kOriginal + ", New",
         {"insert New"}},
        {"AddIntoAnItem",
         "Add Outline Item",
         [](const ZVOutlineEdits& edits, PDFOutline& root, PDFDocument&) {
             auto item = PDFOutline::create();
             item->setLabel("Inner");
             edits.insertItem(child(root, 0), 0, item);
         },
         "Chapter 1[Inner], Chapter 2[Section 2.1, Section 2.2[Deep (nested)]], Website, Other file, Action only",
         {"insert Inner"}},
        {"DeleteSeveralBottomUp",
         "Delete Outline Item",
         [](const ZVOutlineEdits& edits, PDFOutline& root, PDFDocument&) {
             // Works from the bottom up because a removal moves the later siblings down by one.
             // With "Chapter 1" removed first, index 1 would already be "Website". "Section 2.2"
             // takes its nested child along in one call.
             edits.removeItem(child(root, 3));
             edits.removeItem(child(*child(root, 1), 1));
             edits.removeItem(child(root, 0));
         },
         "Chapter 2[Section 2.1], Website, Action only",
         {"remove Other file", "remove Section 2.2", "remove Chapter 1"}},
        {"Rename",
         "Edit Outline Item",
         [](const ZVOutlineEdits& edits, PDFOutline& root, PDFDocument& document) {
             const auto item = child(root, 2);
             // changeItem() is given label, destination and action together, so a plain rename has
             // to pass on the two that should stay.
             edits.changeItem(item, "Home page", item->destination(), item->action());
         },
         "Chapter 1, Chapter 2[Section 2.1, Section 2.2[Deep (nested)]], Home page, Other file, Action only",
         {"change Website"}},
        {"MoveIntoAnotherAndUp",
         "Move Outline Items",
         [](const ZVOutlineEdits& edits, PDFOutline& root, PDFDocument&) {
             // The first move takes the last item out of the top level, so "Chapter 2" is still at
             // index 1 for the second, which lifts its first child to the front of the root.
             edits.moveItem(child(root, 4), child(root, 0), 0);
             edits.moveItem(child(*child(root, 1), 0), root.shared_from_this(), 0);
         },
         "Section 2.1, Chapter 1[Action only], Chapter 2[Section 2.2[Deep (nested)]], Website, Other file",
         {"move Action only", "move Section 2.1"}},
        {"MoveIntoItselfIsRefused",
         "Move Outline Items",
         [](const ZVOutlineEdits& edits, PDFOutline& root, PDFDocument&) {
             // The target is a child of the item being moved; carried out, the move would cut the
             // branch off from the root and close it into a ring. The tree is asked all the same,
             // and finish() still counts one change and names the step, so the row differs from
             // the others just in its unchanged shape.
             const auto chapter = child(root, 1);
             edits.moveItem(chapter, child(*chapter, 1), 0);
         },
         kOriginal,
         {"move Chapter 2"}},
    };
}

class OutlineEditsTest : public testing::TestWithParam<EditCase> {};

} // namespace

// Takes one row of the table through edit, undo and redo, and after each compares the outline with
// the document's change count; the notifications and the tree's calls are followed as well.
TEST_P(OutlineEditsTest, EditUndoAndRedoEachCountedAndTold)
{
    const EditCase& c = GetParam();
    Bench bench("outline.pdf");
    ASSERT_TRUE(bench.document);
    const auto root = bench.document->outlineRoot();
    ASSERT_TRUE(root);
    // The rows address items by index, so a fixture with another outline has to stop the test
    // here.
    ASSERT_EQ(shape(*root), kOriginal);
    RecordingTree tree;
    QObject owner;
    int posted = 0;
    QObject watcher;
    VQNotificationCenter::addObserver(
        &watcher, [&](const Notification&) { ++posted; }, PDFView_DocumentOutlineDidChange, nullptr);

    bench.step([&] {
        const ZVOutlineEdits edits(bench.document, &bench.undo, &tree, &owner);
        c.edit(edits, *root, *bench.document);
        // Comes once, after the last item has changed, and inside the same undo group.
        // "DeleteSeveralBottomUp" removes three items and still expects one counted change, one
        // notification and one name for the step.
        edits.finish(c.actionName);
    });
    EXPECT_EQ(shape(*root), c.edited);
    EXPECT_EQ(tree.calls, c.calls) << "every change goes through the tree";
    EXPECT_EQ(bench.document->numberOfOtherChanges(), 1) << "one edit, however many items";
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(bench.undo.undoActionName(), c.actionName);

    bench.undo.undo();
    EXPECT_EQ(shape(*root), kOriginal);
    // The undo counts down and not up: 1 goes back to 0, so a document whose edits are all undone
    // has no changes left to save.
    EXPECT_EQ(bench.document->numberOfOtherChanges(), 0) << "the undo takes the change back";
    EXPECT_EQ(bench.document->numberOfChanges(), 0);
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(bench.undo.redoActionName(), c.actionName);
    // The undo needs as many calls as the edit did: three removals are followed by three
    // insertions, six calls in all.
    EXPECT_EQ(tree.calls.size(), c.calls.size() * 2) << "the undo goes through the tree too";

    bench.undo.redo();
    EXPECT_EQ(shape(*root), c.edited);
    EXPECT_EQ(bench.document->numberOfOtherChanges(), 1);
    EXPECT_EQ(bench.undo.undoActionName(), c.actionName);

    // What the redo left is what the file gets.
    const auto written = bench.reread();
    ASSERT_TRUE(written);
    const auto writtenRoot = written->outlineRoot();
    ASSERT_TRUE(writtenRoot);
    EXPECT_EQ(shape(*writtenRoot), c.edited);
}

// The row's name becomes part of the test's name, so it has to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(OutlineEdits, OutlineEditsTest, testing::ValuesIn(editCases()),
                         [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// With neither a tree nor an undo manager, the edits still have to change the items themselves,
// and finish() still has to count the change, or the outline would not be saved.
TEST(OutlineEdits, WithoutATreeOrUndoManagerTheItemsChangeAlone)
{
    Bench bench("outline.pdf");
    const auto root = bench.document->outlineRoot();
    ASSERT_TRUE(root);
    const ZVOutlineEdits edits(bench.document, nullptr);
    edits.removeItem(root->childAtIndex(0));
    edits.finish("Delete Outline Item");
    EXPECT_EQ(shape(*root), "Chapter 2[Section 2.1, Section 2.2[Deep (nested)]], Website, Other file, Action only");
    EXPECT_EQ(bench.document->numberOfOtherChanges(), 1);
}

// Two lifetimes end a step: that of its owner, tried in the first scope, and that of the document
// it would change, tried in the second.
TEST(OutlineEdits, StepsGoWithTheirOwnerAndTheirDocument)
{
    Bench bench("outline.pdf");
    const auto root = bench.document->outlineRoot();
    ASSERT_TRUE(root);
    {
        QObject owner;
        RecordingTree tree;
        bench.step([&] {
            const ZVOutlineEdits edits(bench.document, &bench.undo, &tree, &owner);
            edits.removeItem(root->childAtIndex(0));
            edits.finish("Delete Outline Item");
        });
        EXPECT_TRUE(bench.undo.canUndo());
    }
    // The table of contents that made the step has gone, and its tree with it.
    EXPECT_FALSE(bench.undo.canUndo());
    // With no step left the call must do nothing: the outline keeps the four of its five top-level
    // items that the removal left.
    bench.undo.undo();
    EXPECT_EQ(root->numberOfChildren(), 4);

    // Lives outside the scope below, so it is still there to be asked once the document has gone.
    // Its groups are made by hand, as those of Bench are.
    UndoManager undo;
    undo.setGroupsByEvent(false);
    {
        // `copy` and `edits` both end with this scope. A registered step that held the document
        // strongly would keep it alive, and canUndo() would stay true.
        auto copy = PDFDocument::documentWithData(bench.document->dataRepresentation());
        ASSERT_TRUE(copy && copy->outlineRoot());
        undo.beginUndoGrouping();
        const ZVOutlineEdits edits(copy, &undo);
        edits.removeItem(copy->outlineRoot()->childAtIndex(0));
        edits.finish("Delete Outline Item");
        undo.endUndoGrouping();
    }
    EXPECT_FALSE(undo.canUndo()) << "the document has gone";
}

#include "SidebarTestSupport.h"

#include "TestSupport.h"
#include "controls/ZVOutlineView.h"
#include "document/PDFSavingService.h"
#include "document/ZVDocument.h"
#include "document/ZVPage.h"
#include "foundation/UndoManager.h"
#include "pdfkit/core/PDFAction.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFDocument.h"
#include "foundation/NotificationCenter.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFOutlinePreview.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/internal/Private.h"
#include "pdfview/ZVPDFView.h"
#include "popover/ZVPopover.h"
#include "sidebar/PDFDestinationEditor.h"
#include "sidebar/PDFSidebarOutlineContents.h"
#include "sidebar/PDFSidebarOutlineModel.h"
#include "theme/ZVThemeProvider.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace sidebartest;

namespace {

// The outline of tests/fixtures/outline.pdf as the tree shows it: "title@page label", children
// in braces. "Website" and "Other file" lead out of the document and have no page; "Action only"
// reaches its page through a go-to action.
const QString fixtureTree = QStringLiteral(
    "Chapter 1@1 Chapter 2@2 { Section 2.1@3 Section 2.2@3 { Deep (nested)@4 } } Website@ Other file@ Action only@4");

// The outline as qpdf reads it from the file, in the same form (pages counted from 1).
QString savedTree(const QString& path, QJsonArray* flat = nullptr)
{
    QString output;
    EXPECT_EQ(zvtest::runTool(QStringLiteral("qpdf"),
                              {QStringLiteral("--json=2"), QStringLiteral("--json-key=outlines"), path}, &output),
              0);
    std::function<QString(const QJsonArray&)> render = [&](const QJsonArray& items) {
        QStringList parts;
        for (const QJsonValue& value : items) {
            const QJsonObject item = value.toObject();
            if (flat)
                flat->append(item);
            QString title = item.value("title").toString();
            if (title.startsWith(QLatin1String("u:")))
                title = title.mid(2);
            const QJsonValue page = item.value("destpageposfrom1");
            parts << title + QLatin1Char('@') + (page.isDouble() ? QString::number(page.toInt()) : QString());
            if (!item.value("kids").toArray().isEmpty())
                parts << QStringLiteral("{") + render(item.value("kids").toArray()) + QStringLiteral("}");
        }
        return parts.join(QLatin1Char(' '));
    };
    // Every save writes the bookmarks folder first, empty or not.
    return render(QJsonDocument::fromJson(output.toUtf8()).object().value("outlines").toArray())
        .replace(QStringLiteral("{"), QStringLiteral("{ "))
        .replace(QStringLiteral("}"), QStringLiteral(" }"))
        .remove(QRegularExpression(QStringLiteral("^My Bookmarks@ ")));
}

class PDFSidebarOutlineContentsTest : public SidebarTest {
public:
    PDFSidebarOutlineContents* toc() const
    {
        return static_cast<PDFSidebarOutlineContents*>(sidebar()->tabContents(PDFSidebarController::toc));
    }
    ZVOutlineView* tree() const { return toc()->outlineView(); }
    PDFSidebarOutlineModel* model() const { return toc()->model(); }
    ZVPDFView* view() const { return contents->primaryPDFView(); }

    QString openFixture(const QString& name = QStringLiteral("outline.pdf"))
    {
        const QString path = copyOf(zvtest::fixturePath(name), name);
        openTab(path, PDFSidebarController::toc);
        EXPECT_TRUE(QTest::qWaitFor([&] { return toc() && toc()->isShown(); }, 10000));
        return path;
    }

    // A real document of tests/corpus, its outline read (ahead, with its pages).
    void openCorpusFile(const QString& name)
    {
        const QString path = copyOf(zvtest::corpusPath(name), name);
        openTab(path, PDFSidebarController::toc);
        // The outline's own rows, not its preview's.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return toc() && toc()->isShown() && model()->rowCount() > 0 && !model()->isReadOnly(); }, 20000));
    }

    std::shared_ptr<PDFOutline> item(const char* title) const
    {
        const auto found = toc()->itemAtIndex(find(QString::fromUtf8(title)));
        EXPECT_TRUE(found) << title;
        return found;
    }

    QString shownTree(const QModelIndex& parent = QModelIndex()) const
    {
        QStringList parts;
        for (int row = 0; row < model()->rowCount(parent); ++row) {
            const QModelIndex index = model()->index(row, 0, parent);
            parts << index.data().toString() + QLatin1Char('@') + index.siblingAtColumn(1).data().toString();
            if (model()->rowCount(index) > 0)
                parts << QStringLiteral("{ ") + shownTree(index) + QStringLiteral(" }");
        }
        return parts.join(QLatin1Char(' '));
    }

    // The index of the item with this title, searched depth first.
    QModelIndex find(const QString& title, const QModelIndex& parent = QModelIndex()) const
    {
        for (int row = 0; row < model()->rowCount(parent); ++row) {
            const QModelIndex index = model()->index(row, 0, parent);
            if (index.data().toString() == title)
                return index;
            if (const QModelIndex below = find(title, index); below.isValid())
                return below;
        }
        return {};
    }

    void click(const QModelIndex& index)
    {
        tree()->scrollTo(index);
        const QRect rect = tree()->visualRect(index);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    QString selectedTitle() const
    {
        const QModelIndexList rows = tree()->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.front().data().toString() : QString::number(rows.size()) + " selected";
    }

    QString save()
    {
        PDFSavingService& saver = PDFSavingService::shared();
        EXPECT_TRUE(document()->save());
        EXPECT_TRUE(QTest::qWaitFor([&] { return saver.numberOfTasks() == 0; }, 30000));
        return document()->fileURL().toLocalFile();
    }
};

TEST_F(PDFSidebarOutlineContentsTest, TheTreeShowsTheFilesOutlineWithPageLabels)
{
    const QString path = openFixture();
    EXPECT_EQ(shownTree(), fixtureTree);
    // The saved form of the untouched file reads the same, also for the items without page.
    EXPECT_EQ(savedTree(path), fixtureTree);
    EXPECT_EQ(toc()->title(), QStringLiteral("Outline"));
    EXPECT_EQ(toc()->pageColumnWidth(), 24);
    // The item of the first page is selected on opening; without a selection there is nothing to
    // edit or delete.
    ASSERT_TRUE(QTest::qWaitFor([&] { return selectedTitle() == QStringLiteral("Chapter 1"); }, 5000));
    EXPECT_TRUE(toc()->editButton()->isEnabled());
    tree()->clearSelection();
    EXPECT_FALSE(toc()->editButton()->isEnabled());
    EXPECT_FALSE(toc()->delButton()->isEnabled());
    // Items without page cannot be edited.
    EXPECT_FALSE(model()->flags(find("Website")) & Qt::ItemIsEditable);
    EXPECT_TRUE(model()->flags(find("Chapter 1")) & Qt::ItemIsEditable);
}

TEST_F(PDFSidebarOutlineContentsTest, ChoosingAnItemShowsItsPageAndItemsWithoutPageGoNowhere)
{
    openFixture();
    click(find("Chapter 2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->currentPage()->pageIndex() == 1; }, 5000));
    EXPECT_TRUE(toc()->editButton()->isEnabled());
    EXPECT_TRUE(toc()->delButton()->isEnabled());

    // Keys move the view too.
    tree()->setFocus();
    QTest::keyClick(tree(), Qt::Key_Right);
    QTest::keyClick(tree(), Qt::Key_Down);
    EXPECT_EQ(selectedTitle(), QStringLiteral("Section 2.1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view()->currentPage()->pageIndex() == 2; }, 5000));

    click(find("Website"));
    EXPECT_EQ(selectedTitle(), QStringLiteral("Website"));
    QTest::qWait(50);
    EXPECT_EQ(view()->currentPage()->pageIndex(), 2);
}

TEST_F(PDFSidebarOutlineContentsTest, ChoosingAnItemShowsTheTopOfItsPageNotItsHeading)
{
    openFixture();
    // "Section 2.2" goes to a point half way down page 3; the page is taller than the view.
    view()->setScaleFactor(3.0);
    QTest::qWait(50);
    const auto page = view()->document()->pageAtIndex(2);
    const QRectF bounds = page->boundsForBox(kPDFDisplayBoxCropBox);
    // Page space runs upwards: the page's top edge is its bounds' largest y.
    ASSERT_GT(view()->convertPointFromPage(QPointF(0, bounds.top()), page.get()).y()
                  - view()->convertPointFromPage(QPointF(0, bounds.bottom()), page.get()).y(),
              view()->viewport()->height());
    click(find("Section 2.2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->currentPage()->pageIndex() == 2; }, 5000));
    QTest::qWait(50);
    // The view's top edge lies at the page's top edge (or in the gap just above it), not at
    // the heading's height.
    const QPointF atTop = view()->convertPointToPage(QPointF(view()->viewport()->width() / 2.0, 0), page.get());
    EXPECT_GE(atTop.y(), bounds.bottom() - 1.0);
    EXPECT_LE(atTop.y(), bounds.bottom() + 20.0);
}

// The list selects the section being read by itself, so a selected row is no sign the user chose
// it: only a second click on the row the user's own last click selected opens its title for
// renaming (as do a double click, F2 and Return); the click that selects a row, and a click on a
// row the list selected, show its page and nothing more.
TEST_F(PDFSidebarOutlineContentsTest, OnlyASecondClickOnTheRowTheUserClickedRenamesIt)
{
    const QString path = openFixture();
    QLineEdit* field = nullptr;
    const auto renaming = [&] {
        // Qt waits a double-click time before it opens a field for a click.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        field = nullptr;
        for (QLineEdit* open : tree()->viewport()->findChildren<QLineEdit*>())
            if (open->isVisible())
                field = open;
        return field != nullptr;
    };
    const auto goTo = [&](int index, const char* selected) {
        view()->goToPage(view()->document()->pageAtIndex(index));
        ASSERT_TRUE(QTest::qWaitFor([&] { return selectedTitle() == QLatin1String(selected); }, 5000))
            << selectedTitle().toStdString();
    };

    // The list selected Chapter 2 as its page came into view; a click on it is a first click.
    goTo(1, "Chapter 2");
    click(find("Chapter 2"));
    EXPECT_FALSE(renaming()) << "a click on a row the list selected by itself";
    EXPECT_EQ(view()->currentPage()->pageIndex(), 1);
    click(find("Chapter 2"));
    ASSERT_TRUE(renaming()) << "a second click on the row the user clicked";
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("Chapter 2"));
    EXPECT_EQ(field->selectedText(), QStringLiteral("Chapter 2"));
    QTest::keyClicks(field, QStringLiteral("Second part"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return find("Second part").isValid(); }, 5000)) << shownTree().toStdString();

    // A row the user clicked, then left as the list followed the reading elsewhere and came back
    // to it by itself, is a first click again.
    click(find("Chapter 1"));
    EXPECT_FALSE(renaming()) << "the click that selects a row";
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->currentPage()->pageIndex() == 0; }, 5000));
    goTo(2, "Section 2.1");
    goTo(0, "Chapter 1");
    click(find("Chapter 1"));
    EXPECT_FALSE(renaming()) << "the list, not the user, selected it last";
    // Nor does a row chosen with the keys rename on its first click.
    tree()->setFocus();
    QTest::keyClick(tree(), Qt::Key_Down);
    EXPECT_EQ(selectedTitle(), QStringLiteral("Second part"));
    QTest::keyClick(tree(), Qt::Key_Up);
    click(find("Chapter 1"));
    EXPECT_FALSE(renaming()) << "selected by the keys since the last click";
    click(find("Chapter 1"));
    ASSERT_TRUE(renaming());
    QTest::keyClick(field, Qt::Key_Escape);

    // F2, Return and a double click rename at once.
    QTest::keyClick(tree(), Qt::Key_F2);
    ASSERT_TRUE(renaming()) << "F2";
    QTest::keyClick(field, Qt::Key_Escape);
    QTest::keyClick(tree(), Qt::Key_Return);
    ASSERT_TRUE(renaming()) << "Return";
    QTest::keyClick(field, Qt::Key_Escape);
    goTo(2, "Section 2.1");
    const QPoint at = tree()->visualRect(find("Section 2.2")).center();
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(tree()->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(renaming()) << "a double click";
    QTest::keyClick(field, Qt::Key_Escape);

    // The one title typed is what the saved file holds.
    EXPECT_EQ(savedTree(save()), QString(fixtureTree).replace("Chapter 2@2", "Second part@2"));
    EXPECT_EQ(path, document()->fileURL().toLocalFile());
}

// tests/fixtures/outline-targets.pdf as the tree shows it (page labels i, ii, 1, 2, 3, 4): its
// items reach their pages through go-to actions and named destinations, as LaTeX and Distiller
// write them.
const QString targetsTree =
    QStringLiteral("Explicit go-to@ii Named string in the tree@1 Named name in the tree@2 Name in the catalog@3 "
                   "Destination by string@4 Missing name@ Other file@ Website@");

TEST_F(PDFSidebarOutlineContentsTest, ItemsReachingTheirPagesThroughActionsShowGoAndFollow)
{
    openFixture(QStringLiteral("outline-targets.pdf"));
    EXPECT_EQ(shownTree(), targetsTree);
    for (const char* title : {"Explicit go-to", "Named name in the tree", "Destination by string"})
        EXPECT_TRUE(model()->flags(find(title)) & Qt::ItemIsEditable) << title;
    for (const char* title : {"Missing name", "Other file", "Website"})
        EXPECT_FALSE(model()->flags(find(title)) & Qt::ItemIsEditable) << title;

    // A click and the arrow keys go to the item's page.
    click(find("Named name in the tree"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->currentPage()->pageIndex() == 3; }, 5000));
    EXPECT_TRUE(toc()->editButton()->isEnabled());
    tree()->setFocus();
    QTest::keyClick(tree(), Qt::Key_Down);
    EXPECT_EQ(selectedTitle(), QStringLiteral("Name in the catalog"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->currentPage()->pageIndex() == 4; }, 5000));
    QTest::keyClick(tree(), Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->currentPage()->pageIndex() == 5; }, 5000));

    // The list follows the page shown.
    for (const auto& [index, title] : {std::pair{2, "Named string in the tree"}, std::pair{1, "Explicit go-to"},
                                       std::pair{5, "Destination by string"}, std::pair{0, ""}}) {
        view()->goToPage(view()->document()->pageAtIndex(index));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return selectedTitle() == QLatin1String(title)
                       || (!*title && selectedTitle() == QLatin1String("0 selected"));
            },
            5000))
            << index << " " << selectedTitle().toStdString();
    }
}

// An item that reached its page through a go-to action is given another page as every item is:
// as its own destination, without the action that led to the old page; undone, it has the action
// back.
TEST_F(PDFSidebarOutlineContentsTest, AnActionItemGivenAnotherPageLeadsThereByItsDestination)
{
    const QString path = openFixture(QStringLiteral("outline-targets.pdf"));
    const auto item = toc()->itemAtIndex(find("Named string in the tree"));
    const auto action = item->action();
    ASSERT_TRUE(std::dynamic_pointer_cast<PDFActionGoTo>(action));
    toc()->editItem(item, QStringLiteral("Moved"), 5);
    ASSERT_TRUE(find("Moved").isValid());
    EXPECT_EQ(find("Moved").siblingAtColumn(1).data().toString(), QStringLiteral("4"));
    EXPECT_FALSE(item->action());
    view()->undoManager()->undo();
    EXPECT_EQ(shownTree(), targetsTree);
    EXPECT_EQ(item->action(), action);
    EXPECT_FALSE(item->destination());
    view()->undoManager()->redo();

    // A new title alone keeps the action, and so its page.
    toc()->editItem(toc()->itemAtIndex(find("Named name in the tree")), QStringLiteral("Renamed"), 3);
    EXPECT_EQ(find("Renamed").siblingAtColumn(1).data().toString(), QStringLiteral("2"));
    const auto renamed = toc()->itemAtIndex(find("Renamed"));
    ASSERT_TRUE(renamed);
    EXPECT_TRUE(std::dynamic_pointer_cast<PDFActionGoTo>(renamed->action()));

    save();
    EXPECT_EQ(savedTree(path), QStringLiteral("Explicit go-to@2 Moved@6 Renamed@4 Name in the catalog@5 "
                                              "Destination by string@6 Missing name@ Other file@ Website@"));
    const auto saved = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(saved && saved->outlineRoot());
    // After the bookmarks folder every save writes first.
    const auto moved = saved->outlineRoot()->childAtIndex(2);
    ASSERT_EQ(moved->label(), QStringLiteral("Moved"));
    EXPECT_TRUE(moved->destination());
    EXPECT_FALSE(moved->action());
}

TEST_F(PDFSidebarOutlineContentsTest, TurningPagesSelectsTheItemOfThePageWithoutMovingTheView)
{
    openFixture();
    tree()->collapseAll();
    const auto goTo = [&](int index) {
        view()->goToPage(view()->document()->pageAtIndex(index));
        EXPECT_TRUE(QTest::qWaitFor([&] { return view()->currentPage()->pageIndex() == index; }, 5000));
    };
    // Of the items of a page, the one whose heading the view's top has reached: Section 2.1 leads
    // to the page's top, Section 2.2 to its middle.
    goTo(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return selectedTitle() == QStringLiteral("Section 2.1"); }, 5000));
    // The branch above it is opened, and the view stays where it was sent.
    EXPECT_TRUE(tree()->isExpanded(find("Chapter 2")));
    EXPECT_EQ(view()->currentPage()->pageIndex(), 2);
    // Read on to the middle of the page, the next heading is the one; its own branch opens too.
    view()->goToDestination(*toc()->itemAtIndex(find("Section 2.2"))->targetDestination());
    toc()->selectOutlineForCurrentPage();
    EXPECT_EQ(selectedTitle(), QStringLiteral("Section 2.2"));
    EXPECT_TRUE(tree()->isExpanded(find("Section 2.2")));
    EXPECT_EQ(view()->currentPage()->pageIndex(), 2);
    // An item that goes to its page by an action is followed as well: at the end of the document,
    // which scrolls no further, its heading near the last page's foot is read too.
    goTo(3);
    view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum());
    toc()->selectOutlineForCurrentPage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return selectedTitle() == QStringLiteral("Action only"); }, 5000));

    goTo(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return selectedTitle() == QStringLiteral("Chapter 1"); }, 5000));

    // Of two items on one page, the one the user chose stays selected, though the view's top is
    // above its heading.
    click(find("Section 2.2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->currentPage()->pageIndex() == 2; }, 5000));
    toc()->selectOutlineForCurrentPage();
    EXPECT_EQ(selectedTitle(), QStringLiteral("Section 2.2"));
}

// Writing R Extensions (texinfo) puts up to four headings on a page. Where the reader is, the list
// shows the section being read: the last heading at or above the view's top, which began on an
// earlier page where the page's own headings are further down; not the page's last heading.
TEST_F(PDFSidebarOutlineContentsTest, TheListFollowsTheSectionBeingReadInALongManual)
{
    openCorpusFile(QStringLiteral("R-exts.pdf"));
    const auto goToPageOf = [&](const char* title) { view()->goToPage(PDFSidebarOutlineModel::pageOf(*item(title))); };
    const auto goToHeading = [&](const char* title, qreal below) {
        PDFDestination place = *item(title)->targetDestination();
        place.setPoint(QPointF(place.point().x(), place.point().y() - below));
        view()->goToDestination(place);
    };
    struct Case {
        const char* where;
        std::function<void()> go;
        const char* selected;
    };
    const Case cases[] = {
        // Chapter 3 and its first two sections share a page, the chapter's heading at its top.
        {"the top of chapter 3's page", [&] { goToPageOf("3 Tidying and profiling R code"); },
         "3 Tidying and profiling R code"},
        {"section 3.2 at the view's top", [&] { goToHeading("Profiling R code for speed", 0); },
         "Profiling R code for speed"},
        // Section 3.3 began on the page before; its three subsections lie lower on this page.
        {"the top of the page of 3.3.1 to 3.3.3", [&] { goToPageOf("Memory statistics from Rprof"); },
         "Profiling R code for memory use"},
        {"3.3.2 at the view's top", [&] { goToHeading("Tracking memory allocations", 0); },
         "Tracking memory allocations"},
        {"20 points below 3.3.2", [&] { goToHeading("Tracking memory allocations", 20); },
         "Tracking memory allocations"},
        {"3.3.3 at the view's top", [&] { goToHeading("Tracing copies of an object", 0); },
         "Tracing copies of an object"},
        // The view scrolls no further: the last heading shown is the one, not the one at its top.
        {"the end of the manual",
         [&] {
             view()->goToPage(document()->pageAtIndex(document()->pageCount() - 1));
             view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum());
         },
         "Concept index"},
    };
    for (const Case& c : cases) {
        c.go();
        toc()->selectOutlineForCurrentPage();
        EXPECT_EQ(selectedTitle().toStdString(), c.selected) << c.where;
    }

    // A turn of the page made by scrolling selects the same, once the notification is through.
    goToPageOf("Tidying R code");
    QCoreApplication::processEvents();
    view()->goToPage(PDFSidebarOutlineModel::pageOf(*item("Memory statistics from Rprof")));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return selectedTitle() == QStringLiteral("Profiling R code for memory use"); }, 5000))
        << selectedTitle().toStdString();
}

// A save, and a bookmark added, read the rows again (their page labels may have changed): the row
// the user clicked stays the one selected, not the last heading of its page, and the branches the
// reader opened stay open.
TEST_F(PDFSidebarOutlineContentsTest, TheClickedRowAndOpenBranchesOutliveASaveAndANewBookmark)
{
    openCorpusFile(QStringLiteral("R-exts.pdf"));
    tree()->collapseAll();
    tree()->expand(find("2 Writing R documentation files"));
    // The middle one of the three headings of chapter 3's first page.
    tree()->expand(find("3 Tidying and profiling R code"));
    click(find("Tidying R code"));
    const int page = PDFSidebarOutlineModel::pageIndexOf(*item("Tidying R code"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->currentPage()->pageIndex() == page; }, 5000));
    QTest::qWait(50);
    ASSERT_EQ(selectedTitle(), QStringLiteral("Tidying R code"));

    const std::pair<const char*, std::function<void()>> changes[] = {
        {"a bookmark added",
         [&] { ASSERT_TRUE(document()->addBookmarkWith(view()->currentPage(), QStringLiteral("Mark"))); }},
        {"a save", [&] { save(); }},
    };
    for (const auto& [change, make] : changes) {
        make();
        QTest::qWait(50);
        EXPECT_EQ(selectedTitle().toStdString(), "Tidying R code") << change;
        EXPECT_TRUE(tree()->isExpanded(find("2 Writing R documentation files"))) << change;
        EXPECT_FALSE(tree()->isExpanded(find("1 Creating R packages"))) << change;
        EXPECT_EQ(view()->currentPage()->pageIndex(), page) << change;
    }
}

// One edit per row: what it does to the tree, and what qpdf reads from the saved file.
struct EditCase {
    const char* name;
    std::function<void(PDFSidebarOutlineContentsTest&, PDFSidebarOutlineContents*)> edit;
    QString tree;
};

class PDFSidebarOutlineEditTest : public PDFSidebarOutlineContentsTest, public ::testing::WithParamInterface<int> {
public:
    using PDFSidebarOutlineContentsTest::click;
    using PDFSidebarOutlineContentsTest::find;
};

const QString tail = QStringLiteral("Website@ Other file@ Action only@4");

const EditCase editCases[] = {
    {"AddAfterASelectedLeaf",
     [](PDFSidebarOutlineContentsTest&, PDFSidebarOutlineContents* toc) {
         toc->view(); // loaded
         toc->selectOutlineWithItem(toc->itemAtIndex(toc->model()->index(0, 0)));
         toc->onAddItem();
     },
     "Chapter 1@1 Outline page 1@1 Chapter 2@2 { Section 2.1@3 Section 2.2@3 { Deep (nested)@4 } } " + tail},
    {"AddIntoASelectedParent",
     [](PDFSidebarOutlineContentsTest&, PDFSidebarOutlineContents* toc) {
         toc->selectOutlineWithItem(toc->itemAtIndex(toc->model()->index(1, 0)));
         toc->onAddItem();
     },
     "Chapter 1@1 Chapter 2@2 { Section 2.1@3 Section 2.2@3 { Deep (nested)@4 } Outline page 1@1 } " + tail},
    {"RenameInPlace",
     [](PDFSidebarOutlineContentsTest&, PDFSidebarOutlineContents* toc) {
         toc->model()->setData(toc->model()->index(0, 0), QStringLiteral("Introduction"), Qt::EditRole);
     },
     "Introduction@1 Chapter 2@2 { Section 2.1@3 Section 2.2@3 { Deep (nested)@4 } } " + tail},
    {"AnotherPage",
     [](PDFSidebarOutlineContentsTest&, PDFSidebarOutlineContents* toc) {
         toc->model()->setData(toc->model()->index(0, 1), QStringLiteral("3"), Qt::EditRole);
     },
     "Chapter 1@3 Chapter 2@2 { Section 2.1@3 Section 2.2@3 { Deep (nested)@4 } } " + tail},
    {"TitleAndPageInTheDestinationEditor",
     [](PDFSidebarOutlineContentsTest&, PDFSidebarOutlineContents* toc) {
         toc->selectOutlineWithItem(toc->itemAtIndex(toc->model()->index(0, 0)));
         toc->editButton()->click();
         PDFDestinationEditor* editor = PDFDestinationEditor::shared();
         editor->labelField()->setText(QStringLiteral("Preface"));
         editor->pageIndexField()->selectAll();
         QTest::keyClicks(editor->pageIndexField(), QStringLiteral("3"));
         QTest::keyClick(editor->pageIndexField(), Qt::Key_Return);
     },
     "Preface@3 Chapter 2@2 { Section 2.1@3 Section 2.2@3 { Deep (nested)@4 } } " + tail},
    {"DeleteAParentWithItsChildren",
     [](PDFSidebarOutlineContentsTest& test, PDFSidebarOutlineContents* toc) {
         toc->outlineView()->expandAll();
         toc->outlineView()->selectionModel()->select(test.find("Section 2.2"),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
         toc->outlineView()->selectionModel()->select(test.find("Deep (nested)"),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
         toc->outlineView()->selectionModel()->select(test.find("Chapter 1"),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
         toc->deleteItems();
     },
     "Chapter 2@2 { Section 2.1@3 } " + tail},
};

TEST_P(PDFSidebarOutlineEditTest, EachEditIsUndoneAndReachesTheSavedFile)
{
    const EditCase& c = editCases[GetParam()];
    SCOPED_TRACE(c.name);
    const QString path = openFixture();
    UndoManager* undo = view()->undoManager();
    undo->setGroupsByEvent(false);

    undo->beginUndoGrouping();
    c.edit(*this, toc());
    undo->endUndoGrouping();
    EXPECT_EQ(shownTree(), c.tree);
    EXPECT_GT(document()->numberOfChanges(), 0);

    undo->undo();
    EXPECT_EQ(shownTree(), fixtureTree);
    EXPECT_EQ(document()->numberOfChanges(), 0);
    undo->redo();
    EXPECT_EQ(shownTree(), c.tree);
    EXPECT_GT(document()->numberOfChanges(), 0);

    // The change alone is enough for the file to be written.
    EXPECT_EQ(save(), path);
    EXPECT_EQ(savedTree(path), c.tree);
    EXPECT_EQ(document()->numberOfChanges(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PDFSidebarOutlineEditTest, ::testing::Range(0, int(std::size(editCases))),
                         [](const auto& info) { return std::string(editCases[info.param].name); });

TEST_F(PDFSidebarOutlineContentsTest, ANewItemLeadsToTheTopOfItsPage)
{
    const QString path = openFixture();
    view()->goToPage(view()->document()->pageAtIndex(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->currentPage()->pageIndex() == 2; }, 5000));
    toc()->addButton()->click();
    ASSERT_TRUE(find("Outline page 3").isValid()) << shownTree().toStdString();
    EXPECT_EQ(selectedTitle(), QStringLiteral("Outline page 3"));
    // The view stays where it is.
    EXPECT_EQ(view()->currentPage()->pageIndex(), 2);
    save();
    QJsonArray items;
    savedTree(path, &items);
    QJsonArray dest;
    for (const QJsonValue& item : items)
        if (item.toObject().value("title").toString().endsWith("Outline page 3"))
            dest = item.toObject().value("dest").toArray();
    const QRectF crop = view()->document()->pageAtIndex(2)->boundsForBox(kPDFDisplayBoxCropBox);
    // [ page /XYZ left top zoom ]
    ASSERT_EQ(dest.size(), 5);
    EXPECT_EQ(dest[1].toString(), QStringLiteral("/XYZ"));
    EXPECT_DOUBLE_EQ(dest[2].toDouble(), crop.left());
    EXPECT_DOUBLE_EQ(dest[3].toDouble(), crop.top() + crop.height());
    EXPECT_GT(dest[3].toDouble(), 0);
}

TEST_F(PDFSidebarOutlineContentsTest, PageNumbersOutsideTheDocumentAndItemsWithoutPageChangeNothing)
{
    openFixture();
    for (const QString& number : {QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("x")})
        model()->setData(find("Chapter 1").siblingAtColumn(1), number, Qt::EditRole);
    toc()->editItem(toc()->itemAtIndex(find("Website")), QStringLiteral("Elsewhere"), 0);
    EXPECT_EQ(shownTree(), fixtureTree);
    EXPECT_EQ(document()->numberOfChanges(), 0);
    EXPECT_FALSE(view()->undoManager()->canUndo());
}

TEST_F(PDFSidebarOutlineContentsTest, TheEditButtonShowsTheItemsTitleAndPageBesideItsRow)
{
    openFixture();
    toc()->selectOutlineWithItem(toc()->itemAtIndex(find("Section 2.1")));
    toc()->editButton()->click();
    PDFDestinationEditor* editor = PDFDestinationEditor::shared();
    ASSERT_TRUE(editor->isShown());
    EXPECT_EQ(editor->labelField()->text(), QStringLiteral("Section 2.1"));
    EXPECT_EQ(editor->pageIndexField()->text(), QStringLiteral("3"));
    EXPECT_EQ(editor->numberOfPages(), "of " + QString::number(view()->document()->pageCount()));
    // Every control is named for assistive tools; a label by the text it shows.
    for (QWidget* control : editor->view()->findChildren<QWidget*>()) {
        QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(control);
        ASSERT_TRUE(readable) << control->objectName().toStdString();
        EXPECT_FALSE(readable->text(QAccessible::Name).isEmpty()) << control->objectName().toStdString();
    }
    // To the right of the row.
    const QRect row = tree()->visualRect(find("Section 2.1"));
    EXPECT_GE(editor->popover()->geometry().left(), tree()->viewport()->mapToGlobal(row.topRight()).x());

    // Closed without a change (a click elsewhere, Escape): nothing is edited.
    editor->close();
    EXPECT_FALSE(editor->isShown());
    EXPECT_EQ(shownTree(), fixtureTree);
    EXPECT_FALSE(view()->undoManager()->canUndo());

    // A second edit while the editor is open completes the first with its own values.
    toc()->editButton()->click();
    editor->labelField()->setText(QStringLiteral("First"));
    toc()->selectOutlineWithItem(toc()->itemAtIndex(find("Chapter 1")));
    toc()->editButton()->click();
    EXPECT_TRUE(find("First").isValid()) << shownTree().toStdString();
    EXPECT_EQ(editor->labelField()->text(), QStringLiteral("Chapter 1"));
    EXPECT_EQ(editor->pageIndexField()->text(), QStringLiteral("1"));
    editor->close();
}

// The editor is a popover as the pickers are: in the night theme it is dark (also when the
// theme changes while it is open), a dialog to assistive tools, and its Escape hands the values
// back like Return.
TEST_F(PDFSidebarOutlineContentsTest, TheDestinationEditorIsAPopoverInTheTheme)
{
    openFixture();
    const auto meanGrey = [](const QImage& image) {
        qint64 sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += qGray(image.pixel(x, y));
        return sum / qMax<qint64>(1, qint64(image.width()) * image.height());
    };
    PDFDestinationEditor* editor = PDFDestinationEditor::shared();
    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    toc()->selectOutlineWithItem(toc()->itemAtIndex(find("Chapter 2")));
    toc()->editButton()->click();
    ASSERT_TRUE(editor->isShown());
    EXPECT_EQ(editor->popover()->appearance(), ZVPopover::Appearance::vibrantDark);
    EXPECT_LT(meanGrey(editor->popover()->grab().toImage()), 100);
    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(editor->popover());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("Outline Item Destination"));
    EXPECT_EQ(QApplication::focusWidget(), editor->pageIndexField());

    ZVThemeProvider::setCurrent(ZVThemeProvider::blue());
    EXPECT_EQ(editor->popover()->appearance(), ZVPopover::Appearance::vibrantLight);
    EXPECT_GT(meanGrey(editor->popover()->grab().toImage()), 180);

    editor->labelField()->setText(QStringLiteral("Second"));
    QTest::keyClick(editor->pageIndexField(), Qt::Key_Escape);
    EXPECT_FALSE(editor->isShown());
    EXPECT_EQ(shownTree(), QString(fixtureTree).replace("Chapter 2@2", "Second@2"));
}

TEST_F(PDFSidebarOutlineContentsTest, EditFromTheMenuOfAnotherRowSelectsAndEditsThatRow)
{
    openFixture();
    toc()->selectOutlineWithItem(toc()->itemAtIndex(find("Chapter 1")));
    QTimer::singleShot(0, [&] {
        QMenu* menu = toc()->contextMenu();
        menu->close();
        for (QAction* action : menu->actions())
            if (action->text() == QLatin1String("Edit"))
                action->trigger();
    });
    emit tree()->customContextMenuRequested(tree()->visualRect(find("Chapter 2")).center());
    PDFDestinationEditor* editor = PDFDestinationEditor::shared();
    ASSERT_TRUE(editor->isShown());
    EXPECT_EQ(selectedTitle(), QStringLiteral("Chapter 2"));
    EXPECT_EQ(editor->labelField()->text(), QStringLiteral("Chapter 2"));
    EXPECT_EQ(editor->pageIndexField()->text(), QStringLiteral("2"));
    editor->pageIndexField()->selectAll();
    QTest::keyClicks(editor->pageIndexField(), QStringLiteral("4"));
    QTest::keyClick(editor->pageIndexField(), Qt::Key_Return);
    EXPECT_EQ(shownTree(), QString(fixtureTree).replace("Chapter 2@2", "Chapter 2@4"));
    EXPECT_EQ(view()->undoManager()->undoActionName(), QStringLiteral("Edit Outline Item"));
}

struct RefusedEdit {
    const char* name;
    const char* title; // the row the editor is opened for
    const char* typed; // into the page field, after selecting what it shows
    bool opens;
};

const RefusedEdit refusedEdits[] = {
    {"PageZero", "Chapter 1", "0", true},      {"PageAfterTheLast", "Chapter 1", "5", true},
    {"NotANumber", "Chapter 1", "x", true},    {"EmptyField", "Chapter 2", "", true},
    {"ItemWithoutPage", "Website", "", false},
};

class PDFDestinationEditorRefusalTest : public PDFSidebarOutlineContentsTest,
                                        public ::testing::WithParamInterface<int> {};

TEST_P(PDFDestinationEditorRefusalTest, PagesOutsideTheDocumentAndItemsWithoutPageChangeNothing)
{
    const RefusedEdit& c = refusedEdits[GetParam()];
    openFixture();
    ASSERT_EQ(view()->document()->pageCount(), 4);
    toc()->selectOutlineWithItem(toc()->itemAtIndex(find(c.title)));
    toc()->editButton()->click();
    PDFDestinationEditor* editor = PDFDestinationEditor::shared();
    ASSERT_EQ(editor->isShown(), c.opens);
    if (c.opens) {
        const QString shown = editor->pageIndexField()->text();
        editor->pageIndexField()->selectAll();
        if (*c.typed)
            QTest::keyClicks(editor->pageIndexField(), QString::fromLatin1(c.typed));
        else
            QTest::keyClick(editor->pageIndexField(), Qt::Key_Delete);
        // A letter is refused: the field keeps its number.
        if (QString::fromLatin1(c.typed) == QLatin1String("x")) {
            EXPECT_EQ(editor->pageIndexField()->text(), shown);
        }
        QTest::keyClick(editor->pageIndexField(), Qt::Key_Return);
        EXPECT_FALSE(editor->isShown());
    }
    EXPECT_EQ(shownTree(), fixtureTree);
    EXPECT_EQ(document()->numberOfChanges(), 0);
    EXPECT_FALSE(view()->undoManager()->canUndo());
}

INSTANTIATE_TEST_SUITE_P(Cases, PDFDestinationEditorRefusalTest, ::testing::Range(0, int(std::size(refusedEdits))),
                         [](const auto& info) { return std::string(refusedEdits[info.param].name); });

TEST_F(PDFSidebarOutlineContentsTest, AnOutlineOfThousandsOfItemsIsShownAtOnce)
{
    openFixture();
    auto root = PDFOutline::create();
    for (int i = 0; i < 5000; ++i) {
        auto item = PDFOutline::create();
        item->setLabel(QString::number(i));
        item->setDestination(std::make_shared<PDFDestination>(view()->document()->pageAtIndex(i % 4), QPointF()));
        root->insertChild(item, i);
    }
    view()->document()->setOutlineRoot(root);
    view()->noteOutlineChanged();
    model()->reload();
    EXPECT_EQ(model()->rowCount(), 5000);
    EXPECT_EQ(model()->index(4999, 0).data().toString(), QStringLiteral("4999"));
}

} // namespace

namespace {

// A document long enough to be laid out in two steps, with two outline items: the first with its
// own destination, the last through a go-to action and a named destination. With a section, the
// first has a child (closed) leading to the middle page.
QByteArray longDocumentWithOutline(int pages, bool withSection = false)
{
    // 1 catalog, 2 page tree, 3 outlines, 4 and 5 items, 6 font, then a page and its content each.
    const auto pageRef = [](int index) { return QByteArray::number(7 + 2 * index) + " 0 R"; };
    std::vector<QByteArray> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R /Names << /Dests << /Names [(last) ["
                      + pageRef(pages - 1) + " /Fit]] >> >> >>");
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += pageRef(i) + " ";
    objects.push_back("<< /Type /Pages /Count " + QByteArray::number(pages) + " /Kids [" + kids + "] >>");
    objects.push_back("<< /Type /Outlines /First 4 0 R /Last 5 0 R /Count 2 >>");
    const QByteArray section = QByteArray::number(7 + 2 * pages) + " 0 R";
    objects.push_back("<< /Title (First chapter) /Parent 3 0 R /Next 5 0 R /Dest [" + pageRef(0) + " /Fit]"
                      + (withSection ? " /First " + section + " /Last " + section + " /Count -1" : QByteArray())
                      + " >>");
    objects.push_back("<< /Title (Last chapter) /Parent 3 0 R /Prev 4 0 R /A << /S /GoTo /D (last) >> >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < pages; ++i) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> >> "
                          "/Contents "
                          + QByteArray::number(8 + 2 * i) + " 0 R >>");
        const QByteArray text = "BT /F1 24 Tf 72 700 Td (Page " + QByteArray::number(i + 1) + ") Tj ET";
        objects.push_back("<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream");
    }
    if (withSection)
        objects.push_back("<< /Title (A section) /Parent 4 0 R /Dest [" + pageRef(pages / 2 - 1) + " /Fit] >>");
    return zvtest::assemblePDF(objects);
}

TEST_F(PDFSidebarOutlineContentsTest, ALongDocumentsOutlineShowsOnceReadAheadBeforeItsPagesAreLaidOut)
{
    // Reading the outline resolves every item's page: it is read on a worker with the pages, and
    // the rows show as soon as it is in, while the view is still laying the pages out (a
    // thousand pages take it a few steps).
    const QString path = m_dir->path() + QStringLiteral("/long.pdf");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(longDocumentWithOutline(1000));
    }
    openTab(path, PDFSidebarController::toc);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toc() && toc()->isShown(); }, 10000));

    // Loaded again without the events turning: what a launch shows before the first paint.
    view()->loadDocument(QUrl::fromLocalFile(path));
    ASSERT_TRUE(view()->isLayoutProvisional());
    EXPECT_FALSE(document()->isOutlineRead());
    EXPECT_EQ(model()->rowCount(), 0);
    bool provisionalWhenShown = false;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            provisionalWhenShown = view()->isLayoutProvisional();
            return model()->rowCount() == 2;
        },
        20000));
    EXPECT_TRUE(provisionalWhenShown) << "the rows waited for the whole layout";
    EXPECT_EQ(shownTree(), QStringLiteral("First chapter@1 Last chapter@1000"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view()->isLayoutProvisional(); }, 20000));
    EXPECT_EQ(shownTree(), QStringLiteral("First chapter@1 Last chapter@1000"));
}

// Until the outline is in, its preview shows: every title, and the pages of the top-level rows,
// found without the page maps. The rows are the outline's once it is in, with the branches the
// reader opened and the row chosen; a row chosen before its page was known leads there then.
// An edit takes the outline in first, and is made on the document's items.
class PDFSidebarOutlinePreviewTest : public PDFSidebarOutlineContentsTest {
public:
    // The long document shown afresh, without the events turning (as at a launch), with the
    // document's lock held so that no worker reads ahead; its preview made and announced here,
    // as the worker would.
    void showPreview()
    {
        const QString path = m_dir->path() + QStringLiteral("/long.pdf");
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(longDocumentWithOutline(1000, true));
        }
        openTab(path, PDFSidebarController::toc);
        ASSERT_TRUE(QTest::qWaitFor([&] { return toc() && toc()->isShown(); }, 10000));
        view()->loadDocument(QUrl::fromLocalFile(path));
        ASSERT_TRUE(view()->isLayoutProvisional());
        PDFDocumentPrivate* d = document()->privateData();
        m_workersHeld = std::unique_lock(d->core->mutex);
        EXPECT_EQ(model()->rowCount(), 0);
        ASSERT_TRUE(adoptOutlinePreview(document(), d, *readOutlinePreview(d->core)));
        NotificationCenter::defaultCenter().post(PDFDocumentOutlinePreviewDidLoadNotification, document());
    }
    void letWorkersRead() { m_workersHeld = {}; }
    void TearDown() override
    {
        letWorkersRead();
        PDFSidebarOutlineContentsTest::TearDown();
    }
    int currentPageIndex() const { return view()->currentPage() ? view()->currentPage()->pageIndex() : -1; }

private:
    std::unique_lock<zvmu::DocMutex> m_workersHeld;
};

TEST_F(PDFSidebarOutlinePreviewTest, RowsShowBeforeTheirPagesAreKnownAndAChosenOneLeadsThereOnceKnown)
{
    showPreview();
    EXPECT_EQ(shownTree(), QStringLiteral("First chapter@1 { A section@ } Last chapter@1000"));
    EXPECT_FALSE(document()->isOutlineRead()) << "showing the preview read the outline";
    const Qt::ItemFlags flags = model()->flags(find("First chapter"));
    EXPECT_FALSE(flags & (Qt::ItemIsEditable | Qt::ItemIsDropEnabled));
    click(find("Last chapter"));
    EXPECT_EQ(currentPageIndex(), 999) << "a top-level row leads to its page at once";
    tree()->expand(find("First chapter"));
    click(find("A section"));
    EXPECT_EQ(selectedTitle(), QStringLiteral("A section"));
    EXPECT_EQ(currentPageIndex(), 999) << "its page is not known yet";

    letWorkersRead();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model()->isReadOnly(); }, 20000));
    EXPECT_TRUE(document()->isOutlineRead());
    EXPECT_EQ(shownTree(), QStringLiteral("First chapter@1 { A section@500 } Last chapter@1000"));
    EXPECT_EQ(toc()->itemAtIndex(find("A section")), document()->outlineRoot()->childAtIndex(0)->childAtIndex(0))
        << "the rows are the document's items";
    EXPECT_TRUE(tree()->isExpanded(find("First chapter")));
    EXPECT_EQ(selectedTitle(), QStringLiteral("A section"));
    EXPECT_EQ(currentPageIndex(), 499);
    EXPECT_TRUE(model()->flags(find("A section")) & Qt::ItemIsEditable);
}

TEST_F(PDFSidebarOutlinePreviewTest, AnEditOnThePreviewIsMadeOnTheDocumentsItems)
{
    showPreview();
    click(find("Last chapter"));
    toc()->deleteItems();
    EXPECT_TRUE(document()->isOutlineRead());
    EXPECT_EQ(shownTree(), QStringLiteral("First chapter@1 { A section@500 }"));
    ASSERT_EQ(document()->outlineRoot()->numberOfChildren(), 1);
    EXPECT_EQ(document()->outlineRoot()->childAtIndex(0)->label(), QStringLiteral("First chapter"));
    view()->undoManager()->undo();
    EXPECT_EQ(shownTree(), QStringLiteral("First chapter@1 { A section@500 } Last chapter@1000"));
    letWorkersRead();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view()->isLayoutProvisional(); }, 20000));
    EXPECT_EQ(shownTree(), QStringLiteral("First chapter@1 { A section@500 } Last chapter@1000"))
        << "the outline read ahead meanwhile is not taken over the one edited";
}

// F2 on a row of the preview opens its title for renaming among the document's items, which
// come in first, and the title typed is the item's.
TEST_F(PDFSidebarOutlinePreviewTest, F2OnThePreviewRenamesTheDocumentsItem)
{
    showPreview();
    QApplication::setActiveWindow(tree()->window());
    tree()->setFocus();
    tree()->selectionModel()->setCurrentIndex(find("Last chapter"),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_TRUE(model()->isReadOnly());
    QTest::keyClick(tree(), Qt::Key_F2);
    EXPECT_FALSE(model()->isReadOnly()) << "the document's items came in";
    QLineEdit* field = nullptr;
    for (QLineEdit* open : tree()->viewport()->findChildren<QLineEdit*>())
        if (open->isVisible())
            field = open;
    ASSERT_TRUE(field) << "F2 opened no title for renaming";
    EXPECT_EQ(field->text(), QStringLiteral("Last chapter"));
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Appendix"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return find("Appendix").isValid(); }, 5000)) << shownTree().toStdString();
    EXPECT_EQ(shownTree(), QStringLiteral("First chapter@1 { A section@500 } Appendix@1000"));
    EXPECT_EQ(document()->outlineRoot()->childAtIndex(1)->label(), QStringLiteral("Appendix"));
}

// A drag begun on a row of the preview moves the document's item, which comes in as the drag
// begins. Neither the press that begins the drag (though it selects the row) nor the drop moves
// the view; a press and release without a drag shows the row's page.
TEST_F(PDFSidebarOutlinePreviewTest, ADragOnThePreviewMovesTheDocumentsItemAndLeavesTheView)
{
    showPreview();
    const int page = currentPageIndex();
    ASSERT_NE(page, 999);
    const QPoint from = tree()->visualRect(find("Last chapter")).center();
    QTest::mousePress(tree()->viewport(), Qt::LeftButton, {}, from);
    EXPECT_EQ(selectedTitle(), QStringLiteral("Last chapter"));
    EXPECT_EQ(currentPageIndex(), page) << "the press moved the view";
    // The button held down as the pointer moves; the offscreen platform ends a drag at once,
    // dropped nowhere.
    const QPoint to = from - QPoint(0, 2 * QApplication::startDragDistance() + 4);
    for (const QPoint& at : {from - QPoint(0, 2), to}) {
        QMouseEvent move(QEvent::MouseMove, at, tree()->viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(tree()->viewport(), &move);
    }
    QTest::mouseRelease(tree()->viewport(), Qt::LeftButton, {}, to);
    EXPECT_FALSE(model()->isReadOnly()) << "no drag began, or it did not take the document's items in";
    EXPECT_EQ(selectedTitle(), QStringLiteral("Last chapter"));
    EXPECT_EQ(currentPageIndex(), page) << "the drag moved the view";
    const auto last = document()->outlineRoot()->childAtIndex(1);
    ASSERT_EQ(toc()->itemsBeingDragged(), std::vector<std::shared_ptr<PDFOutline>>{last});

    // Dropped at the top, as the view drops it.
    QMimeData* data = model()->mimeData(tree()->selectionModel()->selectedRows());
    EXPECT_TRUE(model()->dropMimeData(data, Qt::MoveAction, 0, 0, QModelIndex()));
    delete data;
    EXPECT_EQ(shownTree(), QStringLiteral("Last chapter@1000 First chapter@1 { A section@500 }"));
    EXPECT_EQ(document()->outlineRoot()->childAtIndex(0), last);
    EXPECT_EQ(selectedTitle(), QStringLiteral("Last chapter"));
    EXPECT_EQ(currentPageIndex(), page) << "the drop moved the view";

    click(find("Last chapter"));
    EXPECT_EQ(currentPageIndex(), 999) << "a click shows the row's page";
}

TEST_F(PDFSidebarOutlineContentsTest, PageChangesOfTheDocumentShowInThePageLabelsAtOnce)
{
    openFixture();
    const QModelIndex chapter2 = find("Chapter 2");
    EXPECT_EQ(chapter2.siblingAtColumn(1).data().toString(), QStringLiteral("2"));
    ASSERT_TRUE(document()->exchangePageAtIndex(0, 1));
    EXPECT_EQ(find("Chapter 1").siblingAtColumn(1).data().toString(), QStringLiteral("2"));
    EXPECT_EQ(find("Chapter 2").siblingAtColumn(1).data().toString(), QStringLiteral("1"));
    // An item whose page has left the document has no page and cannot be edited.
    ASSERT_TRUE(document()->removePageAtIndex(0));
    EXPECT_EQ(find("Chapter 2").siblingAtColumn(1).data().toString(), QString());
    EXPECT_FALSE(model()->flags(find("Chapter 2")) & Qt::ItemIsEditable);
    click(find("Chapter 2"));
    EXPECT_EQ(selectedTitle(), QStringLiteral("Chapter 2"));
}

} // namespace

namespace {

TEST_F(PDFSidebarOutlineContentsTest, TheViewsAddOutlineCommandShowsTheTabAndAddsTheItem)
{
    openTab(copyOf(zvtest::fixturePath(QStringLiteral("outline.pdf")), QStringLiteral("outline.pdf")),
            PDFSidebarController::thumbnails);
    contents->PDFViewPerformAddOutline(view());
    ASSERT_TRUE(QTest::qWaitFor([&] { return toc()->isShown(); }, 5000));
    EXPECT_TRUE(find("Outline page 1").isValid()) << shownTree().toStdString();
    EXPECT_EQ(selectedTitle(), QStringLiteral("Outline page 1"));
    EXPECT_EQ(view()->undoManager()->undoActionName(), QStringLiteral("Add Outline Item"));
}

} // namespace

namespace {

// A drop as the view makes it: the selected rows dragged, dropped on `target` (invalid: the top
// level) before its child `row` (-1: into it, at the end).
struct DropCase {
    const char* name;
    QStringList dragged;
    const char* target;
    int row;
    QString tree;
    bool accepted;
};

const DropCase dropCases[] = {
    {"AmongSiblings",
     {"Website"},
     "",
     0,
     "Website@ Chapter 1@1 Chapter 2@2 { Section 2.1@3 Section 2.2@3 { Deep (nested)@4 } } Other file@ Action only@4",
     true},
    {"IntoAnItem",
     {"Chapter 1"},
     "Section 2.1",
     -1,
     "Chapter 2@2 { Section 2.1@3 { Chapter 1@1 } Section 2.2@3 { Deep (nested)@4 } } Website@ Other file@ Action "
     "only@4",
     true},
    {"ToTheTopWithChildrenKeepingTheirOrder",
     {"Section 2.2", "Section 2.1"},
     "",
     -1,
     "Chapter 1@1 Chapter 2@2 Website@ Other file@ Action only@4 Section 2.1@3 Section 2.2@3 { Deep (nested)@4 }",
     true},
    {"NeverIntoItsOwnDescendant", {"Chapter 2"}, "Deep (nested)", -1, fixtureTree, false},
    {"OntoItsOwnPlaceChangesNothing", {"Chapter 1"}, "", 1, fixtureTree, false},
    {"AfterItselfChangesNothing", {"Section 2.1"}, "Chapter 2", 1, fixtureTree, false},
};

class PDFSidebarOutlineDropTest : public PDFSidebarOutlineContentsTest, public ::testing::WithParamInterface<int> {};

TEST_P(PDFSidebarOutlineDropTest, DraggedRowsMoveWithTheirChildrenAndTheMoveIsUndone)
{
    const DropCase& c = dropCases[GetParam()];
    const QString path = openFixture();
    tree()->expandAll();
    tree()->clearSelection();
    for (const QString& title : c.dragged)
        tree()->selectionModel()->select(find(title), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // A press on a selected row keeps the selection for a drag; the drag takes those rows.
    QTest::mousePress(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(find(c.dragged.front())).center());
    ASSERT_EQ(int(toc()->itemsBeingDragged().size()), int(c.dragged.size()));

    QMimeData* data = model()->mimeData(tree()->selectionModel()->selectedRows());
    const QModelIndex target = QString(c.target).isEmpty() ? QModelIndex() : find(c.target);
    EXPECT_EQ(model()->dropMimeData(data, Qt::MoveAction, c.row, 0, target), c.accepted);
    delete data;
    EXPECT_EQ(shownTree(), c.tree);
    if (!c.accepted) {
        EXPECT_FALSE(view()->undoManager()->canUndo()) << "a refused or empty move leaves no step to undo";
        EXPECT_EQ(document()->numberOfChanges(), 0);
        return;
    }
    EXPECT_EQ(view()->undoManager()->undoActionName(), QStringLiteral("Move Outline Items"));
    view()->undoManager()->undo();
    EXPECT_EQ(shownTree(), fixtureTree);
    view()->undoManager()->redo();
    save();
    EXPECT_EQ(savedTree(path), c.tree);
}

INSTANTIATE_TEST_SUITE_P(Cases, PDFSidebarOutlineDropTest, ::testing::Range(0, int(std::size(dropCases))),
                         [](const auto& info) { return std::string(dropCases[info.param].name); });

} // namespace

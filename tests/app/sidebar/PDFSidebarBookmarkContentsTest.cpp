/*
 * Drives the sidebar's bookmark list through an open document tab and checks what it shows against
 * the document's own bookmarks. Each test opens a fixture PDF on the bookmarks tab, then changes
 * bookmarks through the document, the page view, or the list's model, editor, menu and keys, and
 * reads the rows back. openTab has to run first, because the fixture's accessors reach the list
 * and the page view through the open tab. One test also saves and lets qpdf read the written file,
 * so that result does not rest on the program's own reading of it.
 */
#include "SidebarTestSupport.h"

#include "TestSupport.h"
#include "controls/ZVTableView.h"
#include "document/PDFSavingService.h"
#include "document/ZVBookmark.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfview/ZVPDFView.h"
#include "sidebar/PDFSidebarBookmarkContents.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace sidebartest;

namespace {

// The titles of the outline's top-level items and, for the bookmarks folder, of its items, as
// qpdf reads them from the file.
QStringList outlineTitles(const QString& path, QStringList* bookmarkTitles)
{
    QString output;
    // An EXPECT is used because an ASSERT cannot stand in a function that returns a value. If qpdf
    // fails, the test is marked failed and parsing goes on with whatever output there is;
    // unreadable output gives an empty list.
    EXPECT_EQ(zvtest::runTool(QStringLiteral("qpdf"),
                              {QStringLiteral("--json=2"), QStringLiteral("--json-key=outlines"), path}, &output),
              0);
    const QJsonArray outlines = QJsonDocument::fromJson(output.toUtf8()).object().value("outlines").toArray();
    // "u:Third page" becomes "Third page"; a title without the prefix is kept whole.
    const auto titleOf = [](const QJsonValue& item) {
        QString title = item.toObject().value("title").toString();
        return title.startsWith(QLatin1String("u:")) ? title.mid(2) : title;
    };
    QStringList titles;
    for (const QJsonValue& item : outlines) {
        titles << titleOf(item);
        // Titles are appended and the list is not cleared, so two folders with this label would
        // run together. That is why the caller also checks that the label occurs once.
        if (titleOf(item) == ZVBookmarksFolderLabel && bookmarkTitles)
            for (const QJsonValue& kid : item.toObject().value("kids").toArray())
                *bookmarkTitles << titleOf(kid);
    }
    return titles;
}

class PDFSidebarBookmarkContentsTest : public SidebarTest {
protected:
    PDFSidebarBookmarkContents* bookmarks() const
    {
        // The cast is unchecked, and tabContents can return null for a tab that was never shown,
        // so call this only after openTab has shown the bookmarks tab.
        return static_cast<PDFSidebarBookmarkContents*>(sidebar()->tabContents(PDFSidebarController::bookmarks));
    }
    ZVTableView* table() const { return bookmarks()->tableView(); }
    ZVPDFView* view() const { return contents->primaryPDFView(); }
    // Indexes count from zero: page(5) is the sixth page.
    std::shared_ptr<PDFPage> page(int index) const { return view()->document()->pageAtIndex(index); }

    // Reads column 0 of the model, which holds the titles; column 1 holds the page labels. The
    // result is what the list shows, even where the document's bookmarks differ.
    QStringList shownTitles() const
    {
        QStringList titles;
        for (int row = 0; row < table()->numberOfRows(); ++row)
            titles << table()->model()->index(row, 0).data().toString();
        return titles;
    }
    QStringList shownLabels() const
    {
        QStringList labels;
        for (int row = 0; row < table()->numberOfRows(); ++row)
            labels << table()->model()->index(row, 1).data().toString();
        return labels;
    }
    // Goes in through setData with the edit role, as an item view's delegate does, so the rules
    // for accepting a title are tested without opening an editor.
    void rename(int row, const QString& title)
    {
        table()->model()->setData(table()->model()->index(row, 0), title, Qt::EditRole);
    }
    // The text must match exactly. The result is null when no action has it, so callers check
    // before triggering.
    QAction* menuAction(const QString& text) const
    {
        for (QAction* action : bookmarks()->contextMenu()->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
};

TEST_F(PDFSidebarBookmarkContentsTest, RowsFollowBookmarksAddedAnywhereWithoutMovingTheView)
{
    openTab(copyOf(zvtest::fixturePath(QStringLiteral("labels.pdf")), QStringLiteral("labels.pdf")),
            PDFSidebarController::bookmarks);
    EXPECT_EQ(sidebar()->titleTextField()->text(), QStringLiteral("Bookmarks ( 0 )"));
    // Starting on page 0 gives the later check its meaning: bookmarks are added for pages 5 and 2,
    // and the current page must still be 0.
    view()->goToPage(page(0));

    ASSERT_TRUE(document()->addBookmarkWith(page(5), QStringLiteral("Sixth")));
    EXPECT_EQ(shownTitles(), QStringList{QStringLiteral("Sixth")});
    EXPECT_EQ(table()->selectedRow(), 0);
    // The ribbon of the view adds one with a title from the page's text.
    view()->bookmarkPage(page(2));
    ASSERT_EQ(table()->numberOfRows(), 2);
    // Rows stand in page order, not in the order of adding: the bookmark for page 2 came second
    // but takes row 0 and pushes "Sixth" to row 1.
    EXPECT_EQ(shownTitles().last(), QStringLiteral("Sixth"));
    // Row 0 is now the bookmark just added, so the selection has not followed "Sixth" to row 1.
    EXPECT_EQ(table()->selectedRow(), 0);
    EXPECT_EQ(shownLabels(), (QStringList{page(2)->label(), page(5)->label()}));
    EXPECT_EQ(view()->currentPageIndex(), 0);
    EXPECT_EQ(bookmarks()->title(), QStringLiteral("Bookmarks ( 2 )"));
    EXPECT_EQ(sidebar()->titleTextField()->text(), QStringLiteral("Bookmarks ( 2 )"));

    // Choosing a row shows its page.
    clickRow(table(), 1);
    EXPECT_EQ(view()->currentPageIndex(), 5);

    document()->removeBookmark(document()->bookmarkFor(page(2)));
    EXPECT_EQ(shownTitles(), QStringList{QStringLiteral("Sixth")});
    EXPECT_EQ(sidebar()->titleTextField()->text(), QStringLiteral("Bookmarks ( 1 )"));
}

TEST_F(PDFSidebarBookmarkContentsTest, RenamingChangesTheTitleOnlyForANewNonEmptyOne)
{
    openTab(copyOf(zvtest::fixturePath(QStringLiteral("text.pdf")), QStringLiteral("a.pdf")),
            PDFSidebarController::bookmarks);
    ASSERT_TRUE(document()->addBookmarkWith(page(1), QStringLiteral("Old")));
    // Taken after the bookmark is added, so that adding it does not count towards the totals
    // below.
    const qint64 changes = document()->numberOfPageChanges();

    struct Case {
        QString typed;
        QString expected;
        qint64 addedChanges;
    };
    // The cases share one bookmark and run in order. The first three must leave "Old" in place for
    // the next, and the accepted title comes last; addedChanges is the total since the baseline,
    // not the step of one case.
    const Case cases[] = {
        {QStringLiteral("Old"), QStringLiteral("Old"), 0}, // the same title
        {QString(), QStringLiteral("Old"), 0},             // empty: refused
        {QStringLiteral("   "), QStringLiteral("Old"), 0}, // only spaces: refused
        {QStringLiteral("New title"), QStringLiteral("New title"), 1},
    };
    for (const Case& c : cases) {
        rename(0, c.typed);
        EXPECT_EQ(document()->bookmarks()->front()->title().value_or(QString()), c.expected) << qPrintable(c.typed);
        EXPECT_EQ(shownTitles(), QStringList{c.expected}) << qPrintable(c.typed);
        EXPECT_EQ(document()->numberOfPageChanges(), changes + c.addedChanges) << qPrintable(c.typed);
    }
}

TEST_F(PDFSidebarBookmarkContentsTest, EditInPlaceAndDeleteFromTheMenuReachTheSavedFile)
{
    const QString path = copyOf(zvtest::fixturePath(QStringLiteral("text.pdf")), QStringLiteral("a.pdf"));
    openTab(path, PDFSidebarController::bookmarks);
    ASSERT_TRUE(document()->addBookmarkWith(page(0), QStringLiteral("One")));
    ASSERT_TRUE(document()->addBookmarkWith(page(2), QStringLiteral("Three")));
    ASSERT_TRUE(document()->addBookmarkWith(page(3), QStringLiteral("Four")));

    // "Edit" renames in place: the typed title is taken when editing ends.
    bookmarks()->editBookmarkAtRow(1);
    // Qt's item views make their editors children of the viewport, so the field can be found there
    // by type while editing is open.
    auto* editor = table()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Third page"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits the typed text once the key event is done.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return document()->bookmarks()->at(1)->title() == QStringLiteral("Third page"); }, 5000));
    EXPECT_EQ(shownTitles(),
              (QStringList{QStringLiteral("One"), QStringLiteral("Third page"), QStringLiteral("Four")}));

    // "Delete" with no clicked row deletes the selected row's bookmark.
    table()->selectRowIndexes({0}, false);
    QAction* remove = menuAction(QStringLiteral("Delete"));
    ASSERT_NE(remove, nullptr);
    ASSERT_NE(menuAction(QStringLiteral("Edit")), nullptr);
    remove->trigger();
    EXPECT_EQ(shownTitles(), (QStringList{QStringLiteral("Third page"), QStringLiteral("Four")}));
    // So does the Delete key in the list.
    table()->selectRowIndexes({1}, false);
    table()->setFocus();
    QTest::keyClick(table(), Qt::Key_Delete);
    EXPECT_EQ(shownTitles(), QStringList{QStringLiteral("Third page")});

    PDFSavingService& saver = PDFSavingService::shared();
    ASSERT_TRUE(document()->save());
    // A true result from save() does not mean the file is written yet. qpdf may read the path only
    // once the saver has no tasks left.
    ASSERT_TRUE(QTest::qWaitFor([&] { return saver.numberOfTasks() == 0; }, 30000));
    QStringList saved;
    const QStringList topLevel = outlineTitles(path, &saved);
    EXPECT_EQ(topLevel.count(ZVBookmarksFolderLabel), 1) << qPrintable(topLevel.join(", "));
    EXPECT_EQ(saved, QStringList{QStringLiteral("Third page")});
    // qpdf exits with 0 only when it finds neither errors nor warnings.
    EXPECT_EQ(zvtest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
}

TEST_F(PDFSidebarBookmarkContentsTest, TheContextMenuActsOnTheClickedRowNotTheSelectedOne)
{
    openTab(copyOf(zvtest::fixturePath(QStringLiteral("text.pdf")), QStringLiteral("a.pdf")),
            PDFSidebarController::bookmarks);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(document()->addBookmarkWith(page(i), QStringLiteral("B%1").arg(i)));
    // The selection sits on row 0 while the first click lands on row 2, so the title that
    // disappears tells which of the two the menu used.
    table()->selectRowIndexes({0}, false);

    // Chooses the menu's item while the menu is open over `row` (-1: empty space below the rows).
    const auto chooseFromMenu = [&](int row, const QString& item) {
        bool enabled = false;
        // Queued before the signal is emitted, so that it runs in the event loop of the open menu.
        // It must fire before the emit returns, since it writes to `enabled` by reference, and
        // closing the menu lets the emit come back.
        QTimer::singleShot(0, [&] {
            QMenu* menu = bookmarks()->contextMenu();
            QAction* action = menuAction(item);
            // False stands for a missing action as well as a disabled one.
            enabled = action && action->isEnabled();
            if (enabled)
                action->trigger();
            menu->close();
        });
        // The point is in viewport coordinates. For -1 it lies 5 pixels above the bottom edge,
        // which is empty only while the rows do not fill the viewport.
        const QPoint at = row >= 0 ? table()->visualRect(table()->rowIndex(row)).center()
                                   : QPoint(5, table()->viewport()->height() - 5);
        emit table()->customContextMenuRequested(at);
        return enabled;
    };

    EXPECT_TRUE(chooseFromMenu(2, QStringLiteral("Delete")));
    EXPECT_EQ(shownTitles(), (QStringList{QStringLiteral("B0"), QStringLiteral("B1")}));
    // Below the rows: "Edit" has nothing to edit, "Delete" takes the selected row.
    EXPECT_FALSE(chooseFromMenu(-1, QStringLiteral("Edit")));
    EXPECT_TRUE(chooseFromMenu(-1, QStringLiteral("Delete")));
    // "B0" went and "B1" stayed, so the selection was still on row 0 after the earlier deletion of
    // row 2.
    EXPECT_EQ(shownTitles(), QStringList{QStringLiteral("B1")});
}

// A long title typed in place stays in the title column: the page label beside it still shows.
TEST_F(PDFSidebarBookmarkContentsTest, ATitleTypedInPlaceKeepsToItsColumn)
{
    openTab(copyOf(zvtest::fixturePath(QStringLiteral("text.pdf")), QStringLiteral("a.pdf")),
            PDFSidebarController::bookmarks);
    ASSERT_TRUE(document()->addBookmarkWith(page(0), QStringLiteral("One")));
    bookmarks()->editBookmarkAtRow(0);
    auto* editor = table()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QCoreApplication::processEvents();
    // The left edge of the page label column, in the same viewport coordinates as the editor's
    // geometry, so the two can be compared directly.
    const int pageColumn = table()->header()->sectionViewportPosition(1);
    ASSERT_GT(pageColumn, 0);
    // Word by word, as it is typed.
    for (const QString& word : QStringLiteral("release notes for the version of this document").split(u' ')) {
        // Checking after each word catches a field that grows with its text, at the first word
        // that takes it too far.
        QTest::keyClicks(editor, u' ' + word);
        EXPECT_LE(editor->geometry().right(), pageColumn) << "the field reaches over the page label at " << qPrintable(word);
    }
    // Escape closes the editor without taking the typed text.
    QTest::keyClick(editor, Qt::Key_Escape);
}

TEST_F(PDFSidebarBookmarkContentsTest, LongTitlesWrapIntoTallerRows)
{
    openTab(copyOf(zvtest::fixturePath(QStringLiteral("text.pdf")), QStringLiteral("a.pdf")),
            PDFSidebarController::bookmarks);
    ASSERT_TRUE(document()->addBookmarkWith(page(0), QString()));
    ASSERT_TRUE(document()->addBookmarkWith(page(1), QStringLiteral("Short")));
    ASSERT_TRUE(document()->addBookmarkWith(page(2), QStringLiteral("A long title ").repeated(12)));
    // The row without a title serves as the measure of a single line: a short title must give the
    // same height, so an empty one does not collapse the row.
    const int empty = bookmarks()->calcRowHeightWithRow(0);
    EXPECT_GT(empty, 0);
    EXPECT_EQ(bookmarks()->calcRowHeightWithRow(1), empty);
    // The title is 13 characters repeated 12 times, 156 in all, enough to need more than twice the
    // height of a one-line row.
    EXPECT_GT(bookmarks()->calcRowHeightWithRow(2), 2 * empty);
}

} // namespace

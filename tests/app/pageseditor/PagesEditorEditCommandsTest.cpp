#include "PagesEditorTestSupport.h"

#include "QpdfObjects.h"
#include "TestSupport.h"
#include "document/ZVDocument.h"
#include "pageseditor/PDFCollectionView.h"
#include "pageseditor/PDFPagesEditor.h"
#include "pageseditor/PDFPagesModel.h"
#include "pageseditor/PagesEditorConstants.h"
#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSelection.h"
#include "pdfview/ZVPDFView.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace shelltest;
using namespace pagestest;

namespace {

// The Edit menu and its keys while the pages editor hides the document's views: they copy,
// paste, delete and select pages, or do nothing; none of them reaches a view nobody sees.
class PagesEditorEditCommandsTest : public PagesEditorTest {
protected:
    QAction* menuItem(const QString& action) const
    {
        std::function<QAction*(QMenu*)> find = [&](QMenu* menu) -> QAction* {
            for (QAction* item : menu->actions()) {
                if (item->menu()) {
                    if (QAction* found = find(item->menu()))
                        return found;
                } else if (PDFWindowController::menuItemAction(item) == action) {
                    return item;
                }
            }
            return nullptr;
        };
        for (QAction* top : window->window()->menuBar()->actions())
            if (top->menu())
                if (QAction* found = find(top->menu()))
                    return found;
        ADD_FAILURE() << "no item " << action.toStdString();
        return nullptr;
    }
    bool enabled(const QString& action) const
    {
        QAction* item = menuItem(action);
        return item && window->validateMenuItem(item);
    }
    // Chooses the item as a user does: its menu judges it as it opens, then the click.
    void choose(const QString& action) const
    {
        QAction* item = menuItem(action);
        ASSERT_TRUE(item);
        window->validateMenuItem(item);
        item->trigger();
        drainEvents();
    }
    void press(QWidget* widget, QKeySequence::StandardKey key) const
    {
        const QKeyCombination combination = QKeySequence(key)[0];
        QTest::keyClick(widget, combination.key(), combination.keyboardModifiers());
        drainEvents();
    }
    void clickPage(PDFCollectionView* grid, int row) const
    {
        const QRect item = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, item.center());
        drainEvents();
    }
    void waitForPaste() const
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !editor()->isPasting(); }, 60000));
        drainEvents();
    }
    static int freeTexts(ZVPDFView* view)
    {
        int count = 0;
        const auto document = view->document();
        for (int i = 0; document && i < document->pageCount(); ++i)
            for (const auto& annotation : document->pageAtIndex(i)->annotations())
                count += annotation->type() == QStringLiteral("FreeText") ? 1 : 0;
        return count;
    }
    static bool clipboardHoldsPages()
    {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        return data && data->hasFormat(PagesEditor::kPageMimeType);
    }
};

} // namespace

TEST_F(PagesEditorEditCommandsTest, EditKeysAndItemsActOnThePagesNeverOnTheHiddenView)
{
    const QString path = corpusCopy(QStringLiteral("R-intro.pdf"), QStringLiteral("R-intro.pdf"));
    ASSERT_TRUE(openInEditor(path));
    QMainWindow* main = window->window();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    ZVPDFView* view = contents->primaryPDFView();
    ASSERT_TRUE(view && view->document() && !view->isVisible());
    const int pages = view->document()->pageCount();
    // The hidden view holds a text selection (a search match, say); another program copied text.
    view->setCurrentSelection(view->document()->pageAtIndex(0)->selectionForRange(0, 12), false);
    ASSERT_TRUE(view->currentSelection());
    const QString otherText = QStringLiteral("Words copied in another program");
    QApplication::clipboard()->setText(otherText);

    PDFCollectionView* grid = primaryGrid();
    ASSERT_TRUE(grid && grid->isVisible());
    clickPage(grid, 1);
    ASSERT_EQ(QApplication::focusWidget(), grid);
    ASSERT_EQ(grid->selectedRows(), std::vector<int>{1});

    // Text on the clipboard is not pages: Ctrl+V and Edit › Paste add nothing anywhere.
    press(grid, QKeySequence::Paste);
    choose(QStringLiteral("paste:"));
    EXPECT_EQ(freeTexts(view), 0);
    EXPECT_EQ(view->document()->pageCount(), pages);
    EXPECT_EQ(view->zvDocument()->numberOfChanges(), 0);
    EXPECT_FALSE(tabTitles(window).join(u'|').contains(QStringLiteral("* ")));

    // Cut has no meaning for pages, and Find belongs to the hidden views.
    EXPECT_FALSE(enabled(QStringLiteral("cut:")));
    press(grid, QKeySequence::Cut);
    EXPECT_EQ(QApplication::clipboard()->text(), otherText);
    EXPECT_EQ(view->document()->pageCount(), pages);
    EXPECT_FALSE(enabled(QStringLiteral("performFindPanelAction:")));

    // Copy takes the selected page, not the view's text; Paste puts a copy after it.
    press(grid, QKeySequence::Copy);
    EXPECT_TRUE(clipboardHoldsPages());
    press(grid, QKeySequence::Paste);
    waitForPaste();
    EXPECT_EQ(view->document()->pageCount(), pages + 1);
    EXPECT_EQ(freeTexts(view), 0);
    ASSERT_TRUE(enabled(QStringLiteral("undo:")));
    press(grid, QKeySequence::Undo);
    EXPECT_EQ(view->document()->pageCount(), pages);
    choose(QStringLiteral("copy:"));
    EXPECT_TRUE(clipboardHoldsPages());
    choose(QStringLiteral("paste:"));
    waitForPaste();
    EXPECT_EQ(view->document()->pageCount(), pages + 1);
    choose(QStringLiteral("undo:"));
    EXPECT_EQ(view->document()->pageCount(), pages);
    ASSERT_TRUE(enabled(QStringLiteral("redo:")));
    choose(QStringLiteral("redo:"));
    EXPECT_EQ(view->document()->pageCount(), pages + 1);
    choose(QStringLiteral("undo:"));

    // Select All selects every page; Delete asks, then deletes the selected page.
    choose(QStringLiteral("selectAll:"));
    EXPECT_EQ(int(grid->selectedRows().size()), pages);
    clickPage(grid, 1);
    const int asked = confirmations;
    ASSERT_TRUE(enabled(QStringLiteral("delete:")));
    choose(QStringLiteral("delete:"));
    EXPECT_EQ(confirmations, asked + 1);
    EXPECT_EQ(view->document()->pageCount(), pages - 1);

    // The other pane of a split tab: its grid's commands act on its own document.
    const QString secondPath = corpusCopy(QStringLiteral("R-intro.pdf"), QStringLiteral("second.pdf"));
    showSecond(secondPath);
    ZVPDFView* second = contents->secondaryPDFView();
    PDFCollectionView* otherGrid = secondaryGrid();
    ASSERT_TRUE(second && second->document() && otherGrid && otherGrid->isVisible());
    second->setCurrentSelection(second->document()->pageAtIndex(0)->selectionForRange(0, 12), false);
    clickPage(otherGrid, 0);
    ASSERT_EQ(QApplication::focusWidget(), otherGrid);
    QApplication::clipboard()->setText(otherText);
    press(otherGrid, QKeySequence::Paste);
    choose(QStringLiteral("paste:"));
    EXPECT_EQ(freeTexts(second), 0);
    EXPECT_EQ(second->zvDocument()->numberOfChanges(), 0);
    press(otherGrid, QKeySequence::Copy);
    EXPECT_TRUE(clipboardHoldsPages());
    press(otherGrid, QKeySequence::Paste);
    waitForPaste();
    EXPECT_EQ(second->document()->pageCount(), pages + 1);
    EXPECT_EQ(view->document()->pageCount(), pages - 1);
    EXPECT_EQ(freeTexts(view) + freeTexts(second), 0);

    // What is saved holds the page change and no text box.
    ASSERT_TRUE(saveAndWait(view));
    const annottest::QpdfObjects saved(path);
    ASSERT_TRUE(saved.valid());
    for (int page = 0; page < pages - 1; ++page)
        EXPECT_TRUE(saved.annotations(page, QStringLiteral("/FreeText")).empty()) << "page " << page + 1;
}

// Undo and Redo while the pages editor shows: the grid is told at once of the page whose drawing
// they changed (a square drawn on it, taken off, put back), and a tab whose edits are all undone
// (a square, a paste of pages) loses its changed mark and has nothing to save. A change no undo
// takes back (a bookmark) keeps the mark.
TEST_F(PagesEditorEditCommandsTest, UndoAndRedoShowInTheGridAtOnceAndAllUndoneLeavesTheTabUnchanged)
{
    const QString path = corpusCopy(QStringLiteral("pdfjs-tracemonkey.pdf"), QStringLiteral("tracemonkey.pdf"));
    ASSERT_TRUE(openInEditor(path));
    QMainWindow* main = window->window();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    ZVPDFView* view = contents->primaryPDFView();
    PDFCollectionView* grid = primaryGrid();
    ASSERT_TRUE(view && view->document() && grid);
    const int pages = view->document()->pageCount();
    const auto changed = [&] { return tabTitles(window).join(u'|').contains(QStringLiteral("* ")); };
    PDFPagesModel* model = grid->pagesModel();
    QSignalSpy redrawn(model, &QAbstractItemModel::dataChanged);
    const auto firstPageRedrawn = [&] {
        const bool told = std::any_of(redrawn.begin(), redrawn.end(), [](const QList<QVariant>& arguments) {
            return arguments.at(0).toModelIndex().row() == 0;
        });
        redrawn.clear();
        return told;
    };

    auto square = std::make_shared<PDFAnnotationSquare>(QRectF(100, 100, 300, 300));
    square->setColor(Qt::red);
    view->addAnnotation(square, view->document()->pageAtIndex(0));
    drainEvents();
    EXPECT_TRUE(changed());
    EXPECT_TRUE(firstPageRedrawn());
    choose(QStringLiteral("undo:"));
    EXPECT_TRUE(view->document()->pageAtIndex(0)->annotations().empty());
    EXPECT_TRUE(firstPageRedrawn()) << "the grid was not told that the undo changed page 1";
    EXPECT_FALSE(changed()) << "every edit is undone";
    EXPECT_EQ(view->zvDocument()->numberOfChanges(), 0);
    choose(QStringLiteral("redo:"));
    EXPECT_TRUE(firstPageRedrawn()) << "the grid was not told that the redo changed page 1";
    EXPECT_TRUE(changed());
    choose(QStringLiteral("undo:"));
    EXPECT_FALSE(changed());

    // A paste of pages, undone.
    clickPage(grid, 1);
    press(grid, QKeySequence::Copy);
    press(grid, QKeySequence::Paste);
    waitForPaste();
    EXPECT_EQ(view->document()->pageCount(), pages + 1);
    EXPECT_TRUE(changed());
    press(grid, QKeySequence::Undo);
    EXPECT_EQ(view->document()->pageCount(), pages);
    EXPECT_FALSE(changed()) << "the paste is undone";
    EXPECT_EQ(view->zvDocument()->numberOfChanges(), 0);

    // A bookmark stays whatever is undone after it.
    ASSERT_TRUE(view->zvDocument()->addBookmarkWith(view->document()->pageAtIndex(2), QStringLiteral("Kept")));
    view->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(100, 100, 50, 50)),
                        view->document()->pageAtIndex(0));
    drainEvents();
    choose(QStringLiteral("undo:"));
    EXPECT_TRUE(changed()) << "the bookmark is a change still";
    EXPECT_GT(view->zvDocument()->numberOfChanges(), 0);
}

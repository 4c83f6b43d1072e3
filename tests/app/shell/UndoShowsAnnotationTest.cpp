/*
 * Follows one note through two rounds of deletion and undo in a real window, with the view moved
 * far away before each. The deletion goes through the annotation list's context menu and the undo
 * through a Ctrl+Z key click, so focus and window activation matter throughout. Both rounds share
 * the same note, view and list, and the second works only because the first puts the note back on
 * its page with no editor open. Events are drained after each step so that queued work is done
 * before the state is read.
 */
#include "ShellTestSupport.h"
#include "TestSupport.h"

#include "annotations/ZVAnnotationClasses.h"
#include "document/ZVDocument.h"
#include "engine/ZVAnnotationInView.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfview/ZVPDFView.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace shelltest;

namespace {

const QString kNoteText = QStringLiteral("A note far from the page shown");

class UndoShowsAnnotationTest : public ShellTest {
protected:
    // Deletes the note from the annotation list's context menu, as the user does: a right click
    // on its row (which leaves the view where it is), then Delete.
    static void deleteFromListMenu(QAbstractItemView* list)
    {
        int row = -1;
        for (int r = 0; r < list->model()->rowCount() && row < 0; ++r)
            if (list->model()->index(r, 0).data().toString() == kNoteText)
                row = r;
        ASSERT_GE(row, 0);
        // The row's rectangle is in viewport coordinates, and a row scrolled out of sight would
        // give a point outside the viewport that receives the click.
        list->scrollTo(list->model()->index(row, 0));
        const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
        bool chosen = false;
        // Must be set before the event is sent: if the menu runs its own event loop, sendEvent()
        // returns only once the menu closes, and this callback is what closes it. It captures
        // locals by reference, which holds because drainEvents() runs before the function returns.
        QTimer::singleShot(0, list, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* item : menu->actions())
                if (item->text() == QStringLiteral("Delete")) {
                    chosen = true;
                    item->trigger();
                }
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        drainEvents();
        ASSERT_TRUE(chosen);
    }
    // The popover is a window of its own, not a child of the main one, so it is looked for among
    // the application's top-level widgets; null means that none is visible.
    static QWidget* shownPopover()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == QStringLiteral("ZVPopover"))
                return top;
        return nullptr;
    }
};

} // namespace

// Undoing the deletion of a note on a page far from the one shown brings the view to the note
// before its editor opens, so the editor opens beside it inside the window; with the view hidden
// by the pages editor the note comes back without an editor taking the keys.
TEST_F(UndoShowsAnnotationTest, UndoingADeletionGoesToTheAnnotationBeforeItsEditorOpens)
{
    const QString path = folder() + QStringLiteral("/R-exts.pdf");
    ASSERT_FALSE(zvtest::copyFixture(zvtest::corpusPath(QStringLiteral("R-exts.pdf")), path).isEmpty());
    // Adds the owner's write permission to those the copy already has, in case the fixture was
    // copied as read-only.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
    PDFWindowController* window = newWindow();
    QMainWindow* main = window->window();
    main->setGeometry(40, 40, 1100, 800);
    PDFContents* contents = window->openPDFDocumentWithURL(QUrl::fromLocalFile(path), true, true);
    drainEvents();
    ASSERT_TRUE(contents);
    ZVPDFView* view = contents->selectedPDFView();
    ASSERT_TRUE(view && view->document() && view->document()->pageCount() > 150);
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));

    // A note on page 150, its text given, its editor closed.
    const auto page = view->document()->pageAtIndex(149);
    view->goToPage(page);
    auto note = ZVAnnotationText::create(QRectF(300, 500, 24, 24));
    note->setContents(kNoteText);
    view->addAnnotation(note, page);
    drainEvents();
    // Ends any editing that adding the note began, so that an editor seen later can only come from
    // an undo.
    view->commitEditing();
    drainEvents();
    ASSERT_EQ(view->annEditor(), nullptr);
    ASSERT_EQ(note->page(), page);

    contents->setIsSidebarHidden(false);
    contents->setSidebarMode(PDFSidebarMode::annotations);
    drainEvents();
    auto* list = contents->view()->findChild<QAbstractItemView*>(QStringLiteral("PDFSidebar_Ann"));
    ASSERT_TRUE(list && list->isVisible());

    struct Case {
        const char* name;
        bool inPagesEditor;
    };
    for (const Case& c : {Case{"in the page view", false}, Case{"behind the pages editor", true}}) {
        SCOPED_TRACE(c.name);
        // Page index 99 is 50 pages before the note's 149, so reaching 149 later shows that the
        // undo moved the view.
        view->goToPage(view->document()->pageAtIndex(99));
        drainEvents();
        ASSERT_EQ(view->currentPageIndex(), 99);
        deleteFromListMenu(list);
        // A failed ASSERT inside the helper leaves only the helper, so this check is what stops
        // the test when the note was not deleted.
        ASSERT_EQ(note->page(), nullptr);
        ASSERT_EQ(view->currentPageIndex(), 99);
        // The widget that gets Ctrl+Z: the list in the first round, the page grid in the second,
        // where the page view is hidden.
        QWidget* keys = list;
        if (c.inPagesEditor) {
            contents->setIsPagesEditingMode(true);
            drainEvents();
            keys = main->findChild<QAbstractItemView*>(QStringLiteral("primaryPageGrid"));
            ASSERT_TRUE(keys && keys->isVisible());
        }
        main->activateWindow();
        keys->setFocus(Qt::OtherFocusReason);
        drainEvents();
        QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier);
        drainEvents();
        // Gives short timers a chance to run, so that an editor opening late is seen in both
        // rounds, including the one where none may open.
        QTest::qWait(50);
        drainEvents();
        ASSERT_EQ(note->page(), page);
        EXPECT_EQ(view->currentPageIndex(), 149);

        if (c.inPagesEditor) {
            EXPECT_EQ(view->annEditor(), nullptr);
            EXPECT_EQ(shownPopover(), nullptr);
            contents->setIsPagesEditingMode(false);
            drainEvents();
            continue;
        }
        // The note shows, and its editor beside it inside the window, with the keys.
        EXPECT_FALSE(YExtensions::shownRectOfAnnotation(*view, note).isEmpty());
        ASSERT_TRUE(view->annEditor());
        QWidget* popover = shownPopover();
        ASSERT_TRUE(popover);
        EXPECT_TRUE(main->frameGeometry().contains(popover->frameGeometry()))
            << "window " << main->frameGeometry().x() << "," << main->frameGeometry().y() << " "
            << main->frameGeometry().width() << "x" << main->frameGeometry().height() << ", popover "
            << popover->frameGeometry().x() << "," << popover->frameGeometry().y();
        // Closes the editor before the next round; the note must stay on its page, since that
        // round deletes it again.
        view->commitEditing();
        drainEvents();
        ASSERT_EQ(note->page(), page);
    }
}

#include "shell/ZVEditMenuCommands.h"

#include "desktop/ClipboardFormats.h"
#include "engine/YPDFView.h"
#include "foundation/UndoManager.h"
#include "pageseditor/PDFCollectionView.h"
#include "pageseditor/PDFPageOperations.h"
#include "pageseditor/PDFPagesEditor.h"
#include "pdfview/ZVPDFView.h"
#include "shell/PDFContents.h"
#include "shell/bars/PDFContentsConainer.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

YPDFView* enclosingView(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* view = qobject_cast<YPDFView*>(w))
            return view;
    return nullptr;
}

// The pages editor that runs a page grid's commands.
PDFPagesEditor* editorOfGrid(const PDFCollectionView* grid)
{
    return grid ? dynamic_cast<PDFPagesEditor*>(grid->gridDelegate()) : nullptr;
}

UndoManager* undoManagerOfGrid(const PDFCollectionView* grid)
{
    return grid ? PDFPageOperations::undoManagerOf(grid->pdfView()) : nullptr;
}

// A page grid's commands are its pages': Copy and Paste copy and paste pages, Delete deletes
// them (asking first), Select All selects every page, Undo and Redo take the steps of the grid's
// view. Cut has no meaning for pages.
bool validateInGrid(ZVEditCommand command, const PDFCollectionView* grid, QString* title)
{
    const PDFPagesEditor* editor = editorOfGrid(grid);
    if (!editor)
        return false;
    if (command == ZVEditCommand::undo || command == ZVEditCommand::redo) {
        const UndoManager* undo = undoManagerOfGrid(grid);
        if (undo && title)
            *title = command == ZVEditCommand::undo ? undo->undoMenuItemTitle() : undo->redoMenuItemTitle();
        return undo && !editor->isPasting() && (command == ZVEditCommand::undo ? undo->canUndo() : undo->canRedo());
    }
    if (command == ZVEditCommand::copy)
        return grid->hasSelectedRows();
    if (command == ZVEditCommand::remove)
        return grid->hasSelectedRows() && !editor->isPasting();
    if (command == ZVEditCommand::paste)
        return !editor->isPasting();
    if (command == ZVEditCommand::selectAll)
        return grid->itemCount() > 0;
    return false;
}

void performInGrid(ZVEditCommand command, PDFCollectionView* grid)
{
    PDFPagesEditor* editor = editorOfGrid(grid);
    if (command == ZVEditCommand::undo)
        undoManagerOfGrid(grid)->undo();
    else if (command == ZVEditCommand::redo)
        undoManagerOfGrid(grid)->redo();
    else if (command == ZVEditCommand::copy)
        editor->copy();
    else if (command == ZVEditCommand::paste)
        editor->paste();
    else if (command == ZVEditCommand::remove)
        editor->deletePages();
    else if (command == ZVEditCommand::selectAll)
        grid->selectAll();
}

bool isTextEditor(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
           || qobject_cast<const QPlainTextEdit*>(widget);
}

bool isMultipleSelectionList(const QWidget* widget)
{
    const auto* list = qobject_cast<const QAbstractItemView*>(widget);
    return list && list->selectionMode() != QAbstractItemView::SingleSelection
           && list->selectionMode() != QAbstractItemView::NoSelection;
}

// The command a list runs from its own Delete key (the sidebar's lists delete their selected
// annotation, bookmark or outline item with it); Edit › Delete runs the same one.
QAction* listDeleteCommand(const QWidget* widget)
{
    const auto* list = qobject_cast<const QAbstractItemView*>(widget);
    if (!list)
        return nullptr;
    for (QAction* action : list->actions())
        if (action->shortcuts().contains(QKeySequence(Qt::Key_Delete)))
            return action;
    return nullptr;
}

void deleteInTextEditor(QWidget* target)
{
    if (auto* edit = qobject_cast<QLineEdit*>(target)) {
        edit->del();
        return;
    }
    auto remove = [](auto* editor) {
        if (editor->isReadOnly())
            return;
        QTextCursor cursor = editor->textCursor();
        cursor.deleteChar();
        editor->setTextCursor(cursor);
    };
    if (auto* edit = qobject_cast<QTextEdit*>(target))
        remove(edit);
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(target))
        remove(edit);
}

// The note or text box being edited in the view, if any.
ZVAnnotationEditor* openEditor(const YPDFView* view)
{
    const auto* application = qobject_cast<const ZVPDFView*>(view);
    return application ? application->annEditor().get() : nullptr;
}

// Undo and Redo reach an open note's or text box's typing first, as their keys do: the field
// while it has steps of its own, the document's steps (the editing closed first) after.
QWidget* undoTargetOfOpenEditor(ZVEditCommand command, const YPDFView* view)
{
    if (command != ZVEditCommand::undo && command != ZVEditCommand::redo)
        return nullptr;
    ZVAnnotationEditor* editor = openEditor(view);
    QPlainTextEdit* field = editor ? editor->textView() : nullptr;
    return field && !editor->passesStepToDocument(command == ZVEditCommand::undo) ? field : nullptr;
}

void performInView(ZVEditCommand command, YPDFView* view)
{
    if (command == ZVEditCommand::undo || command == ZVEditCommand::redo) {
        if (ZVAnnotationEditor* editor = openEditor(view))
            editor->runDocumentStep(command == ZVEditCommand::undo);
        else if (command == ZVEditCommand::undo)
            view->undoManager()->undo();
        else
            view->undoManager()->redo();
    } else if (command == ZVEditCommand::selectAll) {
        view->selectAll();
    } else if (auto* application = qobject_cast<ZVPDFView*>(view)) {
        if (command == ZVEditCommand::copy)
            application->copy(nullptr);
        else if (command == ZVEditCommand::cut)
            application->cut(nullptr);
        else if (command == ZVEditCommand::paste)
            application->paste(nullptr);
        else if (command == ZVEditCommand::remove)
            application->deleteSelection(nullptr);
    }
}

bool validateLineEdit(ZVEditCommand command, const QLineEdit* edit)
{
    if (command == ZVEditCommand::undo)
        return edit->isUndoAvailable();
    if (command == ZVEditCommand::redo)
        return edit->isRedoAvailable();
    if (command == ZVEditCommand::cut || command == ZVEditCommand::remove)
        return edit->hasSelectedText() && !edit->isReadOnly() && edit->echoMode() == QLineEdit::Normal;
    if (command == ZVEditCommand::copy)
        return edit->hasSelectedText() && edit->echoMode() == QLineEdit::Normal;
    if (command == ZVEditCommand::paste)
        return !edit->isReadOnly() && ClipboardFormats::offersText();
    return !edit->text().isEmpty();
}

} // namespace

namespace ZVEditMenuCommands {

const char* name(ZVEditCommand command)
{
    // In the enum's order.
    static constexpr const char* names[] = {"undo:", "redo:", "cut:", "copy:", "paste:", "delete:", "selectAll:"};
    return names[int(command)];
}

QWidget* fallback(PDFContents* tab)
{
    if (!tab)
        return nullptr;
    if (!tab->isPagesEditingMode())
        return tab->selectedPDFView();
    const PDFContentsConainer* container = tab->contentsContainer();
    const PDFPagesEditor* editor = container ? container->pagesEditor() : nullptr;
    return editor && editor->isViewLoaded() ? editor->selectedCollectionView() : nullptr;
}

QWidget* target(ZVEditCommand command, QWidget* window, QWidget* fallback)
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && window && focus->window() == window) {
        // A view the pages editor hides may keep the focus Qt gave it; a command sent there
        // would change a page nobody sees.
        if (YPDFView* view = enclosingView(focus); view && view->isVisible()) {
            if (QWidget* field = undoTargetOfOpenEditor(command, view))
                return field;
            return view;
        }
        if (isTextEditor(focus))
            return focus;
        if (auto* grid = qobject_cast<PDFCollectionView*>(focus))
            return grid;
        // A list takes Select All, and Delete when it deletes its rows; its other commands are
        // the document's.
        if (command == ZVEditCommand::selectAll && qobject_cast<QAbstractItemView*>(focus))
            return focus;
        if (command == ZVEditCommand::remove && listDeleteCommand(focus))
            return focus;
    }
    // A note's popover is a window of its own: its typing comes first all the same.
    if (auto* view = qobject_cast<YPDFView*>(fallback))
        if (QWidget* field = undoTargetOfOpenEditor(command, view))
            return field;
    return fallback;
}

bool validate(ZVEditCommand command, QWidget* target, QString* title)
{
    if (command == ZVEditCommand::undo && title)
        *title = QCoreApplication::translate("ZVEditMenuCommands", "Undo");
    if (command == ZVEditCommand::redo && title)
        *title = QCoreApplication::translate("ZVEditMenuCommands", "Redo");
    if (!target)
        return false;
    if (auto* view = qobject_cast<YPDFView*>(target)) {
        UndoManager* undo = view->undoManager();
        if (command == ZVEditCommand::undo) {
            if (undo && title)
                *title = undo->undoMenuItemTitle();
            return undo && undo->canUndo();
        }
        if (command == ZVEditCommand::redo) {
            if (undo && title)
                *title = undo->redoMenuItemTitle();
            return undo && undo->canRedo();
        }
        return view->document() && view->validateMenuAction(QString::fromLatin1(name(command)));
    }
    if (auto* grid = qobject_cast<PDFCollectionView*>(target))
        return validateInGrid(command, grid, title);
    if (auto* edit = qobject_cast<QLineEdit*>(target))
        return validateLineEdit(command, edit);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(target);
        edit && (command == ZVEditCommand::undo || command == ZVEditCommand::redo))
        return command == ZVEditCommand::undo ? edit->document()->isUndoAvailable()
                                              : edit->document()->isRedoAvailable();
    if (auto* list = qobject_cast<QAbstractItemView*>(target)) {
        if (command == ZVEditCommand::remove) {
            const QAction* listCommand = listDeleteCommand(list);
            return listCommand && listCommand->isEnabled() && list->selectionModel()
                   && list->selectionModel()->hasSelection();
        }
        return command == ZVEditCommand::selectAll && isMultipleSelectionList(list) && list->model()
               && list->model()->rowCount(list->rootIndex()) > 0;
    }
    return isTextEditor(target);
}

void perform(ZVEditCommand command, QWidget* target)
{
    if (!target || !validate(command, target, nullptr))
        return;
    if (auto* view = qobject_cast<YPDFView*>(target)) {
        performInView(command, view);
        return;
    }
    if (auto* grid = qobject_cast<PDFCollectionView*>(target)) {
        performInGrid(command, grid);
        return;
    }
    if (command == ZVEditCommand::remove) {
        if (QAction* listCommand = listDeleteCommand(target))
            listCommand->trigger();
        else
            deleteInTextEditor(target);
        return;
    }
    // Text fields and lists have a slot of the command's name (undo, copy, selectAll, ...).
    const QByteArray slot = QByteArray(name(command)).chopped(1);
    QMetaObject::invokeMethod(target, slot.constData());
}

} // namespace ZVEditMenuCommands

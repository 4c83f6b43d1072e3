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
bool validateInGrid(const QString& action, const PDFCollectionView* grid, QString* title)
{
    const PDFPagesEditor* editor = editorOfGrid(grid);
    if (!editor)
        return false;
    if (action == u"undo:" || action == u"redo:") {
        const UndoManager* undo = undoManagerOfGrid(grid);
        if (undo && title)
            *title = action == u"undo:" ? undo->undoMenuItemTitle() : undo->redoMenuItemTitle();
        return undo && !editor->isPasting() && (action == u"undo:" ? undo->canUndo() : undo->canRedo());
    }
    if (action == u"copy:")
        return grid->hasSelectedRows();
    if (action == u"delete:")
        return grid->hasSelectedRows() && !editor->isPasting();
    if (action == u"paste:")
        return !editor->isPasting();
    if (action == u"selectAll:")
        return grid->itemCount() > 0;
    return false;
}

void performInGrid(const QString& action, PDFCollectionView* grid)
{
    PDFPagesEditor* editor = editorOfGrid(grid);
    if (action == u"undo:")
        undoManagerOfGrid(grid)->undo();
    else if (action == u"redo:")
        undoManagerOfGrid(grid)->redo();
    else if (action == u"copy:")
        editor->copy();
    else if (action == u"paste:")
        editor->paste();
    else if (action == u"delete:")
        editor->deletePages();
    else if (action == u"selectAll:")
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
QWidget* undoTargetOfOpenEditor(const QString& action, const YPDFView* view)
{
    if (action != u"undo:" && action != u"redo:")
        return nullptr;
    ZVAnnotationEditor* editor = openEditor(view);
    QPlainTextEdit* field = editor ? editor->textView() : nullptr;
    return field && !editor->passesStepToDocument(action == u"undo:") ? field : nullptr;
}

void performInView(const QString& action, YPDFView* view)
{
    if (action == u"undo:" || action == u"redo:") {
        if (ZVAnnotationEditor* editor = openEditor(view))
            editor->runDocumentStep(action == u"undo:");
        else if (action == u"undo:")
            view->undoManager()->undo();
        else
            view->undoManager()->redo();
    } else if (action == u"selectAll:") {
        view->selectAll();
    } else if (auto* application = qobject_cast<ZVPDFView*>(view)) {
        if (action == u"copy:")
            application->copy(nullptr);
        else if (action == u"cut:")
            application->cut(nullptr);
        else if (action == u"paste:")
            application->paste(nullptr);
        else if (action == u"delete:")
            application->deleteSelection(nullptr);
    }
}

bool validateLineEdit(const QString& action, const QLineEdit* edit)
{
    if (action == u"undo:")
        return edit->isUndoAvailable();
    if (action == u"redo:")
        return edit->isRedoAvailable();
    if (action == u"cut:" || action == u"delete:")
        return edit->hasSelectedText() && !edit->isReadOnly() && edit->echoMode() == QLineEdit::Normal;
    if (action == u"copy:")
        return edit->hasSelectedText() && edit->echoMode() == QLineEdit::Normal;
    if (action == u"paste:")
        return !edit->isReadOnly() && ClipboardFormats::offersText();
    return !edit->text().isEmpty();
}

} // namespace

namespace ZVEditMenuCommands {

bool isEditCommand(const QString& action)
{
    static const QStringList commands = {
        QStringLiteral("undo:"),  QStringLiteral("redo:"),   QStringLiteral("cut:"),      QStringLiteral("copy:"),
        QStringLiteral("paste:"), QStringLiteral("delete:"), QStringLiteral("selectAll:")};
    return commands.contains(action);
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

QWidget* target(const QString& action, QWidget* window, QWidget* fallback)
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && window && focus->window() == window) {
        // A view the pages editor hides may keep the focus Qt gave it; a command sent there
        // would change a page nobody sees.
        if (YPDFView* view = enclosingView(focus); view && view->isVisible()) {
            if (QWidget* field = undoTargetOfOpenEditor(action, view))
                return field;
            return view;
        }
        if (isTextEditor(focus))
            return focus;
        if (auto* grid = qobject_cast<PDFCollectionView*>(focus))
            return grid;
        // A list takes Select All, and Delete when it deletes its rows; its other commands are
        // the document's.
        if (action == u"selectAll:" && qobject_cast<QAbstractItemView*>(focus))
            return focus;
        if (action == u"delete:" && listDeleteCommand(focus))
            return focus;
    }
    // A note's popover is a window of its own: its typing comes first all the same.
    if (auto* view = qobject_cast<YPDFView*>(fallback))
        if (QWidget* field = undoTargetOfOpenEditor(action, view))
            return field;
    return fallback;
}

bool validate(const QString& action, QWidget* target, QString* title)
{
    if (action == u"undo:" && title)
        *title = QCoreApplication::translate("ZVEditMenuCommands", "Undo");
    if (action == u"redo:" && title)
        *title = QCoreApplication::translate("ZVEditMenuCommands", "Redo");
    if (!target)
        return false;
    if (auto* view = qobject_cast<YPDFView*>(target)) {
        UndoManager* undo = view->undoManager();
        if (action == u"undo:") {
            if (undo && title)
                *title = undo->undoMenuItemTitle();
            return undo && undo->canUndo();
        }
        if (action == u"redo:") {
            if (undo && title)
                *title = undo->redoMenuItemTitle();
            return undo && undo->canRedo();
        }
        return view->document() && view->validateMenuAction(action);
    }
    if (auto* grid = qobject_cast<PDFCollectionView*>(target))
        return validateInGrid(action, grid, title);
    if (auto* edit = qobject_cast<QLineEdit*>(target))
        return validateLineEdit(action, edit);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(target); edit && (action == u"undo:" || action == u"redo:"))
        return action == u"undo:" ? edit->document()->isUndoAvailable() : edit->document()->isRedoAvailable();
    if (auto* list = qobject_cast<QAbstractItemView*>(target)) {
        if (action == u"delete:") {
            const QAction* command = listDeleteCommand(list);
            return command && command->isEnabled() && list->selectionModel() && list->selectionModel()->hasSelection();
        }
        return action == u"selectAll:" && isMultipleSelectionList(list) && list->model()
               && list->model()->rowCount(list->rootIndex()) > 0;
    }
    return isTextEditor(target);
}

void perform(const QString& action, QWidget* target)
{
    if (!target || !validate(action, target, nullptr))
        return;
    if (auto* view = qobject_cast<YPDFView*>(target)) {
        performInView(action, view);
        return;
    }
    if (auto* grid = qobject_cast<PDFCollectionView*>(target)) {
        performInGrid(action, grid);
        return;
    }
    if (action == u"delete:") {
        if (QAction* command = listDeleteCommand(target))
            command->trigger();
        else
            deleteInTextEditor(target);
        return;
    }
    // Text fields and lists have a slot of the command's name (undo, copy, selectAll, ...).
    const QByteArray slot = action.chopped(1).toLatin1();
    QMetaObject::invokeMethod(target, slot.constData());
}

} // namespace ZVEditMenuCommands

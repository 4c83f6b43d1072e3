#include "shell/ZVEditCommands.h"

#include "engine/YPDFView.h"
#include "foundation/UndoManager.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

YPDFView* enclosingView(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* view = qobject_cast<YPDFView*>(w))
            return view;
    return nullptr;
}

bool isTextEditor(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
           || qobject_cast<const QPlainTextEdit*>(widget);
}

// The key the view itself answers with the command.
QKeyEvent keyFor(const QString& action, QEvent::Type type)
{
    if (action == u"delete:")
        return QKeyEvent(type, Qt::Key_Delete, Qt::NoModifier);
    const Qt::Key key = action == u"cut:"      ? Qt::Key_X
                        : action == u"copy:"   ? Qt::Key_C
                        : action == u"paste:"  ? Qt::Key_V
                                               : Qt::Key_A;
    return QKeyEvent(type, key, Qt::ControlModifier);
}

void sendKey(const QString& action, QWidget* target)
{
    QKeyEvent press = keyFor(action, QEvent::KeyPress);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release = keyFor(action, QEvent::KeyRelease);
    QCoreApplication::sendEvent(target, &release);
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
    if (action == u"paste:") {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        return !edit->isReadOnly() && data && data->hasText();
    }
    return !edit->text().isEmpty();
}

} // namespace

namespace ZVEditCommands {

bool isEditCommand(const QString& action)
{
    static const QStringList commands = {QStringLiteral("undo:"), QStringLiteral("redo:"),  QStringLiteral("cut:"),
                                         QStringLiteral("copy:"), QStringLiteral("paste:"), QStringLiteral("delete:"),
                                         QStringLiteral("selectAll:")};
    return commands.contains(action);
}

QWidget* target(QWidget* window, QWidget* fallback)
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && window && focus->window() == window) {
        if (YPDFView* view = enclosingView(focus))
            return view;
        if (isTextEditor(focus))
            return focus;
    }
    return fallback;
}

bool validate(const QString& action, QWidget* target, QString* title)
{
    if (action == u"undo:" && title)
        *title = QCoreApplication::translate("ZVEditCommands", "Undo");
    if (action == u"redo:" && title)
        *title = QCoreApplication::translate("ZVEditCommands", "Redo");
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
    if (auto* edit = qobject_cast<QLineEdit*>(target))
        return validateLineEdit(action, edit);
    return isTextEditor(target);
}

void perform(const QString& action, QWidget* target)
{
    if (!target || !validate(action, target, nullptr))
        return;
    if (auto* view = qobject_cast<YPDFView*>(target)) {
        if (action == u"undo:")
            view->undoManager()->undo();
        else if (action == u"redo:")
            view->undoManager()->redo();
        else
            sendKey(action, view);
        return;
    }
    if (action == u"delete:") {
        sendKey(action, target);
        return;
    }
    const QByteArray slot = action.chopped(1).toLatin1();
    QMetaObject::invokeMethod(target, slot.constData());
}

} // namespace ZVEditCommands

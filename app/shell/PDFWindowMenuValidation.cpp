// Whether each menu item can be chosen now, and its check mark and title. In each group of
// choices (tool, page layout, split, sidebar tab, zoom, theme) the item naming the state already
// in force is checked and cannot be chosen again.

#include "shell/PDFWindowController.h"

#include "document/ZVDocument.h"
#include "document/ZVPage.h"
#include "pdfview/ZVPDFView.h"
#include "shell/PDFContents.h"
#include "shell/ZVEditMenuCommands.h"
#include "shell/ZVFeedbackPage.h"
#include "shell/ZVMenuItem.h"
#include "tabwin/TabStripModel.h"
#include "theme/ZVThemeProvider.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QWindow>

#include <algorithm>

namespace {

// An item of a group: checked and disabled while it names the state in force.
bool chooseUnlessCurrent(QAction* item, bool isCurrent)
{
    item->setChecked(isCurrent);
    return !isCurrent;
}

bool validateDocumentItem(QAction* item, const QString& action, PDFContents& contents, ZVPDFView& view,
                          ZVDocument& document)
{
    const int tag = ZVSenderTag(item);
    if (action == u"PDF_saveDocument:")
        return document.numberOfChanges() > 0;
    if (action == u"PDF_saveDocumentAs:" || action == u"PDF_showInFinder:")
        return !document.fileURL().isEmpty();
    if (action == u"PDF_onChangeToolMode:")
        return chooseUnlessCurrent(item, tag == int(contents.toolMode()));
    if (action == u"PDF_onChangeDisplayMode:") {
        const PDFDisplayMode mode = view.displayMode();
        return chooseUnlessCurrent(item, (tag == 0 && mode == kPDFDisplaySinglePageContinuous)
                                             || (tag == 1 && mode == kPDFDisplayTwoUpContinuous));
    }
    if (action == u"PDF_onChangeSplitMode:")
        return chooseUnlessCurrent(item, tag == int(contents.splitMode()));
    if (action == u"PDF_onChangeSidebarMode:")
        return chooseUnlessCurrent(item, tag == int(contents.sidebarMode()));
    if (action == u"PDF_onShowSidebar:") {
        item->setText(contents.isSidebarHidden() ? QObject::tr("&Show") : QObject::tr("&Hide"));
        return true;
    }
    if (action == u"PDF_onZoom100:")
        return chooseUnlessCurrent(item, view.scaleMode() == PDFViewScaleMode::none && view.scaleFactor() == 1.0);
    if (action == u"PDF_onZoomFitWidth:")
        return chooseUnlessCurrent(item, view.scaleMode() == PDFViewScaleMode::fitWidth);
    if (action == u"PDF_onZoomFitPage:")
        return chooseUnlessCurrent(item, view.scaleMode() == PDFViewScaleMode::fitPage);
    if (action == u"PDF_onAddBookmark:") {
        // One bookmark per page.
        const auto page = view.currentPage();
        const auto* zvPage = dynamic_cast<const ZVPage*>(page.get());
        return zvPage && !zvPage->isBookmarked();
    }
    return true;
}

} // namespace

QString PDFWindowController::menuItemAction(const QAction* item)
{
    return ZVMenuItemAction(item);
}

bool PDFWindowController::validateMenuItem(QAction* item)
{
    if (!item)
        return false;
    const QString action = menuItemAction(item);
    bool enabled = false;
    if (action.isEmpty()) {
        enabled = false;
    } else if (action.startsWith(u"PDF_")) {
        item->setChecked(false);
        PDFContents* contents = selectedPDFContents();
        ZVPDFView* view = contents ? contents->selectedPDFView() : nullptr;
        const auto document = view ? view->zvDocument() : nullptr;
        if (contents && view && document && !contents->isPagesEditingMode())
            enabled = validateDocumentItem(item, action, *contents, *view, *document);
    } else if (action == u"onChangeTheme:") {
        const ZVTheme* current = ZVThemeProvider::current();
        enabled = chooseUnlessCurrent(item, current && ZVSenderTag(item) == current->id());
    } else if (ZVEditMenuCommands::isEditCommand(action)) {
        QString title = item->text();
        QWidget* fallback = ZVEditMenuCommands::fallback(selectedPDFContents());
        enabled = ZVEditMenuCommands::validate(action, ZVEditMenuCommands::target(action, window(), fallback), &title);
        // Undo and Redo are renamed after the step they take ("Undo Move"); their access letter
        // stays first, and an ampersand in the step's name is shown as one.
        if (action == u"undo:" || action == u"redo:")
            title = u'&' + QString(title).replace(u'&', QStringLiteral("&&"));
        item->setText(title);
    } else if (action == u"performMoveTabToNewWindowAction:") {
        enabled = canMoveTabToNewWindow(tabStripModel()->selectedIndex());
    } else if (action == u"performFindPanelAction:") {
        const PDFContents* contents = selectedPDFContents();
        enabled = !contents || !contents->isPagesEditingMode();
    } else if (action == u"onSendFeedback:") {
        enabled = !ZVFeedbackPage::url().isEmpty();
    } else {
        enabled = true;
    }
    item->setEnabled(enabled);
    return enabled;
}

void PDFWindowController::validateMenuItems()
{
    QMainWindow* main = window();
    if (!main)
        return;
    for (QAction* item : main->menuBar()->findChildren<QAction*>())
        if (!item->isSeparator() && !item->menu())
            validateMenuItem(item);
}

bool PDFWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // A key that reaches this window's surface proves the window has the keyboard. After a modal
    // panel closes, X may hand the focus back before Qt has done with the panel, and Qt then
    // counts no window active: keys still arrive, but no control shows the focus and Tab goes
    // nowhere. The window takes its place as the active one before the key is delivered.
    if (event->type() == QEvent::KeyPress && !QApplication::activeWindow() && window()
        && watched == static_cast<QObject*>(window()->windowHandle()) && !QApplication::activeModalWidget()
        && !QApplication::activePopupWidget())
        QApplication::setActiveWindow(window());
    // The controls' order for Tab is put right the moment Tab is pressed, before Qt follows it:
    // bars and panes shown, hidden and moved between tabs leave the window's chain in the order
    // they came.
    if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            && static_cast<QWidget*>(watched)->window() == window())
            arrangeTabOrder();
    }
    // Only the items the key could fire are judged: judging Paste asks the clipboard's owner,
    // which no other key should wait for.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()) {
        QMainWindow* main = window();
        if (main && static_cast<QWidget*>(watched)->window() == main) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            for (QAction* item : main->menuBar()->findChildren<QAction*>()) {
                const QList<QKeySequence> keys = item->shortcuts();
                if (std::any_of(keys.begin(), keys.end(),
                                [key](const QKeySequence& sequence) { return sequence[0].key() == key; }))
                    validateMenuItem(item);
            }
        }
    }
    return TabWindowController::eventFilter(watched, event);
}

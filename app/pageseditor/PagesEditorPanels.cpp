/*
 * Fills the table of replaceable functions with ones that open real dialogs, and holds the table
 * in force. Callers go through current(), which starts as a copy of standard(); a replaced entry
 * therefore leaves standard() unchanged.
 */
#include "pageseditor/PagesEditorPanels.h"

#include "desktop/FileDialog.h"
#include "desktop/FileManager.h"
#include "document/ZVAlertPresenter.h"
#include "foundation/FileNames.h"

#include <QApplication>
#include <QFileDialog>

PagesEditorPanels PagesEditorPanels::standard()
{
    PagesEditorPanels panels;
    panels.chooseFiles = [](const QString& title, const QString& nameFilter) {
        FileDialog dialog(QApplication::activeWindow(), title);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilter(nameFilter);
        // Cancelling gives an empty list, so callers need no separate cancelled state.
        return dialog.exec() == QDialog::Accepted ? dialog.chosenFileURLs() : QList<QUrl>();
    };
    panels.chooseSaveURL = [](const QString& suggestedPath) {
        FileDialog dialog(QApplication::activeWindow(), QObject::tr("Extract Pages"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QObject::tr("PDF files (*.pdf)"));
        dialog.selectFile(FileNames::displayedFileName(suggestedPath));
        const QList<QUrl> chosen = dialog.exec() == QDialog::Accepted ? dialog.chosenFileURLs() : QList<QUrl>();
        // Anything but exactly one chosen file counts as cancelled and gives an empty URL.
        return chosen.size() == 1 ? chosen.constFirst() : QUrl();
    };
    panels.confirm = [](const QString& message, const QString& details, const QString& button) {
        ZVAlert alert;
        alert.messageText = message;
        alert.informativeText = details;
        alert.buttons = {button, QObject::tr("Cancel")};
        // Index into the buttons above: Escape answers as Cancel does, so confirm returns true
        // only for button 0, the one the caller named.
        alert.escapeButton = 1;
        return ZVAlertPresenter::current().runModal(alert) == 0;
    };
    panels.report = [](const QString& message, const QString& details) {
        ZVAlert alert;
        alert.style = ZVAlert::Style::critical;
        alert.messageText = message;
        alert.informativeText = details;
        ZVAlertPresenter::current().runModal(alert);
    };
    panels.reveal = [](const QUrl& file) { FileManager::activateFileViewerSelectingURLs({file}); };
    return panels;
}

PagesEditorPanels& PagesEditorPanels::current()
{
    // Built on the first call and returned by reference, so an assignment to an entry lasts for
    // the rest of the run.
    static PagesEditorPanels panels = standard();
    return panels;
}

#include "pageseditor/PagesEditorPanels.h"

#include "desktop/FileManager.h"
#include "document/ZVAlertPresenter.h"
#include "foundation/FileNames.h"

#include <QApplication>
#include <QFileDialog>

PagesEditorPanels PagesEditorPanels::standard()
{
    PagesEditorPanels panels;
    panels.chooseFiles = [](const QString& title, const QString& nameFilter) {
        return QFileDialog::getOpenFileUrls(QApplication::activeWindow(), title, QUrl(), nameFilter);
    };
    panels.chooseSaveURL = [](const QString& suggestedPath) {
        const QUrl chosen =
            QFileDialog::getSaveFileUrl(QApplication::activeWindow(), QObject::tr("Extract Pages"),
                                        FileNames::fileURLFromPath(suggestedPath), QObject::tr("PDF files (*.pdf)"));
        // Qt's own dialog lists a folder whose name is not UTF-8 with U+FFFD.
        return chosen.isLocalFile() ? FileNames::fileURLFromPath(FileNames::pathForShownPath(FileNames::pathFromFileURL(chosen)))
                                    : chosen;
    };
    panels.confirm = [](const QString& message, const QString& details, const QString& button) {
        ZVAlert alert;
        alert.messageText = message;
        alert.informativeText = details;
        alert.buttons = {button, QObject::tr("Cancel")};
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
    static PagesEditorPanels panels = standard();
    return panels;
}

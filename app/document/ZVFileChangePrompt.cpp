#include "document/ZVFileChangePrompt.h"

#include "document/PDFSavingService.h"
#include "document/ZVAlertPresenter.h"
#include "document/ZVDocument.h"
#include "foundation/FileNames.h"

#include <QFileInfo>
#include <QSet>

namespace {

ZVFileChangeActions& installedActions()
{
    static ZVFileChangeActions actions;
    return actions;
}

QString fileName(const ZVDocument& document)
{
    const QUrl url = document.fileURL();
    return url.isLocalFile() ? FileNames::displayedFileName(QFileInfo(FileNames::pathFromFileURL(url)).fileName())
                             : url.toDisplayString();
}

bool confirmDroppingChanges(const ZVDocument& document)
{
    if (document.numberOfChanges() <= 0)
        return true;
    ZVAlert alert;
    alert.style = ZVAlert::Style::warning;
    alert.messageText = QStringLiteral("Reload \u201C%1\u201D and lose the changes made here?").arg(fileName(document));
    alert.informativeText = QStringLiteral("The changes made in this window since it was last saved cannot be "
                                           "brought back.");
    alert.buttons = {QStringLiteral("Reload"), QStringLiteral("Cancel")};
    return ZVAlertPresenter::current().runModal(alert) == 0;
}

void reload(const std::shared_ptr<ZVDocument>& document)
{
    if (!confirmDroppingChanges(*document))
        return;
    // Counted as unchanged first, so that letting the document go does not save it.
    document->setNumberOfChanges(0);
    if (const auto& action = installedActions().reload)
        action(document);
}

QUrl chooseSaveAsURL(const std::shared_ptr<ZVDocument>& document)
{
    const auto& choose = installedActions().chooseSaveAsURL;
    return choose ? choose(document) : QUrl();
}

void saveAs(const std::shared_ptr<ZVDocument>& document)
{
    // The document becomes the chosen file's only once that is written: a save that fails leaves
    // it with its own file, and says so.
    const QUrl url = chooseSaveAsURL(document);
    if (!url.isEmpty())
        document->saveAs(url);
}

// One change is asked about once: the window coming forward after the question does not ask
// again.
void noteAskedAbout(ZVDocument& document)
{
    const QUrl url = document.fileURL();
    if (url.isLocalFile())
        document.setFileChangeAskedAbout(ZVFileIdentity::ofPath(FileNames::pathFromFileURL(url)));
}

ZVAlert changedFileAlert(const ZVDocument& document)
{
    ZVAlert alert;
    alert.style = ZVAlert::Style::warning;
    alert.messageText =
        QStringLiteral("The file \u201C%1\u201D was changed by another program.").arg(fileName(document));
    return alert;
}

void overwrite(const std::shared_ptr<ZVDocument>& document)
{
    document->acceptFileOnDisk();
    document->save();
}

} // namespace

void ZVSetFileChangeActions(ZVFileChangeActions actions)
{
    installedActions() = std::move(actions);
}

void ZVAskAboutFileChange(const std::shared_ptr<ZVDocument>& document, ZVFileChange change)
{
    if (!document || change == ZVFileChange::none)
        return;
    // A save and the window coming forward may both find the change while the question is open
    // (it runs the event loop): it is asked once.
    static QSet<const ZVDocument*> asking;
    if (asking.contains(document.get()))
        return;
    asking.insert(document.get());
    const struct Asked {
        const ZVDocument* document;
        ~Asked() { asking.remove(document); }
    } asked{document.get()};
    // A save finds a change by the file's status alone, which cannot tell a file rewritten in
    // place from one replaced: its bytes can. Answers that write from a rewritten file cannot
    // work and are not offered.
    if (change == ZVFileChange::replaced && document->isFileRewrittenSinceOpening())
        change = ZVFileChange::rewrittenInPlace;
    noteAskedAbout(*document);

    ZVAlert alert = changedFileAlert(*document);
    if (change == ZVFileChange::rewrittenInPlace) {
        alert.informativeText = QStringLiteral(
            "It was rewritten while it was open here, so this window can no longer read it, and its changes "
            "cannot be saved. Reload the file to see its new content.");
        alert.buttons = {QStringLiteral("Reload"), QStringLiteral("Cancel")};
        if (ZVAlertPresenter::current().runModal(alert) == 0)
            reload(document);
        return;
    }
    alert.informativeText = QStringLiteral(
        "Reload shows the other program's version; Save As\u2026 keeps both versions; Overwrite replaces "
        "the other program's version with this one.");
    alert.buttons = {QStringLiteral("Reload"), QStringLiteral("Save As\u2026"), QStringLiteral("Overwrite"),
                     QStringLiteral("Cancel")};
    switch (ZVAlertPresenter::current().runModal(alert)) {
    case 0:
        reload(document);
        break;
    case 1:
        saveAs(document);
        break;
    case 2:
        overwrite(document);
        break;
    default:
        break;
    }
}

ZVFileChangeCloseAnswer ZVAskAboutFileChangeBeforeClosing(const std::shared_ptr<ZVDocument>& document,
                                                          ZVFileChange change, QUrl* chosenURL)
{
    if (!document || change == ZVFileChange::none)
        return ZVFileChangeCloseAnswer::overwrite;
    noteAskedAbout(*document);

    ZVAlert alert = changedFileAlert(*document);
    const QString saveAsTitle = QStringLiteral("Save As\u2026");
    const QString overwriteTitle = QStringLiteral("Overwrite");
    const QString dontSaveTitle = QStringLiteral("Don't Save");
    if (change == ZVFileChange::rewrittenInPlace) {
        alert.informativeText = QStringLiteral(
            "It was rewritten while it was open here, so the changes made in this window cannot be saved. "
            "Don't Save closes the window without them; Cancel keeps it open.");
        alert.buttons = {dontSaveTitle, QStringLiteral("Cancel")};
    } else {
        alert.informativeText = QStringLiteral(
            "Save As\u2026 keeps both versions; Overwrite replaces the other program's version with this one; "
            "Don't Save closes the window without the changes made here.");
        alert.buttons = {saveAsTitle, overwriteTitle, dontSaveTitle, QStringLiteral("Cancel")};
    }
    alert.escapeButton = int(alert.buttons.indexOf(QStringLiteral("Cancel")));
    const int answer = ZVAlertPresenter::current().runModal(alert);
    const QString chosen = answer >= 0 && answer < alert.buttons.size() ? alert.buttons[answer] : QString();
    if (chosen == overwriteTitle)
        return ZVFileChangeCloseAnswer::overwrite;
    if (chosen == dontSaveTitle)
        return ZVFileChangeCloseAnswer::dontSave;
    if (chosen == saveAsTitle) {
        const QUrl url = chooseSaveAsURL(document);
        if (url.isEmpty())
            return ZVFileChangeCloseAnswer::cancel;
        // The panel confirmed replacing the file it named: the document's own.
        if (ZVSavingFileKey(url) == ZVSavingFileKey(document->fileURL()))
            return ZVFileChangeCloseAnswer::overwrite;
        if (chosenURL)
            *chosenURL = url;
        return ZVFileChangeCloseAnswer::saveAs;
    }
    // Cancel, Escape, the alert's close button: only an explicit choice drops or overwrites.
    return ZVFileChangeCloseAnswer::cancel;
}

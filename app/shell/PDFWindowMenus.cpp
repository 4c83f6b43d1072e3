#include "shell/PDFWindowController.h"

#include "document/PDFSavingService.h"
#include "shell/GlobalService.h"
#include "shell/PDFContents.h"
#include "shell/ZVPanelPresenter.h"
#include "tabwin/TabStripModel.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

std::shared_ptr<ZVDocument> selectedDocument(const PDFWindowController& controller)
{
    PDFContents* contents = controller.selectedPDFContents();
    ZVPDFView* view = contents ? contents->selectedPDFView() : nullptr;
    return view ? view->zvDocument() : nullptr;
}

// Save As: the chosen file becomes the document's, and the document is saved into it.
void saveAs(const std::shared_ptr<ZVDocument>& document)
{
    ZVFilePanel panel;
    panel.allowedFileTypes = {QStringLiteral("pdf"), QStringLiteral("PDF")};
    panel.nameFieldStringValue = document->fileURL().isEmpty() ? QStringLiteral("Untitled") : document->title();
    const QUrl chosen = ZVPanelPresenter::current().runSavePanel(panel);
    if (!chosen.isEmpty())
        document->saveAs(chosen);
}

// Save: a changed document with a file goes to the saving service; one without a file is saved
// as a new file.
void save(const std::shared_ptr<ZVDocument>& document)
{
    if (document->fileURL().isEmpty())
        saveAs(document);
    else if (document->numberOfChanges() > 0)
        PDFSavingService::shared().addTask(document);
}

} // namespace

// The window's menu: the commands that open and close tabs and windows, and quit.
void PDFWindowController::buildMenus()
{
    QMenu* file = window()->menuBar()->addMenu(tr("&File"));

    QAction* newTab = file->addAction(tr("New &Tab"), this, &PDFWindowController::openNewTab);
    newTab->setShortcut(QKeySequence::AddTab);
    QAction* newDocument = file->addAction(tr("&New Document"), this, [this] {
        if (GlobalService* service = GlobalService::shared())
            service->onNew();
        else
            newPDFDocument();
    });
    newDocument->setShortcut(QKeySequence::New);
    QAction* open = file->addAction(tr("&Open…"), this, &PDFWindowController::openDocument);
    open->setShortcut(QKeySequence::Open);
    file->addSeparator();

    QAction* saveDocument = file->addAction(tr("&Save"), this, [this] {
        if (const auto document = selectedDocument(*this))
            save(document);
    });
    saveDocument->setShortcut(QKeySequence::Save);
    QAction* saveDocumentAs = file->addAction(tr("Save &As…"), this, [this] {
        if (const auto document = selectedDocument(*this))
            saveAs(document);
    });
    saveDocumentAs->setShortcut(QKeySequence::SaveAs);
    file->addSeparator();

    QAction* closeTab = file->addAction(tr("&Close Tab"), this, [this] { tabStripModel()->closeSelectedTab(); });
    closeTab->setShortcut(QKeySequence::Close);
    QAction* closeWindow = file->addAction(tr("Close &Window"), this, [this] { close(); });
    closeWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    file->addSeparator();

    QAction* quit = file->addAction(tr("&Quit"), this, [] {
        if (GlobalService* service = GlobalService::shared())
            service->terminate();
    });
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
}

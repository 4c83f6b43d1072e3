#include "shell/FileChangeWatch.h"

#include "document/PDFSavingService.h"
#include "document/ZVDocument.h"
#include "document/ZVFileChangePrompt.h"
#include "foundation/FileNames.h"
#include "foundation/MainQueue.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "shell/ZVPanelPresenter.h"
#include "tabwin/TabStripModel.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

std::vector<ZVPDFView*> viewsOf(PDFContents* contents)
{
    std::vector<ZVPDFView*> views;
    for (ZVPDFView* view : {contents->primaryPDFView(), contents->secondaryPDFView()})
        if (view)
            views.push_back(view);
    return views;
}

// Every view, in every window, that shows the document: the file is read anew once, and every
// one of them shows the new document.
void reload(const std::shared_ptr<ZVDocument>& document)
{
    const QUrl url = document->fileURL();
    std::vector<QPointer<ZVPDFView>> views;
    for (TabContents* tab : PDFWindowController::allContents())
        if (auto* contents = qobject_cast<PDFContents*>(tab))
            for (ZVPDFView* view : viewsOf(contents))
                if (view->zvDocument() == document)
                    views.emplace_back(view);
    // All of them let the old document go first: a view loading the file would otherwise be
    // given the old document that another of them still shows. While it has no document, a
    // view waiting for its file keeps that file's name as its title.
    for (const auto& view : views) {
        view->setPendingURL(url);
        view->setDocument(nullptr);
    }
    for (const auto& view : views)
        if (view)
            view->loadDocument(url);
}

QUrl chooseSaveAsURL(const std::shared_ptr<ZVDocument>& document)
{
    ZVFilePanel panel;
    panel.title = QStringLiteral("Save As");
    panel.allowedFileTypes = {QStringLiteral("pdf"), QStringLiteral("PDF")};
    panel.nameFieldStringValue = document->title();
    return ZVPanelPresenter::current().runSavePanel(panel);
}

PDFWindowController* controllerOf(QWindow* window)
{
    if (!window)
        return nullptr;
    for (PDFWindowController* controller : PDFWindowController::all())
        if (controller->window() && controller->window()->windowHandle() == window)
            return controller;
    return nullptr;
}

bool askedAlready(const ZVDocument& document)
{
    const QUrl url = document.fileURL();
    const auto now = url.isLocalFile() ? ZVFileIdentity::ofPath(FileNames::pathFromFileURL(url)) : std::nullopt;
    return document.fileChangeAskedAbout() && now == document.fileChangeAskedAbout();
}

} // namespace

namespace FileChangeWatch {

void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    ZVFileChangeActions actions;
    actions.reload = &reload;
    actions.chooseSaveAsURL = &chooseSaveAsURL;
    ZVSetFileChangeActions(actions);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(app, &QGuiApplication::focusWindowChanged, app,
                         [](QWindow* window) { checkDocumentsOf(controllerOf(window)); });
}

void checkDocumentsOf(PDFWindowController* controller)
{
    if (!controller)
        return;
    QPointer<PDFWindowController> guard(controller);
    // Not inside the activation itself: the question is a window of its own.
    MainQueue::async([guard] {
        if (!guard)
            return;
        TabStripModel* model = guard->tabStripModel();
        std::vector<std::shared_ptr<ZVDocument>> documents;
        for (int i = 0; i < model->count(); ++i)
            if (auto* contents = qobject_cast<PDFContents*>(model->getTabContentsAtIndex(i)))
                for (ZVPDFView* view : viewsOf(contents))
                    // Both panes (or two tabs) may show one document: it is asked about once.
                    if (auto document = view->zvDocument();
                        document && std::ranges::find(documents, document) == documents.end())
                        documents.push_back(document);
        for (const auto& document : documents) {
            // A document being saved is asked about by its save, which finds any change; the
            // save itself moves the file's status meanwhile.
            if (PDFSavingService::shared().hasTaskFor(document.get()))
                continue;
            const ZVFileChange change = document->fileChange();
            if (change != ZVFileChange::none && !askedAlready(*document))
                ZVAskAboutFileChange(document, change);
        }
    });
}

} // namespace FileChangeWatch

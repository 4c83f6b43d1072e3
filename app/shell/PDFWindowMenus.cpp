#include "shell/PDFWindowController.h"

#include "shell/GlobalService.h"
#include "tabwin/TabStripModel.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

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

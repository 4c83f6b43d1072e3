#include "shell/PDFWindowController.h"

#include "VQNotificationCenter.h"
#include "VQViewHelpers.h"
#include "desktop/OpenFileArguments.h"
#include "foundation/MainQueue.h"
#include "shell/GlobalService.h"
#include "shell/NewTabContents.h"
#include "shell/PDFContents.h"
#include "shell/ShellNotifications.h"
#include "shell/ZVPanelPresenter.h"
#include "shell/ZVToolbarController.h"
#include "tabwin/TabStripModel.h"

#include <QMainWindow>
#include <QVBoxLayout>

PDFWindowController::PDFWindowController(Key key)
    : TabWindowController(key)
{
}

PDFWindowController::~PDFWindowController()
{
    VQNotificationCenter::removeObserver(this);
}

void PDFWindowController::commonInit()
{
    TabWindowController::commonInit();
    setWindowFrameAutosaveName(QStringLiteral("PDFMainWindow"));

    auto* banner = new QWidget;
    banner->setObjectName(QStringLiteral("infoBannerContainer"));
    banner->setFixedHeight(0);
    contentLayout()->insertWidget(0, banner);
    banner->hide();
    m_infoBannerContainer = banner;
    buildMenus();

    VQNotificationCenter::addObserver(this, &PDFWindowController::onUserDropFile, Global_UserDidDropFile, window());
    if (GlobalService* service = GlobalService::shared())
        service->setOpenedWindowsChanged(true);

    // One turn later, so that whoever made the window has given it its first tabs.
    QPointer<PDFWindowController> self(this);
    MainQueue::async([self] {
        if (self && !self->isClosed())
            VQNotificationCenter::post(PDFWindow_DidCreate, self.data());
    });
}

QString PDFWindowController::nibName() const
{
    return QStringLiteral("PDFWindow");
}

TabContents* PDFWindowController::createBlankTabContents()
{
    return new NewTabContents;
}

ContentsToolbarController* PDFWindowController::createToolbarController()
{
    return new ZVToolbarController;
}

TabWindowController* PDFWindowController::createWindowForDetachedTab()
{
    return TabWindowController::create<PDFWindowController>();
}

// ---- State -------------------------------------------------------------------------------

ZVContents* PDFWindowController::selectedContents() const
{
    return qobject_cast<ZVContents*>(tabStripModel()->getSelectedTabContents());
}

PDFContents* PDFWindowController::selectedPDFContents() const
{
    return qobject_cast<PDFContents*>(tabStripModel()->getSelectedTabContents());
}

ZVToolbarController* PDFWindowController::toolbarController() const
{
    return qobject_cast<ZVToolbarController*>(contentsToolbarController());
}

// ---- Closing -------------------------------------------------------------------------------

bool PDFWindowController::shouldCloseContentsAt(int index)
{
    if (m_isClosingTabByUser && tabStripModel()->count() == 1)
        VQNotificationCenter::post(PDFWindow_ShouldClose, this);
    return TabWindowController::shouldCloseContentsAt(index);
}

bool PDFWindowController::windowShouldClose(QObject* sender)
{
    // A prompt runs an event loop; the window may be gone when it returns, and files handed
    // over meanwhile must not land in it.
    const GlobalService::ClosingScope closing;
    QPointer<PDFWindowController> self(this);
    m_isClosingTabByUser = false;
    if (!closeTabsForWindowClose()) {
        if (self)
            m_isClosingTabByUser = true;
        return false;
    }
    if (GlobalService* service = GlobalService::shared())
        service->setOpenedWindowsChanged(true);
    VQNotificationCenter::post(PDFWindow_ShouldClose, this);
    if (!self)
        return true;
    orderOut();
    const bool agreed = TabWindowController::windowShouldClose(sender);
    m_isClosingTabByUser = true;
    return agreed;
}

bool PDFWindowController::closeTabsForWindowClose()
{
    QPointer<PDFWindowController> self(this);
    TabStripModel* model = tabStripModel();

    // Tabs that will ask come first, each selected while it asks, in strip order. A tab that
    // moves into the place of a closed one is left to the second pass, which asks it too.
    const int count = model->count();
    for (int i = 0; i < count; ++i) {
        auto* contents = qobject_cast<PDFContents*>(model->getTabContentsAtIndex(i));
        if (!contents || !contents->hasChangesToPromptUser())
            continue;
        model->selectTabContentsAt(i, true);
        const bool closed = model->closeTabContentsAtIndex(i, TabStripModel::CloseNone);
        if (!self)
            return false;
        if (!closed)
            return false;
    }

    while (model->count() > 0) {
        const bool closed = model->closeTabContentsAtIndex(model->count() - 1, TabStripModel::CloseNone);
        if (!self)
            return false;
        if (!closed)
            return false;
    }
    return true;
}

// ---- Info banner ---------------------------------------------------------------------------

void PDFWindowController::showInfoBanner(QWidget* banner)
{
    QWidget* container = m_infoBannerContainer;
    if (!container || !banner)
        return;
    const QList<QWidget*> shown = container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (!shown.isEmpty() && shown.constFirst() != banner) {
        // The area holds one banner; the one it replaces is not shown anywhere else.
        QWidget* old = shown.constFirst();
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    if (!banner->parentWidget())
        vq_addSubview(container, banner, 0, 0, VQWindowOrdering::Above);
    container->setFixedHeight(kInfoBannerHeight);
    container->show();
}

void PDFWindowController::hideInfoBanner()
{
    // Hidden, not only flattened: a banner of no height still offers its buttons to screen
    // readers and to the keyboard.
    if (m_infoBannerContainer) {
        m_infoBannerContainer->setFixedHeight(0);
        m_infoBannerContainer->hide();
    }
}

#include "tabwin/TabWindowController.h"

#include "foundation/MainQueue.h"
#include "foundation/UserDefaults.h"
#include "tabwin/ContentsToolbarController.h"
#include "tabwin/FilledArea.h"
#include "tabwin/TabContents.h"
#include "tabwin/TabStripModel.h"
#include "tabwin/TabStripView.h"
#include "tabwin/TabWindow.h"
#include "tabwin/TabWindowRegistry.h"
#include "tabwin/VQThemeProvider.h"
#include "tabwin/ViewDisplay.h"
#include "tabwin/WindowPlacement.h"

#include <QGuiApplication>
#include <QVBoxLayout>

namespace {

QString frameKey(const QString& name)
{
    return QStringLiteral("WindowFrame ") + name;
}

} // namespace

TabWindowController::TabWindowController(Key)
    : m_model(new TabStripModel(this))
{
    buildWindow();
    connect(m_model.get(), &TabStripModel::tabSelectedAt, this, &TabWindowController::onTabSelected);
    connect(m_model.get(), &TabStripModel::tabReplacedAt, this, &TabWindowController::onTabReplaced);
    connect(m_model.get(), &TabStripModel::tabDetachedAt, this, &TabWindowController::onTabDetached);
    connect(m_model.get(), &TabStripModel::tabChangedAt, this, [this](TabContents* contents, int) {
        if (contents == m_model->getSelectedTabContents())
            updateWindowTitle();
    });
    connect(m_model.get(), &TabStripModel::tabStripEmpty, this, [this] {
        updateWindowTitle();
        MainQueue::async([this] { closeIfStillEmpty(); }, this);
    });
}

TabWindowController::~TabWindowController()
{
    TabWindowRegistry::instance()->remove(this);
    // Tabs go before the window: their views may be shown in it.
    m_model.reset();
    delete m_window;
}

void TabWindowController::buildWindow()
{
    m_window = new TabWindow(this);
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->resize(1000, 760);
    fitWindowOnScreen();

    auto* central = new FilledArea;
    central->setObjectName(QStringLiteral("tabWindowContent"));
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_tabStripView = new TabStripView(m_model.get(), central);
    m_tabStripView->setObjectName(QStringLiteral("tabStrip"));
    connect(m_tabStripView, &TabStripView::newTabRequested, this, [this] {
        if (TabContents* contents = createBlankTabContents())
            m_model->appendTabContents(contents, true);
    });
    column->addWidget(m_tabStripView);

    m_contentLayout = new QVBoxLayout;
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    column->addLayout(m_contentLayout, 1);

    auto* area = new FilledArea;
    area->setObjectName(QStringLiteral("tabContentArea"));
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->setSpacing(0);
    m_tabContentArea = area;
    m_contentLayout->addWidget(area, 1);

    m_window->setCentralWidget(central);
}

void TabWindowController::runCommonInit()
{
    if (m_initialized)
        return;
    m_initialized = true;
    commonInit();
}

void TabWindowController::commonInit()
{
    TabWindowRegistry::instance()->add(this);

    m_toolbarController = createToolbarController();
    if (!m_toolbarController)
        m_toolbarController = new ContentsToolbarController;
    m_toolbarController->setParent(this);
    auto* toolbarArea = new FilledArea;
    toolbarArea->setObjectName(QStringLiteral("toolbarArea"));
    auto* toolbarLayout = new QVBoxLayout(toolbarArea);
    toolbarLayout->setContentsMargins(0, 0, 0, 0);
    toolbarLayout->setSpacing(0);
    toolbarLayout->addWidget(m_toolbarController->view());
    m_contentLayout->insertWidget(0, toolbarArea);

    connect(VQThemeProvider::sharedInstance(), &VQThemeProvider::currentChanged, this,
            &TabWindowController::applyTheme);
    applyTheme();
    updateWindowTitle();
}

QString TabWindowController::nibName() const
{
    return QString();
}

TabContents* TabWindowController::createBlankTabContents()
{
    return new TabContents;
}

ContentsToolbarController* TabWindowController::createToolbarController()
{
    return new ContentsToolbarController;
}

bool TabWindowController::shouldCloseContentsAt(int)
{
    return true;
}

void TabWindowController::tabSelectedWithContents(TabContents*, TabContents*, int, bool) {}

void TabWindowController::tabReplacedWithContents(TabContents*, int) {}

void TabWindowController::userDropFileWithURL(const QUrl&) {}

TabWindowController* TabWindowController::createWindowForDetachedTab()
{
    return nullptr;
}

bool TabWindowController::moveTabContents(TabContents* contents, TabWindowController* target, int index)
{
    TabStripModel* source = contents ? contents->tabStripModel() : nullptr;
    if (!source || !target || target->m_closed || target->m_closing || source == target->m_model.get())
        return false;
    const int from = source->getIndexOfTabContents(contents);
    if (from < 0 || !source->detachTabContentsAt(from))
        return false;
    TabStripModel* model = target->m_model.get();
    if (index < 0 || index > model->count())
        index = model->count();
    if (model->insertTabContentsAt(contents, index, true) < 0) {
        // Cannot happen for a contents just taken out of a strip; it must not be lost if it does.
        source->appendTabContents(contents, true);
        return false;
    }
    target->makeKeyAndOrderFront();
    return true;
}

bool TabWindowController::canMoveTabToNewWindow(int index) const
{
    return !m_closed && m_model->getTabContentsAtIndex(index) && m_model->count() > 1;
}

TabWindowController* TabWindowController::moveTabToNewWindow(int index, std::optional<QPoint> topLeft)
{
    if (!canMoveTabToNewWindow(index))
        return nullptr;
    TabWindowController* target = createWindowForDetachedTab();
    if (!target)
        return nullptr;
    // As large as this one, where the tab was let go (or just below and beside this one).
    target->m_window->resize(m_window->size());
    target->m_window->move(topLeft.value_or(m_window->pos() + QPoint(40, 40)));
    target->fitWindowOnScreen();
    if (!moveTabContents(m_model->getTabContentsAtIndex(index), target)) {
        target->close();
        return nullptr;
    }
    return target;
}

bool TabWindowController::windowShouldClose(QObject*)
{
    while (m_model->count() > 0) {
        if (!m_model->closeTabContentsAtIndex(m_model->count() - 1, TabStripModel::CloseNone))
            return false;
    }
    return true;
}

TabWindowController* TabWindowController::main()
{
    return TabWindowRegistry::instance()->frontmost();
}

QList<TabWindowController*> TabWindowController::allControllers()
{
    return TabWindowRegistry::instance()->controllers();
}

TabWindowController* TabWindowController::fromView(const QWidget* view)
{
    for (const QWidget* widget = view; widget; widget = widget->parentWidget()) {
        if (auto* window = qobject_cast<const TabWindow*>(widget)) {
            TabWindowController* controller = window->controller();
            return controller && !controller->m_closed ? controller : nullptr;
        }
    }
    return nullptr;
}

QMainWindow* TabWindowController::window() const
{
    return m_window;
}

void TabWindowController::showWindow()
{
    if (m_closed)
        return;
    m_window->show();
    bringToFront();
}

void TabWindowController::makeKeyAndOrderFront()
{
    if (m_closed)
        return;
    m_window->show();
    // Raising and activating wait for the X server to answer (activation syncs with it): an
    // already active window, one that a file was opened into from its own menu, a drop or a
    // launch while it had the focus, is left as it is.
    if (!m_window->isActiveWindow()) {
        m_window->raise();
        m_window->activateWindow();
    }
    bringToFront();
}

void TabWindowController::orderOut()
{
    m_window->hide();
}

bool TabWindowController::isMainWindow() const
{
    return main() == this;
}

void TabWindowController::bringToFront()
{
    if (m_closed)
        return;
    TabWindowRegistry::instance()->bringToFront(this);
}

bool TabWindowController::close()
{
    return handleCloseRequest(nullptr);
}

bool TabWindowController::handleCloseRequest(QObject* sender)
{
    if (m_closed || m_closing)
        return m_closed;
    m_closing = true;
    QPointer<TabWindowController> self(this);
    const bool agreed = windowShouldClose(sender);
    if (!self)
        return agreed;
    m_closing = false;
    if (agreed)
        finishClose();
    return agreed;
}

void TabWindowController::closeIfStillEmpty()
{
    if (!m_closed && !m_closing && m_model->empty())
        finishClose();
}

void TabWindowController::finishClose()
{
    if (m_closed)
        return;
    saveWindowFrame();
    m_closed = true;
    m_window->close();
    // A window may agree to close with tabs left; they still get `destroy()`.
    m_model->removeAllTabs();
    TabWindowRegistry::instance()->closed(this);
    deleteLater();
}

void TabWindowController::setWindowFrameAutosaveName(const QString& name)
{
    m_frameAutosaveName = name;
    if (name.isEmpty())
        return;
    const QByteArray stored = UserDefaults::standard().data(frameKey(name));
    // restoreGeometry checks the bytes and ignores anything it cannot read.
    if (!stored.isEmpty() && m_window->restoreGeometry(stored))
        fitWindowOnScreen();
}

void TabWindowController::fitWindowOnScreen()
{
    const QRect geometry = m_window->geometry();
    const QMargins frame = windowFrameMargins(m_window);
    const QRect fitted = geometryInsideArea(geometry, frame, availableScreenArea(geometry.marginsAdded(frame)));
    const bool shown = m_window->isVisible();
    if (shown || m_window->testAttribute(Qt::WA_Moved)) {
        if (fitted != geometry)
            m_window->setGeometry(fitted);
    } else if (fitted.size() != geometry.size()) {
        m_window->resize(fitted.size());
    }
    // Until it is shown its frame is a guess at best.
    m_window->m_fitWhenFramed = !shown;
}

void TabWindowController::saveWindowFrame()
{
    if (m_frameAutosaveName.isEmpty() || m_closed || !m_window->isVisible())
        return;
    UserDefaults::standard().setValue(frameKey(m_frameAutosaveName), m_window->saveGeometry());
}

void TabWindowController::applyTheme()
{
    const VQTheme* theme = VQThemeProvider::sharedInstance()->current();
    if (!theme)
        return;
    m_tabStripView->applyTheme(theme);
    if (auto* central = qobject_cast<FilledArea*>(m_window->centralWidget()))
        central->setFillColor(theme->windowBackgroundColor());
    if (auto* area = qobject_cast<FilledArea*>(m_tabContentArea))
        area->setFillColor(theme->windowBackgroundColor());
    if (m_toolbarController && m_toolbarController->view())
        if (auto* toolbarArea = qobject_cast<FilledArea*>(m_toolbarController->view()->parentWidget()))
            toolbarArea->setFillColor(theme->toolbarBackgroundColor());
    vq_recursivelySetNeedsDisplay(m_window, true);
}

void TabWindowController::showSelectedContentsView(TabContents* contents)
{
    QWidget* view = contents ? contents->view() : nullptr;
    if (m_shownView && m_shownView != view) {
        // Tabs in the background are out of the window, as their views expect.
        m_tabContentArea->layout()->removeWidget(m_shownView);
        m_shownView->hide();
        m_shownView->setParent(nullptr);
    }
    m_shownView = view;
    if (view && view->parentWidget() != m_tabContentArea) {
        view->setParent(m_tabContentArea);
        m_tabContentArea->layout()->addWidget(view);
    }
    if (view)
        view->show();
}

void TabWindowController::updateWindowTitle()
{
    TabContents* contents = m_model->getSelectedTabContents();
    QString title = contents ? contents->title() : QString();
    if (title.isEmpty())
        title = QGuiApplication::applicationDisplayName();
    m_window->setWindowTitle(title);
}

void TabWindowController::onTabSelected(TabContents* contents, TabContents* previous, int index, bool userGesture)
{
    QPointer<TabContents> guard(contents);
    showSelectedContentsView(contents);
    updateWindowTitle();
    if (m_toolbarController)
        m_toolbarController->updateToolbarWithContents(contents, false);
    if (guard)
        guard->tabDidBecomeSelected();
    if (guard)
        tabSelectedWithContents(guard, previous, index, userGesture);
}

void TabWindowController::onTabReplaced(TabContents*, TabContents* newContents, int index)
{
    tabReplacedWithContents(newContents, index);
}

void TabWindowController::onTabDetached(TabContents* contents, int)
{
    if (contents && contents->isViewLoaded() && contents->view() == m_shownView)
        showSelectedContentsView(nullptr);
    // A neighbour is selected right after a selected tab goes, unless none is left.
    if (m_model->empty()) {
        updateWindowTitle();
        if (m_toolbarController)
            m_toolbarController->updateToolbarWithContents(nullptr, false);
    }
}

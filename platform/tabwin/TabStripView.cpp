#include "tabwin/TabStripView.h"

#include "foundation/FileNames.h"
#include "tabwin/TabContents.h"
#include "tabwin/TabStripModel.h"
#include "tabwin/TabWindowController.h"
#include "tabwin/VQTheme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>

namespace {

class SyncGuard {
public:
    explicit SyncGuard(bool& flag)
        : m_flag(flag)
        , m_old(flag)
    {
        m_flag = true;
    }
    ~SyncGuard() { m_flag = m_old; }

private:
    bool& m_flag;
    bool m_old;
};

// Long titles are cut short so that a few tabs still fit side by side; short ones keep room
// for a click on the title beside the close button. When even the narrowest tabs do not fit,
// the bar scrolls.
class StripTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        size.setWidth(qBound(TabStripView::kMinimumTabWidth, size.width(), TabStripView::kMaximumTabWidth));
        return size;
    }
    QSize minimumTabSizeHint(int index) const override
    {
        QSize size = QTabBar::minimumTabSizeHint(index);
        size.setWidth(qMax(size.width(), TabStripView::kMinimumTabWidth));
        return size;
    }
};

// The strip under `widget`, if it is one or lies in one.
TabStripView* stripAt(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* strip = qobject_cast<TabStripView*>(w))
            return strip;
    return nullptr;
}

QString displayTitle(const TabContents* contents)
{
    if (!contents)
        return QString();
    return contents->title().isEmpty() ? TabStripView::tr("Untitled") : contents->title();
}

} // namespace

TabStripView::TabStripView(TabStripModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_tabBar(new StripTabBar(this))
    , m_newTabButton(new QToolButton(this))
{
    m_tabBar->setObjectName(QStringLiteral("tabBar"));
    m_tabBar->setDocumentMode(true);
    m_tabBar->setTabsClosable(true);
    m_tabBar->setMovable(true);
    m_tabBar->setExpanding(false);
    m_tabBar->setUsesScrollButtons(true);
    m_tabBar->setElideMode(Qt::ElideRight);
    m_tabBar->setDrawBase(false);
    m_tabBar->installEventFilter(this);

    m_newTabButton->setObjectName(QStringLiteral("newTabButton"));
    m_newTabButton->setText(QStringLiteral("+"));
    m_newTabButton->setToolTip(tr("New Tab"));
    m_newTabButton->setAutoRaise(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 1);
    layout->setSpacing(2);
    layout->addWidget(m_tabBar, 1);
    layout->addWidget(m_newTabButton, 0, Qt::AlignVCenter);

    connect(m_newTabButton, &QToolButton::clicked, this, &TabStripView::newTabRequested);
    connect(m_tabBar, &QTabBar::currentChanged, this, &TabStripView::onUserChangedCurrent);
    connect(m_tabBar, &QTabBar::tabMoved, this, &TabStripView::onUserMovedTab);
    connect(m_tabBar, &QTabBar::tabCloseRequested, this, [this](int index) {
        if (m_model)
            m_model->closeTabContentsAtIndex(index, TabStripModel::CloseNone);
    });

    connect(model, &TabStripModel::tabInsertedAt, this,
            [this](TabContents* contents, int index, bool) { onInserted(contents, index); });
    connect(model, &TabStripModel::tabDetachedAt, this, [this](TabContents*, int index) { onDetached(index); });
    connect(model, &TabStripModel::tabReplacedAt, this,
            [this](TabContents*, TabContents* contents, int index) { updateTab(index, contents); });
    connect(model, &TabStripModel::tabMoved, this, [this](TabContents*, int from, int to) { onMoved(from, to); });
    connect(model, &TabStripModel::tabSelectedAt, this,
            [this](TabContents*, TabContents*, int index, bool) { onSelected(index); });
    connect(model, &TabStripModel::tabChangedAt, this,
            [this](TabContents* contents, int index) { updateTab(index, contents); });
    rebuild();
}

TabStripView::~TabStripView()
{
    // The picture of a tab being dragged is a window of its own.
    delete m_tearOffImage.data();
}

void TabStripView::applyTheme(const VQTheme* theme)
{
    if (!theme)
        return;
    m_background = theme->tabStripBackgroundColor();
    m_bottomLine = theme->tabStripBottomLineColor();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme->selectedTabBackgroundColor());
    palette.setColor(QPalette::Button, theme->tabStripBackgroundColor());
    palette.setColor(QPalette::Base, theme->selectedTabBackgroundColor());
    palette.setColor(QPalette::WindowText, theme->tabTitleColor());
    palette.setColor(QPalette::ButtonText, theme->tabTitleColor());
    palette.setColor(QPalette::Text, theme->tabTitleColor());
    palette.setColor(QPalette::Dark, theme->tabStripBottomLineColor());
    palette.setColor(QPalette::Mid, theme->tabStripBottomLineColor());
    setPalette(palette);
    m_tabBar->setPalette(palette);
    m_newTabButton->setPalette(palette);
    update();
}

void TabStripView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background.isValid() ? m_background : palette().color(QPalette::Window));
    const qreal line = 1.0 / devicePixelRatioF();
    painter.fillRect(QRectF(0, height() - line, width(), line),
                     m_bottomLine.isValid() ? m_bottomLine : palette().color(QPalette::Mid));
}

int TabStripView::dropIndexAt(QPoint pos) const
{
    const int index = m_tabBar->tabAt(pos);
    if (index < 0)
        return m_tabBar->count();
    return pos.x() > m_tabBar->tabRect(index).center().x() ? index + 1 : index;
}

bool TabStripView::filterTabBarMouse(QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint pos = mouse->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) {
            m_pressIndex = m_tabBar->tabAt(pos);
            m_pressPos = pos;
        }
        return false;
    case QEvent::MouseMove:
        if (m_tearing) {
            moveTearOffImage(mouse->globalPosition().toPoint());
            return true;
        }
        if (m_pressIndex >= 0 && (mouse->buttons() & Qt::LeftButton)
            && !m_tabBar->rect()
                    .adjusted(-kTearOffDistance, -kTearOffDistance, kTearOffDistance, kTearOffDistance)
                    .contains(pos)) {
            beginTearOff(mouse->globalPosition().toPoint());
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease:
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_pressIndex = m_tearing ? m_pressIndex : -1;
        if (m_tearing) {
            finishTearOff(mouse->globalPosition().toPoint());
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TabStripView::beginTearOff(QPoint globalPos)
{
    // The bar is in the middle of its own move of the tab: a release where the press was ends
    // it, and the tab slides back into its place until it is let go.
    {
        SyncGuard pass(m_passToBar);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(m_pressPos), m_tabBar->mapToGlobal(QPointF(m_pressPos)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_tabBar, &release);
    }
    m_tearing = true;
    auto* image = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput
                                          | Qt::WindowDoesNotAcceptFocus);
    image->setAttribute(Qt::WA_DeleteOnClose);
    image->setAttribute(Qt::WA_ShowWithoutActivating);
    image->setPixmap(m_tabBar->grab(m_tabBar->tabRect(m_pressIndex)));
    image->setWindowOpacity(0.85);
    m_tearOffImage = image;
    moveTearOffImage(globalPos);
    image->show();
    // Escape, wherever the keyboard is, puts the tab back.
    qApp->installEventFilter(this);
}

void TabStripView::moveTearOffImage(QPoint globalPos)
{
    if (m_tearOffImage)
        m_tearOffImage->move(globalPos - QPoint(m_tearOffImage->width() / 2, m_tearOffImage->height() / 2));
}

void TabStripView::endTearOff()
{
    m_tearing = false;
    m_pressIndex = -1;
    qApp->removeEventFilter(this);
    if (m_tearOffImage)
        m_tearOffImage->close();
}

void TabStripView::finishTearOff(QPoint globalPos)
{
    const int index = m_pressIndex;
    endTearOff();
    TabContents* contents = m_model ? m_model->getTabContentsAtIndex(index) : nullptr;
    TabWindowController* own = m_model ? m_model->windowController() : nullptr;
    if (!contents || !own)
        return;
    QWidget* under = QApplication::widgetAt(globalPos);
    TabWindowController* other = under ? TabWindowController::fromView(under) : nullptr;
    if (other && other != own) {
        TabStripView* strip = stripAt(under);
        const int at = strip && strip == other->tabStripView()
                           ? strip->dropIndexAt(strip->tabBar()->mapFromGlobal(globalPos))
                           : -1;
        TabWindowController::moveTabContents(contents, other, at);
        return;
    }
    if (other == own && stripAt(under) == this)
        return; // let go over its own strip: it stays where it is
    // Its new window opens with the tab where the pointer let it go.
    const QPoint grip = m_pressPos - m_tabBar->tabRect(index).topLeft();
    own->moveTabToNewWindow(index, globalPos - grip);
}

bool TabStripView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_tearing && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        endTearOff();
        return true;
    }
    if (watched == m_tabBar && !m_passToBar
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove
            || event->type() == QEvent::MouseButtonRelease)
        && filterTabBarMouse(event))
        return true;

    // A middle click closes the tab under the pointer, as in other tabbed programs.
    if (watched == m_tabBar && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::MiddleButton && m_model) {
            const int index = m_tabBar->tabAt(mouse->position().toPoint());
            if (index >= 0) {
                m_model->closeTabContentsAtIndex(index, TabStripModel::CloseNone);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TabStripView::rebuild()
{
    SyncGuard guard(m_syncing);
    while (m_tabBar->count() > 0)
        m_tabBar->removeTab(m_tabBar->count() - 1);
    if (!m_model)
        return;
    for (int i = 0; i < m_model->count(); ++i) {
        m_tabBar->addTab(QString());
        updateTab(i, m_model->getTabContentsAtIndex(i));
    }
    m_tabBar->setCurrentIndex(m_model->selectedIndex());
}

void TabStripView::updateTab(int index, TabContents* contents)
{
    if (index < 0 || index >= m_tabBar->count())
        return;
    m_tabBar->setTabText(index, displayTitle(contents));
    m_tabBar->setTabIcon(index, contents ? contents->icon() : QIcon());
    QString tip = displayTitle(contents);
    if (contents && !contents->url().isEmpty()) {
        const QUrl url(contents->url());
        tip += QLatin1Char('\n')
               + (url.isLocalFile() ? FileNames::displayedFileName(FileNames::pathFromFileURL(url)) : contents->url());
    }
    m_tabBar->setTabToolTip(index, tip);
}

void TabStripView::onInserted(TabContents* contents, int index)
{
    SyncGuard guard(m_syncing);
    const int selected = m_model ? m_model->selectedIndex() : -1;
    m_tabBar->insertTab(index, QString());
    updateTab(index, contents);
    // Inserting may have moved the bar's current tab; the model's selection is what counts.
    if (selected >= 0 && selected < m_tabBar->count())
        m_tabBar->setCurrentIndex(selected);
}

void TabStripView::onDetached(int index)
{
    SyncGuard guard(m_syncing);
    if (index >= 0 && index < m_tabBar->count())
        m_tabBar->removeTab(index);
    const int selected = m_model ? m_model->selectedIndex() : -1;
    if (selected >= 0 && selected < m_tabBar->count())
        m_tabBar->setCurrentIndex(selected);
}

void TabStripView::onMoved(int from, int to)
{
    // A drag in the bar has already moved its tab; a move made by code has not.
    SyncGuard guard(m_syncing);
    if (!m_barMovedTab)
        m_tabBar->moveTab(from, to);
    if (m_model)
        m_tabBar->setCurrentIndex(m_model->selectedIndex());
}

void TabStripView::onSelected(int index)
{
    SyncGuard guard(m_syncing);
    if (index >= 0 && index < m_tabBar->count())
        m_tabBar->setCurrentIndex(index);
}

void TabStripView::onUserChangedCurrent(int index)
{
    if (m_syncing || !m_model || index < 0 || index == m_model->selectedIndex())
        return;
    m_model->selectTabContentsAt(index, true);
}

void TabStripView::onUserMovedTab(int from, int to)
{
    if (m_syncing || !m_model)
        return;
    SyncGuard guard(m_barMovedTab);
    m_model->moveTabContents(from, to);
}

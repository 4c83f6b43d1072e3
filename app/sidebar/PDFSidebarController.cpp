/*
 * Builds the sidebar when its view is first asked for: a bar of toggle buttons, a title line with
 * a badge, and an area that holds one tab's view at a time. A click on a button only asks the
 * document tab to choose another sidebar tab; the switch itself happens when the document tab's
 * notification comes back, so a change made elsewhere takes the same path. The tabs are created
 * once and kept while hidden, and they report new titles back to the controller as their delegate.
 */
#include "sidebar/PDFSidebarController.h"

#include "sidebar/PDFSidebarAnnContents.h"
#include "sidebar/PDFSidebarBookmarkContents.h"
#include "sidebar/PDFSidebarOutlineContents.h"
#include "sidebar/PDFSidebarTabIcons.h"
#include "pdfview/ZVDocumentTabNotifications.h"
#include "sidebar/PDFSidebarThumbContents.h"

#include "VQNotificationCenter.h"
#include "VQViewHelpers.h"
#include "controls/ZVBars.h"
#include "controls/ZVButton.h"
#include "controls/ZVCommonImageProvider.h"
#include "controls/ZVView.h"
#include "support/ZVViewLayout.h"
#include "pdfview/ZVDocumentTab.h"
#include "theme/ZVTheme.h"
#include "theme/ZVThemeProvider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

namespace {

// The sidebar's root: the toolbars' colour of the current theme.
class PDFSidebarRootView : public ZVView {
public:
    using ZVView::ZVView;
    // Read from the current theme at each request, so a theme change needs no more than the
    // repaint in onThemeChanged.
    QColor backgroundColor() const override { return ZVThemeProvider::current()->toolbarBackgroundColor(); }

protected:
    void onThemeChanged(const std::optional<Notification>& notification) override
    {
        ZVView::onThemeChanged(notification);
        update();
    }
};

// The name is the source text that tr() translates when the button is built; the tab number is
// what links a button to its tab.
struct TabButtonInfo {
    int tab;
    const char* name;
};

// The order here is the order of the buttons from top to bottom and has no other effect.
constexpr TabButtonInfo kTabButtons[] = {
    {PDFSidebarController::thumbnails, "Thumbnails"},
    {PDFSidebarController::toc, "Table of Contents"},
    {PDFSidebarController::annotations, "Annotations"},
    {PDFSidebarController::bookmarks, "Bookmarks"},
};

// A button 24 wide with the layout's margins of 4 and 5 takes 33 of these 34, so wider buttons or
// margins need a wider bar.
constexpr int kTabBarWidth = 34;
constexpr int kTitleHeight = 28;

} // namespace

PDFSidebarController::PDFSidebarController(QObject* parent)
    : QObject(parent)
{
}

PDFSidebarController::~PDFSidebarController()
{
    // Done first, so that no notification reaches the controller while its tabs are being deleted.
    VQNotificationCenter::removeObserver(this);
    // The tabs' views may still sit in the area; the tabs go first so they take their own.
    for (PDFSidebarTabContents* tab : std::as_const(m_controllers))
        delete tab;
    // The tabs were created without a parent and belong to this map; clearing it leaves no
    // pointers to deleted tabs behind.
    m_controllers.clear();
}

ZVDocumentTab* PDFSidebarController::contents() const
{
    return m_contents.get();
}

// Has to come before the first call of view(): viewDidLoad hands the document tab to the sidebar
// tabs and registers for its notifications there, and setting another one later repeats neither.
void PDFSidebarController::setContents(ZVDocumentTab* contents)
{
    m_contents = ZVDocumentTabRef(contents);
}

QWidget* PDFSidebarController::view()
{
    if (!m_view) {
        auto* root = new PDFSidebarRootView;
        root->setObjectName(QStringLiteral("PDFSidebar"));
        root->setAccessibleName(tr("Sidebar"));
        // Set before the rest is built, so a call of view() made on the way finds the root and
        // does not start a second build. The root has no parent yet; the caller puts it in place.
        m_view = root;
        auto* row = new QHBoxLayout(root);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);

        m_tabBar = new ZVVerticalTabBar;
        m_tabBar->setObjectName(QStringLiteral("sidebarTabBar"));
        m_tabBar->setFixedWidth(kTabBarWidth);
        auto* buttons = new QVBoxLayout(m_tabBar);
        buttons->setContentsMargins(4, 6, 5, 6);
        buttons->setSpacing(6);
        for (const TabButtonInfo& info : kTabButtons) {
            auto* button = new ZVButton;
            button->setCanToggle(true);
            button->setText(tr(info.name));
            button->setAccessibleName(tr(info.name));
            button->setToolTip(tr(info.name));
            // The tab number travels with the button in this property: viewDidLoad reads it to
            // fill the button map, and the click handler to know what to ask for.
            button->setProperty("tag", info.tab);
            button->setFixedSize(24, 24);
            button->setImage(PDFSidebarTabPixmap(info.tab));
            buttons->addWidget(button, 0, Qt::AlignHCenter);
        }
        // Takes the spare height below, so the buttons stay together at the top.
        buttons->addStretch(1);
        row->addWidget(m_tabBar);

        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* titleLine = new QHBoxLayout;
        titleLine->setContentsMargins(8, 0, 6, 0);
        m_titleTextField = new QLabel;
        m_titleTextField->setObjectName(QStringLiteral("sidebarTitle"));
        // Shows a title character by character; QLabel would otherwise guess whether it is rich
        // text.
        m_titleTextField->setTextFormat(Qt::PlainText);
        m_titleTextField->setFixedHeight(kTitleHeight);
        QFont bold = m_titleTextField->font();
        bold.setBold(true);
        m_titleTextField->setFont(bold);
        // No accessible name of its own: screen readers read the title's text as its name.
        titleLine->addWidget(m_titleTextField, 1);
        m_indicatorIconView = new QLabel;
        m_indicatorIconView->setObjectName(QStringLiteral("sidebarPaneBadge"));
        m_indicatorIconView->setFixedSize(17, 17);
        ZVKeepPlaceWhileHidden(m_indicatorIconView);
        m_indicatorIconView->hide();
        titleLine->addWidget(m_indicatorIconView);
        column->addLayout(titleLine);
        m_tabContentsArea = new QWidget;
        m_tabContentsArea->setObjectName(QStringLiteral("sidebarTabContentsArea"));
        column->addWidget(m_tabContentsArea, 1);
        row->addLayout(column, 1);

        // Comes last, because it searches the finished tab bar for buttons and fills the title,
        // the badge and the contents area.
        viewDidLoad();
    }
    return m_view;
}

void PDFSidebarController::viewDidLoad()
{
    // The children include the bar's layout, which the cast sorts out. A button without a tag
    // fails the number conversion and is left out as well.
    for (QObject* child : m_tabBar->children()) {
        auto* button = qobject_cast<QAbstractButton*>(child);
        if (!button)
            continue;
        bool ok = false;
        const int tab = button->property("tag").toInt(&ok);
        // The range test needs thumbnails to stay the lowest tab number and bookmarks the highest;
        // a tab numbered outside them would get no working button.
        if (!ok || tab < thumbnails || tab > bookmarks)
            continue;
        m_tabButtons.insert(tab, button);
        connect(button, &QAbstractButton::clicked, this, [this, button] { onTabBarButtonClicked(button); });
    }

    m_controllers.insert(toc, new PDFSidebarOutlineContents);
    m_controllers.insert(thumbnails, new PDFSidebarThumbContents);
    m_controllers.insert(annotations, new PDFSidebarAnnContents);
    m_controllers.insert(bookmarks, new PDFSidebarBookmarkContents);
    for (PDFSidebarTabContents* tab : std::as_const(m_controllers)) {
        // Each tab knows its document tab and its delegate before switchToSidebarMode below asks
        // one of them for its view and title.
        tab->setContents(contents());
        tab->setDelegate(this);
    }

    // Given as the sender, so that other document tabs changing their sidebar or panes do not
    // reach this controller.
    QObject* tab = m_contents.object();
    VQNotificationCenter::addObserver(this, &PDFSidebarController::onSidebarModeChanged,
                                      PDFContents_SidebarModeDidChange, tab);
    for (const QString& name :
         {PDFContents_PDFViewsDidSwap, PDFContents_SplitModeDidChange, PDFContents_SelectedPDFViewDidChange})
        VQNotificationCenter::addObserver(this, &PDFSidebarController::onPaneChanged, name, tab);
    // The title and the badges are drawn in the theme's colours.
    VQNotificationCenter::addObserver(this, &PDFSidebarController::onThemeChanged,
                                      QString::fromLatin1(Global_ThemeDidChange), nullptr);
    updateTitleColor();

    // No notification tells of the tab already chosen when the sidebar is built, so it is read
    // here once.
    if (ZVDocumentTab* documentTab = contents())
        switchToSidebarMode(documentTab->sidebarTab());
    updateIndicatorIcon();
}

void PDFSidebarController::onTabBarButtonClicked(QAbstractButton* button)
{
    ZVDocumentTab* documentTab = contents();
    if (!documentTab) {
        // A toggle button flips itself; with nothing to show, nothing changes.
        button->setChecked(button == m_selectedTabButton);
        return;
    }
    documentTab->chooseSidebarTab(button->property("tag").toInt());
}

void PDFSidebarController::onSidebarModeChanged(const Notification&)
{
    if (ZVDocumentTab* documentTab = contents())
        switchToSidebarMode(documentTab->sidebarTab());
}

void PDFSidebarController::onPaneChanged(const Notification&)
{
    updateIndicatorIcon();
}

void PDFSidebarController::onThemeChanged(const Notification&)
{
    // The palette and the badge's pixmap are stored in their labels and have to be made again,
    // unlike the root's background, which is read at each paint.
    updateTitleColor();
    updateIndicatorIcon();
}

// The title stands on the sidebar's own background, the toolbars' colour of the theme: the
// style's text colour would be black on the night theme's dark grey.
void PDFSidebarController::updateTitleColor()
{
    if (!m_titleTextField)
        return;
    QPalette palette = m_titleTextField->palette();
    // WindowText is the role a QLabel draws its text with; the other colours stay as they were in
    // the copied palette.
    palette.setColor(QPalette::WindowText, ZVThemeProvider::current()->labelColor());
    m_titleTextField->setPalette(palette);
}

void PDFSidebarController::switchToSidebarMode(int tab)
{
    // Unchecking comes before checking, so a switch to the tab already shown ends with its button
    // checked, even if a click had just flipped it off.
    if (m_selectedTabButton)
        m_selectedTabButton->setChecked(false);
    m_selectedTabButton = m_tabButtons.value(tab);
    if (m_selectedTabButton)
        m_selectedTabButton->setChecked(true);

    // A number without a tab gives null here: no button is checked, the area is emptied and the
    // title becomes blank.
    PDFSidebarTabContents* shown = m_controllers.value(tab);
    // Only direct children are taken out, so the widgets inside a tab's view keep their parents.
    // The search returns a list of its own, which lets the loop remove children as it goes.
    if (m_tabContentsArea) {
        // The tab leaving keeps its view (and its registrations) for when it comes back.
        for (QWidget* old : m_tabContentsArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (shown && old == shown->view())
                continue;
            old->hide();
            // Without a parent the view is no longer deleted along with the area, and can be put
            // back when its tab is chosen again.
            old->setParent(nullptr);
        }
        if (shown) {
            QWidget* tabView = shown->view();
            if (tabView->parentWidget() != m_tabContentsArea)
                vq_addSubview(m_tabContentsArea, tabView);
            // A view that left earlier was hidden explicitly and would stay hidden after being
            // added again.
            tabView->show();
        }
    }
    if (m_titleTextField)
        m_titleTextField->setText(shown ? shown->title() : QString());
    // A tab that follows the current page catches up now that it is shown.
    if (shown)
        shown->tabDidBecomeShown();
}

void PDFSidebarController::updateSidebarTitleWithController(PDFSidebarTabContents* tab)
{
    ZVDocumentTab* documentTab = contents();
    if (!documentTab || m_controllers.isEmpty() || !m_titleTextField)
        return;
    // Only the chosen tab may write the title. If a bookmark is added while the thumbnails are
    // shown, the label stays as it is, and switchToSidebarMode fetches the new count from title()
    // when the bookmarks are next shown.
    if (m_controllers.value(documentTab->sidebarTab()) == tab)
        m_titleTextField->setText(tab->title());
}

void PDFSidebarController::updateIndicatorIcon()
{
    if (!m_indicatorIconView)
        return;
    ZVDocumentTab* documentTab = contents();
    if (!documentTab || !documentTab->isSplit()) {
        // Nothing to tell apart: the badge goes, keeping its place and a name for screen
        // readers that list hidden things too.
        m_indicatorIconView->clear();
        m_indicatorIconView->hide();
        m_indicatorIconView->setAccessibleName(tr("The sidebar shows the tab's only view"));
        m_indicatorIconView->setToolTip(QString());
        return;
    }
    // With a split tab, a selected view that is not the primary one counts as view B.
    const bool primary = documentTab->selectedPDFView() == documentTab->primaryPDFView();
    ZVCommonImageProvider* images = ZVCommonImageProvider::shared();
    const ZVDrawnImage badge =
        primary ? images->primaryIndicatorOnStateIcon() : images->secondaryIndicatorOnStateIcon();
    // Drawn for the screen's pixel density: at a ratio of 2 the label of 17 by 17 covers 34 by 34
    // device pixels, and a pixmap made for ratio 1 would look blurred.
    m_indicatorIconView->setPixmap(badge.pixmap(m_indicatorIconView->devicePixelRatioF()));
    const QString text = primary ? tr("The sidebar shows view A") : tr("The sidebar shows view B");
    // The badge is only a picture, so the name and the tooltip say in words which view the sidebar
    // follows.
    m_indicatorIconView->setAccessibleName(text);
    m_indicatorIconView->setToolTip(text);
    m_indicatorIconView->show();
}

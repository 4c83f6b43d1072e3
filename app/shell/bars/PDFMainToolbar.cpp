/*
 * Builds a tab's toolbar row and turns clicks and search input into changes of the tab, pickers in
 * popovers, or notifications. The tab holds the state: a toggle's handler changes the tab's flag,
 * and the button is then set from that flag. loadView() creates the widgets, so the button and
 * field pointers are null before it. Observers live only between viewWillAppear() and
 * viewWillDisappear(), which is why the toggle handlers also refresh their button themselves.
 * Search text goes to the tab as its query string, and a repeated Return is passed on as a
 * notification to step through matches.
 */
#include "shell/bars/PDFMainToolbar.h"

#include "VQNotificationCenter.h"
#include "controls/ZVButton.h"
#include "controls/ZVControlsNotifications.h"
#include "controls/ZVSearchField.h"
#include "controls/ZVSharingService.h"
#include "document/ZVDocument.h"
#include "pdfview/ZVPDFView.h"
#include "pickers/PDFLayoutPicker.h"
#include "pickers/PDFZoomPicker.h"
#include "popover/ZVPopoverController.h"
#include "pickers/ZVThemePicker.h"
#include "shell/PDFContents.h"
#include "sidebar/PDFSearchSidebarController.h"
#include "shell/bars/BarImages.h"

#include <QHBoxLayout>

namespace {

ZVButton* makeButton(QWidget* parent, const char* objectName, const QString& title, const QString& tip, BarImage image,
                     bool toggles)
{
    auto* button = new ZVButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setCanToggle(toggles);
    button->setText(title);
    button->setAccessibleName(title);
    button->setToolTip(tip);
    button->setImage(barImage(image));
    button->setFixedSize(30, 30);
    return button;
}

} // namespace

PDFMainToolbar::PDFMainToolbar(QObject* parent)
    : PDFContentsBar(parent)
{
}

PDFMainToolbar::~PDFMainToolbar()
{
    // The Find observer is a lambda that captures this, so it must not outlive the toolbar.
    VQNotificationCenter::removeObserver(this);
}

QWidget* PDFMainToolbar::loadView()
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("mainToolbar"));
    bar->setAccessibleName(tr("Document toolbar"));
    auto* row = new QHBoxLayout(bar);
    // In the 38 pixels of the toolbar container, margins of 3 above and below leave 32, enough for
    // the 30-pixel buttons.
    row->setContentsMargins(10, 3, 10, 3);
    row->setSpacing(6);

    m_sidebarButton =
        makeButton(bar, "sidebarButton", tr("Sidebar"), tr("Show or hide the sidebar"), BarImage::sidebar, true);
    m_annBarButton = makeButton(bar, "annBarButton", tr("Annotate"),
                                tr("Annotate: show the tools to highlight, underline, draw and add notes"),
                                BarImage::annotate, true);
    m_pagesEditorButton = makeButton(bar, "pagesEditorButton", tr("Edit Pages"),
                                     tr("Edit pages: add, remove, rotate and reorder pages"), BarImage::pages, false);
    m_layoutButton =
        makeButton(bar, "layoutButton", tr("Layout"), tr("Page layout and split view"), BarImage::layout, true);
    m_zoomButton = makeButton(bar, "zoomButton", tr("Zoom"), tr("Zoom"), BarImage::zoom, true);
    m_shareButton =
        makeButton(bar, "shareButton", tr("Share"), tr("Share the document's file"), BarImage::share, false);
    m_printButton = makeButton(bar, "printButton", tr("Print"), tr("Print"), BarImage::print, false);
    m_themeButton = makeButton(bar, "themeButton", tr("Theme"), tr("Colour theme"), BarImage::theme, true);
    m_searchField = new ZVSearchField(bar);
    m_searchField->setObjectName(QStringLiteral("searchField"));

    for (QWidget* widget : {static_cast<QWidget*>(m_sidebarButton), static_cast<QWidget*>(m_annBarButton),
                            static_cast<QWidget*>(m_pagesEditorButton)})
        row->addWidget(widget);
    // This stretch and the one before the search field have equal weight and share the spare
    // width: with 200 pixels over, each takes 100. The middle group is thus centred between its
    // neighbours, not in the bar, and shifts when either side changes width.
    row->addStretch(1);
    for (QWidget* widget : {static_cast<QWidget*>(m_layoutButton), static_cast<QWidget*>(m_zoomButton)})
        row->addWidget(widget);
    row->addSpacing(12);
    for (QWidget* widget : {static_cast<QWidget*>(m_shareButton), static_cast<QWidget*>(m_printButton),
                            static_cast<QWidget*>(m_themeButton)})
        row->addWidget(widget);
    row->addStretch(1);
    row->addWidget(m_searchField);

    connect(m_sidebarButton, &QAbstractButton::clicked, this,
            [this] { onSidebarButtonClickedWithButton(m_sidebarButton); });
    connect(m_annBarButton, &QAbstractButton::clicked, this,
            [this] { onAnnBarButtonClickedWithButton(m_annBarButton); });
    connect(m_pagesEditorButton, &QAbstractButton::clicked, this,
            [this] { onPagesEditorButtonClickedWithButton(m_pagesEditorButton); });
    connect(m_layoutButton, &QAbstractButton::clicked, this,
            [this] { onLayoutButtonClickedWithButton(m_layoutButton); });
    connect(m_zoomButton, &QAbstractButton::clicked, this, [this] { onZoomButtonClickedWithButton(m_zoomButton); });
    connect(m_shareButton, &QAbstractButton::clicked, this, [this] { onShareWithButton(m_shareButton); });
    connect(m_printButton, &QAbstractButton::clicked, this, [this] { performPrintAction(); });
    connect(m_themeButton, &QAbstractButton::clicked, this, [this] { onThemeButtonClickedWithButton(m_themeButton); });
    connect(m_searchField, &ZVSearchField::searchRequested, this,
            [this] { onSearchBeginWithSearchField(m_searchField); });
    connect(m_searchField, &ZVSearchField::returnRequested, this, &PDFMainToolbar::onSearchFieldReturn);
    // Drops the tab's query and leaves the field's text alone, unlike onSearchCancel(). The null
    // string stands for no search in onSearchFieldReturn(), which tests isNull().
    connect(m_searchField, &ZVSearchField::searchCancelled, this, [this] {
        if (PDFContents* tab = contents())
            tab->setQueryString(QString());
    });
    return bar;
}

void PDFMainToolbar::viewWillAppear()
{
    addObservers();
    onSidebarVisibilityChanged();
    onSecondaryToolbarVisibilityChanged();
}

void PDFMainToolbar::viewWillDisappear()
{
    removeObservers();
}

void PDFMainToolbar::addObservers()
{
    PDFContents* tab = contents();
    // The Find command of the window that shows the tab (this toolbar shows only with its tab);
    // any window's while the toolbar is in none.
    QWidget* ownWindow = view()->window();
    // QWidget::window() returns the widget itself when it has no parent window, so equality here
    // means the toolbar is not placed in one.
    QObject* window = ownWindow != view() ? ownWindow : nullptr;
    VQNotificationCenter::addObserver(
        this, [this](const Notification&) { focusSearchField(); }, Global_PerformFindPanelAction, window);
    VQNotificationCenter::addObserver(this, &PDFMainToolbar::onSecondaryToolbarVisibilityChanged,
                                      PDFContents_SecondaryTBVisibilityDidChange, tab);
    VQNotificationCenter::addObserver(this, &PDFMainToolbar::onSidebarVisibilityChanged,
                                      PDFContents_SidebarVisibilityDidChange, tab);
}

void PDFMainToolbar::removeObservers()
{
    VQNotificationCenter::removeObserver(this, false);
}

void PDFMainToolbar::focusSearchField()
{
    if (!m_searchField || !isViewLoaded() || !view()->window() || !view()->isVisible())
        return;
    // Keyboard input reaches only the active window, so it is activated before the focus moves;
    // with the old text selected, typing replaces it.
    m_searchField->activateWindow();
    m_searchField->setFocus(Qt::ShortcutFocusReason);
    m_searchField->selectAll();
}

void PDFMainToolbar::onSecondaryToolbarVisibilityChanged()
{
    // setChecked() does not emit clicked(), so mirroring the flag cannot run the click handler and
    // flip it back.
    if (PDFContents* tab = contents(); tab && m_annBarButton)
        m_annBarButton->setChecked(tab->isAnnBarPinned());
}

void PDFMainToolbar::onSidebarVisibilityChanged()
{
    // The flag says hidden and the button says shown, hence the negation: hidden false gives a
    // checked button.
    if (PDFContents* tab = contents(); tab && m_sidebarButton)
        m_sidebarButton->setChecked(!tab->isSidebarHidden());
}

void PDFMainToolbar::onShareWithButton(ZVButton* button)
{
    ZVPDFView* view = selectedPDFView();
    const auto document = view ? view->zvDocument() : nullptr;
    // A new document has no file yet to share.
    if (!button || !document || document->fileURL().isEmpty())
        return;
    ZVSharingService::shared().showMenuWithRelativeTo(button->rect(), button, document->fileURL());
}

void PDFMainToolbar::onPagesEditorButtonClickedWithButton(ZVButton*)
{
    PDFContents* tab = contents();
    if (!tab)
        return;
    // Stored before the post, because PDFContentsConainer::layOut() reads the mode when it hears
    // of the change and then takes this toolbar's view out of its container. The button only
    // enters the mode; it does not toggle it.
    tab->storeIsPagesEditingMode(true);
    VQNotificationCenter::post(PDFContents_PagesEditingModeDidChange, tab);
}

void PDFMainToolbar::onAnnBarButtonClickedWithButton(ZVButton*)
{
    PDFContents* tab = contents();
    if (!tab)
        return;
    tab->setIsAnnBarPinned(!tab->isAnnBarPinned());
    // The setter's notification sets the button, but not while the toolbar is off screen.
    onSecondaryToolbarVisibilityChanged();
}

void PDFMainToolbar::onLayoutButtonClickedWithButton(ZVButton* button)
{
    // No rectangle is passed, just the button and its bottom edge to anchor to; the zoom and theme
    // handlers differ only in the picker type.
    ZVPopoverController::shared<PDFLayoutPicker>().showPopoverRelativeToRect(std::nullopt, button, PopoverEdge::bottom);
}

void PDFMainToolbar::onZoomButtonClickedWithButton(ZVButton* button)
{
    ZVPopoverController::shared<PDFZoomPicker>().showPopoverRelativeToRect(std::nullopt, button, PopoverEdge::bottom);
}

void PDFMainToolbar::onThemeButtonClickedWithButton(ZVButton* button)
{
    ZVPopoverController::shared<ZVThemePicker>().showPopoverRelativeToRect(std::nullopt, button, PopoverEdge::bottom);
}

void PDFMainToolbar::onSidebarButtonClickedWithButton(ZVButton*)
{
    PDFContents* tab = contents();
    if (!tab)
        return;
    // Negates the tab's flag, not the button's check state. This store call is followed by an
    // explicit post, where the annotation bar's setter notifies by itself; the flag must change
    // first, since observers read it back.
    tab->storeIsSidebarHidden(!tab->isSidebarHidden());
    VQNotificationCenter::post(PDFContents_SidebarVisibilityDidChange, tab);
    onSidebarVisibilityChanged();
}

void PDFMainToolbar::performPrintAction()
{
    if (ZVPDFView* view = selectedPDFView())
        view->printWithAnnotations(true);
}

void PDFMainToolbar::onSearchBeginWithSearchField(ZVSearchField* field)
{
    if (PDFContents* tab = contents(); tab && field)
        tab->setQueryString(field->text());
}

void PDFMainToolbar::onSearchFieldReturn(const QString& text, bool backwards)
{
    PDFContents* tab = contents();
    if (!tab)
        return;
    // Return again on the text searched steps through its matches, as the other readers do;
    // a changed text is a new search.
    const QString query = tab->queryString();
    // Compared without outer spaces: with query "foo", typing "foo " steps on, while "food" starts
    // a new search. The isNull() test is needed because Qt treats a null and an empty string as
    // equal, so an empty field with no query would otherwise post a step.
    if (query.isNull() || query != text.trimmed()) {
        tab->setQueryString(text);
        return;
    }
    VQNotificationCenter::post(backwards ? PDFSearchSidebar_SelectPreviousMatch : PDFSearchSidebar_SelectNextMatch,
                               tab);
}

void PDFMainToolbar::onSearchCancel()
{
    // The text goes along with the query, so a later Return finds no old words to search for
    // again.
    if (m_searchField)
        m_searchField->clear();
    if (PDFContents* tab = contents())
        tab->setQueryString(QString());
}

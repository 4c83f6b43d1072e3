#include "shell/bars/PDFSecondaryToolbar.h"

#include "VQNotificationCenter.h"
#include "VQViewHelpers.h"
#include "controls/ZVSplitView.h"
#include "pdfview/ZVPDFView.h"
#include "shell/PDFContents.h"
#include "shell/bars/PDFAnnBar.h"
#include "tabwin/VQThemeProvider.h"

#include <QLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

PDFSecondaryToolbar::PDFSecondaryToolbar(QWidget* parent)
    : ZVView(parent)
    , m_annController(std::make_unique<PDFAnnBar>())
    , m_editController(std::make_unique<PDFEditBar>())
{
    setObjectName(QStringLiteral("secondaryToolbar"));
    setFixedHeight(0);
}

PDFSecondaryToolbar::~PDFSecondaryToolbar()
{
    VQNotificationCenter::removeObserver(this);
    // The bars' views are children of this strip while shown; their controllers delete them.
    m_annController.reset();
    m_editController.reset();
}

void PDFSecondaryToolbar::onViewInit()
{
    m_annController->setContents(m_contents);
    m_editController->setContents(m_contents);
    m_annController->observeContents();
    update(false);
    VQNotificationCenter::addObserver(
        this, [this](const Notification&) { update(true); }, PDFContents_SecondaryTBVisibilityDidChange,
        m_contents.data());
}

QWidget* PDFSecondaryToolbar::shownBar() const
{
    const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        if (!child->isHidden())
            return child;
    return nullptr;
}

void PDFSecondaryToolbar::update(bool fromNotification)
{
    PDFContents* tab = m_contents;
    if (!tab || !tab->horiPDFSplitView() || !tab->primaryPDFView() || !tab->secondaryPDFView())
        return;
    QPointer<ZVSplitView> sideBySide = tab->horiPDFSplitView();
    QPointer<ZVPDFView> views[] = {tab->primaryPDFView(), tab->secondaryPDFView()};
    // Where each view's visible part is on screen, to keep its pages there.
    struct Before {
        int top;
        int scroll;
    };
    Before before[2] = {};
    if (fromNotification) {
        for (int i = 0; i < 2; ++i) {
            views[i]->setClipViewFrozen(true);
            before[i] = {views[i]->viewport()->mapToGlobal(QPoint(0, 0)).y(), views[i]->verticalScrollBar()->value()};
        }
        // The divider between the views side by side stays put, and the second pane gives way
        // first should the resize reach across.
        if (tab->splitMode() == PDFSplitViewMode::horizontal)
            sideBySide->setHoldingPriorityWithoutAdjusting(kYieldingHoldingPriority, 1);
    }

    const bool annBarHidden = tab->isAnnBarHidden();
    const bool editBarHidden = tab->isEditBarHidden();
    setFixedHeight(annBarHidden && editBarHidden ? 0 : kHeight);

    if (fromNotification) {
        // Laid out now, from the strip's own column up to the tab, so the views have moved
        // before they are scrolled back.
        for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
            if (QLayout* layout = widget->layout())
                layout->activate();
            if (widget == tab->view())
                break;
        }
        // The strip grew or shrank above the views and moved them down or up: scrolled by as
        // much, their pages stay where they were on screen, so the second click of a double
        // click that made the bar appear lands on what the first one hit.
        for (int i = 0; i < 2; ++i) {
            ZVPDFView* view = views[i];
            if (!view->isVisible())
                continue;
            const int moved = view->viewport()->mapToGlobal(QPoint(0, 0)).y() - before[i].top;
            if (moved != 0)
                view->verticalScrollBar()->setValue(before[i].scroll + moved);
        }
        // Released after the layout that the height change caused.
        QTimer::singleShot(0, tab, [tab = QPointer<PDFContents>(tab), sideBySide, v0 = views[0], v1 = views[1]] {
            for (ZVPDFView* view : {v0.data(), v1.data()})
                if (view)
                    view->setClipViewFrozen(false);
            if (tab && sideBySide && tab->splitMode() == PDFSplitViewMode::horizontal)
                sideBySide->setHoldingPriorityWithoutAdjusting(ZVSplitView::defaultHoldingPriority, 1);
        });
    }

    // A bar is built when it is first shown.
    QWidget* wanted = !annBarHidden ? m_annController->view() : !editBarHidden ? m_editController->view() : nullptr;
    for (PDFContentsBar* controller :
         std::initializer_list<PDFContentsBar*>{m_annController.get(), m_editController.get()}) {
        if (!controller->isViewLoaded())
            continue;
        QWidget* bar = controller->view();
        if (bar == wanted)
            continue;
        if (bar->parentWidget() == this) {
            bar->hide();
            bar->setParent(nullptr);
        }
    }
    if (wanted) {
        vq_addSubview(this, wanted);
        wanted->show();
    }
}

void PDFSecondaryToolbar::paintEvent(QPaintEvent* event)
{
    ZVView::paintEvent(event);
    VQTheme* theme = VQThemeProvider::sharedInstance()->current();
    if (!theme)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), theme->toolbarBackgroundColor());
    painter.fillRect(QRectF(0, 0, vq_lineWidth(this), height()), theme->tabStripBottomLineColor());
}

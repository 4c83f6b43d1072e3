#include "shell/bars/PDFSecondaryToolbar.h"

#include "VQNotificationCenter.h"
#include "VQViewHelpers.h"
#include "pdfview/ZVPDFView.h"
#include "shell/PDFContents.h"
#include "shell/bars/PDFAnnBar.h"
#include "tabwin/VQThemeProvider.h"

#include <QLayout>
#include <QPainter>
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
    m_annController->view();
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
    if (!tab || !tab->primaryPDFView() || !tab->secondaryPDFView())
        return;
    QPointer<ZVPDFView> views[] = {tab->primaryPDFView(), tab->secondaryPDFView()};
    if (fromNotification)
        for (ZVPDFView* view : views)
            view->setClipViewFrozen(true);

    const bool annBarHidden = tab->isAnnBarHidden();
    const bool editBarHidden = tab->isEditBarHidden();
    setFixedHeight(annBarHidden && editBarHidden ? 0 : kHeight);

    if (fromNotification) {
        if (QWidget* tabView = tab->view())
            if (QLayout* layout = tabView->layout())
                layout->activate();
        // Released after the layout that the height change caused.
        QTimer::singleShot(0, tab, [v0 = views[0], v1 = views[1]] {
            for (ZVPDFView* view : {v0.data(), v1.data()})
                if (view)
                    view->setClipViewFrozen(false);
        });
    }

    QWidget* wanted = !annBarHidden ? m_annController->view() : !editBarHidden ? m_editController->view() : nullptr;
    for (QWidget* bar : {m_annController->view(), m_editController->view()}) {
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

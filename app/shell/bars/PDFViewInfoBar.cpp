/*
 * Fills the bar over a pane from two pointers, the tab's contents and the pane's view. The
 * controller builds the widgets, the container takes them in, and updateInfoBar redraws badge and
 * title when a notification or the theme calls for it. Observers are registered as the bar is
 * about to show and dropped as it is about to hide, keyed on the current contents and view, so
 * both pointers have to be set before the bar shows. When the two views swap, the bar changes its
 * own view and moves the observer along.
 */
#include "shell/bars/PDFViewInfoBar.h"

#include "VQNotificationCenter.h"
#include "VQViewHelpers.h"
#include "controls/ZVButton.h"
#include "controls/ZVCommonImageProvider.h"
#include "controls/ZVTextField.h"
#include "controls/ZVWindowTracker.h"
#include "document/ZVDocumentNotifications.h"
#include "pdfkit/view/PDFViewTypes.h"
#include "pdfview/ZVPDFView.h"
#include "shell/PDFContents.h"
#include "shell/ZVPanelPresenter.h"
#include "shell/bars/BarImages.h"

#include <QHBoxLayout>

PDFViewInfoBarController::PDFViewInfoBarController()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("PDFViewInfoBar"));
    auto* row = new QHBoxLayout(view);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(6);
    m_indicatorImgView = new QLabel(view);
    m_indicatorImgView->setObjectName(QStringLiteral("paneBadge"));
    m_titleTextField = new ZVTextField(view);
    m_titleTextField->setObjectName(QStringLiteral("paneTitle"));
    // Plain text keeps a title that happens to contain markup characters from being rendered as
    // rich text.
    m_titleTextField->setTextFormat(Qt::PlainText);
    m_changeButton = new ZVButton(view);
    m_changeButton->setObjectName(QStringLiteral("changeDocumentButton"));
    m_changeButton->setCanToggle(false);
    m_changeButton->setText(tr("Open in This Pane"));
    m_changeButton->setAccessibleName(tr("Open in This Pane"));
    m_changeButton->setToolTip(tr("Open another PDF file in this pane"));
    m_changeButton->setImage(barImage(BarImage::openDocument));
    m_changeButton->setFixedSize(22, 22);
    row->addWidget(m_indicatorImgView);
    // The stretch of 1 gives the title all the spare width, which keeps the button at the far end
    // of the row.
    row->addWidget(m_titleTextField, 1);
    row->addWidget(m_changeButton);
    m_view = view;
}

PDFViewInfoBarController::~PDFViewInfoBarController()
{
    // The view is created without a parent. Once it sits in a container, Qt deletes it with that
    // parent, so only a view that was never placed is deleted here.
    if (m_view && !m_view->parentWidget())
        delete m_view.data();
}

PDFViewInfoBarContainer::PDFViewInfoBarContainer(QWidget* parent)
    : ZVView(parent)
    , m_controller(std::make_unique<PDFViewInfoBarController>())
{
    setObjectName(QStringLiteral("infoBarContainer"));
}

PDFViewInfoBarContainer::~PDFViewInfoBarContainer()
{
    VQNotificationCenter::removeObserver(this);
}

bool PDFViewInfoBarContainer::isPrimary() const
{
    return m_contents && m_pdfView == m_contents->primaryPDFView();
}

bool PDFViewInfoBarContainer::isSelected() const
{
    return m_contents && m_pdfView == m_contents->selectedPDFView();
}

void PDFViewInfoBarContainer::onViewInit()
{
    vq_addSubview(this, m_controller->view());
    connect(m_controller->changeButton(), &QAbstractButton::clicked, this,
            &PDFViewInfoBarContainer::onChangeButtonClicked);
    updateInfoBar();
}

void PDFViewInfoBarContainer::onViewWillShow()
{
    VQNotificationCenter::addObserver(this, &PDFViewInfoBarContainer::updateInfoBar,
                                      PDFContents_SelectedPDFViewDidChange, m_contents.data());
    VQNotificationCenter::addObserver(this, &PDFViewInfoBarContainer::updateInfoBar,
                                      QString::fromLatin1(PDFViewDocumentChangedNotification), m_pdfView.data());
    VQNotificationCenter::addObserver(this, &PDFViewInfoBarContainer::onPDFViewsSwap, PDFContents_PDFViewsDidSwap,
                                      m_contents.data());
}

void PDFViewInfoBarContainer::onViewWillHide()
{
    // These name and sender pairs must match the registered ones, which is why onPDFViewsSwap
    // moves its observer whenever it changes m_pdfView.
    VQNotificationCenter::removeObserver(this, PDFContents_SelectedPDFViewDidChange, m_contents.data());
    VQNotificationCenter::removeObserver(this, QString::fromLatin1(PDFViewDocumentChangedNotification),
                                         m_pdfView.data());
    VQNotificationCenter::removeObserver(this, PDFContents_PDFViewsDidSwap, m_contents.data());
}

void PDFViewInfoBarContainer::onThemeChanged(const std::optional<Notification>&)
{
    updateInfoBar();
}

void PDFViewInfoBarContainer::updateInfoBar()
{
    // Both are QPointers and turn null when their object is destroyed; the bar then keeps what it
    // last showed.
    if (!m_contents || !m_pdfView)
        return;
    ZVCommonImageProvider* images = ZVCommonImageProvider::shared();
    const bool selected = isSelected();
    // Position picks the letter and selection picks the lit state: a primary view that is not
    // selected gets the primary off icon and the name "Pane A".
    const ZVDrawnImage badge =
        isPrimary() ? (selected ? images->primaryIndicatorOnStateIcon() : images->primaryIndicatorOffStateIcon())
                    : (selected ? images->secondaryIndicatorOnStateIcon() : images->secondaryIndicatorOffStateIcon());
    QLabel* badgeView = m_controller->indicatorImgView();
    badgeView->setPixmap(badge.pixmap(badgeView->devicePixelRatioF()));
    badgeView->setAccessibleName(isPrimary() ? tr("Pane A") : tr("Pane B"));
    ZVTextField* title = m_controller->titleTextField();
    title->setText(m_pdfView->title());
    title->setLabelLevel(selected ? 2 : 3);
}

void PDFViewInfoBarContainer::onPDFViewsSwap()
{
    if (!m_contents)
        return;
    // The bar stays in its pane and so labels the view that moved in.
    ZVPDFView* other =
        m_pdfView == m_contents->primaryPDFView() ? m_contents->secondaryPDFView() : m_contents->primaryPDFView();
    const QString documentChanged = QString::fromLatin1(PDFViewDocumentChangedNotification);
    // Has to run while m_pdfView is still the old view, since the observer was registered with
    // that view as its sender.
    VQNotificationCenter::removeObserver(this, documentChanged, m_pdfView.data());
    m_pdfView = other;
    // Outside a window nothing is registered here; onViewWillShow does it later with the new
    // m_pdfView.
    if (windowTracker() && windowTracker()->window())
        VQNotificationCenter::addObserver(this, &PDFViewInfoBarContainer::updateInfoBar, documentChanged, other);
    updateInfoBar();
}

void PDFViewInfoBarContainer::onChangeButtonClicked()
{
    const QUrl chosen = ZVPanelPresenter::current().runOpenPanel(
        {tr("Open in This Pane"), {QStringLiteral("pdf"), QStringLiteral("PDF")}, QString()});
    // The view is checked after the panel has run, as it may have been destroyed in the meantime.
    // An empty URL means that no file was chosen.
    if (chosen.isEmpty() || !m_pdfView)
        return;
    // The URL is stored first because loadPendingDocument takes no argument. The title is not
    // touched here: updateInfoBar sets it when the document-changed notification arrives.
    m_pdfView->setPendingURL(chosen);
    m_pdfView->loadPendingDocument();
    VQNotificationCenter::post(PDFView_URLDidChange, m_pdfView.data());
}

#include "pdfview/PageNavigatorController.h"

#include "controls/OnlyIntegerValueFormatter.h"
#include "pdfview/ZVPDFView.h"
#include "theme/ZVThemeProvider.h"

#include "foundation/MainQueue.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include "VQNotificationCenter.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <utility>

namespace {

constexpr qreal kBoxCornerRadius = 4.0;
constexpr QSize kBoxSize(200, 44);
constexpr int kRightCellWidth = 80;

// An optional sign and digits, nothing else; the blanks the field lets through around them do
// not count.
std::optional<qint64> pageNumberFrom(const QString& text)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!integer.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = trimmed.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

// ---- Views ------------------------------------------------------------------------------------

bool PageNavigatorTextField::focusNextPrevChild(bool)
{
    return true;
}

void PageNavigatorOuterContainer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.7));
}

void PageNavigatorOuterContainer::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    emit clicked();
}

void PageNavigatorInnerContainer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kBoxCornerRadius, kBoxCornerRadius);
    painter.setClipPath(clip);
    const ZVTheme* theme = ZVThemeProvider::current();
    painter.fillRect(rect(), theme->primaryColor());
    if (m_rightCell)
        painter.fillRect(m_rightCell->geometry(), theme->secondaryColor());
}

// ---- Controller -------------------------------------------------------------------------------

PageNavigatorController::PageNavigatorController(QObject* parent)
    : QObject(parent)
{
}

PageNavigatorController::~PageNavigatorController() = default;

ZVPDFView* PageNavigatorController::pdfView() const
{
    return m_pdfView;
}

void PageNavigatorController::setPdfView(ZVPDFView* view)
{
    m_pdfView = view;
}

QWidget* PageNavigatorController::view()
{
    if (!m_view) {
        loadView();
        viewDidLoad();
    }
    return m_view;
}

void PageNavigatorController::loadView()
{
    auto* outer = new PageNavigatorOuterContainer;
    outer->setObjectName(QStringLiteral("PageNavigator"));
    outer->setAccessibleName(tr("Page navigator"));
    connect(outer, &PageNavigatorOuterContainer::clicked, this, &PageNavigatorController::close);

    auto* box = new PageNavigatorInnerContainer(outer);
    box->setFixedSize(kBoxSize);
    auto* centring = new QHBoxLayout(outer);
    centring->addWidget(box, 0, Qt::AlignCenter);

    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 6, 0, 6);
    row->setSpacing(8);
    m_pageField = new PageNavigatorTextField(box);
    m_pageField->setObjectName(QStringLiteral("pageField"));
    m_pageField->setAccessibleName(tr("Page number"));
    m_pageField->setToolTip(tr("Type a page number and press Return"));
    m_pageField->setAlignment(Qt::AlignCenter);
    row->addWidget(m_pageField, 1);

    auto* rightCell = new QWidget(box);
    rightCell->setFixedWidth(kRightCellWidth);
    box->setRightCell(rightCell);
    auto* cellRow = new QHBoxLayout(rightCell);
    m_totalLabel = new QLabel(rightCell);
    m_totalLabel->setObjectName(QStringLiteral("totalLabel"));
    // Read as the count it shows; what the count is, is said beside it.
    m_totalLabel->setAccessibleDescription(tr("Number of pages"));
    m_totalLabel->setAlignment(Qt::AlignCenter);
    cellRow->addWidget(m_totalLabel);
    row->addWidget(rightCell);

    m_view = outer;
}

void PageNavigatorController::viewDidLoad()
{
    const QColor labelColor = ZVThemeProvider::current()->selectedTextColor();
    for (QLabel* label : m_view->findChildren<QLabel*>()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, labelColor);
        label->setPalette(palette);
    }
    m_pageField->setValidator(new OnlyIntegerValueFormatter(m_pageField));
    if (m_pdfView && m_pdfView->currentPage() && m_pdfView->document()) {
        m_pageField->setText(QString::number(m_pdfView->currentPage()->pageIndex() + 1));
        m_totalLabel->setText(QString::number(m_pdfView->document()->pageCount()));
    }
    const QPointer<PageNavigatorController> self(this);
    MainQueue::async([self] {
        if (self && self->m_view && self->m_view->window() && self->m_view->window()->isVisible()) {
            self->m_pageField->setFocus(Qt::OtherFocusReason);
            self->m_pageField->selectAll();
        }
    });
    m_pageField->installEventFilter(this);
}

bool PageNavigatorController::eventFilter(QObject* watched, QEvent* event)
{
    // While the field is being destroyed it still sends events (its focus going), but it is no
    // longer a field: qobject_cast sees that, where comparing with the pointer would not.
    auto* field = qobject_cast<PageNavigatorTextField*>(watched);
    if (!field || field != m_pageField)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            goToTypedPage();
            close();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Editing ends when the focus goes elsewhere in the window; a menu of the field or the
        // window going to the background leave it open.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            close();
    }
    return QObject::eventFilter(watched, event);
}

void PageNavigatorController::goToTypedPage()
{
    const auto n = m_pageField ? pageNumberFrom(m_pageField->text()) : std::nullopt;
    if (!n || !m_pdfView)
        return;
    const auto document = m_pdfView->document();
    if (!document || *n < 1 || *n > document->pageCount())
        return;
    if (const auto page = document->pageAtIndex(int(*n - 1)))
        m_pdfView->goToPage(page);
}

void PageNavigatorController::close()
{
    if (m_closed || !m_pdfView)
        return;
    m_closed = true;
    m_pdfView->setIsPageNavigatorHidden(true);
}

// ---- Host -------------------------------------------------------------------------------------

PageNavigatorHost::PageNavigatorHost(ZVPDFView* view, QWidget* host)
    : QObject(host)
    , m_view(view)
    , m_host(host)
{
    VQNotificationCenter::addObserver(this, &PageNavigatorHost::onVisibilityChanged,
                                      PDFView_PageNavigatorVisibilityDidChange, view);
    host->installEventFilter(this);
}

PageNavigatorHost::~PageNavigatorHost()
{
    VQNotificationCenter::removeObserver(this);
}

void PageNavigatorHost::onVisibilityChanged()
{
    if (!m_view || !m_host)
        return;
    if (m_view->isPageNavigatorHidden()) {
        // Taken first: giving the focus back and hiding the panel can bring the news again, and
        // the panel is closed once.
        if (PageNavigatorController* controller = std::exchange(m_controller, nullptr)) {
            // The close may come from inside the panel's own event handling.
            if (QWidget* panel = controller->isViewLoaded() ? controller->view() : nullptr) {
                returnFocusFrom(panel);
                panel->hide();
                panel->deleteLater();
            }
            controller->deleteLater();
        }
        return;
    }
    if (m_controller)
        return;
    m_focusBefore = QApplication::focusWidget();
    m_pageBefore = m_view->currentPageIndex();
    m_controller = new PageNavigatorController(this);
    m_controller->setPdfView(m_view);
    QWidget* panel = m_controller->view();
    panel->setParent(m_host);
    panel->setGeometry(m_host->rect());
    panel->show();
    panel->raise();
}

void PageNavigatorHost::returnFocusFrom(QWidget* panel)
{
    // Closed from its field (Return, Escape, a click on the backdrop), the keyboard has to go
    // somewhere, else Qt hands it to whatever follows the field, the tab bar as likely as not. A
    // trip to another page ends on the page, so that Page Down and the arrows go on from there
    // (not in the list it was opened from); a cancelled one goes back to where it came from.
    // Closed because the focus went elsewhere, it stays there.
    const QWidget* focused = QApplication::focusWidget();
    if (!focused || !panel->isAncestorOf(focused))
        return;
    const bool movedOn = m_view && m_view->currentPageIndex() != m_pageBefore;
    QWidget* target = movedOn ? static_cast<QWidget*>(m_view) : m_focusBefore.data();
    if (!target || target->window() != panel->window() || !target->isVisible() || panel->isAncestorOf(target))
        target = m_view;
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

bool PageNavigatorHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && event->type() == QEvent::Resize && m_controller && m_controller->isViewLoaded())
        m_controller->view()->setGeometry(m_host->rect());
    return QObject::eventFilter(watched, event);
}

/*
 * Draws a small badge with the current page number over a PDF view, shows it when the page changes
 * or the pointer enters, and fades it out again. attachTo() makes the badge a child of the view
 * and follows the view's visible area through an event filter. The window tracker drives the
 * registrations: viewWillMoveToWindow() adds them when there is a window and removes them when
 * there is none. What is seen depends on m_alpha, which showBadge() sets to 1 and the fade
 * animation brings down to 0; the widget itself is not hidden, so it still receives the pointer.
 */
#include "pdfview/PDFPageIndicator.h"

#include "controls/ZVWindowTracker.h"
#include "document/ZVDocumentNotifications.h"
#include "pdfview/ZVPDFView.h"
#include "support/ZVGeometry.h"
#include "theme/ZVThemeProvider.h"

#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFViewTypes.h"

#include "VQNotificationCenter.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

namespace {

constexpr qreal kCornerRadius = 2.0;
constexpr qreal kTextOffset = 4.0;
constexpr int kFontSize = 14;
// How long the badge stays fully visible after the last call of showBadge(), before the fade of
// the next constant begins.
constexpr int kFadeDelayMs = 3000;
constexpr int kFadeDurationMs = 1000;
// Distance of the badge from the bottom of the view's visible area.
constexpr int kBottomMargin = 20;

// Shared by sizeHint() and paintEvent(), so that the badge is measured with the font it is drawn
// in.
QFont badgeFont()
{
    QFont font;
    font.setPixelSize(kFontSize);
    return font;
}

// A click on the badge opens Go to Page: a screen reader should find a button there, which it
// can press, rather than a pane.
class PageIndicatorAccessible : public QAccessibleWidget {
public:
    explicit PageIndicatorAccessible(PDFPageIndicator* indicator)
        : QAccessibleWidget(indicator, QAccessible::Button)
    {
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& name) override
    {
        if (name == pressAction())
            static_cast<PDFPageIndicator*>(widget())->openPageNavigator();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// Qt offers objects of other classes to this factory as well; null tells it to look elsewhere for
// their interface.
QAccessibleInterface* pageIndicatorAccessible(const QString&, QObject* object)
{
    auto* indicator = qobject_cast<PDFPageIndicator*>(object);
    return indicator ? new PageIndicatorAccessible(indicator) : nullptr;
}

void installAccessibleFactoryOnce()
{
    // A local static is initialised once, so the factory is installed with the first indicator and
    // not again with later ones.
    static const bool installed = [] {
        QAccessible::installFactory(pageIndicatorAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

PDFPageIndicator::PDFPageIndicator(QWidget* parent)
    : QWidget(parent)
{
    installAccessibleFactoryOnce();
    setObjectName(QStringLiteral("PDFPageIndicator"));
    setAccessibleName(tr("Page indicator"));
    setAccessibleDescription(tr("Go to Page…"));
    setToolTip(tr("Go to Page…"));
    // Faded or not, the badge is there for the pointer: entering it brings it back.
    setCursor(Qt::PointingHandCursor);
    m_timer.setSingleShot(true);
    m_timer.setInterval(kFadeDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &PDFPageIndicator::onTimeOut);
    m_tracker = std::make_unique<ZVWindowTracker>(this, [this](QWidget* window) { viewWillMoveToWindow(window); });
    m_tracker->refresh();
}

PDFPageIndicator::~PDFPageIndicator()
{
    VQNotificationCenter::removeObserver(this);
    m_tracker.reset();
}

// The view becomes the parent and so owns the indicator. The view must be set before place(),
// which does nothing without one.
PDFPageIndicator* PDFPageIndicator::attachTo(ZVPDFView* view)
{
    auto* indicator = new PDFPageIndicator(view);
    indicator->setPdfView(view);
    // The visible area is laid out after the view itself is resized: follow the area.
    indicator->m_viewport = view->viewport();
    indicator->m_viewport->installEventFilter(indicator);
    indicator->place();
    indicator->show();
    indicator->raise();
    return indicator;
}

ZVPDFView* PDFPageIndicator::pdfView() const
{
    return m_pdfView;
}

// Registrations belong to one view, so they are dropped before the pointer changes. Without a
// window they are not made again here; that happens when the tracker reports one.
void PDFPageIndicator::setPdfView(ZVPDFView* view)
{
    if (view == m_pdfView)
        return;
    VQNotificationCenter::removeObserver(this);
    m_pdfView = view;
    updateAccessibleName();
    if (m_tracker->window())
        viewWillMoveToWindow(m_tracker->window());
}

// Also called by setPdfView() when the window stays the same, to register for the new view. In
// both cases the badge starts out invisible and waits for a page change or the pointer.
void PDFPageIndicator::viewWillMoveToWindow(QWidget* window)
{
    if (!window) {
        VQNotificationCenter::removeObserver(this, false);
        return;
    }
    if (m_pdfView) {
        VQNotificationCenter::addObserver(this, &PDFPageIndicator::onPageChanged,
                                          QString::fromLatin1(PDFViewPageChangedNotification), m_pdfView.data());
        VQNotificationCenter::addObserver(this, &PDFPageIndicator::onPagesChanged,
                                          QString::fromLatin1(PDFViewDocumentChangedNotification), m_pdfView.data());
        VQNotificationCenter::addObserver(this, &PDFPageIndicator::onPagesChanged, PDFView_DocumentPageDidChange,
                                          m_pdfView.data());
    }
    updateAccessibleName();
    // A running fade would go on writing its own alpha values over the 0 set below.
    if (m_fade)
        m_fade->stop();
    setAlpha(0.0);
}

// Page indexes count from 0 and the label from 1: index 4 in a document of 12 pages gives "5 /
// 12". Empty when there is no view, page or document.
QString PDFPageIndicator::text() const
{
    if (!m_pdfView)
        return {};
    const auto page = m_pdfView->currentPage();
    const auto document = m_pdfView->document();
    if (!page || !document)
        return {};
    // A page that is no longer in the document has no number to show.
    const int index = page->pageIndex();
    if (index < 0)
        return {};
    return QStringLiteral("%1 / %2").arg(index + 1).arg(document->pageCount());
}

void PDFPageIndicator::setAlpha(qreal alpha)
{
    m_alpha = std::clamp(alpha, 0.0, 1.0);
    update();
}

void PDFPageIndicator::onPageChanged()
{
    updateAccessibleName();
    showBadge();
}

// The page count may have changed, so name and label are refreshed, but unlike onPageChanged()
// this does not bring a faded badge back.
void PDFPageIndicator::onPagesChanged()
{
    updateAccessibleName();
    update();
}

void PDFPageIndicator::updateAccessibleName()
{
    // The badge shows nothing without a page; it keeps a name all the same.
    const QString shown = text();
    const QString name = shown.isEmpty() ? tr("Page indicator") : shown;
    // Setting a name makes Qt notify assistive tools, so an unchanged one is not set again.
    if (accessibleName() != name)
        setAccessibleName(name);
}

// Does nothing while the view is loading, so page changes during loading do not flash the badge.
void PDFPageIndicator::showBadge()
{
    if (!m_tracker->window() || !m_pdfView || m_pdfView->isLoading())
        return;
    update();
    if (m_fade)
        m_fade->stop();
    setAlpha(1.0);
    // Starting a running timer restarts it, so turning pages quickly keeps the badge up until
    // three seconds after the last turn.
    m_timer.start();
}

void PDFPageIndicator::onTimeOut()
{
    // With the pointer inside, the badge stays. The timer is single shot and does not try again;
    // leaveEvent() starts the fade instead.
    if (!m_isMouseInside)
        fadeOut();
}

// The animation is made on first use and then kept. It starts from the present alpha, so the badge
// does not jump back to full before fading; the duration is the same from any starting value.
void PDFPageIndicator::fadeOut()
{
    if (!m_fade) {
        m_fade = new QPropertyAnimation(this, "alpha", this);
        m_fade->setDuration(kFadeDurationMs);
    }
    m_fade->stop();
    m_fade->setStartValue(m_alpha);
    m_fade->setEndValue(0.0);
    m_fade->start();
}

void PDFPageIndicator::enterEvent(QEnterEvent* event)
{
    m_isMouseInside = true;
    showBadge();
    QWidget::enterEvent(event);
}

void PDFPageIndicator::leaveEvent(QEvent* event)
{
    m_isMouseInside = false;
    // Leaving fades at once, without waiting for the timer.
    fadeOut();
    QWidget::leaveEvent(event);
}

void PDFPageIndicator::mousePressEvent(QMouseEvent* event)
{
    // The click opens the navigator and goes no further.
    event->accept();
    openPageNavigator();
}

void PDFPageIndicator::openPageNavigator()
{
    if (m_pdfView)
        m_pdfView->setIsPageNavigatorHidden(false);
}

// Measured from a fixed sample of four digits on each side, so the badge keeps its width as page
// numbers change.
QSize PDFPageIndicator::sizeHint() const
{
    const QFontMetrics metrics(badgeFont());
    return QSize(metrics.horizontalAdvance(QStringLiteral("8888 / 8888")) + 24, metrics.height() + 10);
}

void PDFPageIndicator::paintEvent(QPaintEvent*)
{
    if (m_alpha <= 0.0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplies with the colours' own alpha: the half transparent black below is drawn at 0.25
    // when m_alpha is 0.5.
    painter.setOpacity(m_alpha);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.setClipPath(clip);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.5));
    const QString label = text();
    // Without a label the bare background remains.
    if (label.isEmpty())
        return;
    painter.setFont(badgeFont());
    painter.setPen(ZVThemeProvider::current()->selectedTextColor());
    const QFontMetricsF metrics(painter.font());
    const QRectF textRect =
        ZVCenterRectInRect(QRectF(QPointF(0, 0), QSizeF(metrics.horizontalAdvance(label), metrics.height())),
                           QRectF(rect()).translated(kTextOffset, 0));
    painter.drawText(textRect, Qt::AlignCenter, label);
}

// Only looks on: the event is passed to the base class and still reaches the watched area.
bool PDFPageIndicator::eventFilter(QObject* watched, QEvent* event)
{
    // The watched area is compared as it was stored: while the view is being destroyed its
    // children still send events here, and the view is no longer a view to ask.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && m_viewport && watched == m_viewport)
        place();
    return QWidget::eventFilter(watched, event);
}

void PDFPageIndicator::place()
{
    if (!m_pdfView)
        return;
    // In the view's coordinates, which are the badge's own as its child. For an area of 800 by 600
    // at the origin, center x is 399 and bottom 599, so a badge of 100 by 26 goes to x 349 and y
    // 553.
    const QRect visible = m_pdfView->viewport()->geometry();
    const QSize size = sizeHint();
    setGeometry(
        QRect(QPoint(visible.center().x() - size.width() / 2, visible.bottom() - kBottomMargin - size.height()), size));
    raise();
}

#include "pdfkit/view/PDFPageView.h"

#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFView.h"

#include <QPaintEvent>
#include <QPainter>

PDFPageView::PDFPageView(PDFView* view, std::shared_ptr<PDFPage> page, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
    , m_page(page)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

QTransform PDFPageView::pageTransform() const
{
    const auto page = m_page.lock();
    if (!m_view || !page)
        return {};
    return m_view->pageToViewTransform(page.get()) * QTransform::fromTranslate(-x(), -y());
}

void PDFPageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (m_view)
        m_view->paintPageView(this, &painter, event->rect());
}

#include "VQViewHelpers.h"

#include "VQBezierPath.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace {

// Keeps a subview pinned to its container's edges. It lives as a child of the subview and
// watches the container; it retires when the subview moves to another parent.
class EdgePin : public QObject {
public:
    EdgePin(QWidget* container, QWidget* subview, qreal horizontal, qreal vertical)
        : QObject(subview)
        , m_container(container)
        , m_subview(subview)
        , m_horizontal(horizontal)
        , m_vertical(vertical)
    {
        setObjectName(name());
        container->installEventFilter(this);
        apply();
    }

    static QString name() { return QStringLiteral("vq_edgePin"); }

    ~EdgePin() override
    {
        if (m_container)
            m_container->removeEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_container && event->type() == QEvent::Resize) {
            if (m_subview && m_subview->parentWidget() == m_container)
                apply();
            else
                deleteLater();
        }
        return false;
    }

private:
    void apply()
    {
        const QSize size = m_container->size();
        const int left = qRound(m_horizontal);
        const int top = qRound(m_vertical);
        const int right = qRound(size.width() - m_horizontal);
        const int bottom = qRound(size.height() - m_vertical);
        m_subview->setGeometry(left, top, std::max(0, right - left), std::max(0, bottom - top));
    }

    QPointer<QWidget> m_container;
    QWidget* m_subview;
    qreal m_horizontal;
    qreal m_vertical;
};

void walk(const QWidget* widget, const std::function<void(QWidget*)>& block)
{
    QList<QPointer<QWidget>> children;
    for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            children.append(child);
    for (const QPointer<QWidget>& child : children) {
        if (!child)
            continue;
        block(child);
        if (child)
            walk(child, block);
    }
}

} // namespace

void vq_addSubview(QWidget* container, QWidget* subview, qreal horizontalPadding, qreal verticalPadding,
                   VQWindowOrdering ordering, QWidget* sibling)
{
    if (!container || !subview || container == subview)
        return;
    const bool explicitlyHidden =
        subview->testAttribute(Qt::WA_WState_ExplicitShowHide) && subview->testAttribute(Qt::WA_WState_Hidden);

    // A subview added again is re-pinned with the new paddings.
    for (QObject* old : subview->findChildren<QObject*>(EdgePin::name(), Qt::FindDirectChildrenOnly))
        delete old;

    if (subview->parentWidget() != container)
        subview->setParent(container);
    new EdgePin(container, subview, horizontalPadding, verticalPadding);

    if (sibling && sibling != subview && sibling->parentWidget() == container) {
        subview->stackUnder(sibling);
        if (ordering == VQWindowOrdering::Above)
            sibling->stackUnder(subview);
    } else {
        subview->raise();
    }
    subview->setVisible(!explicitlyHidden);
}

qreal vq_lineWidth(const QWidget* widget)
{
    if (!widget)
        return 1.0;
    const qreal ratio = widget->devicePixelRatioF();
    return ratio > 0 ? 1.0 / ratio : 1.0;
}

qreal vq_lineWidth(const QPainter& painter)
{
    return vq_devicePixelSize(&painter);
}

void vq_forEachSubview(const QWidget* widget, const std::function<void(QWidget*)>& block)
{
    if (!widget || !block)
        return;
    walk(widget, block);
}

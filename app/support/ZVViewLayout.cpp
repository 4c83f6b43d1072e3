#include "ZVViewLayout.h"

#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

QLabel* ZVCreateWrappingLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setEnabled(false);
    label->setFrameShape(QFrame::NoFrame);
    label->setAutoFillBackground(false);
    return label;
}

void ZVDrawBezelInView(QPainter& painter, const QWidget* view, const QRect& frame)
{
    if (!view)
        return;
    QStyleOptionFrame option;
    option.initFrom(view);
    option.rect = frame;
    option.lineWidth = view->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, view);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    view->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, view);
}

void ZVOffsetViewFrames(const QList<QWidget*>& views, int dx, int dw)
{
    for (QWidget* view : views) {
        if (!view)
            continue;
        const QRect g = view->geometry();
        view->setGeometry(g.x() + dx, g.y(), g.width() + dw, g.height());
    }
}

void ZVLayoutButtonRow(const QList<QWidget*>& views, bool fromRight)
{
    QList<QWidget*> row;
    std::copy_if(views.begin(), views.end(), std::back_inserter(row), [](QWidget* v) { return v != nullptr; });
    if (row.isEmpty())
        return;
    QList<int> widths;
    for (QWidget* view : row)
        widths.append(view->sizeHint().width() + 12);
    const int common = std::clamp(*std::max_element(widths.begin(), widths.end()), 82, 100);
    const QRect first = row.first()->geometry();
    int anchor = fromRight ? first.x() + first.width() : first.x();
    for (qsizetype i = 0; i < row.size(); ++i) {
        QWidget* view = row.at(i);
        const int width = std::max(widths.at(i), common);
        const QRect g = view->geometry();
        const int x = fromRight ? anchor - width : anchor;
        view->setGeometry(x, g.y(), width, g.height());
        anchor = fromRight ? x : x + width;
    }
}

void ZVAlignViewColumns(const QList<QWidget*>& labels, const QList<QWidget*>& fields, bool resize)
{
    QList<QWidget*> column;
    std::copy_if(labels.begin(), labels.end(), std::back_inserter(column), [](QWidget* v) { return v != nullptr; });
    if (column.isEmpty())
        return;
    int left = column.first()->x(), widest = 0;
    for (QWidget* label : column) {
        left = std::min(left, label->x());
        widest = std::max(widest, label->width());
    }
    const int edge = left + widest;
    const QRect last = column.last()->geometry();
    const int moved = edge - (last.x() + last.width());
    for (QWidget* label : column)
        label->move(edge - label->width(), label->y());
    ZVOffsetViewFrames(fields, moved, resize ? -moved : 0);
}

void ZVKeepPlaceWhileHidden(QWidget* view)
{
    QSizePolicy policy = view->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    view->setSizePolicy(policy);
}

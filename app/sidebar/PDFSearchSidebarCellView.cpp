#include "sidebar/PDFSearchSidebarCellView.h"

#include "controls/ZVTableView.h"
#include "sidebar/PDFSearchResultsModel.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QTextOption>

#include <cmath>

PDFSearchSidebarCellView::PDFSearchSidebarCellView(QObject* parent)
    : ZVTableCellView(parent), m_groupCell(new ZVPageNumberGroupCellView(this))
{
}

PDFSearchSidebarCellView::~PDFSearchSidebarCellView() = default;

QColor PDFSearchSidebarCellView::keywordColor()
{
    return QColor(210, 53, 44);
}

void PDFSearchSidebarCellView::layOut(QTextLayout& layout, const QString& text, QPoint keyword,
                                      ZVBackgroundStyle style, const QFont& font, int width)
{
    // Line breaks of the page's text break the snippet's lines too.
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(shown);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);

    QTextCharFormat base;
    base.setForeground(textColor(style));
    QList<QTextLayout::FormatRange> formats{{0, int(shown.size()), base}};
    const int start = keyword.x();
    const int length = keyword.y();
    if (start >= 0 && length > 0 && start + length <= shown.size()) {
        QTextCharFormat emphasis = base;
        if (style == ZVBackgroundStyle::Light)
            emphasis.setForeground(keywordColor());
        else
            emphasis.setBackground(keywordColor());
        formats.append({start, length, emphasis});
    }
    layout.setFormats(formats);

    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

void PDFSearchSidebarCellView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    if (index.data(ZVTableView::GroupRowRole).toBool()) {
        m_groupCell->paint(painter, option, index);
        return;
    }
    const QRect area = option.rect.adjusted(textInset, textInset / 2, -textInset, -textInset / 2);
    QTextLayout layout;
    layOut(layout, index.data(Qt::DisplayRole).toString(), index.data(PDFSearchResultsModel::keywordRole).toPoint(),
           backgroundStyle(option), option.font, area.width());
    painter->save();
    painter->setClipRect(option.rect);
    layout.draw(painter, area.topLeft());
    painter->restore();
}

QSize PDFSearchSidebarCellView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.data(ZVTableView::GroupRowRole).toBool())
        return QSize(option.rect.width(), int(pageRowHeight));
    // The row is as wide as the list's viewport.
    int width = option.rect.width();
    if (auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        width = view->viewport()->width();
    QTextLayout layout;
    layOut(layout, index.data(Qt::DisplayRole).toString(), {}, ZVBackgroundStyle::Light, option.font,
           width - 2 * textInset);
    const int textHeight = int(std::ceil(layout.boundingRect().height()));
    return QSize(width, std::max(1, textHeight + textInset));
}

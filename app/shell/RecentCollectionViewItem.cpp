#include "shell/RecentCollectionViewItem.h"

#include "theme/ZVTheme.h"
#include "theme/ZVThemeProvider.h"

#include <QPainter>

void RecentCollectionViewItem::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    const ZVTheme* theme = ZVThemeProvider::current();
    const QRect cell = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const QPixmap picture = index.data(Qt::DecorationRole).value<QPixmap>();
    const QRect pictureRect(cell.x() + (cell.width() - kThumbSize.width()) / 2, cell.y() + 10, kThumbSize.width(),
                            kThumbSize.height());
    if (!picture.isNull())
        painter->drawPixmap(pictureRect, picture);

    const QRect titleRect(cell.x() + 6, pictureRect.bottom() + 6, cell.width() - 12,
                          cell.bottom() - pictureRect.bottom() - 10);
    painter->setPen(theme->labelColor());
    painter->setFont(option.font);
    const QString title =
        option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, titleRect.width());
    painter->drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop, title);

    if (option.state & QStyle::State_Selected) {
        QPen border(theme->primaryColor(), kSelectedBorderWidth);
        border.setJoinStyle(Qt::MiterJoin);
        painter->setPen(border);
        painter->setBrush(Qt::NoBrush);
        const qreal inset = kSelectedBorderWidth / 2;
        painter->drawRect(QRectF(cell).adjusted(inset, inset, -inset, -inset));
    }
    painter->restore();
}

QSize RecentCollectionViewItem::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return kItemSize;
}

#pragma once

#include <QStyledItemDelegate>

// Draws one cell of the start tab's grid of recent files: the file's picture (the decoration)
// with its name below, and a 4-point frame in the theme's primary colour while selected.
class RecentCollectionViewItem : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr QSize kItemSize{164, 230};
    static constexpr QSize kThumbSize{140, 180};
    static constexpr qreal kSelectedBorderWidth = 4.0;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

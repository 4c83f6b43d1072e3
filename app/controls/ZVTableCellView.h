#pragma once

#include "ZVTableRowView.h"

#include <QStyledItemDelegate>

#include <memory>

class ZVNumberBubble;

// The themed cell of a ZVTableView: it draws the item's text (and icon) as Qt's styled
// delegate does, in the theme's selected text colour on a row that shows a focused selection,
// else in the theme's secondary label colour. A ZVTableView marks such a cell with
// QStyle::State_Selected (and takes the platform's selection fill away), so subclasses that draw
// more than one text read the cell's style with backgroundStyle(). Text is edited in place in a
// field that keeps to its cell.
class ZVTableCellView : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ZVTableCellView(QObject* parent = nullptr);

    static ZVBackgroundStyle backgroundStyle(const QStyleOptionViewItem& option);
    // The colour of the cell's text for a background style, from the current theme.
    static QColor textColor(ZVBackgroundStyle style);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A table with a fixed row height answers it; otherwise Qt's (which takes Qt::SizeHintRole).
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A plain field for text; other values get Qt's editors. Either is named, for screen
    // readers, after its column's header.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Added to the style's own margin at both ends of the cell.
    static constexpr int contentInset = 3;
};

// The cell of a page-group row: a page-number badge (ZVNumberBubble) with the number the
// item's Qt::DisplayRole holds, on the left of the row, vertically centred. One bubble is kept
// outside any window as a stamp and drawn for every group row, so rows hold no widgets; set its
// style through numberBubble().
class ZVPageNumberGroupCellView : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ZVPageNumberGroupCellView(QObject* parent = nullptr);
    ~ZVPageNumberGroupCellView() override;

    ZVNumberBubble* numberBubble() const { return m_numberBubble.get(); }

    // Where the bubble lies in a cell of these bounds.
    QRect bubbleRect(const QRect& cell) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int leadingMargin = 10;

private:
    std::unique_ptr<ZVNumberBubble> m_numberBubble;
};

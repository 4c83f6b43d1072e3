#pragma once

#include <QStyledItemDelegate>

class ZVNumberBubble;

// Draws one page of a grid: its thumbnail (a blank page until the thumbnail is drawn), its number
// in a page-number bubble, and, while selected, a 4-point border in the theme's primary colour
// for the primary grid or its secondary colour for the other.
class PDFCollectionViewItem : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit PDFCollectionViewItem(QObject* parent = nullptr);
    ~PDFCollectionViewItem() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The bubble the numbers are drawn with.
    ZVNumberBubble* labelView() const { return m_labelView; }

private:
    ZVNumberBubble* m_labelView;
};

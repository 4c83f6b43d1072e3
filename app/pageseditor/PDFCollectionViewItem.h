#pragma once

#include <QCache>
#include <QPixmap>
#include <QString>
#include <QStyledItemDelegate>

class ZVNumberBubble;
class ZVTheme;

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
    // The picture of the bubble for `number`, drawn with the bubble widget once and then kept.
    QPixmap bubble(int number, bool isPrimary, int width, ZVTheme* theme) const;

    ZVNumberBubble* m_labelView;
    // Pictures of the numbers drawn last, some pages' worth of grid (the cost counts pictures).
    mutable QCache<QString, QPixmap> m_bubbles{256};
};

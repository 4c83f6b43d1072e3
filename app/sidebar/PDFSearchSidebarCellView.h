#pragma once

#include "controls/ZVTableCellView.h"

#include <QTextLayout>

// The cells of the search results: a page row shows its page number in a badge
// (ZVPageNumberGroupCellView); a match row shows its snippet wrapped to the list's width, the
// keyword in red on an unselected row and on a red ground on a selected one. Cells are painted,
// never made as widgets, so a list of tens of thousands of matches costs only its rows on
// screen.
class PDFSearchSidebarCellView : public ZVTableCellView {
    Q_OBJECT
public:
    static constexpr qreal pageRowHeight = 48.0;
    // Between the snippet and the row's edges, on every side.
    static constexpr int textInset = 8;

    explicit PDFSearchSidebarCellView(QObject* parent = nullptr);
    ~PDFSearchSidebarCellView() override;

    static QColor keywordColor();

    ZVPageNumberGroupCellView* groupCell() const { return m_groupCell; }

    // The snippet laid out in a cell of `width`, with the keyword emphasised for the style.
    static void layOut(QTextLayout& layout, const QString& text, QPoint keyword, ZVBackgroundStyle style,
                       const QFont& font, int width);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    ZVPageNumberGroupCellView* m_groupCell;
};

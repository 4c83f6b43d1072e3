#pragma once

#include "controls/ZVTableCellView.h"

#include <QCache>
#include <QTextLayout>

// The cells of the search results: a page row shows its page number in a badge
// (ZVPageNumberGroupCellView); a match row shows its snippet wrapped to the list's width in at
// most `snippetLines` lines, the keyword in red on an unselected row and on a red ground on a
// selected one. Every row is one height (rowHeight), so a list of tens of thousands of matches
// is never measured row by row; a snippet too long for its row loses whole words from its ends,
// keeping the keyword with as much context on each side as fits. Cells are painted, never made
// as widgets, so the list costs only its rows on screen.
class PDFSearchSidebarCellView : public ZVTableCellView {
    Q_OBJECT
public:
    static constexpr qreal pageRowHeight = 48.0;
    // Between the snippet and the row's edges, on every side.
    static constexpr int textInset = 8;
    static constexpr int snippetLines = 3;

    // The height of every row of a list in `font`: a page row's, or three lines of snippet.
    static int rowHeight(const QFont& font);

    // The text a match row shows in a row `width` wide: the snippet when it fits in
    // snippetLines lines, else the keyword with the words nearest it on both sides that fit.
    // `keyword` (start, length) is the match's place in `text`, and the answer's `keyword`
    // its place in the answer.
    struct Fitted {
        QString text;
        QPoint keyword;
    };
    static Fitted fittedSnippet(const QString& text, QPoint keyword, const QFont& font, int width);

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
    // Fitting a snippet lays it out several times; rows are painted again at every batch of
    // results and every scroll, so the rows last shown keep their fitted text.
    const Fitted& fittedForRow(const QString& text, QPoint keyword, const QFont& font, int width) const;

    ZVPageNumberGroupCellView* m_groupCell;
    mutable QCache<QString, Fitted> m_fitted{512};
};

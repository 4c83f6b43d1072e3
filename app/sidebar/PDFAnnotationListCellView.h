#pragma once

#include "controls/ZVTableCellView.h"
#include "controls/ZVTableRowView.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

class PDFAnnotation;

// The row of the annotation list: always painted in the theme's row colour of the moment,
// whatever colour the table assigns.
class ZVAnnTableRowView : public ZVTableRowView {
public:
    QColor backgroundColor() const override;
    void setBackgroundColor(const QColor&) override {}
};

// What an annotation row shows, read from the annotation when the row is painted or measured.
struct PDFAnnotationListItem {
    // Highlight, underline, strike-out, free text and note: their text wraps and sets the height.
    bool isLiteral = false;
    QString text;
    QString author;
    // Empty without a modification date.
    QString date;
    QImage typeIcon;
    QColor color;
    // A free text's font colour, any other kind's colour.
    QColor textColor;

    static PDFAnnotationListItem fromAnnotation(const PDFAnnotation& annotation, qreal devicePixelRatio);
    // Month, day and the two-digit calendar year.
    static QString formattedDate(const QDateTime& date);
};

// Paints the cells of the annotation list: a page row as a page-number badge, an annotation row
// as its type icon and colour swatch on the left, the text (wrapped for the literal kinds)
// beside them and the author and date below it. Rows hold no widgets; heights come from font
// metrics alone, so measuring costs no layout pass.
class PDFAnnotationListCellView : public ZVTableCellView {
    Q_OBJECT
public:
    // Item roles of the list's model: the page number (1-based) of a group row, the annotation
    // of an annotation row.
    enum Role { AnnotationRole = Qt::UserRole + 0x5A20 };

    explicit PDFAnnotationListCellView(QObject* parent = nullptr);
    ~PDFAnnotationListCellView() override;

    static constexpr qreal nonLiteralRowHeight = 46.0;
    // The room left of the text (icon and swatch) and right of it.
    static constexpr int leadingWidth = 48;
    static constexpr int trailingWidth = 4;
    static constexpr int verticalPadding = 6;
    static constexpr int lineSpacing = 2;

    // The height of a literal annotation row whose text wraps in a list `width` wide.
    static int literalRowHeight(const QString& text, int width, const QFont& font);
    // The lines a literal annotation's text is shown in at a text `width`: broken between words,
    // inside a word only where that word alone is wider than the line. Measuring and painting
    // both lay the text out through this, so a row is exactly as tall as what it paints.
    static QStringList wrappedLines(const QString& text, int width, const QFont& font);
    static QFont detailFont(const QFont& font);

    ZVPageNumberGroupCellView* groupCell() const { return m_groupCell.get(); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Text colours of the three texts for a background style.
    static QColor contentsColor(ZVBackgroundStyle style);
    static QColor detailColor(ZVBackgroundStyle style);

private:
    std::unique_ptr<ZVPageNumberGroupCellView> m_groupCell;
};

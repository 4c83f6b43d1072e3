/*
 * Paints the rows of the annotation list and works out how tall a row with wrapped text must be.
 * For each paint the annotation is read from the model and turned into a PDFAnnotationListItem,
 * which is then drawn as icon, swatch, text and detail line. Measuring, line splitting and
 * painting share layOutWrapped, so equal widths and fonts give equal line breaks. The constants in
 * literalRowHeight and the rectangles in paint describe the same geometry and have to change
 * together.
 */
#include "sidebar/PDFAnnotationListCellView.h"

#include "controls/ZVTableView.h"
#include "annotations/ZVAnnotationKinds.h"
#include "graphics/ZVPickerImages.h"
#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "support/ZVTextHelpers.h"
#include "theme/ZVTheme.h"
#include "theme/ZVThemeProvider.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPaintDevice>
#include <QTextLayout>

namespace {

constexpr int kIconSize = 18;
constexpr int kSwatchSize = 14;

// The one-line text a literal annotation without text is measured with.
const QString kMeasuredEmptyText = QStringLiteral("--");

// Turns the list's width into the text's: 300 leaves 300 - 48 - 4 = 248. The floor of 20 keeps the
// layout from getting a zero or negative width in a very narrow list.
int wrapWidth(int listWidth)
{
    return std::max(20, listWidth - PDFAnnotationListCellView::leadingWidth - PDFAnnotationListCellView::trailingWidth);
}

void layOutWrapped(QTextLayout& layout, const QString& text, int width, const QFont& font)
{
    YExtensions::setWrappedText(layout, text, font);
    // Each line gets the font metrics' height, the same unit literalRowHeight multiplies by the
    // line count.
    YExtensions::layOutLines(layout, width, QFontMetrics(font).height());
}

} // namespace

QColor ZVAnnTableRowView::backgroundColor() const
{
    return ZVThemeProvider::current()->tableRowViewBackgroundColor();
}

PDFAnnotationListItem PDFAnnotationListItem::fromAnnotation(const PDFAnnotation& annotation, qreal devicePixelRatio)
{
    using namespace YExtensions;
    PDFAnnotationListItem item;
    item.isLiteral = YExtensions::isLiteral(annotation);
    item.text = annotation.contents();
    // Only these kinds get the placeholder; any other annotation without contents keeps an empty
    // text.
    if (item.text.isEmpty() && (isMarkup(annotation) || isFreeText(annotation) || isText(annotation)))
        item.text = PDFAnnotationListCellView::tr("(empty)");
    item.author = annotation.userName();
    if (item.author.isEmpty())
        item.author = PDFAnnotationListCellView::tr("Anonymous");
    if (annotation.modificationDate().isValid())
        item.date = formattedDate(annotation.modificationDate());
    item.typeIcon = YExtensions::typeIcon(annotation, devicePixelRatio);
    item.color = annotation.color();
    const auto* freeText = dynamic_cast<const PDFAnnotationFreeText*>(&annotation);
    item.textColor = freeText ? freeText->fontColor() : annotation.color();
    return item;
}

// The date is converted to local time before it is formatted, so the day shown is the reader's:
// 23:30 UTC on 31 December 2024 reads 01/01/25 one hour east of UTC.
QString PDFAnnotationListItem::formattedDate(const QDateTime& date)
{
    // The calendar year: a date late in December belongs to its own year in the list, even when
    // its week counts as the first of the next.
    return date.toLocalTime().toString(QStringLiteral("MM/dd/yy"));
}

PDFAnnotationListCellView::PDFAnnotationListCellView(QObject* parent)
    : ZVTableCellView(parent)
    , m_groupCell(std::make_unique<ZVPageNumberGroupCellView>())
{
}

PDFAnnotationListCellView::~PDFAnnotationListCellView() = default;

QFont PDFAnnotationListCellView::detailFont(const QFont& font)
{
    // A QFont holds its size either in points or in pixels and reports -1 for the other, hence the
    // two branches. 11 points become 9, while 8 points stop at the floor of 7; 13 pixels become
    // 11.
    QFont detail = font;
    if (detail.pointSizeF() > 0)
        detail.setPointSizeF(std::max(7.0, detail.pointSizeF() - 2.0));
    else if (detail.pixelSize() > 0)
        detail.setPixelSize(std::max(9, detail.pixelSize() - 2));
    return detail;
}

// Adds up what paint stacks: padding, text lines, spacing, detail line, padding. With three lines
// of 16 and a detail line of 13 that is 6 + 48 + 2 + 13 + 6 = 75. A single such line gives 43 and
// is raised to the icon column's 6 + 18 + 4 + 14 + 6 = 48. The width is that of the whole row, not
// of the text.
int PDFAnnotationListCellView::literalRowHeight(const QString& text, int width, const QFont& font)
{
    const QString measured = text.isEmpty() ? kMeasuredEmptyText : text;
    const QFontMetrics metrics(font);
    QTextLayout layout;
    layOutWrapped(layout, measured, wrapWidth(width), font);
    const int textHeight = std::max(layout.lineCount(), 1) * metrics.height();
    const int height =
        verticalPadding + textHeight + lineSpacing + QFontMetrics(detailFont(font)).height() + verticalPadding;
    // The icon and swatch column never gets cut.
    return std::max(height, verticalPadding + kIconSize + 4 + kSwatchSize + verticalPadding);
}

// The width here is the text's own, with the icon column already taken off, unlike in
// literalRowHeight.
QStringList PDFAnnotationListCellView::wrappedLines(const QString& text, int width, const QFont& font)
{
    QTextLayout layout;
    layOutWrapped(layout, text, width, font);
    QStringList lines;
    // Line offsets refer to the text the layout holds, so the lines are cut from that and not from
    // the argument.
    const QString shown = layout.text();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // Trimming drops the space a line was broken at.
        lines.append(shown.mid(line.textStart(), line.textLength()).trimmed());
    }
    return lines;
}

QColor PDFAnnotationListCellView::contentsColor(ZVBackgroundStyle style)
{
    ZVTheme* theme = ZVThemeProvider::current();
    // Every style but Light takes the colour for selected text.
    return style == ZVBackgroundStyle::Light ? theme->secondaryLabelColor() : theme->selectedTextColor();
}

QColor PDFAnnotationListCellView::detailColor(ZVBackgroundStyle style)
{
    ZVTheme* theme = ZVThemeProvider::current();
    return style == ZVBackgroundStyle::Light ? theme->tertiaryLabelColor() : theme->secondarySelectedTextColor();
}

void PDFAnnotationListCellView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    // Page rows are handed over before the annotation is looked up, as they are drawn by the group
    // cell alone.
    if (index.data(ZVTableView::GroupRowRole).toBool()) {
        m_groupCell->paint(painter, option, index);
        return;
    }
    // Holding the shared pointer keeps the annotation alive until the row is painted.
    const auto annotation = index.data(AnnotationRole).value<std::shared_ptr<PDFAnnotation>>();
    if (!annotation)
        return;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const PDFAnnotationListItem item = PDFAnnotationListItem::fromAnnotation(*annotation, ratio);
    const ZVBackgroundStyle style = backgroundStyle(option);
    const QRect cell = option.rect;
    const QFont font = option.font;
    const QFont small = detailFont(font);
    const QFontMetrics metrics(font);
    const QFontMetrics smallMetrics(small);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    // The type icon is a template: tinted in the text's colour so it reads on a selected row.
    const QRect iconRect(cell.left() + (leadingWidth - kIconSize) / 2, cell.top() + verticalPadding, kIconSize,
                         kIconSize);
    if (!item.typeIcon.isNull()) {
        QImage tinted = item.typeIcon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&tinted);
        // SourceIn replaces the icon's colours with the fill but keeps its alpha, so the shape and
        // its soft edges survive. This needs an image format with an alpha channel, hence the
        // conversion.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), contentsColor(style));
        // The painter must let go of the image before the image is drawn.
        tint.end();
        painter->drawImage(iconRect, tinted);
    }
    // QRect::bottom() is the last row inside the rectangle, so adding 5 leaves a gap of 4, the 4
    // in literalRowHeight's minimum.
    const QRect swatchRect(cell.left() + (leadingWidth - kSwatchSize) / 2, iconRect.bottom() + 5, kSwatchSize,
                           kSwatchSize);
    if (item.color.isValid() && item.color.alpha() > 0)
        painter->drawImage(swatchRect, ZVCreateCheckBadgeImage(item.color, false, ratio));

    const int textLeft = cell.left() + leadingWidth;
    // The same sum as wrapWidth; a measured height fits only if it was measured for this cell's
    // width.
    const int textWidth = std::max(20, cell.width() - leadingWidth - trailingWidth);
    // A thin bar in the colour the annotation's text is drawn in, beside the text.
    if (item.textColor.isValid() && item.textColor.alpha() > 0)
        painter->fillRect(QRect(textLeft - 6, cell.top() + verticalPadding, 2, metrics.height()), item.textColor);

    const int detailHeight = smallMetrics.height();
    // Takes the height the detail line leaves over: in a row of 75 with a detail height of 13, 75
    // - 12 - 2 - 13 = 48, the three lines of 16 that were measured. It is at least one line high.
    const QRect textRect(textLeft, cell.top() + verticalPadding, textWidth,
                         std::max(metrics.height(), cell.height() - 2 * verticalPadding - lineSpacing - detailHeight));
    painter->setFont(font);
    painter->setPen(contentsColor(style));
    if (item.isLiteral) {
        QTextLayout layout;
        layOutWrapped(layout, item.text, textRect.width(), font);
        painter->save();
        // In a row shorter than its text needs, the clip keeps the surplus lines off the author
        // and date.
        painter->setClipRect(textRect);
        layout.draw(painter, textRect.topLeft());
        painter->restore();
    } else {
        // Line breaks become single spaces, so text of several lines fits on the one elided line.
        const QString line = item.text.simplified();
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, metrics.elidedText(line, Qt::ElideRight, textWidth));
    }

    // The + 1 makes up for bottom() being inside the cell: in a row of 75 starting at 0, 74 - 6 -
    // 13 + 1 = 56, which is 2 below the text's end at 54.
    const QRect detailRect(textLeft, cell.bottom() - verticalPadding - detailHeight + 1, textWidth, detailHeight);
    painter->setFont(small);
    painter->setPen(detailColor(style));
    // The date keeps its full width plus a gap of 8 and the author is elided to the rest: of 248,
    // a date 50 wide leaves 190.
    const int dateWidth = item.date.isEmpty() ? 0 : smallMetrics.horizontalAdvance(item.date) + 8;
    painter->drawText(detailRect.adjusted(0, 0, -dateWidth, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      smallMetrics.elidedText(item.author, Qt::ElideRight, std::max(0, textWidth - dateWidth)));
    if (!item.date.isEmpty())
        painter->drawText(detailRect, Qt::AlignRight | Qt::AlignVCenter, item.date);
    painter->restore();
}

QSize PDFAnnotationListCellView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The height of a row comes from the model. literalRowHeight is not called here, so its result
    // reaches the view only through this role.
    const QVariant hint = index.data(Qt::SizeHintRole);
    if (hint.isValid())
        return hint.toSize();
    return ZVTableCellView::sizeHint(option, index);
}

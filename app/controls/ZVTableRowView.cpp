/*
 * Paints one table row in layers, with all per-row facts arriving in a ZVRowDrawState and colours
 * read from the current theme during painting. The table calls drawBackground first, which ends
 * with the separator, then drawSelection for a selected row, then drawAccessories, so each layer
 * lies over the one before. backgroundStyleForColumn then tells the table whether a cell draws as
 * Dark or Light. The two subclasses add their accents in drawAccessories, over the selection fill.
 */
#include "ZVTableRowView.h"

#include "theme/ZVThemeProvider.h"

#include <QPainter>

ZVTableRowView::ZVTableRowView() = default;
ZVTableRowView::~ZVTableRowView() = default;

void ZVTableRowView::drawBackground(QPainter& painter, const ZVRowDrawState& state) const
{
    ZVTheme* theme = ZVThemeProvider::current();
    const QColor fill = state.isGroupRowStyle ? theme->tableViewGroupBackgroundColor() : backgroundColor();
    // A row view that was given no colour has an invalid one: nothing is filled, but the separator
    // is still drawn.
    if (fill.isValid())
        painter.fillRect(state.bounds, fill);
    // After the fill, which would otherwise cover the line.
    drawSeparator(painter, state);
}

void ZVTableRowView::drawSeparator(QPainter& painter, const ZVRowDrawState& state) const
{
    if (!state.isGroupRowStyle && state.isNextRowSelected)
        return;
    if (!m_shouldDrawSeparators)
        return;
    const qreal inset = (state.isGroupRowStyle || m_isNextGroupRow) ? 0.0 : separatorInset;
    // The line fills the row's last device pixel, so it lies inside the row that owns it and the
    // next row's fill cannot cover it.
    const qreal width = state.lineWidth;
    // With bounds 200 wide from 0, a bottom of 24 and a line width of 0.5, the line starts at (6,
    // 23.5) and is 188 wide.
    const QRectF line(state.bounds.left() + inset, state.bounds.bottom() - width, state.bounds.width() - 2 * inset,
                      width);
    painter.fillRect(line, ZVThemeProvider::current()->borderColor());
}

void ZVTableRowView::drawSelection(QPainter& painter, const ZVRowDrawState& state) const
{
    if (state.selectionHighlightStyle == ZVSelectionHighlightStyle::None)
        return;
    ZVTheme* theme = ZVThemeProvider::current();
    painter.fillRect(state.bounds,
                     state.isEmphasized ? theme->selectedBackgroundColor() : theme->secondarySelectedBackgroundColor());
}

void ZVTableRowView::drawAccessories(QPainter&, const ZVRowDrawState&) const {}

ZVBackgroundStyle ZVTableRowView::backgroundStyleForColumn(int, const ZVRowDrawState& state) const
{
    const bool filled =
        state.isSelected && state.isEmphasized && state.selectionHighlightStyle != ZVSelectionHighlightStyle::None;
    return filled ? ZVBackgroundStyle::Dark : ZVBackgroundStyle::Light;
}

QColor ZVSingleColumnRowView::backgroundColor() const
{
    return ZVThemeProvider::current()->tableRowViewBackgroundColor();
}

void ZVSingleColumnRowView::setBackgroundColor(const QColor&) {}

QRectF ZVSingleColumnRowView::promptRect(const QRectF& bounds) const
{
    return QRectF(bounds.left(), bounds.top(), m_promptWidth, bounds.height());
}

void ZVSingleColumnRowView::drawAccessories(QPainter& painter, const ZVRowDrawState& state) const
{
    // Depends on neither focus nor highlight style, so the strip also marks a selected row whose
    // style is None.
    if (state.isSelected && m_promptWidth > 0)
        painter.fillRect(promptRect(state.bounds), ZVThemeProvider::current()->selectedBackgroundTintColor());
}

QRectF ZVTwoColumnsRowView::reightCellRect(const ZVRowDrawState& state) const
{
    // The size test must come first, as at(1) needs two entries; a hidden column has an empty
    // rectangle.
    if (state.columnRects.size() < 2 || state.columnRects.at(1).isEmpty())
        return QRectF();
    const QRectF column = state.columnRects.at(1);
    // The right edge stays put and the extra goes left: a column from 100 to 180 gives an area
    // from 96 to 180.
    const qreal width = column.width() + reightCellExtraWidth;
    return QRectF(column.right() - width, state.bounds.top(), width, state.bounds.height());
}

void ZVTwoColumnsRowView::drawAccessories(QPainter& painter, const ZVRowDrawState& state) const
{
    const QRectF area = reightCellRect(state);
    if (state.isSelected && !area.isEmpty())
        painter.fillRect(area, ZVThemeProvider::current()->selectedBackgroundTintColor());
}

ZVBackgroundStyle ZVTwoColumnsRowView::backgroundStyleForColumn(int column, const ZVRowDrawState& state) const
{
    // Matches drawAccessories, which paints the accent behind this column whatever the focus or
    // highlight style.
    if (column == 1 && state.isSelected)
        return ZVBackgroundStyle::Dark;
    return ZVTableRowView::backgroundStyleForColumn(column, state);
}

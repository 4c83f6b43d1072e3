#pragma once

#include <QColor>
#include <QList>
#include <QRectF>

class QPainter;

// How a cell draws its content: on the row's ordinary background (Light) or on the filled
// selection of a focused list (Dark, where text takes the theme's selected text colour).
enum class ZVBackgroundStyle { Light = 0, Dark = 1 };

// How a table shows its selected rows: filled in the theme's selection colours, or not at all.
enum class ZVSelectionHighlightStyle { None = -1, Regular = 0 };

// What a row view needs to know to paint one row; the table fills it in for every row it paints.
struct ZVRowDrawState {
    QRectF bounds;
    bool isGroupRowStyle = false;
    bool isSelected = false;
    bool isNextRowSelected = false;
    // The list has the keyboard focus in the active window.
    bool isEmphasized = false;
    ZVSelectionHighlightStyle selectionHighlightStyle = ZVSelectionHighlightStyle::Regular;
    // One device pixel in the painter's units.
    qreal lineWidth = 1.0;
    // The rectangle of each column in the row, by logical column; empty for hidden columns.
    QList<QRectF> columnRects;
};

// Paints the background, the selection and the separator of one row of a ZVTableView. Row views
// are small painters, not widgets: a table asks its row-view provider for one while it paints a
// row, so a list of any length costs nothing for rows off screen.
//
// A row draws a hairline in the theme's border colour along its bottom edge, inset 6 points at
// both ends; across the full width above a group row and under a group row. A row whose next
// row is selected draws none (the selection shows no separator above or below it); a group row
// draws its separator anyway. A selected row is filled with the theme's selection colour while
// its list is focused, else with the secondary selection colour.
class ZVTableRowView {
public:
    ZVTableRowView();
    virtual ~ZVTableRowView();

    bool shouldDrawSeparators() const { return m_shouldDrawSeparators; }
    void setShouldDrawSeparators(bool draw) { m_shouldDrawSeparators = draw; }

    // The row below this one is a group row; the separator then runs the full width.
    bool isNextGroupRow() const { return m_isNextGroupRow; }
    void setIsNextGroupRow(bool next) { m_isNextGroupRow = next; }

    // The fill of an ordinary row; the table sets its own background colour before painting.
    virtual QColor backgroundColor() const { return m_backgroundColor; }
    virtual void setBackgroundColor(const QColor& color) { m_backgroundColor = color; }

    // Both paint the whole of state.bounds. drawSelection is called for selected rows only.
    virtual void drawBackground(QPainter& painter, const ZVRowDrawState& state) const;
    virtual void drawSelection(QPainter& painter, const ZVRowDrawState& state) const;
    // What lies over the background and selection and under the cells; nothing here.
    virtual void drawAccessories(QPainter& painter, const ZVRowDrawState& state) const;

    // How the cell of a (logical) column draws: Dark while the row shows a focused selection.
    virtual ZVBackgroundStyle backgroundStyleForColumn(int column, const ZVRowDrawState& state) const;

    static constexpr qreal separatorInset = 6.0;

protected:
    void drawSeparator(QPainter& painter, const ZVRowDrawState& state) const;

private:
    bool m_shouldDrawSeparators = true;
    bool m_isNextGroupRow = false;
    QColor m_backgroundColor;
};

// A row of a one-column list: always filled with the theme's row colour, with an accent strip
// along its left edge shown only while the row is selected.
class ZVSingleColumnRowView : public ZVTableRowView {
public:
    // The theme's row colour of the moment, whatever was set.
    QColor backgroundColor() const override;
    void setBackgroundColor(const QColor& color) override;

    // 0 leaves the strip out.
    qreal promptWidth() const { return m_promptWidth; }
    void setPromptWidth(qreal width) { m_promptWidth = width; }

    // Where the strip lies in a row of these bounds.
    QRectF promptRect(const QRectF& bounds) const;

    void drawAccessories(QPainter& painter, const ZVRowDrawState& state) const override;

private:
    qreal m_promptWidth = 3.0;
};

// A row of a two-column list: while the row is selected an accent area lies behind the second
// column, 4 points wider than it, and the second column keeps its selected look also when the
// list is not focused.
class ZVTwoColumnsRowView : public ZVTableRowView {
public:
    // Where the accent area lies (empty without a second column).
    QRectF reightCellRect(const ZVRowDrawState& state) const;

    void drawAccessories(QPainter& painter, const ZVRowDrawState& state) const override;
    ZVBackgroundStyle backgroundStyleForColumn(int column, const ZVRowDrawState& state) const override;

    static constexpr qreal reightCellExtraWidth = 4.0;
};

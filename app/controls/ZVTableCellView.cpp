/*
 * Holds two item delegates for themed tables, one for text cells and one for page-group rows. The
 * text delegate turns the row's selected flag into a text colour and then hides that flag from the
 * style, which draws the rest. The group delegate keeps one bubble widget and renders it into each
 * row in turn. In both, a fixed row height of the table overrides the height of the size hint.
 */
#include "ZVTableCellView.h"

#include "ZVNumberBubble.h"
#include "ZVTableView.h"

#include "theme/ZVThemeProvider.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

ZVTableCellView::ZVTableCellView(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

ZVBackgroundStyle ZVTableCellView::backgroundStyle(const QStyleOptionViewItem& option)
{
    return option.state.testFlag(QStyle::State_Selected) ? ZVBackgroundStyle::Dark : ZVBackgroundStyle::Light;
}

QColor ZVTableCellView::textColor(ZVBackgroundStyle style)
{
    ZVTheme* theme = ZVThemeProvider::current();
    return style == ZVBackgroundStyle::Light ? theme->secondaryLabelColor() : theme->selectedTextColor();
}

void ZVTableCellView::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // The style is read from the caller's option, as the copy loses its selected flag below. The
    // colours go in after initStyleOption, so they also replace a foreground colour that the item
    // supplies.
    const QColor text = textColor(backgroundStyle(option));
    cell.palette.setColor(QPalette::Text, text);
    cell.palette.setColor(QPalette::HighlightedText, text);
    // The row view has drawn the selection; the style must not fill it again.
    cell.state.setFlag(QStyle::State_Selected, false);
    // Keeps the platform style from drawing a focus rectangle around the cell.
    cell.state.setFlag(QStyle::State_HasFocus, false);
    cell.backgroundBrush = Qt::NoBrush;
    // The content starts where the rows' separators start.
    cell.rect.adjust(contentInset, 0, -contentInset, 0);
    const QWidget* widget = option.widget;
    // An option without a widget falls back to the application's style.
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
}

QSize ZVTableCellView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (const int fixed = ZVTableView::fixedRowHeight(option); fixed > 0)
        size.setHeight(fixed);
    return size;
}

QWidget* ZVTableCellView::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    // Qt's own field for text widens as the text grows, over the cells to its right: a title
    // typed in a narrow sidebar would cover its page label. This one keeps to the cell.
    QWidget* editor = nullptr;
    // Only values stored as a QString get the plain field; others, an empty variant included, go
    // to Qt's editor factory.
    if (index.data(Qt::EditRole).userType() != QMetaType::QString) {
        editor = QStyledItemDelegate::createEditor(parent, option, index);
    } else {
        auto* field = new QLineEdit(parent);
        field->setFrame(field->style()->styleHint(QStyle::SH_ItemView_DrawDelegateFrame, nullptr, field));
        editor = field;
    }
    // A screen reader meets the field alone, away from the list's header: it is named after
    // the column it edits ("Title").
    if (editor && index.model()) {
        const QString column = index.model()->headerData(index.column(), Qt::Horizontal).toString();
        editor->setAccessibleName(column.isEmpty() ? tr("Edit") : column);
    }
    return editor;
}

ZVPageNumberGroupCellView::ZVPageNumberGroupCellView(QObject* parent)
    : QStyledItemDelegate(parent)
    , m_numberBubble(std::make_unique<ZVNumberBubble>())
{
    m_numberBubble->setStyle(1);
    // The bubble is in no layout, so this size is what bubbleRect and sizeHint work from. Its
    // label part takes 46 of the 96, leaving 50 for the number.
    m_numberBubble->resize(96, 22);
}

ZVPageNumberGroupCellView::~ZVPageNumberGroupCellView() = default;

QRect ZVPageNumberGroupCellView::bubbleRect(const QRect& cell) const
{
    const QSize size = m_numberBubble->size();
    // A cell 46 high with its top at 100 puts the bubble at 112. In one 20 high the offset is -1,
    // so the bubble sticks out by one at both ends.
    return QRect(QPoint(cell.left() + leadingMargin, cell.top() + (cell.height() - size.height()) / 2), size);
}

void ZVPageNumberGroupCellView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    bool isNumber = false;
    const int number = index.data(Qt::DisplayRole).toInt(&isNumber);
    // An item whose value does not convert to an integer draws no bubble.
    if (!isNumber)
        return;
    // The setter also renames the bubble and asks for a repaint, so it is skipped when
    // neighbouring paints show the same number.
    if (m_numberBubble->number() != number)
        m_numberBubble->setNumber(number);
    const QRect area = bubbleRect(option.rect);
    painter->save();
    painter->translate(area.topLeft());
    // DrawChildren without DrawWindowBackground leaves the row's own ground visible around the
    // rounded corners.
    m_numberBubble->render(painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter->restore();
}

QSize ZVPageNumberGroupCellView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSize bubble = m_numberBubble->size();
    // Gives 116 by 46 by default. The item's own size hint replaces both values, and a fixed row
    // height then replaces the height alone.
    QSize size(bubble.width() + 2 * leadingMargin, bubble.height() + 2 * 12);
    if (const QVariant hint = index.data(Qt::SizeHintRole); hint.isValid())
        size = hint.toSize();
    if (const int fixed = ZVTableView::fixedRowHeight(option); fixed > 0)
        size.setHeight(fixed);
    return size;
}

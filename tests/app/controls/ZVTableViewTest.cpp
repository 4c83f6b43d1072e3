#include "controls/ZVNumberBubble.h"
#include "controls/ZVTableCellView.h"
#include "controls/ZVTableView.h"

#include "ControlsTestSupport.h"

#include "VQNotificationCenter.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

#include <algorithm>

using zvcontrols::paintedImage;

namespace {

// Records the rows it is asked to repaint, in order.
class RecordingTable : public ZVTableView {
public:
    using ZVTableView::ZVTableView;
    QList<int> redrawn;
    bool isEditing() const { return state() == EditingState; }

protected:
    void setRowNeedsDisplay(const QModelIndex& index) override
    {
        if (index.isValid())
            redrawn << index.row();
        ZVTableView::setRowNeedsDisplay(index);
    }
};

// Records the background style each cell was painted with, by row and column.
class RecordingCell : public ZVTableCellView {
public:
    using ZVTableCellView::ZVTableCellView;
    mutable QMap<QPair<int, int>, ZVBackgroundStyle> styles;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        styles[{index.row(), index.column()}] = backgroundStyle(option);
        ZVTableCellView::paint(painter, option, index);
    }
};

constexpr int rowHeight = 20;
constexpr int tableWidth = 200;

// A shown window holding a table of 12 rows of 20 points, all on screen.
class ZVTableViewTest : public zvcontrols::ThemedTest {
protected:
    void SetUp() override
    {
        ThemedTest::SetUp();
        for (int row = 0; row < 12; ++row)
            model.appendRow(new QStandardItem(QStringLiteral("Row %1").arg(row)));
        window.resize(tableWidth, 12 * rowHeight + 40);
        table = new RecordingTable(&window);
        table->setGeometry(0, 0, tableWidth, 12 * rowHeight + 40);
        table->setModel(&model);
        table->setRowHeight(rowHeight);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QImage viewportImage() { return paintedImage(table->viewport()); }
    // The colour of the row's last pixel line at x.
    QRgb separatorPixel(const QImage& image, int row, int x) { return image.pixel(x, (row + 1) * rowHeight - 1); }

    QStandardItemModel model;
    QWidget window;
    RecordingTable* table = nullptr;
};

TEST_F(ZVTableViewTest, SelectionChangesRepaintTheRowsAboveTheOldAndNewSelection)
{
    struct Case {
        const char* name;
        QList<int> before;
        QList<int> select;
        QList<int> redrawn;
    };
    const Case cases[] = {
        {"first row from none", {}, {0}, {}},
        {"row 5 to row 2", {5}, {2}, {4, 4, 1}},
        {"row 5 again", {5}, {5}, {4}},
        // The row above a cleared selection shows its separator again.
        {"clearing row 3", {3}, {}, {2, 2}},
    };
    for (const Case& c : cases) {
        table->selectRowIndexes(c.before, false);
        table->redrawn.clear();
        table->selectRowIndexes(c.select, false);
        EXPECT_EQ(table->redrawn, c.redrawn) << c.name;
    }
}

TEST_F(ZVTableViewTest, EverySelectionPostsWillChangeForItselfOnly)
{
    int posts = 0;
    QObject observer;
    VQNotificationCenter::addObserver(
        &observer, [&](const Notification&) { ++posts; }, NSTableViewSelectionWillChange, table);
    table->selectRowIndexes({4}, false);
    table->selectRowIndexes({4}, false);
    EXPECT_EQ(posts, 2);

    // A click selects through the selection model; it posts as well, before the change.
    table->redrawn.clear();
    const QRect row7 = table->visualRect(table->rowIndex(7));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row7.center());
    EXPECT_EQ(table->selectedRow(), 7);
    EXPECT_GE(posts, 3);
    ASSERT_FALSE(table->redrawn.isEmpty());
    EXPECT_EQ(table->redrawn.first(), 3);

    // Another table's notification is not this table's business.
    ZVTableView other;
    table->redrawn.clear();
    VQNotificationCenter::post(NSTableViewSelectionWillChange, &other);
    EXPECT_TRUE(table->redrawn.isEmpty());
}

TEST_F(ZVTableViewTest, TheUserSelectsOnlyRowsTheListAllows)
{
    QList<int> asked;
    table->setShouldSelectRow([&](const QModelIndex& index) {
        asked << index.row();
        return index.row() != 6;
    });
    table->selectRowIndexes({5}, false);
    EXPECT_TRUE(asked.isEmpty());

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->rowIndex(6)).center());
    EXPECT_TRUE(asked.contains(6));
    EXPECT_EQ(table->selectedRow(), 5);

    // The keys move on from the clicked row, as Qt's views do, and are asked as well.
    asked.clear();
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(asked.value(0), 7);
    EXPECT_EQ(table->selectedRow(), 7);
    QTest::keyClick(table, Qt::Key_Up);
    EXPECT_EQ(asked.value(1), 6);
    EXPECT_EQ(table->selectedRow(), 7);
}

// Rows 0, 4 and 8 head the three rows below them, as a page heads its matches in the search
// results: the keys go to the rows and step over the headings.
TEST_F(ZVTableViewTest, TheKeysStepOverGroupRows)
{
    for (const int group : {0, 4, 8})
        model.item(group)->setData(true, ZVTableView::GroupRowRole);
    table->setShouldSelectRow([](const QModelIndex& index) { return !index.data(ZVTableView::GroupRowRole).toBool(); });
    const struct {
        int from;
        Qt::Key key;
        int to;
    } cases[] = {
        {6, Qt::Key_Home, 1}, {6, Qt::Key_End, 11}, {5, Qt::Key_Up, 3},      {3, Qt::Key_Down, 5},
        {1, Qt::Key_Up, 1},   {11, Qt::Key_Down, 11}, {11, Qt::Key_PageUp, 1}, {1, Qt::Key_PageDown, 11},
    };
    table->setFocus();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.from << ", key " << QKeySequence(c.key).toString().toStdString());
        table->selectRowIndexes({c.from}, false);
        QTest::keyClick(table, c.key);
        EXPECT_EQ(table->selectedRow(), c.to);
        EXPECT_EQ(table->currentIndex().row(), c.to);
    }

    // In a list longer than its window, Home shows the heading above the first row too.
    table->setGeometry(0, 0, tableWidth, 4 * rowHeight);
    table->selectRowIndexes({11}, false);
    table->scrollToBottom();
    QTest::keyClick(table, Qt::Key_Home);
    EXPECT_EQ(table->selectedRow(), 1);
    EXPECT_EQ(table->verticalScrollBar()->value(), 0);
}

// A right click is for the list's menu: it neither selects nor makes current the row under it,
// and on the selected row it does not count as a second click that edits it.
TEST_F(ZVTableViewTest, ARightClickChoosesNoRowAndEditsNone)
{
    QList<int> asked;
    table->setShouldSelectRow([&](const QModelIndex& index) {
        asked << index.row();
        return true;
    });
    table->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->rowIndex(5)).center());
    ASSERT_EQ(table->selectedRow(), 5);
    asked.clear();
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const auto rightClick = [&](int row) {
        const QPoint at = table->visualRect(table->rowIndex(row)).center();
        QTest::mousePress(table->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(table->viewport(), Qt::RightButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::RightButton, {}, at);
    };
    rightClick(8);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(table->selectedRow(), 5);
    EXPECT_EQ(table->currentIndex().row(), 5);
    rightClick(5);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    EXPECT_FALSE(table->isEditing());
    EXPECT_EQ(table->selectedRow(), 5);

    // The left button still selects, and a second click on the selected row edits it.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->rowIndex(8)).center());
    EXPECT_EQ(table->selectedRow(), 8);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->rowIndex(8)).center());
    // Qt waits a double click's time before it edits.
    EXPECT_TRUE(QTest::qWaitFor([&] { return table->isEditing(); }, 3000));
}

// The field a row is renamed in is what a screen reader meets alone: it says what it edits.
TEST_F(ZVTableViewTest, TheInPlaceFieldIsNamedAfterItsColumn)
{
    table->setEditTriggers(QAbstractItemView::EditKeyPressed);
    for (const QString& header : {QStringLiteral("Title"), QString()}) {
        SCOPED_TRACE(header.toStdString());
        model.setHorizontalHeaderLabels({header});
        table->setFocus();
        table->selectRowIndexes({3}, false);
        table->setCurrentIndex(table->rowIndex(3));
        QTest::keyClick(table, Qt::Key_F2);
        ASSERT_TRUE(table->isEditing());
        QWidget* field = QApplication::focusWidget();
        ASSERT_NE(field, nullptr);
        QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(field);
        ASSERT_NE(readable, nullptr);
        EXPECT_EQ(readable->text(QAccessible::Name), header.isEmpty() ? QStringLiteral("Edit") : header);
        QTest::keyClick(field, Qt::Key_Escape);
    }
}

TEST_F(ZVTableViewTest, InsertingAndRemovingRowsRepaintsTheRowAbove)
{
    model.insertRow(3, new QStandardItem("new"));
    EXPECT_EQ(table->redrawn, QList<int>{2});
    table->redrawn.clear();
    model.insertRow(7, new QStandardItem("new"));
    EXPECT_EQ(table->redrawn, QList<int>{6});
    table->redrawn.clear();
    model.removeRow(4);
    EXPECT_EQ(table->redrawn, QList<int>{3});
    table->redrawn.clear();
    // A block removed at once changes the neighbour of the row above it as much.
    model.removeRows(4, 2);
    EXPECT_EQ(table->redrawn, QList<int>{3});
}

// Qt would make a neighbour of a selected row that leaves current and select it: a choice
// neither the user nor the list's owner made, which a list following its selection would act on.
TEST_F(ZVTableViewTest, ASelectedRowThatLeavesSelectsNoOtherRow)
{
    struct Case {
        const char* name;
        int selected;
        int first, count;
    };
    const Case cases[] = {
        {"the selected row", 4, 4, 1},
        {"the last row, selected", 11, 11, 1},
        {"a block holding the selected row", 5, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (model.rowCount() < 12)
            model.appendRow(new QStandardItem(QStringLiteral("Row")));
        table->selectRowIndexes({c.selected}, false);
        QList<int> newlySelected;
        const auto connection = QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged,
                                                 [&](const QItemSelection& selected) {
                                                     for (const QModelIndex& index : selected.indexes())
                                                         newlySelected << index.row();
                                                 });
        model.removeRows(c.first, c.count);
        QObject::disconnect(connection);
        EXPECT_EQ(newlySelected, QList<int>{});
        EXPECT_EQ(table->selectedRow(), -1);
    }
    // A row leaving beside the selected one leaves the selection where it is.
    table->selectRowIndexes({6}, false);
    model.removeRow(2);
    EXPECT_EQ(table->selectedRow(), 5);
}

TEST_F(ZVTableViewTest, TheRowAboveASelectedRowDrawsNoSeparator)
{
    table->selectRowIndexes({5}, false);
    QImage image = viewportImage();
    const QRgb border = ZVThemeProvider::current()->borderColor().rgba();
    EXPECT_NE(separatorPixel(image, 4, 100), border);
    EXPECT_EQ(separatorPixel(image, 1, 100), border);

    table->selectRowIndexes({2}, false);
    image = viewportImage();
    EXPECT_EQ(separatorPixel(image, 4, 100), border);
    EXPECT_NE(separatorPixel(image, 1, 100), border);
    // The selection covers the selected row's own separator.
    EXPECT_NE(separatorPixel(image, 2, 100), border);
}

TEST_F(ZVTableViewTest, RowViewsDrawSeparatorsAsTheirListsSetThem)
{
    model.item(6)->setData(true, ZVTableView::GroupRowRole);
    table->setRowViewProvider([this](const QModelIndex& index) {
        auto row = std::make_unique<ZVTableRowView>();
        row->setIsNextGroupRow(index.row() == 5);
        row->setShouldDrawSeparators(index.row() != 8);
        return row;
    });
    const QImage image = viewportImage();
    const QRgb border = ZVThemeProvider::current()->borderColor().rgba();
    struct Case {
        const char* name;
        int row;
        bool atEdges;
        bool inMiddle;
    };
    const Case cases[] = {
        {"ordinary row, inset 6 at both ends", 2, false, true},
        {"above a group row, full width", 5, true, true},
        {"group row, full width", 6, true, true},
        {"separators turned off", 8, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(separatorPixel(image, c.row, 0) == border, c.atEdges) << c.name;
        EXPECT_EQ(separatorPixel(image, c.row, 5) == border, c.atEdges) << c.name;
        EXPECT_EQ(separatorPixel(image, c.row, tableWidth - 6) == border, c.atEdges) << c.name;
        EXPECT_EQ(separatorPixel(image, c.row, 6) == border, c.inMiddle) << c.name;
        EXPECT_EQ(separatorPixel(image, c.row, tableWidth - 7) == border, c.inMiddle) << c.name;
        EXPECT_EQ(separatorPixel(image, c.row, 100) == border, c.inMiddle) << c.name;
    }
    // A group row is filled with the group colour.
    EXPECT_EQ(image.pixel(100, 6 * rowHeight + 5), ZVThemeProvider::current()->tableViewGroupBackgroundColor().rgba());
}

TEST_F(ZVTableViewTest, AGroupRowDrawsItsSeparatorAboveASelectedRow)
{
    ZVTableRowView row;
    ZVRowDrawState state;
    state.bounds = QRectF(0, 0, 100, 20);
    state.isNextRowSelected = true;
    for (bool group : {false, true}) {
        state.isGroupRowStyle = group;
        QImage image(100, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        row.drawBackground(painter, state);
        painter.end();
        EXPECT_EQ(image.pixel(50, 19) == ZVThemeProvider::current()->borderColor().rgba(), group) << group;
    }
}

TEST_F(ZVTableViewTest, SelectionFillFollowsFocusHighlightStyleAndTheme)
{
    struct Case {
        const char* name;
        bool emphasized;
        ZVSelectionHighlightStyle style;
    };
    const Case cases[] = {
        {"focused", true, ZVSelectionHighlightStyle::Regular},
        {"not focused", false, ZVSelectionHighlightStyle::Regular},
        {"no highlight", true, ZVSelectionHighlightStyle::None},
    };
    for (ZVTheme* theme : {ZVThemeProvider::red(), ZVThemeProvider::green(), ZVThemeProvider::blue(),
                           ZVThemeProvider::sunset(), ZVThemeProvider::night()}) {
        ZVThemeProvider::setCurrent(theme);
        for (const Case& c : cases) {
            ZVTableRowView row;
            row.setBackgroundColor(Qt::white);
            ZVRowDrawState state;
            state.bounds = QRectF(0, 0, 100, 20);
            state.isSelected = true;
            state.isEmphasized = c.emphasized;
            state.selectionHighlightStyle = c.style;
            QImage image(100, 20, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            row.drawBackground(painter, state);
            row.drawSelection(painter, state);
            painter.end();
            const QColor expected = c.style == ZVSelectionHighlightStyle::None ? QColor(Qt::white)
                                    : c.emphasized                             ? theme->selectedBackgroundColor()
                                                   : theme->secondarySelectedBackgroundColor();
            EXPECT_EQ(image.pixel(50, 10), expected.rgba()) << c.name << " theme " << theme->id();
        }
    }
    EXPECT_EQ(ZVThemeProvider::night()->secondarySelectedBackgroundColor().rgba(),
              QColor::fromRgbF(0.4, 0.4, 0.4).rgba());

    // In a shown but unfocused list the selected row takes the secondary colour.
    table->clearFocus();
    table->selectRowIndexes({3}, false);
    ASSERT_FALSE(table->isEmphasized());
    EXPECT_EQ(viewportImage().pixel(100, 3 * rowHeight + 10),
              ZVThemeProvider::current()->secondarySelectedBackgroundColor().rgba());
}

TEST_F(ZVTableViewTest, CellsTakeTheSelectedStyleOnlyOnAFocusedSelection)
{
    auto* cells = new RecordingCell(table);
    table->setItemDelegate(cells);
    table->clearFocus();
    table->selectRowIndexes({3}, false);
    ASSERT_FALSE(table->isEmphasized());
    viewportImage();
    EXPECT_EQ(cells->styles.value({3, 0}), ZVBackgroundStyle::Light);
    EXPECT_EQ(cells->styles.value({2, 0}), ZVBackgroundStyle::Light);

    QApplication::setActiveWindow(&window);
    table->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->isEmphasized(); }));
    cells->styles.clear();
    viewportImage();
    EXPECT_EQ(cells->styles.value({3, 0}), ZVBackgroundStyle::Dark);
    EXPECT_EQ(cells->styles.value({4, 0}), ZVBackgroundStyle::Light);
    EXPECT_EQ(ZVTableCellView::textColor(ZVBackgroundStyle::Dark), ZVThemeProvider::current()->selectedTextColor());
    EXPECT_EQ(ZVTableCellView::textColor(ZVBackgroundStyle::Light), ZVThemeProvider::current()->secondaryLabelColor());
}

TEST_F(ZVTableViewTest, TwoColumnRowsKeepTheirSecondColumnSelectedAndShowAnAccent)
{
    QStandardItemModel twoColumns(3, 2);
    table->setModel(&twoColumns);
    table->header()->setStretchLastSection(false);
    table->header()->resizeSection(0, tableWidth - 120);
    table->header()->resizeSection(1, 120);
    auto* cells = new RecordingCell(table);
    table->setItemDelegate(cells);
    table->setRowViewProvider([](const QModelIndex&) { return std::make_unique<ZVTwoColumnsRowView>(); });
    table->clearFocus();
    table->selectRowIndexes({1}, false);

    const ZVRowDrawState state = table->rowDrawState(table->rowIndex(1), QRect(0, rowHeight, tableWidth, rowHeight));
    ASSERT_EQ(state.columnRects.size(), 2);
    EXPECT_EQ(ZVTwoColumnsRowView().reightCellRect(state).width(), 124.0);

    const QImage image = viewportImage();
    EXPECT_EQ(cells->styles.value({1, 1}), ZVBackgroundStyle::Dark);
    EXPECT_EQ(cells->styles.value({1, 0}), ZVBackgroundStyle::Light);
    EXPECT_EQ(cells->styles.value({0, 1}), ZVBackgroundStyle::Light);
    ZVTheme* theme = ZVThemeProvider::current();
    EXPECT_EQ(image.pixel(tableWidth - 122, rowHeight + 2), theme->selectedBackgroundTintColor().rgba());
    EXPECT_EQ(image.pixel(tableWidth - 126, rowHeight + 2), theme->secondarySelectedBackgroundColor().rgba());
    EXPECT_NE(image.pixel(tableWidth - 122, 2), theme->selectedBackgroundTintColor().rgba());
    table->setModel(&model);
}

TEST_F(ZVTableViewTest, SingleColumnRowsAnswerTheThemeRowColourAndShowAPromptWhenSelected)
{
    ZVSingleColumnRowView row;
    row.setBackgroundColor(Qt::magenta);
    EXPECT_EQ(row.backgroundColor(), ZVThemeProvider::current()->tableRowViewBackgroundColor());
    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    EXPECT_EQ(row.backgroundColor(), ZVThemeProvider::night()->tableRowViewBackgroundColor());

    table->setRowViewProvider([](const QModelIndex&) { return std::make_unique<ZVSingleColumnRowView>(); });
    table->selectRowIndexes({2}, false);
    const QImage image = viewportImage();
    ZVTheme* theme = ZVThemeProvider::current();
    EXPECT_EQ(image.pixel(1, 2 * rowHeight + 10), theme->selectedBackgroundTintColor().rgba());
    EXPECT_EQ(image.pixel(1, 1 * rowHeight + 10), theme->tableRowViewBackgroundColor().rgba());
    EXPECT_EQ(image.pixel(100, 1 * rowHeight + 10), theme->tableRowViewBackgroundColor().rgba());
}

TEST_F(ZVTableViewTest, FollowsTheThemeWhileInAWindow)
{
    for (ZVTheme* theme : {ZVThemeProvider::night(), ZVThemeProvider::red(), ZVThemeProvider::green(),
                           ZVThemeProvider::sunset(), ZVThemeProvider::blue()}) {
        ZVThemeProvider::setCurrent(theme);
        EXPECT_EQ(table->backgroundColor(), theme->tableViewBackgroundColor()) << theme->id();
        const QImage image = viewportImage();
        // Below the last row: the table's own background; a row: its row view's fill.
        EXPECT_EQ(image.pixel(100, image.height() - 5), theme->tableViewBackgroundColor().rgba()) << theme->id();
        EXPECT_EQ(image.pixel(100, 10), theme->tableViewBackgroundColor().rgba()) << theme->id();
        EXPECT_EQ(separatorPixel(image, 0, 100), theme->borderColor().rgba()) << theme->id();
    }

    table->setParent(nullptr);
    EXPECT_EQ(VQNotificationCenter::recordedCount(table), 0);
    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    EXPECT_EQ(table->backgroundColor(), ZVThemeProvider::blue()->tableViewBackgroundColor());
    table->setParent(&window);
    table->show();
    EXPECT_EQ(table->backgroundColor(), ZVThemeProvider::night()->tableViewBackgroundColor());
    EXPECT_EQ(VQNotificationCenter::recordedCount(table), 2);
}

TEST_F(ZVTableViewTest, AThemeSwitchKeepsSelectionAndScrollPosition)
{
    for (int row = 0; row < 100; ++row)
        model.appendRow(new QStandardItem(QStringLiteral("More %1").arg(row)));
    table->selectRowIndexes({40}, false);
    table->scrollTo(table->rowIndex(40), QAbstractItemView::PositionAtTop);
    const int scrolled = table->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    QApplication::processEvents();
    EXPECT_EQ(table->selectedRow(), 40);
    EXPECT_EQ(table->verticalScrollBar()->value(), scrolled);
}

TEST_F(ZVTableViewTest, GroupCellsShowThePageNumberBadge)
{
    auto* groupCell = new ZVPageNumberGroupCellView(table);
    table->setItemDelegateForColumn(0, groupCell);
    QStandardItemModel pages;
    auto* group = new QStandardItem;
    group->setData(7, Qt::DisplayRole);
    group->setData(true, ZVTableView::GroupRowRole);
    pages.appendRow(group);
    table->setModel(&pages);
    table->setRowHeight(48);
    const QImage image = viewportImage();
    EXPECT_EQ(groupCell->numberBubble()->number(), 7);
    const QRect bubble = groupCell->bubbleRect(QRect(0, 0, tableWidth, 48));
    EXPECT_EQ(bubble.left(), ZVPageNumberGroupCellView::leadingMargin);
    // The badge's number part is drawn over the group fill.
    const QRgb groupFill = ZVThemeProvider::current()->tableViewGroupBackgroundColor().rgba();
    EXPECT_EQ(image.pixel(bubble.right() + 4, 24), groupFill);
    EXPECT_NE(image.pixel(bubble.right() - 2, bubble.top() + 2), groupFill);
    table->setModel(&model);
}

// A list of many rows that notes the furthest row it was asked about.
class FurthestRowModel : public QAbstractListModel {
public:
    explicit FurthestRowModel(int rows)
        : m_rows(rows)
    {
    }
    mutable int furthestAsked = -1;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows; }
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        furthestAsked = std::max(furthestAsked, row);
        return QAbstractListModel::index(row, column, parent);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("Page %1").arg(index.row() + 1)) : QVariant();
    }

private:
    int m_rows;
};

// A sidebar list that is not shown (the thumbnails of 48,300 pages behind a closed sidebar) is
// told which row is current and where to scroll: laying out every row for that took most of a
// window's first show. It lays out its rows a while later, once the window has drawn its first
// frame (so that showing it later is quick), and when it shows, it shows that row.
TEST(ZVTableViewHidden, AHiddenListGivenACurrentRowLaysOutItsRowsOnlyAfterAWhileAndThenShowsThatRow)
{
    constexpr int rows = 20000;
    constexpr int current = 12000;
    FurthestRowModel model(rows);
    QWidget window;
    window.resize(tableWidth, 300);
    auto* table = new ZVTableView(&window);
    table->setGeometry(0, 0, tableWidth, 300);
    table->setRowHeight(rowHeight);
    table->hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The list's delay runs from the first request to lay it out: the model set while it is
    // hidden.
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    table->setModel(&model);
    model.furthestAsked = -1;
    table->selectRowIndexes({current}, false);
    table->scrollTo(table->rowIndex(current));
    // A new width (the sidebar's, say) sizes the column again, and the list its scroll bars.
    table->resize(tableWidth + 40, 300);
    table->header()->resizeSection(0, tableWidth + 40);
    QApplication::processEvents();
    EXPECT_EQ(table->selectedRow(), current);
    EXPECT_EQ(table->currentIndex().row(), current);
    // "At once" is before the list's delay has passed, which a slow machine (the sanitizers) can
    // overrun between the request and this check.
    if (sinceAsked.elapsed() < 400) {
        EXPECT_LE(model.furthestAsked, current) << "rows past the current one were laid out at once";
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.furthestAsked == rows - 1; })) << "never laid out while hidden";

    table->show();
    QApplication::processEvents();
    const QRect shown = table->visualRect(table->rowIndex(current));
    EXPECT_TRUE(table->viewport()->rect().contains(shown.topLeft())) << "the current row is not on screen";
}

} // namespace

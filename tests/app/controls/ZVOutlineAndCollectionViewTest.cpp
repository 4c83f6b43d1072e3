/*
 * Tests how the outline and grid views follow the theme, which outline rows are repainted, and
 * which keys a focused list keeps from its window. The outline tests work on a small tree with one
 * open branch and use a subclass that logs each repaint request, so they can check which rows were
 * asked for without comparing pictures. The grid test compares the background colour and a painted
 * pixel, then takes the grid out of its window and puts it back to see it stop and resume
 * following. The key test stands apart from the fixtures and runs the same steps on a table, an
 * outline and a grid.
 */
#include "controls/ZVCollectionView.h"
#include "controls/ZVOutlineView.h"

#include "ControlsTestSupport.h"

#include "VQNotificationCenter.h"

#include <QAction>
#include <QStandardItemModel>
#include <QTest>

#include <functional>

using zvcontrols::paintedImage;

namespace {

class RecordingOutline : public ZVOutlineView {
public:
    using ZVOutlineView::ZVOutlineView;
    QList<QModelIndex> redrawn;

protected:
    // Notes the row and then passes the call on, so the view still repaints as usual. The log
    // holds requests in order, repeats included, and tests clear it before the step they measure.
    void setRowNeedsDisplay(const QModelIndex& index) override
    {
        redrawn << index;
        ZVOutlineView::setRowNeedsDisplay(index);
    }
};

// Three chapters of three sections each; the first chapter open.
class ZVOutlineViewTest : public zvcontrols::ThemedTest {
protected:
    void SetUp() override
    {
        ThemedTest::SetUp();
        for (int chapter = 0; chapter < 3; ++chapter) {
            auto* item = new QStandardItem(QStringLiteral("Chapter %1").arg(chapter + 1));
            for (int section = 0; section < 3; ++section)
                item->appendRow(new QStandardItem(QStringLiteral("Section %1.%2").arg(chapter + 1).arg(section + 1)));
            model.appendRow(item);
        }
        window.resize(200, 300);
        outline = new RecordingOutline(&window);
        outline->setGeometry(0, 0, 200, 300);
        outline->setModel(&model);
        outline->setRowHeight(24);
        // Rows come from the provider as new objects handed over by unique_ptr. Separators are
        // switched off here so that a row's last line of pixels can be compared with the plain
        // background.
        outline->setRowViewProvider([](const QModelIndex&) {
            auto row = std::make_unique<ZVTableRowView>();
            row->setShouldDrawSeparators(false);
            return row;
        });
        // With one chapter open, six rows show: chapter 1, its three sections, then chapters 2 and
        // 3. At 24 pixels each they fill 144 of the 300 available.
        outline->expand(model.index(0, 0));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QStandardItemModel model;
    QWidget window;
    RecordingOutline* outline = nullptr;
};

TEST_F(ZVOutlineViewTest, AThemeSwitchRepaintsTheSelectedRowAndKeepsTheTreeAsItWas)
{
    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    // Nothing is selected yet, so the switch asks for no single row.
    EXPECT_TRUE(outline->redrawn.isEmpty());

    // Row 3 on screen: the first chapter's last section.
    const QModelIndex row3 = model.index(2, 0, model.index(0, 0));
    outline->selectionModel()->setCurrentIndex(row3, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Selecting a row asks for repaints itself, so those are dropped before the switch is
    // measured.
    outline->redrawn.clear();
    ZVThemeProvider::setCurrent(ZVThemeProvider::green());
    // The list must match exactly: one request, for the selected row and no other.
    EXPECT_EQ(outline->redrawn, QList<QModelIndex>{row3});
    EXPECT_TRUE(outline->isExpanded(model.index(0, 0)));
    EXPECT_EQ(outline->selectedRowIndex(), row3);
    EXPECT_EQ(outline->backgroundColor(), ZVThemeProvider::green()->tableViewBackgroundColor());
}

TEST_F(ZVOutlineViewTest, SelectingANestedItemRepaintsTheRowsAboveTheOldAndNewOne)
{
    const QModelIndex chapter = model.index(0, 0);
    outline->selectionModel()->select(model.index(2, 0, chapter), QItemSelectionModel::ClearAndSelect);
    outline->redrawn.clear();
    // The selection moves from screen row 3 to screen row 1, so the rows above them are 2 and 0.
    outline->selectionModel()->setCurrentIndex(model.index(0, 0, chapter), QItemSelectionModel::ClearAndSelect);
    // Above the last section: the second; above the first section: its chapter.
    EXPECT_TRUE(outline->redrawn.contains(model.index(1, 0, chapter)));
    // The row above is found by screen position and not among siblings: a first child has no
    // sibling before it, and its parent is the row above.
    EXPECT_TRUE(outline->redrawn.contains(chapter));
}

TEST_F(ZVOutlineViewTest, RowsWithoutSeparatorsAndChildrenIndented)
{
    const QImage image = paintedImage(outline->viewport());
    const QRgb background = ZVThemeProvider::current()->tableViewBackgroundColor().rgba();
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(image.pixel(100, (row + 1) * 24 - 1), background) << row;
    const QModelIndex chapter = model.index(0, 0);
    const QModelIndex section = model.index(0, 0, chapter);
    EXPECT_GT(outline->visualRect(section).left(), outline->visualRect(chapter).left());
    // The open chapter's arrow is drawn in its branch area, left of the text.
    bool arrow = false;
    for (int x = 0; x < outline->indentation(); ++x) {
        // Any pixel that differs from the background counts, so the check does not depend on the
        // arrow's shape or colour.
        for (int y = 0; y < 24; ++y)
            arrow = arrow || image.pixel(x, y) != background;
    }
    EXPECT_TRUE(arrow);
}

class ZVCollectionViewTest : public zvcontrols::ThemedTest {
protected:
    QWidget window;
};

TEST_F(ZVCollectionViewTest, TheGridBackgroundFollowsTheThemeWhileInAWindow)
{
    window.resize(300, 200);
    auto* grid = new ZVCollectionView(&window);
    grid->setGeometry(0, 0, 300, 200);
    // Left empty, so that the pixel in the middle of the viewport shows bare background and not an
    // item.
    QStandardItemModel pages;
    grid->setModel(&pages);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Blue comes last on purpose: it is the colour the grid must still have below, after it has
    // left the window.
    for (ZVTheme* theme : {ZVThemeProvider::night(), ZVThemeProvider::red(), ZVThemeProvider::green(),
                           ZVThemeProvider::sunset(), ZVThemeProvider::blue()}) {
        ZVThemeProvider::setCurrent(theme);
        EXPECT_EQ(grid->backgroundColor(), theme->tableViewBackgroundColor()) << theme->id();
        EXPECT_EQ(paintedImage(grid->viewport()).pixel(150, 100), theme->tableViewBackgroundColor().rgba())
            << theme->id();
    }

    // Without a parent the grid belongs to nobody until it is put back into the window, which then
    // owns it again.
    grid->setParent(nullptr);
    EXPECT_EQ(VQNotificationCenter::recordedCount(grid), 0);
    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    // The current theme is night by now, but the detached grid keeps the last colour it took.
    EXPECT_EQ(grid->backgroundColor(), ZVThemeProvider::blue()->tableViewBackgroundColor());
    grid->setParent(&window);
    // setParent() hides a widget, so it has to be shown again. That is when it takes the night
    // colour, as no new theme change is sent.
    grid->show();
    EXPECT_EQ(grid->backgroundColor(), ZVThemeProvider::night()->tableViewBackgroundColor());
    EXPECT_EQ(VQNotificationCenter::recordedCount(grid), 1);
}

} // namespace

// Home and End are the window's keys for the first and last page; a focused list, tree or
// grid takes them first, for its own first and last item, and leaves the window its other keys.
TEST(ListNavigationKeys, AFocusedListTakesHomeAndEndBeforeTheWindowsShortcuts)
{
    QStandardItemModel model;
    for (int row = 0; row < 5; ++row)
        model.appendRow(new QStandardItem(QStringLiteral("Item %1").arg(row + 1)));
    const struct {
        const char* kind;
        std::function<QAbstractItemView*(QWidget*)> make;
    } lists[] = {
        {"table", [](QWidget* parent) { return new ZVTableView(parent); }},
        {"outline", [](QWidget* parent) { return new ZVOutlineView(parent); }},
        {"grid", [](QWidget* parent) { return new ZVCollectionView(parent); }},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.kind);
        // A new window each round removes the previous actions with it, so no two windows compete
        // for the same shortcuts.
        QWidget window;
        window.resize(300, 300);
        QStringList fired;
        for (const auto& [name, key] : {std::pair{"First Page", QKeySequence(Qt::Key_Home)},
                                        std::pair{"Last Page", QKeySequence(Qt::Key_End)},
                                        std::pair{"Next Page", QKeySequence(Qt::CTRL | Qt::Key_Down)}}) {
            auto* action = new QAction(QString::fromLatin1(name), &window);
            action->setShortcut(key);
            QObject::connect(action, &QAction::triggered, [&fired, action] { fired << action->text(); });
            // Being the window's child does not activate an action's shortcut; it must also be
            // added to a widget.
            window.addAction(action);
        }
        QAbstractItemView* view = list.make(&window);
        view->setGeometry(0, 0, 300, 300);
        view->setModel(&model);
        // Starts on the middle of five rows, so both End and Home have to move the current item.
        view->setCurrentIndex(model.index(2, 0));
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        view->setFocus();
        // Before a shortcut fires, Qt offers the key to the focused widget as a ShortcutOverride
        // event. A view that accepts it gets the key press itself, and the window's action stays
        // silent.
        QTest::keyClick(view, Qt::Key_End);
        EXPECT_EQ(view->currentIndex().row(), 4);
        QTest::keyClick(view, Qt::Key_Home);
        EXPECT_EQ(view->currentIndex().row(), 0);
        EXPECT_TRUE(fired.isEmpty()) << qPrintable(fired.join(", "));
        // With Control the key is still the window's.
        QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
        // Exactly one entry: this also shows that the actions are connected, so the empty list
        // above was not empty for want of working shortcuts.
        EXPECT_EQ(fired, QStringList{"Next Page"});
    }
}

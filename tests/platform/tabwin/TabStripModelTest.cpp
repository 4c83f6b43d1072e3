#include "Recording.h"

#include <gtest/gtest.h>

#include <QPointer>

using namespace tabwintest;

namespace {

// A window with tabs A, B, C (and so on) already in place and `selected` selected; the log
// starts empty after the set-up.
struct Strip {
    explicit Strip(int tabs = 3, int selected = 0)
        : log(std::make_shared<QStringList>())
        , controller(TabWindowController::create<RecordingController>(log))
    {
        for (int i = 0; i < tabs; ++i) {
            auto* contents = new RecordingContents(QString(QChar('A' + i)), log);
            model()->appendTabContents(contents, false);
        }
        if (selected >= 0 && tabs > 0)
            model()->selectTabContentsAt(selected, false);
        log->clear();
    }
    ~Strip()
    {
        delete controller.data();
        drainEvents();
    }

    TabStripModel* model() const { return controller->tabStripModel(); }
    RecordingContents* at(int index) const
    {
        return static_cast<RecordingContents*>(model()->getTabContentsAtIndex(index));
    }
    QString titles() const
    {
        QStringList names;
        for (int i = 0; i < model()->count(); ++i)
            names << (model()->getTabContentsAtIndex(i) ? model()->getTabContentsAtIndex(i)->title() : "-");
        return names.join(",");
    }

    Log log;
    QPointer<RecordingController> controller;
};

struct OperationCase {
    const char* name;
    int tabs;
    int selected;
    std::function<void(Strip&)> operation;
    const char* titles;
    int selectedAfter;
    QStringList events;
};

void PrintTo(const OperationCase& c, std::ostream* os)
{
    *os << c.name;
}

class TabStripOperations : public ::testing::TestWithParam<OperationCase> {};

TEST_P(TabStripOperations, ChangeTheStripAndCallTheHooksInOrder)
{
    const OperationCase& c = GetParam();
    Strip strip(c.tabs, c.selected);
    c.operation(strip);
    EXPECT_EQ(strip.titles(), QString(c.titles));
    EXPECT_EQ(strip.model()->selectedIndex(), c.selectedAfter);
    EXPECT_EQ(*strip.log, c.events);
}

RecordingContents* fresh(Strip& strip, const char* name)
{
    return new RecordingContents(name, strip.log);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TabStripOperations,
    ::testing::Values(
        OperationCase{"AppendInForeground",
                      2,
                      0,
                      [](Strip& s) { s.model()->appendTabContents(fresh(s, "N"), true); },
                      "A,B,N",
                      2,
                      {"toolbar:N", "didBecomeSelected:N", "selected:N<-A@2"}},
        OperationCase{"AppendInBackground",
                      2,
                      0,
                      [](Strip& s) { s.model()->appendTabContents(fresh(s, "N"), false); },
                      "A,B,N",
                      0,
                      {}},
        OperationCase{"AppendInBackgroundToEmptyStripSelectsIt",
                      0,
                      -1,
                      [](Strip& s) { s.model()->appendTabContents(fresh(s, "N"), false); },
                      "N",
                      0,
                      {"toolbar:N", "didBecomeSelected:N", "selected:N<-none@0"}},
        OperationCase{"SelectWithUserGesture",
                      3,
                      0,
                      [](Strip& s) { s.model()->selectTabContentsAt(2, true); },
                      "A,B,C",
                      2,
                      {"toolbar:C", "didBecomeSelected:C", "selected:C<-A@2 user"}},
        OperationCase{"SelectingTheSelectedTabAnnouncesItAgain",
                      3,
                      1,
                      [](Strip& s) { s.model()->selectTabContentsAt(1, false); },
                      "A,B,C",
                      1,
                      {"toolbar:B", "didBecomeSelected:B", "selected:B<-B@1"}},
        OperationCase{"SelectOutOfRangeDoesNothing",
                      3,
                      1,
                      [](Strip& s) {
                          s.model()->selectTabContentsAt(3, true);
                          s.model()->selectTabContentsAt(-1, true);
                      },
                      "A,B,C",
                      1,
                      {}},
        OperationCase{"NextWrapsAround",
                      3,
                      2,
                      [](Strip& s) { s.model()->selectNextTab(); },
                      "A,B,C",
                      0,
                      {"toolbar:A", "didBecomeSelected:A", "selected:A<-C@0 user"}},
        OperationCase{"PreviousWrapsAround",
                      3,
                      0,
                      [](Strip& s) { s.model()->selectPreviousTab(); },
                      "A,B,C",
                      2,
                      {"toolbar:C", "didBecomeSelected:C", "selected:C<-A@2 user"}},
        OperationCase{"NextWithOneTabDoesNothing", 1, 0, [](Strip& s) { s.model()->selectNextTab(); }, "A", 0, {}},
        OperationCase{"CloseSelectedMiddleSelectsTheNextTab",
                      3,
                      1,
                      [](Strip& s) { EXPECT_TRUE(s.model()->closeTabContentsAtIndex(1, 0)); },
                      "A,C",
                      1,
                      {"shouldCloseAt:1", "shouldClose:B", "destroy:B", "toolbar:C", "didBecomeSelected:C",
                       "selected:C<-none@1"}},
        OperationCase{"CloseSelectedLastSelectsThePreviousTab",
                      3,
                      2,
                      [](Strip& s) { EXPECT_TRUE(s.model()->closeSelectedTab()); },
                      "A,B",
                      1,
                      {"shouldCloseAt:2", "shouldClose:C", "destroy:C", "toolbar:B", "didBecomeSelected:B",
                       "selected:B<-none@1"}},
        OperationCase{"CloseBeforeTheSelectedTabKeepsTheSelection",
                      3,
                      2,
                      [](Strip& s) { EXPECT_TRUE(s.model()->closeTabContentsAtIndex(0, 0)); },
                      "B,C",
                      1,
                      {"shouldCloseAt:0", "shouldClose:A", "destroy:A"}},
        OperationCase{"CloseTheOnlyTabLeavesNoSelection",
                      1,
                      0,
                      [](Strip& s) { EXPECT_TRUE(s.model()->closeTabContentsAtIndex(0, 0)); },
                      "",
                      -1,
                      {"shouldCloseAt:0", "shouldClose:A", "toolbar:none", "destroy:A"}},
        OperationCase{"CloseRefusedByTheWindow",
                      3,
                      1,
                      [](Strip& s) {
                          s.controller->refuseTabCloseAt = true;
                          s.controller->refusedIndex = 1;
                          EXPECT_FALSE(s.model()->closeTabContentsAtIndex(1, 0));
                      },
                      "A,B,C",
                      1,
                      {"shouldCloseAt:1"}},
        OperationCase{"CloseRefusedByTheContents",
                      3,
                      1,
                      [](Strip& s) {
                          s.at(1)->allowClose = false;
                          EXPECT_FALSE(s.model()->closeTabContentsAtIndex(1, 0));
                      },
                      "A,B,C",
                      1,
                      {"shouldCloseAt:1", "shouldClose:B"}},
        OperationCase{"CloseOutOfRange",
                      2,
                      0,
                      [](Strip& s) {
                          EXPECT_FALSE(s.model()->closeTabContentsAtIndex(2, 0));
                          EXPECT_FALSE(s.model()->closeTabContentsAtIndex(-1, 0));
                      },
                      "A,B",
                      0,
                      {}},
        OperationCase{"ReplaceTheSelectedTabTakesItsPlaceAndSelection",
                      3,
                      1,
                      [](Strip& s) { EXPECT_TRUE(s.model()->replaceTabContentsAt(1, fresh(s, "N"))); },
                      "A,N,C",
                      1,
                      {"replaced:N@1", "toolbar:N", "didBecomeSelected:N", "selected:N<-B@1", "destroy:B"}},
        OperationCase{"ReplaceABackgroundTab",
                      3,
                      0,
                      [](Strip& s) { EXPECT_TRUE(s.model()->replaceTabContentsAt(2, fresh(s, "N"))); },
                      "A,B,N",
                      0,
                      {"replaced:N@2", "destroy:C"}},
        OperationCase{"ReplaceOutOfRangeIsRefused",
                      2,
                      0,
                      [](Strip& s) {
                          auto* n = fresh(s, "N");
                          EXPECT_FALSE(s.model()->replaceTabContentsAt(5, n));
                          delete n;
                      },
                      "A,B",
                      0,
                      {}},
        OperationCase{"MoveKeepsTheSelectedContentsSelected",
                      3,
                      0,
                      [](Strip& s) { s.model()->moveTabContents(0, 2); },
                      "B,C,A",
                      2,
                      {}},
        OperationCase{"ContentsAlreadyInAStripIsRefused",
                      2,
                      0,
                      [](Strip& s) {
                          EXPECT_EQ(s.model()->appendTabContents(s.at(1), true), -1);
                          EXPECT_FALSE(s.model()->replaceTabContentsAt(0, s.at(1)));
                          EXPECT_EQ(s.model()->appendTabContents(nullptr, true), -1);
                      },
                      "A,B",
                      0,
                      {}}),
    [](const ::testing::TestParamInfo<OperationCase>& info) { return std::string(info.param.name); });

TEST(TabStripModel, LooksUpContentsByIndexAndIdentity)
{
    Strip strip(3, 0);
    TabStripModel* model = strip.model();
    EXPECT_EQ(model->count(), 3);
    EXPECT_EQ(model->getSelectedTabContents(), strip.at(0));
    EXPECT_EQ(model->getIndexOfTabContents(strip.at(2)), 2);
    EXPECT_EQ(model->getTabContentsAtIndex(3), nullptr);
    EXPECT_EQ(model->getTabContentsAtIndex(-1), nullptr);
    EXPECT_EQ(model->getIndexOfTabContents(nullptr), -1);
    RecordingContents stranger("X", strip.log);
    EXPECT_EQ(model->getIndexOfTabContents(&stranger), -1);
    EXPECT_EQ(strip.at(1)->windowController(), strip.controller.data());
    EXPECT_EQ(stranger.windowController(), nullptr);
}

TEST(TabStripModel, ClosedContentsIsDestroyedThenDeletedLater)
{
    Strip strip(2, 0);
    QPointer<RecordingContents> closing = strip.at(0);
    ASSERT_TRUE(strip.model()->closeTabContentsAtIndex(0, 0));
    ASSERT_TRUE(closing);
    EXPECT_TRUE(closing->isDestroyed());
    EXPECT_EQ(closing->windowController(), nullptr);
    drainEvents();
    EXPECT_FALSE(closing);
}

TEST(TabStripModel, ContentsDeletedBehindTheStripsBackLeavesNoHole)
{
    Strip strip(3, 1);
    delete strip.at(1);
    drainEvents();
    EXPECT_EQ(strip.titles(), "A,C");
    EXPECT_GE(strip.model()->selectedIndex(), 0);
    EXPECT_NE(strip.model()->getSelectedTabContents(), nullptr);
}

TEST(TabStripModel, APromptThatClosesOtherTabsDoesNotConfuseTheClose)
{
    // While a tab asks the user, the user may close other tabs of the window.
    Strip strip(3, 2);
    RecordingContents* c = strip.at(2);
    c->onShouldClose = [&] { strip.model()->closeTabContentsAtIndex(0, 0); };
    EXPECT_TRUE(strip.model()->closeTabContentsAtIndex(2, 0));
    EXPECT_EQ(strip.titles(), "B");
    EXPECT_EQ(strip.model()->selectedIndex(), 0);
}

TEST(TabStripModel, APromptDuringWhichTheTabIsClosedElsewhereReportsItGone)
{
    Strip strip(2, 0);
    RecordingContents* b = strip.at(1);
    b->onShouldClose = [&] {
        b->onShouldClose = nullptr;
        strip.model()->closeTabContentsAtIndex(1, 0);
    };
    EXPECT_TRUE(strip.model()->closeTabContentsAtIndex(1, 0));
    EXPECT_EQ(strip.titles(), "A");
    EXPECT_EQ(strip.log->count("destroy:B"), 1);
}

TEST(TabStripModel, SelectsTabsByURL)
{
    Strip strip(3, 0);
    strip.at(0)->setUrl(QString());
    strip.at(1)->setUrl("file:///tmp/zv-a.pdf");
    strip.at(2)->setUrl("file:///tmp/zv-b.pdf");
    strip.log->clear();

    EXPECT_TRUE(strip.model()->selectTabContentsByURL(QUrl("file:///tmp/zv-b.pdf")));
    EXPECT_EQ(strip.model()->selectedIndex(), 2);
    EXPECT_TRUE(strip.log->contains("selected:C<-A@2 user"));
    EXPECT_TRUE(strip.model()->selectTabContentsByURL(QString("file:///tmp/zv-a.pdf#3")));
    EXPECT_EQ(strip.model()->selectedIndex(), 1);
    EXPECT_FALSE(strip.model()->selectTabContentsByURL(QUrl("file:///tmp/zv-c.pdf")));
    EXPECT_FALSE(strip.model()->selectTabContentsByURL(QUrl()));
    EXPECT_EQ(strip.model()->selectedIndex(), 1);
}

} // namespace

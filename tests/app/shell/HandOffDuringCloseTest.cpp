/*
 * Checks where a file ends up when it is handed to the running program while a save prompt is
 * open. A scripted prompt calls the service's openFiles from inside runModal, so the file arrives
 * in the middle of closing a window or quitting. The parameterized test then lets pending events
 * run and compares the tabs of the remaining windows with those the case expects.
 */
#include "ShellTestSupport.h"

#include "foundation/UserDefaults.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "tabwin/TabStripModel.h"

#include <QMainWindow>

#include <functional>

using namespace shelltest;

namespace {

// A save prompt during which the desktop hands a file over, as the prompt's event loop would
// deliver a later launch's message.
struct PromptThatReceivesAFile : ScriptedAlerts {
    std::function<void()> handOver;
    int runModal(const ZVAlert& alert) override
    {
        // The callback is emptied before it runs, so a second or nested prompt cannot hand the
        // file over again.
        if (handOver)
            std::exchange(handOver, nullptr)();
        return ScriptedAlerts::runModal(alert);
    }
};

struct Case {
    const char* name;
    bool withCleanWindow; // a window made after the changed one (a quit asks it last)
    bool quit;            // a quit request, else the changed window is closed
    // 1 keeps the changed tab and stops the close or quit; 2 lets its window go.
    int answer;           // to the save prompt
    QList<QStringList> windowsAfter;
};

// Found by GoogleTest through the argument's namespace, so a failure shows the case's name instead
// of raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class HandOffDuringCloseTest : public ShellTest, public ::testing::WithParamInterface<Case> {
protected:
    // One inner list per window: {{"clean", "late"}} is one window with two tabs, {{"clean"},
    // {"late"}} would be two windows.
    static QList<QStringList> windowTabs()
    {
        QList<QStringList> tabs;
        for (PDFWindowController* controller : PDFWindowController::all())
            tabs.append(tabTitles(controller));
        return tabs;
    }
};

} // namespace

TEST_P(HandOffDuringCloseTest, AFileHandedOverDuringAPromptOpensAfterwardsInAWindowThatStays)
{
    const Case& c = GetParam();
    UserDefaults::standard().setValue("SavingPrompt", 1);
    service->applicationDidFinishLaunching();
    PDFWindowController* changed = PDFWindowController::main();
    changed->openPDFDocumentWithURL(pdfURL("changed.pdf"), true, true)
        ->setNumberOfChanges(PDFContents::Pane::primary, 1);
    if (c.withCleanWindow)
        newWindow()->openPDFDocumentWithURL(pdfURL("clean.pdf"), true, true);
    // A clean window is made later, so the changed one is brought forward again before the close
    // begins.
    changed->makeKeyAndOrderFront();

    PromptThatReceivesAFile prompt;
    prompt.answers = {c.answer};
    prompt.handOver = [this] { service->openFiles({pdfFile("late.pdf")}); };
    if (c.quit)
        service->terminate();
    else
        changed->close();
    ASSERT_EQ(prompt.shown.size(), 1u);
    // The windows are compared only after pending events have run, since the file may open after
    // the close has returned.
    drainEvents();

    EXPECT_EQ(quitCount, 0) << "a file handed over keeps the program running";
    EXPECT_FALSE(service->isTerminating());
    EXPECT_TRUE(service->heldFiles().isEmpty());
    EXPECT_EQ(windowTabs(), c.windowsAfter);
    PDFWindowController* front = PDFWindowController::main();
    ASSERT_TRUE(front);
    EXPECT_TRUE(front->window()->isVisible());
    EXPECT_EQ(front->selectedContents()->title(), "late");
}

INSTANTIATE_TEST_SUITE_P(Prompts, HandOffDuringCloseTest,
                         ::testing::Values(Case{"ClosingTheOnlyWindow", false, false, 2, {{"late"}}},
                                           Case{"ClosingOneOfTwoWindows", true, false, 2, {{"clean", "late"}}},
                                           Case{"CancellingTheClose", false, false, 1, {{"* changed", "late"}}},
                                           Case{"QuittingWithOneWindow", false, true, 2, {{"late"}}},
                                           Case{"QuittingWithTwoWindows", true, true, 2, {{"clean", "late"}}},
                                           Case{
                                               "CancellingTheQuit", true, true, 1, {{"* changed", "late"}, {"clean"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

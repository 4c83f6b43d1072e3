/*
 * Raises real termination signals in the test process and checks that each becomes a quit callback
 * only when the event loop runs, then that the default handlers are back once the handler object
 * is gone. The second test starts a quit that meets a save prompt and asks to terminate again from
 * inside that prompt, which must not disturb the first request.
 */
#include "ShellTestSupport.h"

#include "foundation/UserDefaults.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "shell/QuitSignals.h"

#include <QCoreApplication>

#include <csignal>

using namespace shelltest;

namespace {

bool hasDefaultHandler(int number)
{
    // Passing a null new action makes sigaction only read the current one.
    struct sigaction current = {};
    ::sigaction(number, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

class QuitTest : public ShellTest {};

} // namespace

TEST(QuitSignals, TheSystemsRequestsToEndBecomeOneQuitRequestOnTheEventLoop)
{
    int requests = 0;
    {
        QuitSignals handler([&requests] { ++requests; });
        ASSERT_TRUE(handler.isInstalled());

        for (int number : {SIGTERM, SIGHUP, SIGINT}) {
            SCOPED_TRACE(number);
            const int before = requests;
            ::raise(number);
            // Nothing runs inside the handler; the request waits for the event loop.
            EXPECT_EQ(requests, before);
            drainEvents();
            EXPECT_EQ(requests, before + 1);
        }

        ::raise(SIGTERM);
        ::raise(SIGTERM);
        // Two signals raised before one drain merge into one request: 3 from the loop plus 1 makes
        // 4.
        drainEvents();
        EXPECT_EQ(requests, 4);

        // A second instance takes nothing over.
        QuitSignals second([] {});
        EXPECT_FALSE(second.isInstalled());
    }
    EXPECT_TRUE(hasDefaultHandler(SIGTERM));
    EXPECT_TRUE(hasDefaultHandler(SIGHUP));
    EXPECT_TRUE(hasDefaultHandler(SIGINT));
}

TEST_F(QuitTest, AQuitRequestDuringASavePromptDoesNotCancelTheQuitUnderWay)
{
    UserDefaults::standard().setValue("SavingPrompt", 1);
    service->applicationDidFinishLaunching();
    PDFWindowController* window = PDFWindowController::main();
    window->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true)->setNumberOfChanges(PDFContents::Pane::primary, 1);

    struct AskingAgain : ScriptedAlerts {
        GlobalService* service = nullptr;
        std::vector<GlobalService::TerminateReply> nestedReplies;
        int runModal(const ZVAlert& alert) override
        {
            // Runs while the outer terminate() is still waiting for this alert's answer, so the
            // call is re-entrant.
            nestedReplies.push_back(service->applicationShouldTerminate());
            return ScriptedAlerts::runModal(alert);
        }
    } alerts;
    alerts.service = service.get();
    alerts.answers = {2}; // Don't Save

    service->terminate();
    // Exactly one nested reply also shows that the prompt came up only once.
    EXPECT_EQ(alerts.nestedReplies,
              std::vector<GlobalService::TerminateReply>{GlobalService::TerminateReply::terminateCancel});
    EXPECT_EQ(quitCount, 1);
    EXPECT_TRUE(window->isClosed());
}

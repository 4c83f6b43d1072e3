/*
 * Builds and takes down the surroundings of a shell test: a temporary folder, settings stored
 * inside it, and a GlobalService whose launch steps write their names to a log. Panels are
 * answered from a queue by a presenter that installs itself for as long as it lives. Teardown runs
 * against the order of setup, so windows close while the service and their files still exist.
 */
#include "ShellTestSupport.h"

#include "TestSupport.h"

#include "document/ZVDefaults.h"
#include "foundation/UserDefaults.h"
#include "shell/PDFWindowController.h"
#include "tabwin/TabContents.h"
#include "tabwin/TabStripModel.h"

#include <QFile>

#include <algorithm>

namespace shelltest {

QString frontmostSelectedTitle()
{
    if (PDFWindowController* front = PDFWindowController::main())
        if (TabContents* contents = front->tabStripModel()->getSelectedTabContents())
            return contents->title();
    return {};
}

// setCurrent hands back the presenter it replaces, which the destructor puts back. Nested
// instances therefore have to end in reverse order of creation.
ScriptedPanels::ScriptedPanels()
    : m_previous(ZVPanelPresenter::setCurrent(this))
{
}

ScriptedPanels::~ScriptedPanels()
{
    ZVPanelPresenter::setCurrent(m_previous);
}

QUrl ScriptedPanels::runOpenPanel(const ZVFilePanel& panel)
{
    // Recorded before the queue is looked at, so a cancelled panel counts as a request too.
    openRequests.push_back(panel);
    if (answers.empty())
        return {};
    const QUrl answer = answers.front();
    answers.pop_front();
    return answer;
}

QUrl ScriptedPanels::runSavePanel(const ZVFilePanel& panel)
{
    saveRequests.push_back(panel);
    if (answers.empty())
        return {};
    const QUrl answer = answers.front();
    answers.pop_front();
    return answer;
}

void ShellTest::SetUp()
{
    m_dir = std::make_unique<QTemporaryDir>(zvtest::xattrCapableTempRoot() + QStringLiteral("/shell-XXXXXX"));
    ASSERT_TRUE(m_dir->isValid());
    // Comes before the defaults are registered and the service is made, so both work with this
    // test's own settings.
    UserDefaults::standard().setStorageFolder(m_dir->filePath(QStringLiteral("settings")));
    ZVDefaults::registerDefaults();
    // The launch steps keep a pointer to launchLog, so the service must be gone before that member
    // is.
    service = std::make_unique<GlobalService>(recordingServices(&launchLog));
    service->setQuitHandler([this] { ++quitCount; });
    ASSERT_EQ(GlobalService::shared(), service.get());
}

void ShellTest::TearDown()
{
    closeAllWindows();
    service.reset();
    // Lets deletions still queued in the event loop happen before the folder disappears.
    drainEvents();
    m_dir.reset();
}

QString ShellTest::pdfFile(const QString& name)
{
    const QString path = m_dir->filePath(name);
    // A second call with the same name returns the file as it is, including changes a test made to
    // it.
    if (!QFile::exists(path)) {
        EXPECT_FALSE(zvtest::copyFixture(QStringLiteral("text.pdf"), path).isEmpty()) << qPrintable(path);
    }
    return path;
}

GlobalService::LaunchServices ShellTest::recordingServices(QStringList* log)
{
    GlobalService::LaunchServices services;
    // Each call returns a closure with its own copy of the name.
    auto step = [log](const QString& name) { return [log, name] { log->append(name); }; };
    services.makeImages = step(QStringLiteral("makeImages"));
    services.startCrashReports = step(QStringLiteral("startCrashReports"));
    services.createSavingService = step(QStringLiteral("createSavingService"));
    services.startRateUs = step(QStringLiteral("startRateUs"));
    // The one step that does its real work besides logging.
    services.registerDefaults = [log] {
        log->append(QStringLiteral("registerDefaults"));
        ZVDefaults::registerDefaults();
    };
    return services;
}

void ShellTest::closeAllWindows()
{
    ScriptedAlerts dontSave;
    // Answer 2 is Don't Save; there are enough for 64 prompts.
    dontSave.answers = std::deque<ScriptedAlerts::Answer>(64, 2);
    for (PDFWindowController* controller : PDFWindowController::all())
        controller->close();
    drainEvents();
}

QVariantList ShellTest::storedWindowList()
{
    return UserDefaults::standard().array(QString::fromLatin1(ZVDefaults::LastOpenedWindowsKey));
}

PDFWindowController* ShellTest::newWindow()
{
    auto* controller = TabWindowController::create<PDFWindowController>();
    controller->showWindow();
    return controller;
}

QStringList ShellTest::tabTitles(PDFWindowController* controller)
{
    QStringList titles;
    TabStripModel* model = controller->tabStripModel();
    for (int i = 0; i < model->count(); ++i)
        titles << model->getTabContentsAtIndex(i)->title();
    return titles;
}

} // namespace shelltest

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

ScriptedAlerts::ScriptedAlerts()
    : m_previous(ZVAlertPresenter::setCurrent(this))
{
}

ScriptedAlerts::~ScriptedAlerts()
{
    ZVAlertPresenter::setCurrent(m_previous);
}

int ScriptedAlerts::runModal(const ZVAlert& alert)
{
    shown.push_back(alert);
    QString selected;
    if (PDFWindowController* front = PDFWindowController::main())
        if (TabContents* contents = front->tabStripModel()->getSelectedTabContents())
            selected = contents->title();
    selectedTitles << selected;
    if (answers.empty())
        return -1;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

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

NotificationLog::NotificationLog(const QStringList& names)
{
    for (const QString& name : names)
        NotificationCenter::defaultCenter().addObserver(
            this,
            [this](const Notification& n) {
                entries.push_back({n.name, n.object});
            },
            name, nullptr);
}

NotificationLog::~NotificationLog()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

QStringList NotificationLog::names() const
{
    QStringList result;
    for (const Entry& entry : entries)
        result << entry.name;
    return result;
}

int NotificationLog::count(const QString& name) const
{
    return int(std::count_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; }));
}

void ShellTest::SetUp()
{
    m_dir = std::make_unique<QTemporaryDir>(zvtest::xattrCapableTempRoot() + QStringLiteral("/shell-XXXXXX"));
    ASSERT_TRUE(m_dir->isValid());
    UserDefaults::standard().setStorageFolder(m_dir->filePath(QStringLiteral("settings")));
    ZVDefaults::registerDefaults();
    service = std::make_unique<GlobalService>(recordingServices(&launchLog));
    service->setQuitHandler([this] { ++quitCount; });
    ASSERT_EQ(GlobalService::shared(), service.get());
}

void ShellTest::TearDown()
{
    closeAllWindows();
    service.reset();
    drainEvents();
    m_dir.reset();
}

QString ShellTest::pdfFile(const QString& name)
{
    const QString path = m_dir->filePath(name);
    if (!QFile::exists(path)) {
        EXPECT_TRUE(QFile::copy(zvtest::fixturePath(QStringLiteral("text.pdf")), path)) << qPrintable(path);
    }
    return path;
}

GlobalService::LaunchServices ShellTest::recordingServices(QStringList* log)
{
    GlobalService::LaunchServices services;
    auto step = [log](const QString& name) { return [log, name] { log->append(name); }; };
    services.makeImages = step(QStringLiteral("makeImages"));
    services.startCrashReports = step(QStringLiteral("startCrashReports"));
    services.createSavingService = step(QStringLiteral("createSavingService"));
    services.startRateUs = step(QStringLiteral("startRateUs"));
    services.registerDefaults = [log] {
        log->append(QStringLiteral("registerDefaults"));
        ZVDefaults::registerDefaults();
    };
    return services;
}

void ShellTest::closeAllWindows()
{
    ScriptedAlerts dontSave;
    dontSave.answers = std::deque<int>(64, 2);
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

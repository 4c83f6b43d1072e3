// The window list across a real restart: this test binary runs itself twice as a child
// process with one settings folder, once to open windows and quit, once to launch again.

#include "ShellTestSupport.h"

#include "document/ZVDefaults.h"
#include "foundation/UserDefaults.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "tabwin/TabContents.h"
#include "tabwin/TabStripModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QProcess>
#include <QScreen>
#include <QTest>

using namespace shelltest;

namespace {

constexpr char kPhaseVariable[] = "ZV_WINDOW_LIST_PHASE";
constexpr char kFolderVariable[] = "ZV_WINDOW_LIST_FOLDER";

const QRect kBackFrame(40, 50, 700, 500);

QString childFolder()
{
    return qEnvironmentVariable(kFolderVariable);
}

QUrl childFile(const QString& name)
{
    return QUrl::fromLocalFile(childFolder() + "/" + name);
}

// What a window came back as, for the parent to read.
QJsonObject describe(PDFWindowController* controller)
{
    TabStripModel* model = controller->tabStripModel();
    QJsonArray tabs;
    for (int i = 0; i < model->count(); ++i) {
        QJsonObject tab{{"title", model->getTabContentsAtIndex(i)->title()}};
        if (auto* contents = qobject_cast<PDFContents*>(model->getTabContentsAtIndex(i))) {
            tab["split"] = int(contents->splitMode());
            tab["sidebarHidden"] = contents->isSidebarHidden();
            tab["secondary"] = contents->paneURL(PDFContents::Pane::secondary).fileName();
        }
        tabs.append(tab);
    }
    const QRect frame = controller->window()->geometry();
    return {{"tabs", tabs},
            {"selected", model->selectedIndex()},
            {"frame", QJsonArray{frame.x(), frame.y(), frame.width(), frame.height()}},
            {"main", PDFWindowController::main() == controller}};
}

void runWritePhase(GlobalService& service)
{
    UserDefaults::standard().setValue(QString::fromLatin1(ZVDefaults::LaunchWithKey), 0);
    service.applicationDidFinishLaunching();
    PDFWindowController* back = PDFWindowController::main();
    ASSERT_TRUE(back);
    // Back window: an untitled document (never written), a start tab, a stacked split of two
    // files and a file that goes before the next launch; the split tab is selected.
    back->newPDFDocument();
    back->openNewTab();
    PDFContents* split = back->openPDFDocumentWithURL(childFile("a.pdf"), false, true);
    split->loadSecondaryDocument(childFile("b.pdf"));
    split->setSplitMode(PDFSplitViewMode::vertical);
    back->openPDFDocumentWithURL(childFile("gone.pdf"), false, true);
    QStringList titles;
    for (int i = 0; i < back->tabStripModel()->count(); ++i)
        titles << back->tabStripModel()->getTabContentsAtIndex(i)->title();
    ASSERT_EQ(titles, QStringList({"Untitled", "New Tab", "a", "gone"}));
    back->tabStripModel()->selectTabContentsAt(2, true);
    back->window()->setGeometry(kBackFrame);

    // Front window: two files side by side, on a screen that is no longer there.
    auto* front = TabWindowController::create<PDFWindowController>();
    front->showWindow();
    PDFContents* side = front->openPDFDocumentWithURL(childFile("c.pdf"), true, true);
    side->loadSecondaryDocument(childFile("d.pdf"));
    side->setSplitMode(PDFSplitViewMode::horizontal);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    front->window()->setGeometry(screen.right() + 4000, screen.bottom() + 4000, 640, 480);
    front->makeKeyAndOrderFront();
    drainEvents();

    ScriptedAlerts dontSave;
    dontSave.answers = std::deque<ScriptedAlerts::Answer>(8, 2);
    service.terminate();
    ASSERT_TRUE(PDFWindowController::all().isEmpty());
    // The user asks for the last windows at the next launch.
    UserDefaults::standard().setValue(QString::fromLatin1(ZVDefaults::LaunchWithKey), 1);
}

void runReadPhase(GlobalService& service)
{
    service.applicationDidFinishLaunching();
    drainEvents();
    QJsonArray windows;
    for (PDFWindowController* controller : PDFWindowController::all())
        windows.append(describe(controller));
    QFile result(childFolder() + "/result.json");
    ASSERT_TRUE(result.open(QIODevice::WriteOnly));
    result.write(QJsonDocument(windows).toJson());
}

class WindowListRestartTest : public ShellTest {
protected:
    // Runs one phase of the program's life in a child process sharing this test's folder.
    void runChild(const char* phase)
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kPhaseVariable, phase);
        environment.insert(kFolderVariable, folder());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=WindowListRestartChild.Phase"});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString output = QString::fromUtf8(child.readAll());
        ASSERT_EQ(child.exitCode(), 0) << phase << "\n" << output.toStdString();
        ASSERT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
};

} // namespace

// The child's side; runs only when the parent starts it (ctest does not list the …Child suites).
class WindowListRestartChild : public WindowListRestartTest {};

TEST_F(WindowListRestartChild, Phase)
{
    const QString phase = qEnvironmentVariable(kPhaseVariable);
    ASSERT_FALSE(childFolder().isEmpty());
    UserDefaults::standard().setStorageFolder(childFolder() + "/settings");
    if (phase == u"write")
        runWritePhase(*service);
    else
        runReadPhase(*service);
    UserDefaults::standard().synchronize();
}

TEST_F(WindowListRestartTest, WindowsTabsSplitsSelectionAndFramesComeBackAfterARestart)
{
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf", "gone.pdf"})
        pdfFile(name);
    runChild("write");
    ASSERT_TRUE(QFile::remove(folder() + "/gone.pdf"));
    runChild("read");

    QFile result(folder() + "/result.json");
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    const QJsonArray windows = QJsonDocument::fromJson(result.readAll()).array();
    ASSERT_EQ(windows.size(), 2);

    // The back window: the deleted file is left out without a word, the untitled document
    // was never written, the split tab is selected again, at its frame.
    const QJsonObject back = windows[0].toObject();
    const QJsonArray backTabs = back["tabs"].toArray();
    ASSERT_EQ(backTabs.size(), 2);
    EXPECT_EQ(backTabs[0].toObject()["title"].toString(), "New Tab");
    const QJsonObject split = backTabs[1].toObject();
    EXPECT_EQ(split["title"].toString(), "a");
    EXPECT_EQ(split["split"].toInt(), int(PDFSplitViewMode::vertical));
    EXPECT_TRUE(split["sidebarHidden"].toBool());
    EXPECT_EQ(split["secondary"].toString(), "b.pdf");
    EXPECT_EQ(back["selected"].toInt(), 1);
    EXPECT_EQ(back["frame"].toArray(),
              (QJsonArray{kBackFrame.x(), kBackFrame.y(), kBackFrame.width(), kBackFrame.height()}));
    EXPECT_FALSE(back["main"].toBool());

    // The front window keeps its own split, comes back last, and on a screen that exists.
    const QJsonObject front = windows[1].toObject();
    const QJsonArray frontTabs = front["tabs"].toArray();
    ASSERT_EQ(frontTabs.size(), 1);
    EXPECT_EQ(frontTabs[0].toObject()["title"].toString(), "c");
    EXPECT_EQ(frontTabs[0].toObject()["split"].toInt(), int(PDFSplitViewMode::horizontal));
    EXPECT_EQ(frontTabs[0].toObject()["secondary"].toString(), "d.pdf");
    EXPECT_TRUE(front["main"].toBool());
    const QJsonArray frame = front["frame"].toArray();
    const QRect frontFrame(frame[0].toInt(), frame[1].toInt(), frame[2].toInt(), frame[3].toInt());
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(frontFrame));
    EXPECT_EQ(frontFrame.size(), QSize(640, 480));
}

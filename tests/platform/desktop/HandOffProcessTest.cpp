// Launches as real processes: this test binary run again in the part of the first instance or
// of a second launch (ZV_HANDOFF_ROLE), each telling on standard output what it opened.
#include "desktop/OpenFileEvents.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

#include "TestSupport.h"

namespace {

// Marks the child's own lines, so that traces() can tell them from what GoogleTest prints on the
// same standard output.
constexpr const char* kTrace = "ZVTRACE ";

void trace(const QString& line)
{
    std::printf("%s%s\n", kTrace, qUtf8Printable(line));
    // Standard output is a pipe here, which the C library buffers in blocks. Without the flush the
    // parent would wait for a line that stays in the child until it exits.
    std::fflush(stdout);
}

// One line from standard input, read blocking: how a busy instance ignores its event loop.
QByteArray readLineBlocking()
{
    // Reading byte by byte takes nothing past the newline, so a command that follows stays in the
    // pipe and wakes the notifier again. End of input gives an empty line, which the command
    // handler in Run treats like "quit".
    QByteArray line;
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        line.append(c);
    return line;
}

void traceOpenedFiles(OpenFileEvents& events)
{
    QObject::connect(&events, &OpenFileEvents::openFiles, [](const QList<QUrl>& urls) {
        for (const QUrl& url : urls)
            trace("opened " + url.toLocalFile());
    });
}

// A launch in its own process, steered through its standard input and read through the
// trace lines on its standard output.
class Launch {
public:
    Launch(const QString& role, const QString& server, const QStringList& files, const QString& workingDirectory,
           int answerMs = 20000)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZV_HANDOFF_ROLE", role);
        env.insert("ZV_HANDOFF_SERVER", server);
        env.insert("ZV_HANDOFF_ANSWER_MS", QString::number(answerMs));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(workingDirectory);
        // The filter keeps the child to the one role test, so it does not start the process tests
        // over again. The "--" marks where the files begin, and relative names among them depend
        // on the working directory set above.
        m_process.start(QCoreApplication::applicationFilePath(),
                        QStringList{"--gtest_filter=HandOffRoleChild.Run", "--"} + files);
    }
    ~Launch()
    {
        // A failed ASSERT leaves the test early, perhaps with the child still blocked or
        // listening; killing it keeps it from outliving the test.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QStringList traces()
    {
        // Each read returns only what is new, so the output is gathered and split afresh on every
        // call. The last line may still be incomplete, which is why waitForTrace compares whole
        // lines.
        m_output += m_process.readAllStandardOutput();
        QStringList lines;
        for (const QByteArray& line : m_output.split('\n'))
            if (line.startsWith(kTrace))
                lines.append(QString::fromUtf8(line.mid(int(strlen(kTrace)))));
        return lines;
    }
    bool waitForTrace(const QString& line)
    {
        // qWaitFor runs the event loop while it waits, so QProcess can take in more output. A line
        // traced earlier also matches, so a second "ping" to the same launch would need another
        // way to tell its "pong" from the first.
        return QTest::qWaitFor([&] { return traces().contains(line); }, 20000);
    }
    QStringList opened() { return traces().filter(QRegularExpression("^opened ")); }
    void tell(const QByteArray& command) { m_process.write(command + "\n"); }
    bool waitForExit()
    {
        return QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, 60000);
    }
    QByteArray errors() { return m_process.readAllStandardError(); }

private:
    QProcess m_process;
    QByteArray m_output;
};

class HandOffProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile f(dir.filePath("a.pdf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
    }
    QString server() const { return sockets.filePath("s"); }
    QString file() const { return dir.filePath("a.pdf"); }

    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/handoff-XXXXXX"};
    // A Unix socket's path has to fit in roughly a hundred bytes, so this directory's path must
    // stay short.
    QTemporaryDir sockets{QDir::tempPath() + "/zvsock-XXXXXX"};
};

} // namespace

TEST_F(HandOffProcessTest, ABusyFirstInstanceIsTheOnlyOneToOpenTheFile)
{
    Launch first("first", server(), {}, dir.path());
    ASSERT_TRUE(first.waitForTrace("listening"));
    first.tell("block");
    ASSERT_TRUE(first.waitForTrace("blocked"));

    // The second launch waits far less than the first stays busy.
    Launch second("second", server(), {"a.pdf"}, dir.path(), 300);
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.opened(), QStringList()) << "its message was sent, so the files are the first's to open";
    EXPECT_TRUE(second.traces().contains("launch unconfirmed")) << second.traces().join('\n').toStdString();

    first.tell("unblock");
    ASSERT_TRUE(first.waitForTrace("opened " + file()));
    // The pong comes from the first instance's event loop after the file was opened, so a second
    // opening that came before it would show in the list compared next.
    first.tell("ping");
    ASSERT_TRUE(first.waitForTrace("pong"));
    EXPECT_EQ(first.opened(), QStringList{"opened " + file()});
    first.tell("quit");
    EXPECT_TRUE(first.waitForExit());
}

TEST_F(HandOffProcessTest, IdleConnectionsDoNotLockALaunchOut)
{
    Launch first("first", server(), {}, dir.path());
    ASSERT_TRUE(first.waitForTrace("listening"));

    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 20; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(server());
        ASSERT_TRUE(idle.back()->waitForConnected(5000)) << i;
    }
    // The sockets stay connected and send nothing. The pong shows that the first instance's event
    // loop still turns with all twenty of them open, before the second launch joins them.
    first.tell("ping");
    ASSERT_TRUE(first.waitForTrace("pong"));

    Launch second("second", server(), {"a.pdf"}, dir.path());
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.opened(), QStringList());
    EXPECT_TRUE(second.traces().contains("launch handed off")) << second.traces().join('\n').toStdString();
    ASSERT_TRUE(first.waitForTrace("opened " + file()));
    EXPECT_EQ(first.opened(), QStringList{"opened " + file()});
    first.tell("quit");
    EXPECT_TRUE(first.waitForExit());
}

// The launch itself, when this binary runs as one of the processes above.
TEST(HandOffRoleChild, Run)
{
    const QString role = qEnvironmentVariable("ZV_HANDOFF_ROLE");
    if (role.isEmpty())
        GTEST_SKIP() << "only run as a launch of HandOffProcessTest";
    const QString server = qEnvironmentVariable("ZV_HANDOFF_SERVER");
    QStringList files = QCoreApplication::arguments().mid(1);
    // From "--gtest_filter=...", "--", "a.pdf" the index is 1, and mid(2) leaves "a.pdf". Without
    // a "--" the index is -1, and mid(0) keeps the whole list.
    files = files.mid(files.indexOf("--") + 1);

    OpenFileEvents events(server, nullptr);
    events.setHandOffTimeouts({1000, qEnvironmentVariableIntValue("ZV_HANDOFF_ANSWER_MS")});
    // Connected before start(), since a signal sent during start() would otherwise go untraced.
    traceOpenedFiles(events);
    const OpenFileEvents::Launch launch = events.start(files);

    if (role == "second") {
        switch (launch) {
        case OpenFileEvents::Launch::HandedOff:
            trace("launch handed off");
            break;
        case OpenFileEvents::Launch::Unconfirmed:
            trace("launch unconfirmed");
            break;
        case OpenFileEvents::Launch::Primary:
            trace("launch primary");
            break;
        case OpenFileEvents::Launch::Alone:
            trace("launch alone");
            break;
        }
        // The second launch never runs an event loop of its own: what it has to tell must be
        // traced by the time start() has returned.
        return;
    }

    ASSERT_EQ(launch, OpenFileEvents::Launch::Primary);
    trace("listening");
    QEventLoop loop;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        const QByteArray command = readLineBlocking();
        if (command == "block") {
            trace("blocked");
            // The loop runs inside the notifier's slot, so the event loop stands still and nothing
            // that depends on it is served until "unblock" arrives.
            while (readLineBlocking() != "unblock") {}
            trace("unblocked");
        } else if (command == "ping") {
            trace("pong");
        } else if (command == "quit" || command.isEmpty()) {
            loop.quit();
        }
    });
    loop.exec();
}

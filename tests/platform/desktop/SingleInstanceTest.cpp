/*
 * Checks how a launch either becomes the running instance or passes its files to one over a local
 * socket. The tests start a first instance on the main thread and run a second launch, a bare
 * client or a raw socket on another thread, while the main thread's event loop serves it; one test
 * uses a real second process. What arrived is read from signal spies, which are attached before
 * the message is sent. A handoff's result and the receiver's signal come on different threads, so
 * the tests wait for the signal separately. Socket files, their owners and their permissions are
 * checked on disk.
 */
#include "desktop/InstanceClient.h"
#include "desktop/OpenFileEvents.h"
#include "desktop/OpenFileMessage.h"
#include "foundation/FileNames.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "TestSupport.h"

namespace {

// Runs `work` on another thread while this one keeps its event loop turning, as a second
// launch would while the running instance serves it.
template <class F>
auto runBeside(F work) -> decltype(work())
{
    // The async policy is needed: a deferred task would never report ready to the polling below
    // and would run on this thread only at get(), where nobody could serve it.
    auto result = std::async(std::launch::async, std::move(work));
    // A wait of zero merely polls the future; between polls qWaitFor processes events, and that is
    // when the first instance accepts and answers.
    const bool done = QTest::qWaitFor(
        [&] { return result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, 20000);
    EXPECT_TRUE(done);
    return result.get();
}

// A socket file with nobody listening, as a crashed instance leaves behind.
void leaveStaleSocket(const QString& path)
{
    // bind() creates the socket file and close() leaves it there. As listen() is never called, a
    // later connect finds the file but is refused.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // Strictly less leaves room for the terminating zero, which comes from the address being
    // zero-initialised.
    ASSERT_LT(size_t(encoded.size()), sizeof address.sun_path);
    memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// Gives each test two small files to open and a separate short-named folder for the socket.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"a.pdf", "b.pdf"}) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("%PDF-1.4\n");
        }
    }

    // Unix socket paths are short; the build tree may be deep, so the sockets live in /tmp.
    QString socketPath() const { return sockets.filePath("s"); }
    QUrl file(const char* name) const { return QUrl::fromLocalFile(dir.filePath(name)); }

    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/instance-XXXXXX"};
    QTemporaryDir sockets{QDir::tempPath() + "/zvsock-XXXXXX"};
};

TEST_F(SingleInstanceTest, SecondLaunchHandsItsFilesToTheFirst)
{
    OpenFileEvents first(socketPath(), nullptr);
    QSignalSpy firstFiles(&first, &OpenFileEvents::openFiles);
    ASSERT_EQ(first.start({}), OpenFileEvents::Launch::Primary);
    EXPECT_TRUE(first.isListening());
    EXPECT_EQ(firstFiles.count(), 0);
    // Masks out the owner's bits and requires the rest to be empty: group and others may neither
    // read nor write the socket.
    EXPECT_EQ(QFileInfo(socketPath()).permissions()
                  & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions());

    const QString path = socketPath();
    const QString cwd = dir.path();
    // The second instance is created inside the task because its socket objects belong to the
    // thread that makes them.
    const auto launch = runBeside([path, cwd] {
        OpenFileEvents second(path, nullptr);
        QSignalSpy secondFiles(&second, &OpenFileEvents::openFiles);
        // The names are relative and are resolved against the folder given beside them, as a
        // launch from another directory needs.
        const auto result = second.start({"b.pdf", "missing.pdf", "a.pdf"}, cwd);
        EXPECT_EQ(secondFiles.count(), 0) << "a launch that handed its files off must not open them";
        EXPECT_FALSE(second.isListening());
        return result;
    });
    EXPECT_EQ(launch, OpenFileEvents::Launch::HandedOff);
    // The second launch can learn of its success before this thread has emitted the signal, so a
    // plain check here could come too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstFiles.count() == 1; }, 5000));
    // The missing file is dropped and the others keep the order of the command line, b before a.
    EXPECT_EQ(firstFiles.at(0).at(0).value<QList<QUrl>>(), (QList<QUrl>{file("b.pdf"), file("a.pdf")}));
}

// A second launch's name that is not UTF-8 reaches the first as the same file.
TEST_F(SingleInstanceTest, ANameThatIsNotUtf8IsHandedOverWithItsBytes)
{
    // The bytes 0xff and 0xfe occur in no valid UTF-8, and the newline would break any protocol
    // that separates paths by lines.
    const QByteArray file = FileNames::bytesFromFileName(dir.path()) + "/we\nird \xff\xfe name.pdf";
    // Renamed through the C call with raw bytes, so the name on disk does not depend on how a
    // QString would be encoded.
    ASSERT_EQ(::rename(FileNames::bytesFromFileName(dir.filePath("a.pdf")).constData(), file.constData()), 0);
    OpenFileEvents first(socketPath(), nullptr);
    QSignalSpy firstFiles(&first, &OpenFileEvents::openFiles);
    QSignalSpy unreadable(&first, &OpenFileEvents::unreadableFiles);
    ASSERT_EQ(first.start({}), OpenFileEvents::Launch::Primary);

    const QString path = socketPath();
    const QString cwd = dir.path();
    const QString argument = FileNames::fileNameFromBytes(QByteArray("we\nird \xff\xfe name.pdf"));
    const auto launch = runBeside([path, cwd, argument] {
        OpenFileEvents second(path, nullptr);
        return second.start({argument}, cwd);
    });
    EXPECT_EQ(launch, OpenFileEvents::Launch::HandedOff);
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstFiles.count() == 1; }, 5000));
    const QList<QUrl> urls = firstFiles.at(0).at(0).value<QList<QUrl>>();
    ASSERT_EQ(urls.size(), 1);
    // Compared as bytes: two strings could look alike after a lossy conversion and still name
    // different files.
    EXPECT_EQ(FileNames::bytesFromFileName(FileNames::pathFromFileURL(urls[0])), file);
    // A damaged name would not be found on disk and would be announced here instead.
    EXPECT_EQ(unreadable.count(), 0);
}

TEST_F(SingleInstanceTest, MoreFilesThanOneMessageCarriesAreHandedOverUpToTheLimit)
{
    OpenFileEvents first(socketPath(), nullptr);
    QSignalSpy files(&first, &OpenFileEvents::openFiles);
    ASSERT_EQ(first.start({}), OpenFileEvents::Launch::Primary);

    QDir(dir.path()).mkdir("many");
    QStringList arguments;
    // Makes ten files more than one message may hold. All of them exist, so the limit is the sole
    // reason for any to be left out.
    for (quint32 i = 0; i < OpenFileMessage::kMaxPaths + 10; ++i) {
        const QString name = QString("many/%1.pdf").arg(i);
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        arguments.append(name);
    }
    const QString path = socketPath();
    const QString cwd = dir.path();
    // Capturing by reference is fine here, because runBeside() does not return before the task has
    // finished.
    EXPECT_EQ(runBeside([&] { return OpenFileEvents(path, nullptr).start(arguments, cwd); }),
              OpenFileEvents::Launch::HandedOff);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.count() == 1; }, 5000));
    const QList<QUrl> received = files.at(0).at(0).value<QList<QUrl>>();
    // Exactly the limit arrives in one signal, and the launch still counts as handed off although
    // the last ten names were cut.
    ASSERT_EQ(received.size(), qsizetype(OpenFileMessage::kMaxPaths));
    EXPECT_EQ(received.first(), file("many/0.pdf"));
}

TEST_F(SingleInstanceTest, CommandLineFilesAreAnnouncedByTheFirstLaunch)
{
    OpenFileEvents first(socketPath(), nullptr);
    QSignalSpy files(&first, &OpenFileEvents::openFiles);
    ASSERT_EQ(first.start({"a.pdf", "nothing-here.pdf"}, dir.path()), OpenFileEvents::Launch::Primary);
    // No waiting is needed: the first launch's own files are announced from within start(), so a
    // listener has to be connected before that call.
    ASSERT_EQ(files.count(), 1);
    EXPECT_EQ(files.at(0).at(0).value<QList<QUrl>>(), QList<QUrl>{file("a.pdf")});
}

TEST_F(SingleInstanceTest, ReceiverChecksEveryPathAgainAndAskedForActivationWhenThereAreNone)
{
    OpenFileEvents first(socketPath(), nullptr);
    QSignalSpy files(&first, &OpenFileEvents::openFiles);
    QSignalSpy activations(&first, &OpenFileEvents::activationRequested);
    ASSERT_EQ(first.start({}), OpenFileEvents::Launch::Primary);

    const QString path = socketPath();
    // A sender that does not filter: the paths of a directory and of a missing file.
    const QStringList sent = {dir.path(), dir.filePath("gone.pdf"), dir.filePath("a.pdf")};
    // Calls the client directly and so goes round the filtering a second launch does. Delivered
    // means the message was taken, not that its paths were acceptable: of the three sent here, one
    // is opened.
    EXPECT_EQ(runBeside([&] { return InstanceClient::handOff(path, sent); }), InstanceClient::HandOff::Delivered);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.count() == 1; }, 5000));
    EXPECT_EQ(files.at(0).at(0).value<QList<QUrl>>(), QList<QUrl>{file("a.pdf")});

    // A message far larger than one socket read still arrives whole.
    QStringList many;
    // Forty names with 2000 filler characters each come to over 80,000 characters.
    for (int i = 0; i < 40; ++i)
        many.append(dir.filePath(QString("missing-%1-").arg(i) + QString(2000, u'x')));
    // The one real file is last, so it is announced only if the message was read to its end.
    many.append(dir.filePath("b.pdf"));
    EXPECT_EQ(runBeside([&] { return InstanceClient::handOff(path, many); }), InstanceClient::HandOff::Delivered);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.count() == 2; }, 5000));
    EXPECT_EQ(files.at(1).at(0).value<QList<QUrl>>(), QList<QUrl>{file("b.pdf")});

    EXPECT_EQ(runBeside([&] { return InstanceClient::handOff(path, {dir.path()}); }),
              InstanceClient::HandOff::Delivered);
    EXPECT_EQ(runBeside([&] { return InstanceClient::handOff(path, {}); }), InstanceClient::HandOff::Delivered);
    // Two messages went out, a directory and an empty list, and one activation is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return activations.count() == 1; }, 5000));
    EXPECT_EQ(files.count(), 2) << "nothing acceptable arrived, so nothing is opened";
}

TEST_F(SingleInstanceTest, UnreadableNamesAreAnnouncedApartAtLaunchAndFromLaterLaunches)
{
    OpenFileEvents first(socketPath(), nullptr);
    QSignalSpy files(&first, &OpenFileEvents::openFiles);
    QSignalSpy unreadable(&first, &OpenFileEvents::unreadableFiles);
    QSignalSpy activations(&first, &OpenFileEvents::activationRequested);
    // The dot is resolved to the folder itself, which is no file to open. One launch thus gives
    // two signals: one with the file that opens, one with the two names that do not.
    ASSERT_EQ(first.start({"a.pdf", "gone.pdf", "."}, dir.path()), OpenFileEvents::Launch::Primary);
    ASSERT_EQ(files.count(), 1);
    ASSERT_EQ(unreadable.count(), 1);
    EXPECT_EQ(unreadable.at(0).at(0).value<QList<QUrl>>(),
              (QList<QUrl>{file("gone.pdf"), QUrl::fromLocalFile(dir.path())}));

    // A later launch names only a missing file: the running instance tells, and is not merely
    // brought forward as for a launch without files.
    const QString path = socketPath();
    const QString cwd = dir.path();
    EXPECT_EQ(runBeside([&] { return OpenFileEvents(path, nullptr).start({"missing.pdf"}, cwd); }),
              OpenFileEvents::Launch::HandedOff);
    ASSERT_TRUE(QTest::qWaitFor([&] { return unreadable.count() == 2; }, 5000));
    EXPECT_EQ(unreadable.at(1).at(0).value<QList<QUrl>>(), QList<QUrl>{file("missing.pdf")});
    // Still the count from the first launch, so the later one opened nothing.
    EXPECT_EQ(files.count(), 1);
    EXPECT_EQ(activations.count(), 0);
}

TEST_F(SingleInstanceTest, TheLaunchTokenIsTakenOverByTheRunningInstance)
{
    OpenFileEvents first(socketPath(), nullptr);
    QSignalSpy activations(&first, &OpenFileEvents::activationRequested);
    ASSERT_EQ(first.start({}), OpenFileEvents::Launch::Primary);
    // Client and receiver share one process environment here, so a token inherited from the
    // desktop could be mistaken for the one sent.
    qunsetenv("XDG_ACTIVATION_TOKEN");

    const QString path = socketPath();
    EXPECT_EQ(runBeside([&] { return InstanceClient::handOff(path, {}, {"XDG_ACTIVATION_TOKEN=token-from-launch"}); }),
              InstanceClient::HandOff::Delivered);
    ASSERT_TRUE(QTest::qWaitFor([&] { return activations.count() == 1; }, 5000));
    // The receiver has put the token into its own environment by the time it asks for activation.
    EXPECT_EQ(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), "token-from-launch");
    // Removed again so that later tests in this process do not inherit it.
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

TEST_F(SingleInstanceTest, MalformedOrStalledConnectionsAreDroppedAndTheServerGoesOn)
{
    OpenFileEvents first(socketPath(), nullptr);
    // Set before the server starts, and far below the three seconds the client waits for an
    // answer, so the stalled message is given up while its sender is still listening.
    first.server().setReceiveTimeout(300);
    QSignalSpy files(&first, &OpenFileEvents::openFiles);
    QSignalSpy activations(&first, &OpenFileEvents::activationRequested);
    ASSERT_EQ(first.start({}), OpenFileEvents::Launch::Primary);
    const QString path = socketPath();

    const QByteArray good = OpenFileMessage::encode({dir.filePath("a.pdf")});
    // In turn: another protocol's request, a broken header, a complete message with bytes after
    // it, and one cut two bytes short. The explicit length keeps the second at exactly eight
    // bytes.
    const QList<QByteArray> bad = {
        QByteArray("GET / HTTP/1.0\r\n\r\n"), QByteArray("ZVOF\xff\xff\xff\xff", 8), good + "trailing",
        good.left(good.size() - 2), // stalls: never completes
    };
    for (const QByteArray& bytes : bad) {
        // The server either closes the connection or never answers; it never acknowledges.
        const QByteArray answer = runBeside([path, bytes] {
            QLocalSocket socket;
            socket.connectToServer(path);
            // Text instead of an empty result, because empty is what passes: a server that had
            // stopped would otherwise look like one that refused the message.
            if (!socket.waitForConnected(2000))
                return QByteArray("no connection");
            socket.write(bytes);
            socket.waitForBytesWritten(2000);
            QByteArray reply;
            // Ends when the server closes the connection or stays silent for three seconds.
            while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(3000))
                reply += socket.readAll();
            // Picks up bytes that arrived together with the close, after the loop's last read.
            return reply + socket.readAll();
        });
        EXPECT_TRUE(answer.isEmpty()) << bytes.toHex().constData();
    }
    QTest::qWait(50);
    EXPECT_EQ(files.count(), 0);
    EXPECT_EQ(activations.count(), 0);

    // A proper message after the four bad ones shows that the server still accepts and that its
    // state was not left half filled.
    EXPECT_EQ(runBeside([&] { return InstanceClient::handOff(path, {dir.filePath("b.pdf")}); }),
              InstanceClient::HandOff::Delivered);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.count() == 1; }, 5000));
}

TEST_F(SingleInstanceTest, StaleSocketFromACrashedRunDoesNotBlockStartUp)
{
    leaveStaleSocket(socketPath());
    ASSERT_TRUE(QFileInfo::exists(socketPath()));

    OpenFileEvents first(socketPath(), nullptr);
    // Primary means that the refused connection was taken as a sign of a dead owner and the name
    // was claimed anew.
    ASSERT_EQ(first.start({}), OpenFileEvents::Launch::Primary);
    QSignalSpy files(&first, &OpenFileEvents::openFiles);
    const QString path = socketPath();
    EXPECT_EQ(runBeside([&] { return InstanceClient::handOff(path, {dir.filePath("a.pdf")}); }),
              InstanceClient::HandOff::Delivered);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.count() == 1; }, 5000));
}

TEST_F(SingleInstanceTest, SocketOfAnotherUserIsNeitherUsedNorRemoved)
{
    // Giving a file to another user takes root's rights, so an ordinary run skips this.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file of another user";
    leaveStaleSocket(socketPath());
    ASSERT_EQ(::chown(QFile::encodeName(socketPath()).constData(), 65534, 65534), 0);

    OpenFileEvents launch(socketPath(), nullptr);
    QSignalSpy files(&launch, &OpenFileEvents::openFiles);
    // The third outcome: the launch neither hands off nor listens for others, but still announces
    // its own files.
    EXPECT_EQ(launch.start({"a.pdf"}, dir.path()), OpenFileEvents::Launch::Alone);
    EXPECT_EQ(files.count(), 1) << "running alone, it opens its own files";
    // The owner is unchanged, so the file was not removed and made again, though root could have
    // done so.
    EXPECT_EQ(QFileInfo(socketPath()).ownerId(), 65534u);
}

TEST_F(SingleInstanceTest, DefaultNameIsPerUserInAPrivateRuntimeFolder)
{
    const QString name = OpenFileEvents::defaultServerName();
    EXPECT_TRUE(name.contains(QString::number(::geteuid())));
    EXPECT_TRUE(name.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/")) << qPrintable(name);

    QTemporaryDir temp(zvtest::xattrCapableTempRoot() + "/tmpdir-XXXXXX");
    const zvtest::ScopedEnvironmentVariable tempFolder("TMPDIR", temp.path().toUtf8());
    // Not private: the group may write to it.
    const zvtest::ScopedEnvironmentVariable runtimeFolder("XDG_RUNTIME_DIR", dir.path().toUtf8());
    // The owner keeps full access, so the group's bits are what disqualifies the folder.
    QFile::setPermissions(dir.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::WriteGroup | QFile::ExeGroup);
    // For user 1000 the name becomes zelvado-1000/zelvado-1000.socket under TMPDIR: a folder per
    // user as well as a file per user.
    const QString fallback = QDir(temp.path()).filePath(QString("zelvado-%1").arg(::geteuid()));
    EXPECT_EQ(OpenFileEvents::defaultServerName(), fallback + QString("/zelvado-%1.socket").arg(::geteuid()));
}

// The second launch as a real process: this test binary run again with only the test below.
TEST_F(SingleInstanceTest, SecondProcessHandsOffAndExits)
{
    OpenFileEvents first(socketPath(), nullptr);
    QSignalSpy files(&first, &OpenFileEvents::openFiles);
    ASSERT_EQ(first.start({}), OpenFileEvents::Launch::Primary);

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZV_HANDOFF_SERVER", socketPath());
    second.setProcessEnvironment(env);
    // The child passes no folder to start(), so its relative names depend on the directory it is
    // started in.
    second.setWorkingDirectory(dir.path());
    second.setProcessChannelMode(QProcess::MergedChannels);
    // The filter has to match the name of the test below. If that were renamed, the child would
    // run no test, and nothing would arrive here.
    second.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_filter=SecondLaunchChild.HandsOff", "--", "b.pdf", "a.pdf"});
    // Waits by turning the event loop, not with waitForFinished(), which would block this thread
    // while the child waits for its answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000));
    // A failed expectation in the child makes its exit code nonzero; its merged output is then
    // shown here.
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().constData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.count() == 1; }, 5000));
    EXPECT_EQ(files.at(0).at(0).value<QList<QUrl>>(), (QList<QUrl>{file("b.pdf"), file("a.pdf")}));
}

TEST(SecondLaunchChild, HandsOff)
{
    const QString server = qEnvironmentVariable("ZV_HANDOFF_SERVER");
    // In an ordinary run of the whole suite the variable is unset and there is no server to talk
    // to.
    if (server.isEmpty())
        GTEST_SKIP() << "only run as the second process of SecondProcessHandsOffAndExits";
    QStringList arguments = QCoreApplication::arguments().mid(1);
    // Keeps what follows the separator: from --gtest_filter=..., --, b.pdf, a.pdf the index is 1,
    // so mid(2) leaves b.pdf and a.pdf. It works as well if the filter has already been taken out
    // of the list.
    arguments = arguments.mid(arguments.indexOf("--") + 1);
    OpenFileEvents launch(server, nullptr);
    QSignalSpy files(&launch, &OpenFileEvents::openFiles);
    EXPECT_EQ(launch.start(arguments), OpenFileEvents::Launch::HandedOff);
    EXPECT_EQ(files.count(), 0);
}

} // namespace

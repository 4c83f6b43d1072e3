#include "desktop/InstanceClient.h"

#include "desktop/OpenFileMessage.h"
#include "foundation/FileNames.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

namespace InstanceClient {

HandOff handOff(const QString& serverName, const QStringList& paths, const QStringList& launchEnvironment,
                Timeouts timeouts)
{
    // In a shared folder such as /tmp another user could have put a socket at our name to
    // collect the paths we open; only a socket we own is spoken to.
    struct stat st {};
    if (::lstat(FileNames::bytesFromFileName(serverName).constData(), &st) != 0)
        return HandOff::NotRunning;
    if (st.st_uid != ::geteuid() || !S_ISSOCK(st.st_mode)) {
        qWarning("Not handing files to %s: not a socket of this user", qUtf8Printable(serverName));
        return HandOff::NoAnswer;
    }

    const QByteArray message = OpenFileMessage::encode(paths, launchEnvironment);
    if (message.isEmpty()) {
        qWarning("Not handing files over: too many or too long paths");
        return HandOff::NoAnswer;
    }

    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeouts.connectMs)) {
        switch (socket.error()) {
        case QLocalSocket::ConnectionRefusedError:
        case QLocalSocket::ServerNotFoundError:
            return HandOff::NotRunning;
        default:
            return HandOff::NoAnswer;
        }
    }

    socket.write(message);
    QElapsedTimer clock;
    clock.start();
    const auto left = [&] { return qMax<qint64>(0, timeouts.answerMs - clock.elapsed()); };
    while (socket.bytesToWrite() > 0) {
        // Part of the message is still ours: the instance cannot complete it once this
        // connection closes, so it never acts on it.
        if (left() == 0 || !socket.waitForBytesWritten(int(left())))
            return socket.bytesToWrite() > 0 ? HandOff::NoAnswer : HandOff::Unconfirmed;
    }
    // From here the whole message is in the instance's socket and it may act on it at any time.
    while (socket.bytesAvailable() < 1) {
        if (socket.state() != QLocalSocket::ConnectedState)
            break;
        if (left() == 0)
            return HandOff::Unconfirmed;
        socket.waitForReadyRead(int(left()));
    }
    if (socket.bytesAvailable() < 1) {
        // Closed without an acknowledgement: the instance dropped the message unread.
        return HandOff::NoAnswer;
    }
    char answer = 0;
    socket.read(&answer, 1);
    return answer == OpenFileMessage::kAcknowledgement ? HandOff::Delivered : HandOff::NoAnswer;
}

} // namespace InstanceClient

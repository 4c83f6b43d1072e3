#include "desktop/InstanceClient.h"

#include "desktop/OpenFileMessage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

namespace InstanceClient {

HandOff handOff(const QString& serverName, const QStringList& paths, int connectTimeoutMs, int answerTimeoutMs)
{
    // In a shared folder such as /tmp another user could have put a socket at our name to
    // collect the paths we open; only a socket we own is spoken to.
    struct stat st {};
    if (::lstat(QFile::encodeName(serverName).constData(), &st) != 0)
        return HandOff::NotRunning;
    if (st.st_uid != ::geteuid() || !S_ISSOCK(st.st_mode)) {
        qWarning("Not handing files to %s: not a socket of this user", qUtf8Printable(serverName));
        return HandOff::NoAnswer;
    }

    const QByteArray message = OpenFileMessage::encode(paths);
    if (message.isEmpty()) {
        qWarning("Not handing files over: too many or too long paths");
        return HandOff::NoAnswer;
    }

    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(connectTimeoutMs)) {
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
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(qMax<qint64>(1, answerTimeoutMs - clock.elapsed()))))
            return HandOff::NoAnswer;
    }
    while (socket.bytesAvailable() < 1) {
        const qint64 left = answerTimeoutMs - clock.elapsed();
        if (left <= 0 || !socket.waitForReadyRead(int(left)))
            return HandOff::NoAnswer;
    }
    char answer = 0;
    socket.read(&answer, 1);
    return answer == OpenFileMessage::kAcknowledgement ? HandOff::Delivered : HandOff::NoAnswer;
}

} // namespace InstanceClient

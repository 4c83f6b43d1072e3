#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The message a second launch sends to the running instance: the absolute paths it was asked
// to open and, when the desktop gave the launch one, its activation token, so that the running
// instance may raise its window. Layout, all integers unsigned 32-bit big-endian:
//
//   "ZVOF"  count  { length  path bytes } * count
//   "ZVO2"  count  { length  path bytes } * count  entries  { length  "NAME=value" } * entries
//
// The first form (no launch environment) is what earlier versions send; both are read. The
// receiver trusts none of it: sizes are bounded before anything is allocated, each path must be
// absolute and free of NUL characters, each entry must be UTF-8 and name one of
// kLaunchEnvironmentNames once with a printable value, and nothing may follow the last item. A
// message that breaks any rule is dropped whole. A path is the file name's own bytes, UTF-8 or
// not (FileNames keeps them in its QString), as earlier versions sent the UTF-8 ones.
namespace OpenFileMessage {

inline constexpr char kMagic[4] = {'Z', 'V', 'O', 'F'};
inline constexpr char kMagicWithEnvironment[4] = {'Z', 'V', 'O', '2'};
inline constexpr quint32 kMaxPaths = 1024;
inline constexpr quint32 kMaxPathBytes = 16 * 1024;
inline constexpr qsizetype kMaxMessageBytes = 1024 * 1024;
inline constexpr quint32 kMaxEntryBytes = 4096;
// The launch's variables the running instance may take over: the desktop's tokens that let it
// raise its window and end the launch feedback (Wayland and X11).
inline const QStringList kLaunchEnvironmentNames = {QStringLiteral("XDG_ACTIVATION_TOKEN"),
                                                    QStringLiteral("DESKTOP_STARTUP_ID")};
// The one byte the running instance answers with once it has taken the message.
inline constexpr char kAcknowledgement = '\x06';

// Empty when the paths do not fit the limits or one of them is not an absolute path.
// `launchEnvironment` holds "NAME=value" entries; entries that the receiver would refuse are
// left out (a launch without a usable token still hands its files over).
QByteArray encode(const QStringList& paths, const QStringList& launchEnvironment = {});

// The kLaunchEnvironmentNames entries of this process's environment, as "NAME=value".
QStringList currentLaunchEnvironment();

// Reads a message as its bytes arrive, in any number of pieces.
class Reader {
public:
    enum class State { NeedMore, Complete, Malformed };

    State append(const QByteArray& bytes);
    State state() const { return m_state; }
    // Valid once the state is Complete.
    const QStringList& paths() const { return m_paths; }
    // "NAME=value" entries; empty for a message in the first form.
    const QStringList& launchEnvironment() const { return m_environment; }
    // Why the message was refused, once the state is Malformed.
    const QString& error() const { return m_error; }

private:
    State fail(const QString& why);
    bool takeUInt32(quint32& value);
    // The next length-prefixed item; false while its bytes have not all arrived (or on failure).
    // A file name keeps bytes that are not UTF-8 (FileNames); any other item must be UTF-8.
    enum class ItemKind { FileName, Text };
    bool takeItem(quint32 maxBytes, ItemKind kind, QString& item);

    QByteArray m_buffer;
    qsizetype m_offset = 0; // bytes of m_buffer already taken
    qsizetype m_received = 0;
    bool m_headerRead = false;
    bool m_hasEnvironment = false;
    quint32 m_count = 0;
    std::optional<quint32> m_environmentCount;
    std::optional<quint32> m_pendingLength;
    QStringList m_paths;
    QStringList m_environment;
    QString m_error;
    State m_state = State::NeedMore;
};

// A whole message at once: the paths, or nothing when it is malformed or incomplete.
std::optional<QStringList> decode(const QByteArray& message);

} // namespace OpenFileMessage

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The message a second launch sends to the running instance: the absolute paths it was asked
// to open. Layout, all integers unsigned 32-bit big-endian:
//
//   "ZVOF"  count  { length  UTF-8 bytes } * count
//
// The receiver trusts none of it: sizes are bounded before anything is allocated, each path
// must be valid UTF-8, absolute and free of NUL characters, and nothing may follow the last
// path. A message that breaks any rule is dropped whole.
namespace OpenFileMessage {

inline constexpr char kMagic[4] = {'Z', 'V', 'O', 'F'};
inline constexpr quint32 kMaxPaths = 1024;
inline constexpr quint32 kMaxPathBytes = 16 * 1024;
inline constexpr qsizetype kMaxMessageBytes = 1024 * 1024;
// The one byte the running instance answers with once it has taken the message.
inline constexpr char kAcknowledgement = '\x06';

// Empty when the paths do not fit the limits or one of them is not an absolute path.
QByteArray encode(const QStringList& paths);

// Reads a message as its bytes arrive, in any number of pieces.
class Reader {
public:
    enum class State { NeedMore, Complete, Malformed };

    State append(const QByteArray& bytes);
    State state() const { return m_state; }
    // Valid once the state is Complete.
    const QStringList& paths() const { return m_paths; }
    // Why the message was refused, once the state is Malformed.
    const QString& error() const { return m_error; }

private:
    State fail(const QString& why);
    bool takeUInt32(quint32& value);

    QByteArray m_buffer;
    qsizetype m_offset = 0; // bytes of m_buffer already taken
    qsizetype m_received = 0;
    bool m_headerRead = false;
    quint32 m_count = 0;
    std::optional<quint32> m_pendingLength;
    QStringList m_paths;
    QString m_error;
    State m_state = State::NeedMore;
};

// A whole message at once: the paths, or nothing when it is malformed or incomplete.
std::optional<QStringList> decode(const QByteArray& message);

} // namespace OpenFileMessage

#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <mutex>
#include <optional>
#include <vector>

struct XmlDocument;

// The documents the program opened lately, kept in the desktop's shared recently-used list
// ($XDG_DATA_HOME/recently-used.xbel) so file choosers and other programs see them too.
//
// The list belongs to every program of the user: entries of others are never changed, and a
// file that cannot be read as a well-formed list is left as it is (nothing is recorded until
// it is mended) rather than replaced. Writes go to a new file that is renamed over the old.
// Safe to use from any thread.
class RecentDocuments {
public:
    static RecentDocuments& shared();
    explicit RecentDocuments(const QString& filePath = defaultFilePath());
    ~RecentDocuments();

    static QString defaultFilePath();
    QString filePath() const { return m_filePath; }

    // Records that the program opened the file at `url` now (a fragment or query is not part
    // of the file). False, with lastError(), when the URL is no local file or the list cannot
    // be read or written.
    bool noteNewRecentDocumentURL(const QUrl& url);

    // The same, done on a thread of its own so opening a document never waits for a long list;
    // notes are written in the order given, and a failure is only logged. Reading or clearing
    // the list first waits for the notes given before.
    void noteNewRecentDocumentURLInBackground(const QUrl& url);
    void waitForBackgroundNotes();

    // The PDF files this program recorded that still exist, most recent first, at most as many
    // as setMaximumRecentDocumentCount() allows (10 unless told).
    QList<QUrl> recentDocumentURLs();

    // Takes this program off every entry; entries that no other program shares go away.
    bool clearRecentDocuments();

    void setMaximumRecentDocumentCount(int count)
    {
        std::lock_guard lock(m_mutex);
        m_maximumCount = qMax(0, count);
    }

    QString lastError() const;

    static constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;
    // How many of this program's entries the list keeps; older ones are taken off.
    static constexpr int kStoredEntries = 100;
    static inline const QString kApplicationName = QStringLiteral("Zelvado");
    // Quoted the way GLib stores commands here; its readers take it as: zelvado %u
    static inline const QString kExec = QStringLiteral("'zelvado %u'");

    struct Entry {
        QDateTime time;
        QUrl url;
    };
    struct FileStamp {
        quint64 device;
        quint64 inode;
        qint64 size;
        qint64 seconds;
        qint64 nanoseconds;
        bool operator==(const FileStamp&) const = default;
    };

private:
    void remember(const XmlDocument& document);

    const QString m_filePath;
    mutable std::mutex m_mutex;
    int m_maximumCount = 10;
    QString m_lastError;
    // This program's entries as of the list file version `m_cachedStamp`, newest first.
    std::optional<FileStamp> m_cachedStamp;
    std::vector<Entry> m_cachedEntries;
    QThreadPool m_writer;
};

#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

// The documents the program opened lately, kept in the desktop's shared recently-used list
// ($XDG_DATA_HOME/recently-used.xbel) so file choosers and other programs see them too.
//
// The list belongs to every program of the user: entries of others are never changed, and a
// file that cannot be read as a well-formed list is left as it is (nothing is recorded until
// it is mended) rather than replaced. Writes go to a new file that is renamed over the old.
// Use from one thread.
class RecentDocuments {
public:
    static RecentDocuments& shared();
    explicit RecentDocuments(const QString& filePath = defaultFilePath());

    static QString defaultFilePath();
    QString filePath() const { return m_filePath; }

    // Records that the program opened the file at `url` now (a fragment or query is not part
    // of the file). False, with lastError(), when the URL is no local file or the list cannot
    // be read or written.
    bool noteNewRecentDocumentURL(const QUrl& url);

    // The PDF files this program recorded that still exist, most recent first, at most
    // maximumRecentDocumentCount() of them.
    QList<QUrl> recentDocumentURLs() const;

    // Takes this program off every entry; entries that no other program shares go away.
    bool clearRecentDocuments();

    int maximumRecentDocumentCount() const { return m_maximumCount; }
    void setMaximumRecentDocumentCount(int count) { m_maximumCount = qMax(0, count); }

    QString lastError() const { return m_lastError; }

    static constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;
    // How many of this program's entries the list keeps; older ones are taken off.
    static constexpr int kStoredEntries = 100;
    static inline const QString kApplicationName = QStringLiteral("Zelvado");
    static inline const QString kExec = QStringLiteral("'zelvado %u'");

private:
    QString m_filePath;
    int m_maximumCount = 10;
    mutable QString m_lastError;
};

#pragma once

#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <mutex>

// The program's crash and usage log, kept on this machine only: named events, a note when a
// run ended by a fatal signal, and a note at the next start when a run ended without stopping
// (killed, or lost with the machine). Nothing is ever sent anywhere.
//
// The log is $XDG_STATE_HOME/Zelvado/events.log, one JSON object per line, readable by the
// user only; past kMaxLogBytes it moves to events.log.1, so at most twice that is kept. A run
// that dies of a fatal signal also leaves a report with its stack beside it (crash-*.txt); the
// newest kMaxReports are kept.
class CrashReports {
public:
    static CrashReports& shared();
    explicit CrashReports(const QString& folder = defaultFolder());
    ~CrashReports();

    static QString defaultFolder();
    QString logFilePath() const;
    // The crash reports in the folder, oldest first.
    QStringList reportFilePaths() const;

    // Begins this run's log under `appIdentifier` and watches for fatal signals when
    // `catchFatalSignals` (only one CrashReports in a process should). Later calls are
    // ignored. Stops by itself when the application quits.
    void start(const QString& appIdentifier, bool catchFatalSignals = true);
    bool isStarted() const;

    // Appends an event. Ignored before start() and for names that are empty, longer than
    // 128 characters or hold control characters; properties that would make the line longer
    // than kMaxLineBytes are left out.
    void recordEvent(const QString& name, const QVariantMap& properties = {});

    // The run is ending normally.
    void stop();

    static constexpr qint64 kMaxLogBytes = 512 * 1024;
    static constexpr qsizetype kMaxLineBytes = 4096;
    static constexpr int kMaxReports = 10;
    static inline const QString kUnexpectedEndEvent = QStringLiteral("PreviousRunEndedUnexpectedly");

private:
    void appendLine(const QByteArray& line);
    void noteRunsThatDidNotStop();
    void pruneReports();
    bool installSignalLog();
    QString markerPath(qint64 pid) const;

    mutable std::mutex m_mutex;
    QString m_folder;
    QString m_appIdentifier;
    bool m_started = false;
    bool m_catchingSignals = false;
    QMetaObject::Connection m_quitConnection;
};

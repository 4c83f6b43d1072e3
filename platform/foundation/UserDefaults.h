#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <optional>

class QSettings;

// The user's settings: a persistent domain (an INI file in the XDG config folder, through
// QSettings) over an in-memory registration domain of defaults that is never written.
// A key missing from both reads as an invalid QVariant, so the typed readers give 0/empty.
//
// Values are read and set in memory; a change reaches the file from a worker soon after, as the
// file is written beside the old one and flushed to the disk, which on a busy disk takes tens of
// milliseconds or more: the window would stand still that long. synchronize() writes at once.
class UserDefaults {
public:
    static UserDefaults& standard();

    // Stores the settings under `folder` instead of the user's config folder (tests use a
    // temporary folder). Drops values cached from the previous location; keeps registrations.
    void setStorageFolder(const QString& folder);
    QString storageFilePath() const;

    // Adds to the registration domain; later registrations of a key replace earlier ones.
    void registerDefaults(const QVariantMap& defaults);
    QVariantMap registeredDefaults() const;

    QVariant value(const QString& key) const;
    bool hasStoredValue(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    void removeValue(const QString& key);

    // The one reading of an integer setting, for every reader of one: an integer, a Boolean
    // (1 or 0), a whole number held as a double, or any of them as the settings file's text
    // ("12", " 3.0 ", "true"). A fraction, NaN, an infinity, a number beyond qint64 and anything
    // else is no integer.
    static std::optional<qint64> integerFrom(const QVariant& value);
    // The value under `key` (stored, else registered) read by integerFrom().
    std::optional<qint64> integerValue(const QString& key) const;

    // Typed readers. Values read back from the INI file arrive as strings and are converted;
    // anything that does not convert gives the type's zero value.
    qint64 integer(const QString& key) const;
    double doubleValue(const QString& key) const;
    bool boolValue(const QString& key) const;
    QString string(const QString& key) const;
    QByteArray data(const QString& key) const;
    QVariantList array(const QString& key) const;
    QVariantMap dictionary(const QString& key) const;

    // Writes every change not written yet and reads in what other programs wrote, now, on the
    // calling thread (waiting for a write a worker is making).
    void synchronize();

private:
    UserDefaults();
    ~UserDefaults();

    // The changes set since the last write (an invalid value: removed) are written to the file,
    // which is then read back into the persistent domain under any changes made meanwhile.
    void writeChanges();
    void scheduleWrite();

    // Guards the domains and the changes; never held while the file is written.
    mutable std::recursive_mutex m_mutex;
    QVariantMap m_registered;
    QVariantMap m_stored;
    QVariantMap m_changes;
    bool m_writeScheduled = false;
    QString m_filePath;
    // Guards the file and m_settings, which only writes use: one write at a time, in order.
    std::mutex m_fileMutex;
    std::unique_ptr<QSettings> m_settings;
};

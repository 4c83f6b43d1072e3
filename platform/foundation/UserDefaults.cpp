#include "UserDefaults.h"

#include "WorkerPool.h"

#include <QDir>
#include <QEvent>
#include <QSettings>
#include <QStandardPaths>
#include <QThreadPool>

#include <cmath>
#include <limits>
#include <utility>

namespace {

QString defaultStorageFolder()
{
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + "/Zelvado";
}

// QSettings writes its changes by itself at the next turn of the event loop of the thread it was
// made on: here they are written by writeChanges() alone, on a worker or in synchronize().
class ExplicitlyWrittenSettings : public QSettings {
public:
    using QSettings::QSettings;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            return true;
        return QSettings::event(event);
    }
};

QVariantMap everyValue(const QSettings& settings)
{
    QVariantMap values;
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

// Changes, an invalid value for a key removed, made to the settings file's values.
void applyToSettings(const QVariantMap& changes, QSettings& settings)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (it.value().isValid())
            settings.setValue(it.key(), it.value());
        else
            settings.remove(it.key());
    }
}

// The same made to values in memory: a removed key takes the keys under it along, as
// QSettings::remove() does.
void applyToValues(const QVariantMap& changes, QVariantMap& values)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (it.value().isValid()) {
            values.insert(it.key(), it.value());
            continue;
        }
        values.remove(it.key());
        const QString under = it.key() + QLatin1Char('/');
        for (auto inner = values.lowerBound(under); inner != values.end() && inner.key().startsWith(under);)
            inner = values.erase(inner);
    }
}

// The key as QSettings keeps it: no empty parts between, before or after slashes.
QString settingsKey(const QString& key)
{
    if (!key.contains(QLatin1Char('/')))
        return key;
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

} // namespace

UserDefaults& UserDefaults::standard()
{
    static UserDefaults* defaults = new UserDefaults; // lives for the whole run
    return *defaults;
}

UserDefaults::UserDefaults()
{
    setStorageFolder(defaultStorageFolder());
}

UserDefaults::~UserDefaults() = default;

void UserDefaults::setStorageFolder(const QString& folder)
{
    // What is not written yet goes to the file it was set for.
    if (m_settings)
        writeChanges();
    std::lock_guard file(m_fileMutex);
    QDir().mkpath(folder);
    m_settings = std::make_unique<ExplicitlyWrittenSettings>(folder + "/Zelvado.conf", QSettings::IniFormat);
    QVariantMap stored = everyValue(*m_settings);
    std::lock_guard lock(m_mutex);
    m_filePath = m_settings->fileName();
    m_stored = std::move(stored);
    m_changes.clear();
}

QString UserDefaults::storageFilePath() const
{
    std::lock_guard lock(m_mutex);
    return m_filePath;
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    std::lock_guard lock(m_mutex);
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariantMap UserDefaults::registeredDefaults() const
{
    std::lock_guard lock(m_mutex);
    return m_registered;
}

QVariant UserDefaults::value(const QString& key) const
{
    const QString stored = settingsKey(key);
    std::lock_guard lock(m_mutex);
    if (const auto it = m_stored.constFind(stored); it != m_stored.cend())
        return it.value();
    return m_registered.value(key);
}

bool UserDefaults::hasStoredValue(const QString& key) const
{
    const QString stored = settingsKey(key);
    std::lock_guard lock(m_mutex);
    return m_stored.contains(stored);
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    const QString stored = settingsKey(key);
    if (stored.isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    applyToValues({{stored, value}}, m_stored);
    m_changes.insert(stored, value);
    scheduleWrite();
}

void UserDefaults::removeValue(const QString& key)
{
    setValue(key, QVariant());
}

void UserDefaults::scheduleWrite()
{
    if (std::exchange(m_writeScheduled, true))
        return;
    // Jobs the pool drops as the application ends leave their changes to the synchronize()
    // made on the way out.
    WorkerPool::named(QStringLiteral("settings"), 1)->start([this] { writeChanges(); });
}

void UserDefaults::writeChanges()
{
    std::lock_guard file(m_fileMutex);
    QVariantMap changes;
    {
        std::lock_guard lock(m_mutex);
        m_writeScheduled = false;
        changes.swap(m_changes);
    }
    applyToSettings(changes, *m_settings);
    // Also reads in what another program wrote to the file since it was last read.
    m_settings->sync();
    QVariantMap stored = everyValue(*m_settings);
    std::lock_guard lock(m_mutex);
    applyToValues(m_changes, stored);
    m_stored = std::move(stored);
}

std::optional<qint64> UserDefaults::integerFrom(const QVariant& value)
{
    // 2^63 is exact as a double; anything at or beyond it (or not finite) has no qint64, and
    // converting it would be undefined.
    constexpr double beyond = 9223372036854775808.0;
    const auto wholeNumber = [](double d) -> std::optional<qint64> {
        if (!std::isfinite(d) || d >= beyond || d < -beyond || d != std::trunc(d))
            return std::nullopt;
        return qint64(d);
    };
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return value.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return wholeNumber(value.toDouble());
    case QMetaType::QString: {
        // The settings file gives every value back as text, a Boolean as "true" or "false".
        const QString text = value.toString().trimmed();
        bool ok = false;
        const qint64 number = text.toLongLong(&ok);
        if (ok)
            return number;
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return 1;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return 0;
        const double d = text.toDouble(&ok);
        return ok ? wholeNumber(d) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<qint64> UserDefaults::integerValue(const QString& key) const
{
    return integerFrom(value(key));
}

qint64 UserDefaults::integer(const QString& key) const
{
    return integerValue(key).value_or(0);
}

double UserDefaults::doubleValue(const QString& key) const
{
    bool ok = false;
    double d = value(key).toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
}

bool UserDefaults::boolValue(const QString& key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        if (s == "true" || s == "yes")
            return true;
        return integer(key) != 0;
    }
    return v.toBool();
}

QString UserDefaults::string(const QString& key) const
{
    const QVariant v = value(key);
    return v.canConvert<QString>() ? v.toString() : QString();
}

QByteArray UserDefaults::data(const QString& key) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

QVariantList UserDefaults::array(const QString& key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QVariantList)
        return v.toList();
    if (v.typeId() == QMetaType::QStringList) {
        QVariantList list;
        for (const QString& s : v.toStringList())
            list.append(s);
        return list;
    }
    return {};
}

QVariantMap UserDefaults::dictionary(const QString& key) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

void UserDefaults::synchronize()
{
    writeChanges();
}

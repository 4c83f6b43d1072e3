#include "UserDefaults.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>

namespace {

QString defaultStorageFolder()
{
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + "/Zelvado";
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
    std::lock_guard lock(m_mutex);
    if (m_settings)
        m_settings->sync();
    QDir().mkpath(folder);
    m_settings = std::make_unique<QSettings>(folder + "/Zelvado.conf", QSettings::IniFormat);
}

QString UserDefaults::storageFilePath() const
{
    std::lock_guard lock(m_mutex);
    return m_settings->fileName();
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
    std::lock_guard lock(m_mutex);
    if (m_settings->contains(key))
        return m_settings->value(key);
    return m_registered.value(key);
}

bool UserDefaults::hasStoredValue(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return m_settings->contains(key);
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    std::lock_guard lock(m_mutex);
    if (!value.isValid()) {
        m_settings->remove(key);
        return;
    }
    m_settings->setValue(key, value);
}

void UserDefaults::removeValue(const QString& key)
{
    std::lock_guard lock(m_mutex);
    m_settings->remove(key);
}

qint64 UserDefaults::integer(const QString& key) const
{
    const QVariant v = value(key);
    bool ok = false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        qint64 n = s.toLongLong(&ok);
        if (ok)
            return n;
        double d = s.toDouble(&ok);
        return ok && std::isfinite(d) ? qint64(d) : 0;
    }
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        double d = v.toDouble();
        return std::isfinite(d) ? qint64(d) : 0;
    }
    qint64 n = v.toLongLong(&ok);
    return ok ? n : 0;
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
    std::lock_guard lock(m_mutex);
    m_settings->sync();
}

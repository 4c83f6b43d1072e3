#include "UserDefaults.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>
#include <limits>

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
    std::lock_guard lock(m_mutex);
    m_settings->sync();
}

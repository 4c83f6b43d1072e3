#include "ArchiveValue.h"

#include <QVariantMap>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>

ArchiveValue ArchiveValue::fromString(const QString& string)
{
    ArchiveValue v;
    v.m_type = Type::String;
    v.m_string = string;
    return v;
}

ArchiveValue ArchiveValue::fromInteger(qint64 value, char objCType)
{
    ArchiveValue v;
    v.m_type = Type::Integer;
    v.m_integer = value;
    v.m_objCType = objCType;
    return v;
}

ArchiveValue ArchiveValue::fromReal(double value, char objCType)
{
    ArchiveValue v;
    v.m_type = Type::Real;
    v.m_real = value;
    v.m_objCType = objCType;
    return v;
}

ArchiveValue ArchiveValue::fromDictionary(Dictionary entries, bool isMutable)
{
    ArchiveValue v;
    v.m_type = Type::Dictionary;
    v.m_entries = std::move(entries);
    v.m_mutable = isMutable;
    return v;
}

qint64 ArchiveValue::toInteger() const
{
    if (m_type == Type::Integer)
        return m_integer;
    if (m_type != Type::Real || std::isnan(m_real))
        return 0;
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (m_real >= limit)
        return std::numeric_limits<qint64>::max();
    if (m_real < -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(m_real);
}

double ArchiveValue::toReal() const
{
    if (m_type == Type::Real)
        return m_real;
    if (m_type == Type::Integer)
        return double(m_integer);
    return 0;
}

const ArchiveValue* ArchiveValue::value(const QString& key) const
{
    for (const auto& [k, v] : m_entries) {
        if (k == key)
            return &v;
    }
    return nullptr;
}

QVariant ArchiveValue::toVariant() const
{
    switch (m_type) {
    case Type::None:
        return {};
    case Type::String:
        return m_string;
    case Type::Integer:
        return qlonglong(m_integer);
    case Type::Real:
        return m_real;
    case Type::Dictionary: {
        QVariantMap map;
        for (const auto& [k, v] : m_entries)
            map.insert(k, v.toVariant());
        return map;
    }
    }
    return {};
}

bool operator==(const ArchiveValue& a, const ArchiveValue& b)
{
    if (a.m_type != b.m_type)
        return false;
    switch (a.m_type) {
    case ArchiveValue::Type::None:
        return true;
    case ArchiveValue::Type::String:
        return a.m_string == b.m_string;
    case ArchiveValue::Type::Integer:
        return a.m_integer == b.m_integer && a.m_objCType == b.m_objCType;
    case ArchiveValue::Type::Real:
        // Bitwise, so NaN equals itself and 0.0 differs from -0.0: this compares stored values.
        return std::memcmp(&a.m_real, &b.m_real, sizeof(double)) == 0 && a.m_objCType == b.m_objCType;
    case ArchiveValue::Type::Dictionary:
        return a.m_mutable == b.m_mutable && a.m_entries == b.m_entries;
    }
    return false;
}

void PrintTo(const ArchiveValue& value, std::ostream* os)
{
    switch (value.type()) {
    case ArchiveValue::Type::None:
        *os << "none";
        break;
    case ArchiveValue::Type::String:
        *os << '"' << value.toString().toStdString() << '"';
        break;
    case ArchiveValue::Type::Integer:
        *os << value.toInteger() << '(' << value.objCType() << ')';
        break;
    case ArchiveValue::Type::Real:
        *os << value.toReal() << '(' << value.objCType() << ')';
        break;
    case ArchiveValue::Type::Dictionary:
        *os << (value.isMutableDictionary() ? "mutable{" : "{");
        for (const auto& [k, v] : value.entries()) {
            *os << '"' << k.toStdString() << "\": ";
            PrintTo(v, os);
            *os << "; ";
        }
        *os << '}';
        break;
    }
}

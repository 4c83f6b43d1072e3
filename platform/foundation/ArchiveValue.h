#pragma once

#include <QString>
#include <QVariant>

#include <iosfwd>
#include <utility>
#include <vector>

// A value that lives in one of the platform's object archives: a string, a number (integer or
// floating point, with the C type it was stored as) or a dictionary with string keys whose
// entries keep their stored order.
class ArchiveValue {
public:
    enum class Type { None, String, Integer, Real, Dictionary };
    using Entry = std::pair<QString, ArchiveValue>;
    using Dictionary = std::vector<Entry>;

    ArchiveValue() = default;
    static ArchiveValue fromString(const QString& string);
    // objCType is the C type code the number is stored as: c C s S i I l L q Q (integers).
    static ArchiveValue fromInteger(qint64 value, char objCType = 'q');
    // objCType is 'd' (double) or 'f' (float).
    static ArchiveValue fromReal(double value, char objCType = 'd');
    static ArchiveValue fromDictionary(Dictionary entries, bool isMutable = false);

    Type type() const { return m_type; }
    bool isNone() const { return m_type == Type::None; }
    bool isString() const { return m_type == Type::String; }
    bool isInteger() const { return m_type == Type::Integer; }
    bool isReal() const { return m_type == Type::Real; }
    bool isNumber() const { return isInteger() || isReal(); }
    bool isDictionary() const { return m_type == Type::Dictionary; }

    QString toString() const { return m_string; }
    qint64 toInteger() const; // a real is truncated toward zero (saturating)
    double toReal() const;    // an integer is converted
    char objCType() const { return m_objCType; }
    bool isMutableDictionary() const { return m_mutable; }
    const Dictionary& entries() const { return m_entries; }
    // The value stored under key in a dictionary, or null.
    const ArchiveValue* value(const QString& key) const;

    // Strings, qlonglong, double and QVariantMap (for dictionaries); None is an invalid QVariant.
    QVariant toVariant() const;

    // Values, types and entry order all count.
    friend bool operator==(const ArchiveValue& a, const ArchiveValue& b);

private:
    Type m_type = Type::None;
    QString m_string;
    qint64 m_integer = 0;
    double m_real = 0;
    char m_objCType = 0;
    bool m_mutable = false;
    Dictionary m_entries;
};

// Readable dumps in test failures.
void PrintTo(const ArchiveValue& value, std::ostream* os);

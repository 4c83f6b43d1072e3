/*
 * Encodes an ArchiveValue tree into the bytes of a non-keyed archive, front to back in one pass.
 * encode makes a fresh Writer, whose run puts down the header and then walks the tree through
 * object. Strings, classes, type codes and numbers are remembered as they are written, so a repeat
 * becomes a short reference by index. The indexes are not stored beside the items but follow from
 * the order of writing, so the points at which the counters advance are part of the format. A
 * value that cannot be stored ends the walk with an EncodeError, which encode turns into a
 * message.
 */
#include "NonKeyedArchive.h"
#include "NonKeyedArchiveFormat.h"

#include <QHash>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>
#include <span>

using namespace NonKeyedArchiveFormat;

namespace {

struct EncodeError {
    QString message;
};

// 'l' and 'L' count as 32 bits here, whatever the size of long on the platform. 'Q' only rules out
// negatives, since a qint64 cannot pass its upper end. Other codes, 'd' and 'f' among them, accept
// no integer.
bool integerFits(qint64 v, char type)
{
    switch (type) {
    case 'c':
        return v >= -128 && v <= 127;
    case 'C':
        return v >= 0 && v <= 255;
    case 'B':
        return v == 0 || v == 1;
    case 's':
        return v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max();
    case 'S':
        return v >= 0 && v <= std::numeric_limits<quint16>::max();
    case 'i':
    case 'l':
        return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
    case 'I':
    case 'L':
        return v >= 0 && v <= std::numeric_limits<quint32>::max();
    case 'q':
        return true;
    case 'Q':
        return v >= 0;
    default:
        return false;
    }
}

// One Writer makes one archive: output and tables grow together and are not reset, so a second run
// would append to the first and refer back into it.
class Writer {
public:
    QByteArray run(const ArchiveValue& root)
    {
        m_out.append(char(streamerVersion));
        m_out.append(char(signatureLength));
        m_out.append(littleEndianSignature, signatureLength);
        integer(systemVersion);
        sharedString("@");
        object(root);
        return m_out;
    }

private:
    void head(signed char h) { m_out.append(char(h)); }

    // T decides how many bytes go out, so callers cast to the width their tag announces.
    template <class T>
    void little(T value)
    {
        char bytes[sizeof(T)];
        qToLittleEndian(value, bytes);
        m_out.append(bytes, sizeof(T));
    }

    // The smallest form that reads back as v.
    void integer(qint64 v)
    {
        // Values below firstReference take a tagged form even where a signed byte could hold them.
        // 200 is past 127, so it becomes tagInteger2 and the bytes C8 00.
        if (v >= firstReference && v <= 127) {
            head(static_cast<signed char>(v));
        } else if (v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max()) {
            head(tagInteger2);
            little(qint16(v));
        } else if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max()) {
            head(tagInteger4);
            little(qint32(v));
        } else {
            head(tagInteger8);
            little(qint64(v));
        }
    }

    // Each width reaches twice as high as in integer: 40000 fits two bytes here (40 9C) but needs
    // four there. Read as signed, those two bytes would give -25536, so the type code has to tell
    // the reader which is meant.
    void unsignedInteger(quint64 v)
    {
        if (v <= 127) {
            head(static_cast<signed char>(v));
        } else if (v <= std::numeric_limits<quint16>::max()) {
            head(tagInteger2);
            little(quint16(v));
        } else if (v <= std::numeric_limits<quint32>::max()) {
            head(tagInteger4);
            little(quint32(v));
        } else {
            head(tagInteger8);
            little(quint64(v));
        }
    }

    // Index 0 becomes firstReference itself; once the sum passes 127, integer moves on to the
    // two-byte form.
    void reference(int index) { integer(qint64(index) + firstReference); }

    // Strings are numbered apart from objects. The "@" written by run gets index 0, so each later
    // "@" is just a reference to 0.
    void sharedString(const QByteArray& s)
    {
        if (auto it = m_strings.constFind(s); it != m_strings.constEnd()) {
            reference(*it);
            return;
        }
        head(tagNew);
        unsignedInteger(quint64(s.size()));
        m_out.append(s);
        m_strings.insert(s, int(m_strings.size()));
    }

    // Stops at the first class already written, because the links after it went out along with it
    // then. The closing nil is needed only when the chain runs to its end.
    void classChain(std::span<const ClassLink> chain)
    {
        for (const ClassLink& link : chain) {
            if (auto it = m_classes.constFind(link.name); it != m_classes.constEnd()) {
                reference(*it);
                return;
            }
            head(tagNew);
            m_classes.insert(link.name, m_objectCount++);
            sharedString(link.name);
            integer(link.version);
        }
        head(tagNil);
    }

    void object(const ArchiveValue& value)
    {
        switch (value.type()) {
        case ArchiveValue::Type::None:
            throw EncodeError{QStringLiteral("a value is none")};
        case ArchiveValue::Type::String:
            head(tagNew);
            // The object takes its number before its class chain takes any. Strings use up a
            // number but are not remembered, so an equal string is written in full again.
            ++m_objectCount;
            classChain(stringChain);
            sharedString("+");
            {
                const QByteArray utf8 = value.toString().toUtf8();
                // The length counts UTF-8 bytes, not characters: "é" has length 2.
                unsignedInteger(quint64(utf8.size()));
                m_out.append(utf8);
            }
            head(tagEndOfObject);
            return;
        case ArchiveValue::Type::Integer:
        case ArchiveValue::Type::Real:
            number(value);
            return;
        case ArchiveValue::Type::Dictionary:
            head(tagNew);
            ++m_objectCount;
            if (value.isMutableDictionary())
                classChain(mutableDictionaryChain);
            else
                classChain(dictionaryChain);
            if (value.entries().size() > size_t(std::numeric_limits<qint32>::max()))
                throw EncodeError{QStringLiteral("a dictionary is too large")};
            sharedString("i");
            integer(qint64(value.entries().size()));
            for (const auto& [key, entry] : value.entries()) {
                sharedString("@");
                object(ArchiveValue::fromString(key));
                sharedString("@");
                object(entry);
            }
            head(tagEndOfObject);
            return;
        }
    }

    // Equal numbers share one object, but only if type and bits both match: 1 as 'i' and 1 as 'q'
    // are two objects, and so are 0.0 and -0.0.
    void number(const ArchiveValue& value)
    {
        const char type = value.objCType();
        quint64 bits = 0;
        if (value.isInteger()) {
            if (!integerFits(value.toInteger(), type))
                throw EncodeError{QStringLiteral("integer %1 cannot be stored as type '%2'")
                                      .arg(value.toInteger())
                                      .arg(QLatin1Char(type ? type : '?'))};
            bits = quint64(value.toInteger());
        } else {
            if (type != 'd' && type != 'f')
                throw EncodeError{QStringLiteral("a real number must be stored as 'd' or 'f'")};
            const double d = value.toReal();
            std::memcpy(&bits, &d, sizeof bits);
        }
        const QPair<char, quint64> key(type, bits);
        if (auto it = m_numbers.constFind(key); it != m_numbers.constEnd()) {
            reference(*it);
            return;
        }
        head(tagNew);
        // Numbered before the class chain and the type code below, which draw on the same counter.
        // If a number is the root, it is 0, its classes follow from 1, and the type code comes
        // after them.
        m_numbers.insert(key, m_objectCount++);
        classChain(numberChain);

        const QByteArray typeCode(1, type);
        sharedString("*");
        // The type code is an object with a number in m_cStrings, while its text is pooled in
        // m_strings; the two indexes are unrelated.
        if (auto it = m_cStrings.constFind(typeCode); it != m_cStrings.constEnd()) {
            reference(*it);
        } else {
            head(tagNew);
            m_cStrings.insert(typeCode, m_objectCount++);
            sharedString(typeCode);
        }
        sharedString(typeCode);
        if (value.isInteger())
            integerValue(value.toInteger(), type);
        else
            realValue(value.toReal(), type);
        head(tagEndOfObject);
    }

    // Expects a value that has passed integerFits, as the cast to char would cut off a larger one.
    // 200 is the single byte C8 as 'C', but a tag and two bytes as 'i'.
    void integerValue(qint64 v, char type)
    {
        switch (type) {
        case 'c':
        case 'C':
        case 'B':
            m_out.append(char(v)); // single bytes are written as they are, without tags
            return;
        case 'S':
        case 'I':
        case 'L':
        case 'Q':
            unsignedInteger(quint64(v));
            return;
        default:
            integer(v);
            return;
        }
    }

    void realValue(double d, char type)
    {
        // Whole numbers travel in the compact integer form, as the platform writes them.
        const double wide = type == 'f' ? double(float(d)) : d;
        // Tests the value after narrowing to float: 16777217 as 'f' is 16777216 and goes out as
        // that integer. Negative zero stays real to keep its sign, and so do whole numbers beyond
        // 32 bits, such as 3e9.
        if (std::isfinite(wide) && wide == std::trunc(wide) && !(wide == 0 && std::signbit(wide))
            && wide >= std::numeric_limits<qint32>::min() && wide <= std::numeric_limits<qint32>::max()) {
            integer(qint64(wide));
            return;
        }
        head(tagReal);
        if (type == 'f')
            little(float(d));
        else
            little(d);
    }

    QByteArray m_out;
    QHash<QByteArray, int> m_strings;
    QHash<QByteArray, int> m_classes;
    QHash<QByteArray, int> m_cStrings;
    QHash<QPair<char, quint64>, int> m_numbers;
    // Shared by objects, classes and type codes; must advance once for each one written in full,
    // or later references point at the wrong item.
    int m_objectCount = 0;
};

} // namespace

namespace NonKeyedArchive {

// On failure the partial output is dropped and an empty array returned. A finished archive has at
// least its header, so empty means failure even when error is null.
QByteArray encode(const ArchiveValue& root, QString* error)
{
    try {
        Writer writer;
        QByteArray out = writer.run(root);
        if (error)
            error->clear();
        return out;
    } catch (const EncodeError& e) {
        if (error)
            *error = e.message;
        return {};
    }
}

QByteArray encodeDictionary(const ArchiveValue::Dictionary& entries, QString* error)
{
    return encode(ArchiveValue::fromDictionary(entries), error);
}

} // namespace NonKeyedArchive

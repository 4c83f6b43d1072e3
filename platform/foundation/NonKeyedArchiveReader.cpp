#include "NonKeyedArchive.h"
#include "NonKeyedArchiveFormat.h"

#include <QSet>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>

using namespace NonKeyedArchiveFormat;
using NonKeyedArchive::maxArchiveSize;
using NonKeyedArchive::maxDictionaryDepth;
using NonKeyedArchive::maxValueCount;

namespace {

struct DecodeError {
    QString message;
};

[[noreturn]] void fail(const QString& message)
{
    throw DecodeError{message};
}

class Reader {
public:
    explicit Reader(const QByteArray& data)
        : m_data(reinterpret_cast<const unsigned char*>(data.constData()))
        , m_size(data.size())
    {
    }

    ArchiveValue run()
    {
        header();
        expectType("@");
        ArchiveValue root = object(readHead(), 0);
        if (m_pos != m_size)
            fail(QStringLiteral("%1 unexpected bytes after the root object").arg(m_size - m_pos));
        return root;
    }

private:
    // Everything the object table can hold. Entries are added as their first byte is read and
    // become complete once fully read; only complete entries may be referred to.
    struct TableEntry {
        enum class Kind { Object, Class, CString } kind;
        bool complete = false;
        QByteArray name; // class name or C-string contents
        int version = 0;
        int superclass = -1;
        ArchiveValue value;
        int valueCount = 0;
    };

    enum class ObjectKind { Dictionary, MutableDictionary, String, Number };

    // -- bytes ---------------------------------------------------------------------------

    const unsigned char* take(qsizetype n)
    {
        if (n < 0 || n > m_size - m_pos)
            fail(QStringLiteral("the archive ends early (offset %1)").arg(m_pos));
        const unsigned char* p = m_data + m_pos;
        m_pos += n;
        return p;
    }

    signed char readHead() { return static_cast<signed char>(*take(1)); }

    template <class T>
    T fixed()
    {
        const unsigned char* p = take(sizeof(T));
        return m_bigEndian ? qFromBigEndian<T>(p) : qFromLittleEndian<T>(p);
    }

    // An integer in its compact form. 64-bit forms only where the type allows them.
    qint64 signedInteger(signed char head, bool allowWide = false)
    {
        if (!isTag(head))
            return head;
        switch (head) {
        case tagInteger2:
            return fixed<qint16>();
        case tagInteger4:
            return fixed<qint32>();
        case tagInteger8:
            if (allowWide)
                return fixed<qint64>();
            break;
        default:
            break;
        }
        fail(QStringLiteral("unexpected tag 0x%1 where an integer belongs").arg(quint8(head), 2, 16, QLatin1Char('0')));
    }

    quint64 unsignedInteger(signed char head, bool allowWide = false)
    {
        if (!isTag(head))
            return quint8(head);
        switch (head) {
        case tagInteger2:
            return fixed<quint16>();
        case tagInteger4:
            return fixed<quint32>();
        case tagInteger8:
            if (allowWide)
                return fixed<quint64>();
            break;
        default:
            break;
        }
        fail(QStringLiteral("unexpected tag 0x%1 where a length belongs").arg(quint8(head), 2, 16, QLatin1Char('0')));
    }

    int referenceNumber(signed char head, qsizetype tableSize, const char* what)
    {
        const qint64 index = signedInteger(head) - firstReference;
        if (index < 0 || index >= tableSize)
            fail(QStringLiteral("reference to %1 #%2 that does not exist").arg(QLatin1String(what)).arg(index));
        return int(index);
    }

    // -- strings -------------------------------------------------------------------------

    QByteArray unsharedString(signed char head)
    {
        if (head == tagNil)
            fail(QStringLiteral("a string is nil"));
        const quint64 length = unsignedInteger(head);
        if (length > quint64(m_size - m_pos))
            fail(QStringLiteral("a string of %1 bytes is longer than the archive").arg(length));
        const unsigned char* p = take(qsizetype(length));
        return QByteArray(reinterpret_cast<const char*>(p), qsizetype(length));
    }

    QByteArray sharedString(signed char head)
    {
        if (head == tagNil)
            fail(QStringLiteral("a shared string is nil"));
        if (head == tagNew) {
            if (m_strings.size() >= maxValueCount)
                fail(QStringLiteral("too many strings"));
            m_strings.append(unsharedString(readHead()));
            return m_strings.last();
        }
        return m_strings.at(referenceNumber(head, m_strings.size(), "string"));
    }

    void expectType(const char* type)
    {
        const QByteArray found = sharedString(readHead());
        if (found != type)
            fail(QStringLiteral("expected values of type '%1', found '%2'")
                     .arg(QLatin1String(type), QString::fromLatin1(found.left(32))));
    }

    // -- header --------------------------------------------------------------------------

    void header()
    {
        if (m_size > maxArchiveSize)
            fail(QStringLiteral("the archive is larger than %1 bytes").arg(maxArchiveSize));
        const unsigned char* start = take(2);
        if (start[0] != streamerVersion)
            fail(QStringLiteral("unsupported archive version %1").arg(start[0]));
        if (start[1] != signatureLength)
            fail(QStringLiteral("not an archive"));
        const unsigned char* signature = take(signatureLength);
        if (std::memcmp(signature, littleEndianSignature, signatureLength) == 0)
            m_bigEndian = false;
        else if (std::memcmp(signature, bigEndianSignature, signatureLength) == 0)
            m_bigEndian = true;
        else
            fail(QStringLiteral("not an archive"));
        signedInteger(readHead()); // the writing system's version; any value reads the same
    }

    // -- classes -------------------------------------------------------------------------

    int newEntry(TableEntry::Kind kind)
    {
        if (m_table.size() >= size_t(maxValueCount))
            fail(QStringLiteral("too many objects"));
        TableEntry entry;
        entry.kind = kind;
        m_table.push_back(std::move(entry));
        return int(m_table.size() - 1);
    }

    const TableEntry& completeEntry(int index, TableEntry::Kind kind, const char* what)
    {
        const TableEntry& entry = m_table[size_t(index)];
        if (entry.kind != kind)
            fail(QStringLiteral("a reference to %1 points elsewhere").arg(QLatin1String(what)));
        if (!entry.complete)
            fail(QStringLiteral("a reference to %1 that is still being read").arg(QLatin1String(what)));
        return entry;
    }

    // A class, written as itself followed by its superclasses until nil or a class seen before.
    int classReference(signed char head)
    {
        std::vector<int> added;
        while (head == tagNew) {
            if (added.size() >= 8)
                fail(QStringLiteral("a class chain is too long"));
            const int index = newEntry(TableEntry::Kind::Class);
            added.push_back(index);
            QByteArray name = sharedString(readHead());
            const qint64 version = signedInteger(readHead());
            m_table[size_t(index)].name = std::move(name);
            m_table[size_t(index)].version = int(std::clamp<qint64>(version, -1, 1 << 20));
            head = readHead();
        }
        int superclass = -1;
        if (head != tagNil) {
            superclass = referenceNumber(head, qsizetype(m_table.size()), "class");
            completeEntry(superclass, TableEntry::Kind::Class, "a class");
        } else if (added.empty()) {
            fail(QStringLiteral("an object has no class"));
        }
        for (auto it = added.rbegin(); it != added.rend(); ++it) {
            m_table[size_t(*it)].superclass = superclass;
            m_table[size_t(*it)].complete = true;
            superclass = *it;
        }
        return superclass;
    }

    bool chainIs(int index, std::span<const ClassLink> chain) const
    {
        for (const ClassLink& link : chain) {
            if (index < 0)
                return false;
            const TableEntry& entry = m_table[size_t(index)];
            if (entry.name != link.name || entry.version != link.version)
                return false;
            index = entry.superclass;
        }
        return index < 0;
    }

    ObjectKind objectKind(int classIndex) const
    {
        if (chainIs(classIndex, dictionaryChain))
            return ObjectKind::Dictionary;
        if (chainIs(classIndex, mutableDictionaryChain))
            return ObjectKind::MutableDictionary;
        if (chainIs(classIndex, stringChain) || chainIs(classIndex, mutableStringChain))
            return ObjectKind::String;
        if (chainIs(classIndex, numberChain))
            return ObjectKind::Number;
        const TableEntry& entry = m_table[size_t(classIndex)];
        fail(QStringLiteral("objects of class %1 (version %2) are not supported")
                 .arg(QString::fromLatin1(entry.name.left(64)))
                 .arg(entry.version));
    }

    // -- objects -------------------------------------------------------------------------

    void countValues(int n)
    {
        m_valueCount += n;
        if (m_valueCount > maxValueCount)
            fail(QStringLiteral("the archive holds more than %1 values").arg(maxValueCount));
    }

    ArchiveValue object(signed char head, int depth)
    {
        if (head == tagNil)
            fail(QStringLiteral("a value is nil"));
        if (head != tagNew) {
            const TableEntry& entry = completeEntry(referenceNumber(head, qsizetype(m_table.size()), "object"),
                                                    TableEntry::Kind::Object, "an object");
            countValues(entry.valueCount);
            return entry.value;
        }
        const int index = newEntry(TableEntry::Kind::Object);
        const int before = m_valueCount;
        countValues(1);
        const ObjectKind kind = objectKind(classReference(readHead()));
        ArchiveValue value;
        switch (kind) {
        case ObjectKind::Dictionary:
        case ObjectKind::MutableDictionary:
            value = dictionary(depth, kind == ObjectKind::MutableDictionary);
            break;
        case ObjectKind::String:
            value = string();
            break;
        case ObjectKind::Number:
            value = number();
            break;
        }
        if (readHead() != tagEndOfObject)
            fail(QStringLiteral("an object has more contents than its class writes"));
        TableEntry& entry = m_table[size_t(index)];
        entry.value = value;
        entry.valueCount = m_valueCount - before;
        entry.complete = true;
        return value;
    }

    ArchiveValue dictionary(int depth, bool isMutable)
    {
        if (depth >= maxDictionaryDepth)
            fail(QStringLiteral("dictionaries nest deeper than %1").arg(maxDictionaryDepth));
        expectType("i");
        const qint64 count = signedInteger(readHead());
        if (count < 0)
            fail(QStringLiteral("a dictionary has a negative count"));
        ArchiveValue::Dictionary entries;
        QSet<QString> keys;
        // The count is not trusted for allocation: every entry must be read from real bytes.
        for (qint64 i = 0; i < count; ++i) {
            expectType("@");
            ArchiveValue key = object(readHead(), depth + 1);
            if (!key.isString())
                fail(QStringLiteral("a dictionary key is not a string"));
            expectType("@");
            ArchiveValue value = object(readHead(), depth + 1);
            if (keys.contains(key.toString()))
                fail(QStringLiteral("the key \"%1\" appears twice").arg(key.toString().left(64)));
            keys.insert(key.toString());
            entries.emplace_back(key.toString(), std::move(value));
        }
        return ArchiveValue::fromDictionary(std::move(entries), isMutable);
    }

    ArchiveValue string()
    {
        expectType("+");
        const QByteArray utf8 = unsharedString(readHead());
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder(utf8);
        if (decoder.hasError())
            fail(QStringLiteral("a string is not valid UTF-8"));
        return ArchiveValue::fromString(text);
    }

    QByteArray cString(signed char head)
    {
        if (head == tagNil)
            fail(QStringLiteral("a number has no type"));
        if (head != tagNew)
            return completeEntry(referenceNumber(head, qsizetype(m_table.size()), "C string"),
                                 TableEntry::Kind::CString, "a C string")
                .name;
        const int index = newEntry(TableEntry::Kind::CString);
        QByteArray contents = sharedString(readHead());
        m_table[size_t(index)].name = contents;
        m_table[size_t(index)].complete = true;
        return contents;
    }

    ArchiveValue number()
    {
        expectType("*");
        const QByteArray typeCode = cString(readHead());
        static const QByteArray supported("cCBsSiIlLqQfd");
        if (typeCode.size() != 1 || !supported.contains(typeCode.at(0)))
            fail(QStringLiteral("numbers of type '%1' are not supported").arg(QString::fromLatin1(typeCode.left(16))));
        const char type = typeCode.at(0);
        expectType(typeCode.constData());

        auto ranged = [type](qint64 v, qint64 low, qint64 high) {
            if (v < low || v > high)
                fail(QStringLiteral("%1 is out of range for type '%2'").arg(v).arg(QLatin1Char(type)));
            return ArchiveValue::fromInteger(v, type);
        };
        switch (type) {
        case 'c':
            return ArchiveValue::fromInteger(static_cast<signed char>(*take(1)), type);
        case 'C':
            return ArchiveValue::fromInteger(*take(1), type);
        case 'B':
            return ranged(*take(1), 0, 1);
        case 's':
            return ranged(signedInteger(readHead()), std::numeric_limits<qint16>::min(),
                          std::numeric_limits<qint16>::max());
        case 'S':
            return ranged(qint64(unsignedInteger(readHead())), 0, std::numeric_limits<quint16>::max());
        case 'i':
        case 'l':
            return ArchiveValue::fromInteger(signedInteger(readHead()), type);
        case 'I':
        case 'L':
            return ArchiveValue::fromInteger(qint64(unsignedInteger(readHead())), type);
        case 'q':
            return ArchiveValue::fromInteger(signedInteger(readHead(), true), type);
        case 'Q': {
            const quint64 v = unsignedInteger(readHead(), true);
            if (v > quint64(std::numeric_limits<qint64>::max()))
                fail(QStringLiteral("an unsigned number is too large"));
            return ArchiveValue::fromInteger(qint64(v), type);
        }
        case 'f':
        case 'd': {
            const signed char head = readHead();
            if (head != tagReal)
                return ArchiveValue::fromReal(double(signedInteger(head)), type);
            return ArchiveValue::fromReal(type == 'f' ? double(fixed<float>()) : fixed<double>(), type);
        }
        default:
            break;
        }
        fail(QStringLiteral("unsupported number type"));
    }

    const unsigned char* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    bool m_bigEndian = false;
    QList<QByteArray> m_strings;
    std::vector<TableEntry> m_table;
    int m_valueCount = 0;
};

} // namespace

namespace NonKeyedArchive {

std::optional<ArchiveValue> decode(const QByteArray& data, QString* error)
{
    try {
        Reader reader(data);
        ArchiveValue root = reader.run();
        if (error)
            error->clear();
        return root;
    } catch (const DecodeError& e) {
        if (error)
            *error = e.message;
        return std::nullopt;
    }
}

std::optional<ArchiveValue::Dictionary> decodeDictionary(const QByteArray& data, QString* error)
{
    std::optional<ArchiveValue> root = decode(data, error);
    if (!root)
        return std::nullopt;
    if (!root->isDictionary()) {
        if (error)
            *error = QStringLiteral("the archive does not hold a dictionary");
        return std::nullopt;
    }
    return root->entries();
}

} // namespace NonKeyedArchive

#include "document/ZVBookmarkMigration.h"

#include "support/ZVXAttr.h"

#include <QRegularExpression>

#include <plist/plist.h>

#include <memory>

namespace {

// The kernel keeps at most 64 KiB in an attribute. The property-list parser recurses once per
// level of nesting, so the size limit is also what keeps hostile nesting far from the stack's end
// (a few hundred kilobytes of nested arrays are enough to overflow it).
constexpr qsizetype kMaxArchiveBytes = 64 * 1024;
constexpr uint32_t kMaxObjects = 100000;
constexpr uint32_t kMaxEntries = 10000;
constexpr uint64_t kMaxTextBytes = 1 << 16;

struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};

// The archive's object table, with every reference checked against it.
class KeyedArchive {
public:
    explicit KeyedArchive(plist_t objects)
        : m_objects(objects)
        , m_count(plist_array_get_size(objects))
    {
    }

    bool valid() const { return m_count > 0 && m_count <= kMaxObjects; }

    plist_t resolve(plist_t reference) const
    {
        const auto index = referenceIndex(reference);
        if (!index)
            return nullptr;
        return objectAt(*index);
    }

    // A reference: a UID in binary lists; in XML lists a dictionary whose one key is "CF$UID".
    static std::optional<uint64_t> referenceIndex(plist_t reference)
    {
        if (!reference)
            return std::nullopt;
        uint64_t index = 0;
        if (plist_get_node_type(reference) == PLIST_UID) {
            plist_get_uid_val(reference, &index);
            return index;
        }
        if (plist_get_node_type(reference) != PLIST_DICT || plist_dict_get_size(reference) != 1)
            return std::nullopt;
        const plist_t value = plist_dict_get_item(reference, "CF$UID");
        if (!value || plist_get_node_type(value) != PLIST_UINT)
            return std::nullopt;
        plist_get_uint_val(value, &index);
        return index;
    }

    plist_t objectAt(uint64_t index) const
    {
        // Index 0 is the archiver's "$null".
        if (index == 0 || index >= m_count)
            return nullptr;
        return plist_array_get_item(m_objects, uint32_t(index));
    }

    // The class name of an archived object, or none.
    std::optional<QString> className(plist_t object) const
    {
        if (!object || plist_get_node_type(object) != PLIST_DICT)
            return std::nullopt;
        const plist_t classInfo = resolve(plist_dict_get_item(object, "$class"));
        if (!classInfo || plist_get_node_type(classInfo) != PLIST_DICT)
            return std::nullopt;
        return text(plist_dict_get_item(classInfo, "$classname"));
    }

    bool isClass(plist_t object, std::initializer_list<const char*> names) const
    {
        const auto name = className(object);
        if (!name)
            return false;
        for (const char* candidate : names)
            if (*name == QLatin1String(candidate))
                return true;
        return false;
    }

    static std::optional<QString> text(plist_t node)
    {
        if (!node || plist_get_node_type(node) != PLIST_STRING)
            return std::nullopt;
        uint64_t length = 0;
        const char* bytes = plist_get_string_ptr(node, &length);
        if (!bytes || length > kMaxTextBytes)
            return std::nullopt;
        return QString::fromUtf8(bytes, qsizetype(length));
    }

    // A string object: stored inline, or as an archived NSString / NSMutableString.
    std::optional<QString> string(plist_t reference) const
    {
        const plist_t object = resolve(reference);
        if (!object)
            return std::nullopt;
        if (plist_get_node_type(object) == PLIST_STRING)
            return text(object);
        if (!isClass(object, {"NSString", "NSMutableString"}))
            return std::nullopt;
        return text(plist_dict_get_item(object, "NS.string"));
    }

    // The references of an archived array or dictionary under `key` ("NS.objects", "NS.keys").
    static std::optional<std::vector<plist_t>> references(plist_t object, const char* key, uint32_t limit)
    {
        const plist_t list = plist_dict_get_item(object, key);
        if (!list || plist_get_node_type(list) != PLIST_ARRAY)
            return std::nullopt;
        const uint32_t n = plist_array_get_size(list);
        if (n > limit)
            return std::nullopt;
        std::vector<plist_t> items;
        items.reserve(n);
        for (uint32_t i = 0; i < n; ++i)
            items.push_back(plist_array_get_item(list, i));
        return items;
    }

    std::optional<ZVStringDictionary> dictionary(plist_t reference) const
    {
        const plist_t object = resolve(reference);
        if (!isClass(object, {"NSDictionary", "NSMutableDictionary"}))
            return std::nullopt;
        const auto keys = references(object, "NS.keys", kMaxEntries);
        const auto values = references(object, "NS.objects", kMaxEntries);
        if (!keys || !values || keys->size() != values->size())
            return std::nullopt;
        ZVStringDictionary result;
        for (size_t i = 0; i < keys->size(); ++i) {
            const auto key = string((*keys)[i]);
            const auto value = string((*values)[i]);
            if (!key || !value)
                return std::nullopt;
            result[*key] = *value;
        }
        return result;
    }

private:
    plist_t m_objects;
    uint32_t m_count;
};

} // namespace

std::optional<std::vector<ZVStringDictionary>> ZVDecodeKeyedStringDictionaryArray(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > kMaxArchiveBytes)
        return std::nullopt;
    plist_t parsed = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &parsed);
    const std::unique_ptr<void, PlistDeleter> owner(parsed);
    if (!parsed || plist_get_node_type(parsed) != PLIST_DICT)
        return std::nullopt;
    if (KeyedArchive::text(plist_dict_get_item(parsed, "$archiver")) != QStringLiteral("NSKeyedArchiver"))
        return std::nullopt;
    const plist_t objects = plist_dict_get_item(parsed, "$objects");
    const plist_t top = plist_dict_get_item(parsed, "$top");
    if (!objects || plist_get_node_type(objects) != PLIST_ARRAY || !top || plist_get_node_type(top) != PLIST_DICT)
        return std::nullopt;
    const KeyedArchive archive(objects);
    if (!archive.valid())
        return std::nullopt;
    const plist_t rootReference = plist_dict_get_item(top, "root");
    const plist_t root = archive.resolve(rootReference);
    if (!archive.isClass(root, {"NSArray", "NSMutableArray"}))
        return std::nullopt;
    const auto items = KeyedArchive::references(root, "NS.objects", kMaxEntries);
    if (!items)
        return std::nullopt;
    std::vector<ZVStringDictionary> result;
    result.reserve(items->size());
    for (const plist_t item : *items) {
        auto dictionary = archive.dictionary(item);
        if (!dictionary)
            return std::nullopt;
        result.push_back(std::move(*dictionary));
    }
    return result;
}

std::vector<ZVLegacyBookmark> ZVLegacyBookmarksFromDictionaries(const std::vector<ZVStringDictionary>& dictionaries)
{
    static const QRegularExpression integer(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    std::vector<ZVLegacyBookmark> entries;
    for (const auto& dictionary : dictionaries) {
        const auto name = dictionary.find(QStringLiteral("name"));
        const auto page = dictionary.find(QStringLiteral("page"));
        if (name == dictionary.end() || page == dictionary.end() || !integer.match(page->second).hasMatch())
            continue;
        bool ok = false;
        const int index = page->second.toInt(&ok, 10);
        if (!ok)
            continue;
        entries.push_back({name->second, index});
    }
    return entries;
}

std::vector<ZVLegacyBookmark> ZVMigrateLegacyBookmarks(const QUrl& fileURL)
{
    if (fileURL.isEmpty() || !fileURL.isLocalFile())
        return {};
    const auto data = ZVGetXAttr(fileURL, ZVLegacyBookmarksXAttrName);
    if (!data)
        return {};
    const auto dictionaries = ZVDecodeKeyedStringDictionaryArray(*data);
    if (!dictionaries)
        return {};
    // The copy must be on the file before the original goes. An earlier run may have made it
    // already and then failed to remove the original.
    const bool copied = ZVGetXAttr(fileURL, ZVMigratedBookmarksXAttrName) == data
                        || (ZVSetXAttr(fileURL, ZVMigratedBookmarksXAttrName, *data).ok()
                            && ZVGetXAttr(fileURL, ZVMigratedBookmarksXAttrName) == data);
    if (copied)
        ZVRemoveXAttr(fileURL, ZVLegacyBookmarksXAttrName);
    // Whether or not the move worked (a file this user may not change keeps its attributes as
    // they are), the bookmarks count for this run; the move is tried again at the next reading.
    return ZVLegacyBookmarksFromDictionaries(*dictionaries);
}

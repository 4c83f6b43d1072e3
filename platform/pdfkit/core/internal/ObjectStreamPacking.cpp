// Packing MuPDF's whole file into object streams ourselves: MuPDF 1.21 writes none, and qpdf,
// which does, spent about three quarters of a page deletion's save building its own model of
// every object and walking it. The file MuPDF has just written is read back by MuPDF, which only
// has to parse each object once; the objects' text goes into object streams as it is printed,
// the streams' stored bytes are copied as they are.
#include "pdfkit/core/internal/ObjectStreamPacking.h"
#include "pdfkit/core/internal/Reachable.h"

#include "pdfkit/core/internal/MuTry.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace zvmu {

namespace {

// As many objects to a stream as qpdf puts: a reader that wants one object inflates at most
// this many others with it.
constexpr int kObjectsPerStream = 100;

// One entry of the cross-reference stream: 0 free, 1 at an offset (with its generation), 2 in an
// object stream (with its index there).
struct XrefEntry {
    uint8_t type = 0;
    uint64_t field2 = 0;
    uint32_t field3 = 0;
};

// The scratch document MuPDF reads the written file as, dropped with it.
class ScratchDocument {
public:
    ScratchDocument(fz_context* ctx, const QByteArray& pdf)
        : m_ctx(ctx)
    {
        fz_var(m_stream);
        tryMu(ctx, [&] {
            m_stream = fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(pdf.constData()), size_t(pdf.size()));
            m_doc = pdf_open_document_with_stream(ctx, m_stream);
        });
    }
    ~ScratchDocument()
    {
        pdf_drop_document(m_ctx, m_doc);
        fz_drop_stream(m_ctx, m_stream);
    }
    ScratchDocument(const ScratchDocument&) = delete;
    ScratchDocument& operator=(const ScratchDocument&) = delete;

    pdf_document* doc() const { return m_doc; }

private:
    fz_context* m_ctx;
    fz_stream* m_stream = nullptr;
    pdf_document* m_doc = nullptr;
};

pdf_obj* loadObject(fz_context* ctx, pdf_document* doc, int num)
{
    pdf_obj* obj = nullptr;
    fz_var(obj);
    tryMu(ctx, [&] { obj = pdf_load_object(ctx, doc, num); });
    return obj;
}

// The document keeps every object it parsed: the ones written are let go, so the packing holds
// about one object at a time beside the files.
void forgetObject(fz_context* ctx, pdf_document* doc, int num)
{
    pdf_xref_entry* entry = nullptr;
    fz_var(entry);
    tryMu(ctx, [&] { entry = pdf_get_xref_entry_no_null(ctx, doc, num); });
    if (entry && entry->obj) {
        pdf_drop_obj(ctx, entry->obj);
        entry->obj = nullptr;
    }
}

// pushReferences, leaving out a stream's own /Length: it is written as a number.
void pushReferencesButLength(fz_context* ctx, pdf_obj* obj, bool isStream, std::vector<int>* numbers)
{
    if (!isStream || !pdf_is_dict(ctx, obj) || pdf_is_indirect(ctx, obj)) {
        pushReferences(ctx, obj, numbers);
        return;
    }
    for (int i = 0, n = pdf_dict_len(ctx, obj); i < n; ++i)
        if (!pdf_name_eq(ctx, pdf_dict_get_key(ctx, obj, i), PDF_NAME(Length)))
            pushReferences(ctx, pdf_dict_get_val(ctx, obj, i), numbers);
}

// Marks in `inTree` the pages the page tree lists. False where the tree cannot be read.
bool markPagesInTree(fz_context* ctx, pdf_document* doc, std::vector<char>* inTree)
{
    const int length = int(inTree->size());
    std::vector<char> seen(inTree->size(), 0);
    std::vector<pdf_obj*> pending;
    bool ok = tryMu(ctx, [&] {
        pending.push_back(pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages"));
        while (!pending.empty()) {
            pdf_obj* node = pending.back();
            pending.pop_back();
            const int num = pdf_to_num(ctx, node);
            if (!pdf_is_indirect(ctx, node) || num <= 0 || num >= length || seen[size_t(num)])
                continue;
            seen[size_t(num)] = 1;
            pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
            pdf_obj* type = pdf_dict_get(ctx, node, PDF_NAME(Type));
            if (!pdf_name_eq(ctx, type, PDF_NAME(Page)) && pdf_is_array(ctx, kids)) {
                for (int i = 0, n = pdf_array_len(ctx, kids); i < n; ++i)
                    pending.push_back(pdf_array_get(ctx, kids, i));
            } else {
                (*inTree)[size_t(num)] = 1;
            }
        }
    });
    return ok;
}

bool isPageDictionary(fz_context* ctx, pdf_obj* obj)
{
    return pdf_is_dict(ctx, obj) && pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), PDF_NAME(Page));
}

// Puts `replace(reference)` in place of every reference in `obj`'s direct arrays and dictionaries
// for which it answers an object (owned), and leaves those it answers none for; with
// `takeNullEntriesOut`, a dictionary entry whose replacement is null goes instead. (An optional:
// MuPDF's null object is the null pointer.)
template <typename Replace>
bool replaceReferences(fz_context* ctx, pdf_obj* obj, bool takeNullEntriesOut, Replace replace)
{
    std::vector<pdf_obj*> pending{obj};
    return tryMu(ctx, [&] {
        while (!pending.empty()) {
            pdf_obj* o = pending.back();
            pending.pop_back();
            if (pdf_is_array(ctx, o) && !pdf_is_indirect(ctx, o)) {
                for (int i = 0, n = pdf_array_len(ctx, o); i < n; ++i) {
                    pdf_obj* item = pdf_array_get(ctx, o, i);
                    const std::optional<pdf_obj*> other =
                        pdf_is_indirect(ctx, item) ? replace(item) : std::optional<pdf_obj*>();
                    if (other)
                        pdf_array_put_drop(ctx, o, i, *other);
                    else
                        pending.push_back(item);
                }
            } else if (pdf_is_dict(ctx, o) && !pdf_is_indirect(ctx, o)) {
                for (int i = pdf_dict_len(ctx, o) - 1; i >= 0; --i) {
                    pdf_obj* value = pdf_dict_get_val(ctx, o, i);
                    const std::optional<pdf_obj*> other =
                        pdf_is_indirect(ctx, value) ? replace(value) : std::optional<pdf_obj*>();
                    if (other && takeNullEntriesOut && pdf_is_null(ctx, *other)) {
                        pdf_drop_obj(ctx, *other);
                        pdf_dict_del(ctx, o, pdf_dict_get_key(ctx, o, i));
                    } else if (other) {
                        pdf_dict_put_drop(ctx, o, pdf_dict_get_key(ctx, o, i), *other);
                    } else {
                        pending.push_back(value);
                    }
                }
            }
        }
    });
}

// Cuts every reference to a page in `outside` from `obj`'s direct arrays and dictionaries:
// references in arrays (destinations) become null, dictionary entries go.
bool cutReferences(fz_context* ctx, pdf_obj* obj, const std::vector<char>& outside)
{
    return replaceReferences(ctx, obj, true, [&](pdf_obj* o) -> std::optional<pdf_obj*> {
        const int num = pdf_to_num(ctx, o);
        if (num > 0 && size_t(num) < outside.size() && outside[size_t(num)])
            return PDF_NULL;
        return std::nullopt;
    });
}

// Points every reference in `obj`'s direct arrays and dictionaries at the object's new number
// (`renumber`, 0 where the object is not written: the reference reads as null, as one to an
// object the file does not hold always did).
bool renumberReferences(fz_context* ctx, pdf_document* doc, pdf_obj* obj, const std::vector<int>& renumber)
{
    return replaceReferences(ctx, obj, false, [&](pdf_obj* o) -> std::optional<pdf_obj*> {
        const int num = pdf_to_num(ctx, o);
        const int now = num > 0 && size_t(num) < renumber.size() ? renumber[size_t(num)] : 0;
        return now > 0 ? pdf_new_indirect(ctx, doc, now, 0) : PDF_NULL;
    });
}

// An object's text as MuPDF prints it, without spaces it does not need.
bool appendObject(fz_context* ctx, pdf_obj* obj, QByteArray* out)
{
    char small[512];
    char* text = nullptr;
    size_t len = 0;
    fz_var(text);
    if (!tryMu(ctx, [&] { text = pdf_sprint_obj(ctx, small, sizeof small, &len, obj, 1, 0); }))
        return false;
    out->append(text, qsizetype(len));
    if (text != small)
        fz_free(ctx, text);
    return true;
}

QByteArray deflated(const QByteArray& data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                  uLong(data.size()), Z_DEFAULT_COMPRESSION)
        != Z_OK)
        return {};
    out.truncate(qsizetype(size));
    return out;
}

class Packer {
public:
    Packer(fz_context* ctx, pdf_document* doc, const QByteArray& pdf)
        : m_ctx(ctx)
        , m_doc(doc)
        , m_pdf(pdf)
    {
    }

    QByteArray pack(bool pagesRemoved, std::vector<int>* numbers)
    {
        const int length = pdf_xref_len(m_ctx, m_doc);
        if (length <= 1 || pdf_was_repaired(m_ctx, m_doc)
            || pdf_dict_get(m_ctx, pdf_trailer(m_ctx, m_doc), PDF_NAME(Encrypt)))
            return {};
        std::vector<char> inTree(size_t(length), 0);
        if (pagesRemoved && !markPagesInTree(m_ctx, m_doc, &inTree))
            return {};
        std::vector<char> kept(size_t(length), 0), outside(size_t(length), 0);
        bool anyOutside = false;
        if (!reach(pagesRemoved, inTree, &kept, &outside, &anyOutside))
            return {};

        int version = 17;
        tryMu(m_ctx, [&] { version = pdf_version(m_ctx, m_doc); });
        version = std::max(version, 15);
        m_out.reserve(m_pdf.size() / 2 + (1 << 16));
        m_out.append("%PDF-" + QByteArray::number(version / 10) + '.' + QByteArray::number(version % 10)
                     + "\n%\xC2\xB5\xC2\xB6\n\n");
        // Numbered from one in the order MuPDF numbered them, without the gaps of what is left out.
        std::vector<int> renumber(size_t(length), 0);
        numbers->assign(1, 0);
        for (int num = 1; num < length; ++num)
            if (kept[size_t(num)]) {
                renumber[size_t(num)] = int(numbers->size());
                numbers->push_back(num);
            }
        m_entries.assign(numbers->size(), {});
        m_entries[0] = {0, 0, 65535};
        m_nextNumber = int(numbers->size());
        for (int num = 1; num < length; ++num) {
            if (!kept[size_t(num)])
                continue;
            pdf_obj* obj = loadObject(m_ctx, m_doc, num);
            bool ok = obj != nullptr;
            if (ok && anyOutside)
                ok = cutReferences(m_ctx, obj, outside);
            if (ok)
                ok = writeObject(num, renumber, obj);
            pdf_drop_obj(m_ctx, obj);
            forgetObject(m_ctx, m_doc, num);
            if (!ok)
                return {};
        }
        if (!flushObjectStream() || !renumberReferences(m_ctx, m_doc, pdf_trailer(m_ctx, m_doc), renumber)
            || !writeXrefStream())
            return {};
        return std::move(m_out);
    }

private:
    // What the trailer reaches, into `kept`. With `pagesRemoved`, a page outside the tree is
    // marked in `outside` and not followed: what only it refers to stays out of the file.
    bool reach(bool pagesRemoved, const std::vector<char>& inTree, std::vector<char>* kept, std::vector<char>* outside,
               bool* anyOutside)
    {
        const int length = int(kept->size());
        std::vector<int> numbers;
        pdf_obj* trailer = pdf_trailer(m_ctx, m_doc);
        pushReferences(m_ctx, trailer, &numbers);
        while (!numbers.empty()) {
            const int num = numbers.back();
            numbers.pop_back();
            if (num <= 0 || num >= length || (*kept)[size_t(num)] || (*outside)[size_t(num)])
                continue;
            pdf_obj* obj = loadObject(m_ctx, m_doc, num);
            if (!obj) {
                // A reference to an object the file does not hold reads as null; one it holds
                // but cannot read stops the packing.
                pdf_xref_entry* entry = nullptr;
                fz_var(entry);
                if (!tryMu(m_ctx, [&] { entry = pdf_get_xref_entry_no_null(m_ctx, m_doc, num); }) || entry->type == 'n')
                    return false;
                continue;
            }
            if (pagesRemoved && !inTree[size_t(num)] && isPageDictionary(m_ctx, obj)) {
                (*outside)[size_t(num)] = 1;
                *anyOutside = true;
            } else {
                (*kept)[size_t(num)] = 1;
                pushReferencesButLength(m_ctx, obj, pdf_obj_num_is_stream(m_ctx, m_doc, num), &numbers);
            }
            pdf_drop_obj(m_ctx, obj);
        }
        return !pdf_was_repaired(m_ctx, m_doc);
    }

    // Object `num` of MuPDF's file, written as object renumber[num].
    bool writeObject(int num, const std::vector<int>& renumber, pdf_obj* obj)
    {
        const pdf_xref_entry* entry = nullptr;
        fz_var(entry);
        if (!tryMu(m_ctx, [&] { entry = pdf_get_xref_entry_no_null(m_ctx, m_doc, num); }) || entry->type != 'n')
            return false;
        const int64_t start = entry->stm_ofs;
        const bool isStream = pdf_obj_num_is_stream(m_ctx, m_doc, num);
        const int64_t length = isStream ? pdf_to_int64(m_ctx, pdf_dict_get(m_ctx, obj, PDF_NAME(Length))) : 0;
        if (!renumberReferences(m_ctx, m_doc, obj, renumber))
            return false;
        num = renumber[size_t(num)];
        if (isStream)
            return writeStream(num, obj, start, length);
        m_streamIndex.append(QByteArray::number(num) + ' ' + QByteArray::number(m_streamObjects.size()) + ' ');
        m_entries[size_t(num)] = {2, 0, uint32_t(m_streamMembers.size())};
        m_streamMembers.push_back(num);
        if (!appendObject(m_ctx, obj, &m_streamObjects))
            return false;
        m_streamObjects.append('\n');
        return int(m_streamMembers.size()) < kObjectsPerStream || flushObjectStream();
    }

    // The stream's stored bytes, as MuPDF wrote them, where the dictionary's length finds them
    // followed by the stream's end; otherwise as MuPDF reads them.
    bool writeStream(int num, pdf_obj* dict, int64_t start, int64_t length)
    {
        const char* data = m_pdf.constData();
        const int64_t size = m_pdf.size();
        const char* bytes = nullptr;
        int64_t count = 0;
        if (start > 0 && length >= 0 && start + length <= size) {
            int64_t end = start + length;
            while (end < size && (data[end] == '\r' || data[end] == '\n' || data[end] == ' '))
                ++end;
            if (size - end >= 9 && std::memcmp(data + end, "endstream", 9) == 0) {
                bytes = data + start;
                count = length;
            }
        }
        fz_buffer* loaded = nullptr;
        fz_var(loaded);
        if (!bytes) {
            if (!tryMu(m_ctx, [&] { loaded = pdf_load_raw_stream_number(m_ctx, m_doc, num); }))
                return false;
            unsigned char* stored = nullptr;
            count = int64_t(fz_buffer_storage(m_ctx, loaded, &stored));
            bytes = reinterpret_cast<const char*>(stored);
        }
        bool ok = tryMu(m_ctx, [&] { pdf_dict_put_int(m_ctx, dict, PDF_NAME(Length), count); });
        if (ok) {
            m_entries[size_t(num)] = {1, uint64_t(m_out.size()), 0};
            m_out.append(QByteArray::number(num) + " 0 obj\n");
            ok = appendObject(m_ctx, dict, &m_out);
            m_out.append("\nstream\n");
            m_out.append(bytes, qsizetype(count));
            m_out.append("\nendstream\nendobj\n");
        }
        fz_drop_buffer(m_ctx, loaded);
        return ok;
    }

    bool flushObjectStream()
    {
        if (m_streamMembers.empty())
            return true;
        const int num = m_nextNumber++;
        m_entries.resize(size_t(num) + 1);
        m_streamIndex.append('\n');
        const qsizetype first = m_streamIndex.size();
        const QByteArray packed = deflated(m_streamIndex + m_streamObjects);
        if (packed.isEmpty())
            return false;
        for (int member : m_streamMembers)
            m_entries[size_t(member)].field2 = uint64_t(num);
        m_entries[size_t(num)] = {1, uint64_t(m_out.size()), 0};
        m_out.append(QByteArray::number(num) + " 0 obj\n<</Type/ObjStm/N " + QByteArray::number(m_streamMembers.size())
                     + "/First " + QByteArray::number(first) + "/Filter/FlateDecode/Length "
                     + QByteArray::number(packed.size()) + ">>\nstream\n");
        m_out.append(packed);
        m_out.append("\nendstream\nendobj\n");
        m_streamMembers.clear();
        m_streamIndex.clear();
        m_streamObjects.clear();
        return true;
    }

    // The trailer's entries that say where things are in the file MuPDF wrote; the rest (the
    // catalog, the document's information and identifier) go into the new file's trailer.
    static bool isLayoutKey(fz_context* ctx, pdf_obj* key)
    {
        for (pdf_obj* name : {PDF_NAME(Size), PDF_NAME(Prev), PDF_NAME(XRefStm), PDF_NAME(Type), PDF_NAME(Index),
                              PDF_NAME(W), PDF_NAME(Filter), PDF_NAME(DecodeParms), PDF_NAME(Length)})
            if (pdf_name_eq(ctx, key, name))
                return true;
        return false;
    }

    // The cross-reference table as a stream, rows differenced against the row above (PNG "Up"),
    // which leaves mostly zeros to compress.
    bool writeXrefStream()
    {
        const int num = m_nextNumber++;
        m_entries.resize(size_t(num) + 1);
        const uint64_t offset = uint64_t(m_out.size());
        m_entries[size_t(num)] = {1, offset, 0};
        uint64_t largest = 0;
        for (const XrefEntry& entry : m_entries)
            largest = std::max(largest, entry.field2);
        int width = 1;
        while (width < 8 && (largest >> (8 * width)) != 0)
            ++width;
        const int columns = 1 + width + 2;
        QByteArray rows(qsizetype(m_entries.size()) * (columns + 1), '\0');
        std::vector<uint8_t> previous(size_t(columns), 0), row(size_t(columns), 0);
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const XrefEntry& entry = m_entries[i];
            row[0] = entry.type;
            for (int b = 0; b < width; ++b)
                row[size_t(1 + b)] = uint8_t(entry.field2 >> (8 * (width - 1 - b)));
            row[size_t(1 + width)] = uint8_t(entry.field3 >> 8);
            row[size_t(2 + width)] = uint8_t(entry.field3);
            char* out = rows.data() + qsizetype(i) * (columns + 1);
            out[0] = 2; // the "Up" predictor
            for (int b = 0; b < columns; ++b)
                out[1 + b] = char(uint8_t(row[size_t(b)] - previous[size_t(b)]));
            previous.swap(row);
        }
        const QByteArray packed = deflated(rows);
        if (packed.isEmpty())
            return false;
        QByteArray trailer;
        pdf_obj* old = pdf_trailer(m_ctx, m_doc);
        for (int i = 0, n = pdf_dict_len(m_ctx, old); i < n; ++i) {
            pdf_obj* key = pdf_dict_get_key(m_ctx, old, i);
            if (isLayoutKey(m_ctx, key))
                continue;
            if (!appendObject(m_ctx, key, &trailer))
                return false;
            trailer.append(' ');
            if (!appendObject(m_ctx, pdf_dict_get_val(m_ctx, old, i), &trailer))
                return false;
        }
        m_out.append(QByteArray::number(num) + " 0 obj\n<</Type/XRef/Size " + QByteArray::number(num + 1) + "/W[1 "
                     + QByteArray::number(width) + " 2]" + trailer + "/Filter/FlateDecode/DecodeParms<</Columns "
                     + QByteArray::number(columns) + "/Predictor 12>>/Length " + QByteArray::number(packed.size())
                     + ">>\nstream\n");
        m_out.append(packed);
        m_out.append("\nendstream\nendobj\nstartxref\n" + QByteArray::number(offset) + "\n%%EOF\n");
        return true;
    }

    fz_context* m_ctx;
    pdf_document* m_doc;
    const QByteArray& m_pdf;
    QByteArray m_out;
    std::vector<XrefEntry> m_entries;
    int m_nextNumber = 0;
    // The object stream being filled: "number offset" pairs, the objects' text, their numbers.
    QByteArray m_streamIndex;
    QByteArray m_streamObjects;
    std::vector<int> m_streamMembers;
};

} // namespace

QByteArray packObjectStreams(const QByteArray& pdf, bool pagesRemoved, std::vector<int>* numbers)
{
    fz_context* c = ctx();
    const ScratchDocument scratch(c, pdf);
    QByteArray packed = scratch.doc() ? Packer(c, scratch.doc(), pdf).pack(pagesRemoved, numbers) : QByteArray();
    if (packed.isEmpty())
        numbers->clear();
    return packed;
}

} // namespace zvmu

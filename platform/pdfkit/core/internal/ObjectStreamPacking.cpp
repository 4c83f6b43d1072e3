// Packing MuPDF's whole file into object streams ourselves: MuPDF 1.21 writes none, and qpdf,
// which does, spent about three quarters of a page deletion's save building its own model of
// every object and walking it. The file MuPDF has just written is read back by MuPDF, which only
// has to parse each object once; the objects' text goes into object streams as it is printed,
// the streams' stored bytes are copied as they are.
#include "pdfkit/core/internal/ObjectStreamPacking.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/PackedFileWriter.h"
#include "pdfkit/core/internal/Reachable.h"

#include "pdfkit/core/internal/MuTry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace zvmu {

namespace {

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
        // Numbered from one in the order MuPDF numbered them, without the gaps of what is left out.
        std::vector<int> renumber(size_t(length), 0);
        numbers->assign(1, 0);
        for (int num = 1; num < length; ++num)
            if (kept[size_t(num)]) {
                renumber[size_t(num)] = int(numbers->size());
                numbers->push_back(num);
            }
        PackedFileWriter writer(m_ctx, int(numbers->size()), version, m_pdf.size() / 2);
        for (int num = 1; num < length; ++num) {
            if (!kept[size_t(num)])
                continue;
            pdf_obj* obj = loadObject(m_ctx, m_doc, num);
            bool ok = obj != nullptr;
            if (ok && anyOutside)
                ok = cutReferences(m_ctx, obj, outside);
            if (ok)
                ok = writeObject(&writer, num, renumber, obj);
            pdf_drop_obj(m_ctx, obj);
            // The scratch document keeps every object it parsed: the ones written are let go, so
            // the packing holds about one object at a time beside the files.
            forgetParsed(m_ctx, m_doc, num, num + 1);
            if (!ok)
                return {};
        }
        pdf_obj* trailer = pdf_trailer(m_ctx, m_doc);
        if (!renumberReferences(m_ctx, m_doc, trailer, renumber))
            return {};
        return writer.finish(trailer);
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
    bool writeObject(PackedFileWriter* writer, int num, const std::vector<int>& renumber, pdf_obj* obj)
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
        if (isStream)
            return writeStream(writer, num, renumber[size_t(num)], obj, start, length);
        return writer->addObject(renumber[size_t(num)], obj);
    }

    // The stream's stored bytes, as MuPDF wrote them, where the dictionary's length finds them
    // followed by the stream's end; otherwise as MuPDF reads them.
    bool writeStream(PackedFileWriter* writer, int num, int written, pdf_obj* dict, int64_t start, int64_t length)
    {
        const char* data = m_pdf.constData();
        const int64_t size = m_pdf.size();
        if (start > 0 && length >= 0 && start + length <= size) {
            int64_t end = start + length;
            while (end < size && (data[end] == '\r' || data[end] == '\n' || data[end] == ' '))
                ++end;
            if (size - end >= 9 && std::memcmp(data + end, "endstream", 9) == 0)
                return writer->addStream(written, dict, data + start, length);
        }
        fz_buffer* loaded = nullptr;
        fz_var(loaded);
        if (!tryMu(m_ctx, [&] { loaded = pdf_load_raw_stream_number(m_ctx, m_doc, num); }))
            return false;
        unsigned char* stored = nullptr;
        const int64_t count = int64_t(fz_buffer_storage(m_ctx, loaded, &stored));
        const bool ok = writer->addStream(written, dict, reinterpret_cast<const char*>(stored), count);
        fz_drop_buffer(m_ctx, loaded);
        return ok;
    }

    fz_context* m_ctx;
    pdf_document* m_doc;
    const QByteArray& m_pdf;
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

// Writing documents: a whole file, or an update to append to the file a document was read from.
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/MuTry.h"

#include "pdfkit/core/internal/CollectionDepth.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zvmu {

fz_buffer* writeDocument(fz_context* ctx, pdf_document* doc, MuError* e, const EncryptionChoice* encryption)
{
    fz_buffer* buf = nullptr;
    fz_output* out = nullptr;
    // The collection recurses once per link between objects: where a chain is too long for this
    // thread's stack, the file is written without it (unused objects stay in it) rather than
    // ending the program.
    const int collect = collectionFitsStack(ctx, doc) ? 1 : 0;
    fz_var(buf);
    fz_var(out);
    fz_try(ctx)
    {
        pdf_write_options opts = pdf_default_write_options;
        // Mark-and-sweep only: unreferenced objects (removed pages) stay out of the file, and
        // the open document's object numbers are left alone (higher levels renumber them).
        opts.do_garbage = collect;
        opts.do_compress = 1;
        if (encryption && encryption->method != PDF_ENCRYPT_KEEP) {
            opts.do_encrypt = encryption->method;
            opts.permissions = encryption->permissions;
            fz_strlcpy(opts.upwd_utf8, encryption->userPassword, sizeof opts.upwd_utf8);
            fz_strlcpy(opts.opwd_utf8, encryption->ownerPassword, sizeof opts.opwd_utf8);
        }
        buf = fz_new_buffer(ctx, 1 << 16);
        out = fz_new_output_with_buffer(ctx, buf);
        pdf_write_document(ctx, doc, out, &opts);
        fz_close_output(ctx, out);
    }
    fz_always(ctx) fz_drop_output(ctx, out);
    fz_catch(ctx)
    {
        e->set(ctx);
        fz_drop_buffer(ctx, buf);
        buf = nullptr;
    }
    return buf;
}

bool canAppendUpdate(fz_context* ctx, pdf_document* doc)
{
    int can = 0;
    fz_var(can);
    // MuPDF refuses an update for a hybrid file (a cross-reference table whose /XRefStm names a
    // stream as well), which is sound: its update is written with a cross-reference stream, as
    // any reader that reads the file's stream reads it (appendUpdate).
    const int oldStyle = doc->has_old_style_xrefs;
    if (doc->has_xref_streams)
        doc->has_old_style_xrefs = 0;
    tryMu(ctx, [&] { can = pdf_can_be_saved_incrementally(ctx, doc) && !pdf_was_repaired(ctx, doc); });
    doc->has_old_style_xrefs = oldStyle;
    return can;
}

namespace {

// MuPDF appends an update to an output that already holds the original file: it places itself
// at the original's end, compares what the output holds with the file the document reads, and
// from then on only appends. This output holds the update alone and stands for the original
// followed by it: offsets count from the original's start, and reading it back gives the original
// (the only part MuPDF reads back, before it appends anything).
struct UpdateOutput {
    fz_buffer* update = nullptr;
    const unsigned char* base = nullptr;
    size_t baseSize = 0;

    int64_t end() const { return int64_t(baseSize + update->len); }
};

void updateWrite(fz_context* ctx, void* state, const void* data, size_t n)
{
    fz_append_data(ctx, static_cast<UpdateOutput*>(state)->update, data, n);
}

int64_t updateTell(fz_context*, void* state)
{
    return static_cast<UpdateOutput*>(state)->end();
}

void updateSeek(fz_context* ctx, void* state, int64_t offset, int whence)
{
    const auto* out = static_cast<UpdateOutput*>(state);
    const int64_t target = whence == SEEK_END ? out->end() + offset : whence == SEEK_CUR ? out->end() + offset : offset;
    if (target != out->end())
        fz_throw(ctx, FZ_ERROR_GENERIC, "an update can only be appended at the end of the file");
}

void updateTruncate(fz_context*, void*) {}

fz_stream* updateAsStream(fz_context* ctx, void* state)
{
    const auto* out = static_cast<UpdateOutput*>(state);
    if (out->update->len != 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "an update being written cannot be read back");
    return fz_open_memory(ctx, out->base, out->baseSize);
}

} // namespace

namespace {

// The entry of object `num` among the document's changes since it was read, or null.
pdf_xref_entry* changedEntry(pdf_document* doc, int num)
{
    if (doc->num_incremental_sections <= 0 || doc->xref_base != 0)
        return nullptr;
    for (pdf_xref_subsec* sub = doc->xref_sections[0].subsec; sub; sub = sub->next)
        if (num >= sub->start && num < sub->start + sub->len && sub->table[num - sub->start].type != 0)
            return &sub->table[num - sub->start];
    return nullptr;
}

// Shows the changed objects in `numbers` to MuPDF's writer as free for as long as it lives: the
// update then lists them as free and holds none of their bytes, while the live document, which
// may still want them (undo), keeps them as they are. The writer may grow the table of changes
// (it adds a cross-reference stream), so the entries are found again by number to be restored.
class LeftOut {
public:
    LeftOut(pdf_document* doc, const std::vector<int>& numbers)
        : m_doc(doc)
    {
        for (int num : numbers)
            if (pdf_xref_entry* entry = changedEntry(doc, num)) {
                m_hidden.push_back({num, entry->type});
                entry->type = 'f';
            }
    }
    ~LeftOut()
    {
        for (const auto& [num, type] : m_hidden)
            if (pdf_xref_entry* entry = changedEntry(m_doc, num))
                entry->type = type;
    }
    LeftOut(const LeftOut&) = delete;
    LeftOut& operator=(const LeftOut&) = delete;

private:
    pdf_document* m_doc;
    std::vector<std::pair<int, char>> m_hidden;
};

fz_buffer* appendUpdate(fz_context* ctx, pdf_document* doc, const unsigned char* base, size_t baseSize, MuError* e)
{
    UpdateOutput state;
    state.base = base;
    state.baseSize = baseSize;
    fz_output* out = nullptr;
    fz_stream* memory = nullptr;
    fz_stream* file = doc->file;
    const int64_t startxref = doc->startxref;
    const int oldStyle = doc->has_old_style_xrefs;
    fz_var(out);
    fz_var(memory);
    fz_try(ctx)
    {
        if (doc->file_size != int64_t(baseSize))
            fz_throw(ctx, FZ_ERROR_GENERIC, "the document was not read from these bytes");
        state.update = fz_new_buffer(ctx, 1 << 16);
        // MuPDF compares the output's start with the document's file 4 KB at a time, seeking the
        // file before each read: 100-200 ms for a 6.5 MB file. Reading the same bytes from memory
        // instead takes a few milliseconds, and every object the write loads reads the same.
        memory = fz_open_memory(ctx, base, baseSize);
        doc->file = memory;
        // A hybrid file's update is written with a cross-reference stream (canAppendUpdate).
        if (doc->has_xref_streams)
            doc->has_old_style_xrefs = 0;
        pdf_write_options opts = pdf_default_write_options;
        opts.do_incremental = 1;
        opts.do_compress = 1;
        out = fz_new_output(ctx, 0, &state, updateWrite, nullptr, nullptr);
        out->seek = updateSeek;
        out->tell = updateTell;
        out->truncate = updateTruncate;
        out->as_stream = updateAsStream;
        pdf_write_document(ctx, doc, out, &opts);
        fz_close_output(ctx, out);
    }
    fz_always(ctx)
    {
        fz_drop_output(ctx, out);
        doc->file = file;
        doc->has_old_style_xrefs = oldStyle;
        fz_drop_stream(ctx, memory);
        // MuPDF takes the written file for the document's own from now on, but the document
        // goes on reading its original file: the next update must chain onto that again.
        doc->startxref = startxref;
    }
    fz_catch(ctx)
    {
        e->set(ctx);
        fz_drop_buffer(ctx, state.update);
        state.update = nullptr;
    }
    return state.update;
}

} // namespace

void forgetObjectsFrom(fz_context* ctx, pdf_document* doc, int from)
{
    for (int num = std::max(from, 1), length = pdf_xref_len(ctx, doc); num < length; ++num)
        if (pdf_xref_entry* entry = changedEntry(doc, num)) {
            pdf_drop_obj(ctx, entry->obj);
            fz_drop_buffer(ctx, entry->stm_buf);
            *entry = pdf_xref_entry{};
        }
    std::fill(doc->xref_index, doc->xref_index + doc->max_xref_len, 0);
}

fz_buffer* writeAppendedUpdate(fz_context* ctx, pdf_document* doc, const unsigned char* base, size_t baseSize,
                               const std::vector<int>& leftOut, MuError* e)
{
    const LeftOut hidden(doc, leftOut);
    return appendUpdate(ctx, doc, base, baseSize, e);
}

} // namespace zvmu

// Taking an update written for the document's bytes as part of those bytes: the objects it holds
// are read from it from then on, like any object of the file, and let go as they are.
//
// Everything made or changed since opening lives in MuPDF's table of changes, parsed, for as long
// as the document is open: pasting a long document holds all of its pages, their contents and
// fonts there. An update written for the bytes the document reads holds those objects at known
// places. Once those bytes and the update are both in the document's own keeping (BackingFile),
// the objects the update holds move from the table of changes into a section of the file's
// table, at their places in the update, and only what something else holds stays parsed. Later
// updates are written for the bytes with this update, so every update the document writes still
// holds all it changed since.
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/MuTry.h"
#include "pdfkit/core/internal/Reachable.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zvmu {

namespace {

// The document's bytes followed by the update, read where each lies, without joining them.
struct TwoParts {
    const unsigned char* first = nullptr;
    size_t firstSize = 0;
    const unsigned char* second = nullptr;
    size_t secondSize = 0;
};

int nextOfParts(fz_context*, fz_stream* stm, size_t)
{
    const auto* parts = static_cast<const TwoParts*>(stm->state);
    const auto pos = size_t(stm->pos);
    const unsigned char* from = nullptr;
    size_t left = 0;
    if (pos < parts->firstSize) {
        from = parts->first + pos;
        left = parts->firstSize - pos;
    } else if (pos - parts->firstSize < parts->secondSize) {
        from = parts->second + (pos - parts->firstSize);
        left = parts->secondSize - (pos - parts->firstSize);
    }
    if (left == 0)
        return EOF;
    stm->rp = const_cast<unsigned char*>(from);
    stm->wp = stm->rp + left;
    stm->pos += int64_t(left);
    return *stm->rp++;
}

// fz_seek turns SEEK_CUR into SEEK_SET before it calls this.
void seekInParts(fz_context* ctx, fz_stream* stm, int64_t offset, int whence)
{
    const auto* parts = static_cast<const TwoParts*>(stm->state);
    const auto total = int64_t(parts->firstSize + parts->secondSize);
    const int64_t at = whence == SEEK_END ? total + offset : offset;
    if (at < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek before the start of the bytes");
    stm->pos = std::min(at, total);
    stm->rp = stm->wp = const_cast<unsigned char*>(parts->first);
}

void dropParts(fz_context*, void* state)
{
    delete static_cast<TwoParts*>(state);
}

// An object of the table of changes, and where the update holds it (ofs 0: it does not).
struct Written {
    int num = 0;
    int gen = 0;
    int64_t ofs = 0;
};

// The table of changes' entry for `num`.
pdf_xref_entry* changedEntry(pdf_document* doc, int num)
{
    for (pdf_xref_subsec* sub = doc->xref_sections[0].subsec; sub; sub = sub->next)
        if (num >= sub->start && num < sub->start + sub->len)
            return &sub->table[num - sub->start];
    return nullptr;
}

// Where the update holds each of `written` (left at 0 where it does not), read from the bytes
// and the update as a reader of the written file reads them. False where those do not read
// without repair, or their last section is not the update's.
bool findInUpdate(fz_context* ctx, const TwoParts& parts, std::vector<Written>* written, int64_t* startxref)
{
    auto* state = new TwoParts(parts);
    fz_stream* stm = nullptr;
    pdf_document* read = nullptr;
    Written* objects = written->data();
    const size_t count = written->size();
    const auto base = int64_t(parts.firstSize);
    const auto end = int64_t(parts.firstSize + parts.secondSize);
    int ok = 0;
    fz_var(state);
    fz_var(stm);
    fz_var(read);
    fz_var(ok);
    fz_try(ctx)
    {
        stm = fz_new_stream(ctx, state, nextOfParts, dropParts);
        state = nullptr;
        stm->seek = seekInParts;
        read = pdf_open_document_with_stream(ctx, stm);
        if (!read->repair_attempted && read->startxref >= base && read->startxref < end) {
            const int length = pdf_xref_len(ctx, read);
            for (size_t i = 0; i < count && !read->repair_attempted; ++i) {
                Written& object = objects[i];
                if (object.num >= length)
                    continue;
                const pdf_xref_entry* entry = pdf_get_xref_entry_no_null(ctx, read, object.num);
                if (entry->type == 'n' && entry->gen == object.gen && entry->ofs >= base && entry->ofs < end)
                    object.ofs = entry->ofs;
            }
            *startxref = read->startxref;
            ok = !read->repair_attempted;
        }
    }
    fz_always(ctx)
    {
        pdf_drop_document(ctx, read);
        fz_drop_stream(ctx, stm);
    }
    fz_catch(ctx) ok = 0;
    delete state;
    return ok;
}

} // namespace

size_t newObjectsHeld(pdf_document* doc)
{
    if (!doc || doc->num_incremental_sections != 1 || doc->xref_base != 0)
        return 0;
    // A parsed object's own size is not known; a small dictionary takes about this much.
    constexpr size_t kParsedObject = 256;
    size_t held = 0;
    for (const pdf_xref_subsec* sub = doc->xref_sections[0].subsec; sub; sub = sub->next)
        for (int k = 0; k < sub->len; ++k)
            if (const pdf_xref_entry& entry = sub->table[k];
                sub->start + k > 0 && entry.type == 'n' && !isInReadFile(doc, sub->start + k))
                held += kParsedObject + (entry.stm_buf ? entry.stm_buf->len : 0);
    return held;
}

int newObjectNumbers(pdf_document* doc)
{
    if (!doc || doc->num_incremental_sections != 1 || doc->num_xref_sections < 2)
        return 0;
    int read = 0;
    for (int s = 1; s < doc->num_xref_sections; ++s)
        read = std::max(read, doc->xref_sections[s].num_objects);
    return std::max(0, doc->xref_sections[0].num_objects - read);
}

int adoptAppendedUpdate(fz_context* ctx, pdf_document* doc, const unsigned char* base, size_t baseSize,
                        const unsigned char* update, size_t updateSize, const std::function<bool()>& keepBytes)
{
    // Only the plain state of an open document: an encrypted one writes its objects encrypted,
    // which the written file's check alone vouches for.
    if (!doc || doc->num_incremental_sections != 1 || doc->xref_base != 0 || doc->local_xref_nesting > 0
        || doc->repair_attempted || doc->save_in_progress || doc->journal || doc->crypt
        || doc->file_size != int64_t(baseSize) || updateSize == 0)
        return -1;
    // Only objects made since opening: one of the file that was changed stays among the changes,
    // where the check of a written file looks for what a save changed.
    std::vector<Written> written;
    for (const pdf_xref_subsec* sub = doc->xref_sections[0].subsec; sub; sub = sub->next)
        for (int k = 0; k < sub->len; ++k)
            if (const pdf_xref_entry& entry = sub->table[k];
                sub->start + k > 0 && entry.type == 'n' && !isInReadFile(doc, sub->start + k))
                written.push_back({sub->start + k, entry.gen, 0});
    int64_t startxref = 0;
    if (!findInUpdate(ctx, {base, baseSize, update, updateSize}, &written, &startxref))
        return -1;
    written.erase(std::remove_if(written.begin(), written.end(), [](const Written& w) { return w.ofs == 0; }),
                  written.end());
    if (written.empty())
        return -1;
    const int lowest = written.front().num;
    const int highest = written.back().num;

    // Everything that can fail comes before the bytes are taken; once they are, the document
    // reads from them and its table must say so.
    pdf_xref_subsec* sub = nullptr;
    pdf_xref_entry* table = nullptr;
    pdf_obj* trailer = nullptr;
    fz_var(sub);
    fz_var(table);
    fz_var(trailer);
    const bool made = tryMu(ctx, [&] {
        table = static_cast<pdf_xref_entry*>(fz_calloc(ctx, size_t(highest - lowest + 1), sizeof(pdf_xref_entry)));
        sub = fz_malloc_struct(ctx, pdf_xref_subsec);
        trailer = pdf_copy_dict(ctx, pdf_trailer(ctx, doc));
        doc->xref_sections = fz_realloc_array(ctx, doc->xref_sections, doc->num_xref_sections + 1, pdf_xref);
    });
    if (!made || !keepBytes()) {
        fz_free(ctx, table);
        fz_free(ctx, sub);
        pdf_drop_obj(ctx, trailer);
        return -1;
    }

    // The update's section goes between the table of changes and the file's own sections.
    std::memmove(&doc->xref_sections[2], &doc->xref_sections[1], size_t(doc->num_xref_sections - 1) * sizeof(pdf_xref));
    pdf_xref& section = doc->xref_sections[1];
    section = pdf_xref{};
    section.num_objects = highest + 1;
    section.subsec = sub;
    section.trailer = trailer;
    section.end_ofs = int64_t(baseSize + updateSize);
    sub->next = nullptr;
    sub->start = lowest;
    sub->len = highest - lowest + 1;
    sub->table = table;
    ++doc->num_xref_sections;

    int released = 0;
    for (const Written& object : written) {
        pdf_xref_entry& entry = table[object.num - lowest];
        entry.type = 'n';
        entry.gen = (unsigned short)object.gen;
        entry.num = object.num;
        entry.ofs = object.ofs;
        // An object something else holds stays among the changes, as it is (the next update holds
        // it again); the others are read from the update when next wanted.
        pdf_xref_entry* changed = changedEntry(doc, object.num);
        if (!changed || (changed->obj && pdf_obj_refs(ctx, changed->obj) > 1))
            continue;
        pdf_drop_obj(ctx, changed->obj);
        fz_drop_buffer(ctx, changed->stm_buf);
        *changed = pdf_xref_entry{};
        ++released;
    }
    // Where each object was last found is only a place to start looking: the sections behind the
    // new one moved.
    std::fill(doc->xref_index, doc->xref_index + doc->max_xref_len, 0);
    doc->file_size = int64_t(baseSize + updateSize);
    doc->startxref = startxref;
    return released;
}

} // namespace zvmu

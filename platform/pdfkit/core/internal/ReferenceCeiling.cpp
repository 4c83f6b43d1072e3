// The highest object number a document's file refers to, and new objects numbered above it.
#include "pdfkit/core/internal/ReferenceCeiling.h"

#include "pdfkit/core/internal/MuTry.h"

#include <algorithm>
#include <climits>

namespace zvmu {

namespace {

// How far past the table's end new objects may be pushed: a reference further out than this (a
// number a byte flip made huge) would cost the table 40 bytes a number in between, and no session
// makes that many objects to reach it.
constexpr int kFarthestReserved = 1 << 20;

void noteNumber(int64_t num, int* highest)
{
    if (num > 0 && num <= INT_MAX && num > *highest)
        *highest = int(num);
}

// Reads tokens until the object ends (at "endobj" or "stream" unless `whole`, at the end of the
// data, or at a token that is no PDF), noting the number of every reference "num gen R".
// Throws: only inside fz_try.
void lexReferences(fz_context* ctx, fz_stream* stm, pdf_lexbuf* buf, bool whole, int* highest)
{
    int64_t older = -1;
    int64_t last = -1;
    for (;;) {
        const pdf_token token = pdf_lex(ctx, stm, buf);
        if (token == PDF_TOK_EOF || token == PDF_TOK_ERROR)
            return;
        if (!whole && (token == PDF_TOK_ENDOBJ || token == PDF_TOK_STREAM))
            return;
        if (token == PDF_TOK_R && older >= 0 && last >= 0)
            noteNumber(older, highest);
        older = last;
        last = token == PDF_TOK_INT ? buf->i : -1;
    }
}

// The references of an object already parsed (or changed since): its value, walked without
// following any reference. Does not throw.
void walkReferences(fz_context* ctx, pdf_obj* obj, int* highest)
{
    std::vector<pdf_obj*> pending{obj};
    while (!pending.empty()) {
        pdf_obj* item = pending.back();
        pending.pop_back();
        if (pdf_is_indirect(ctx, item)) {
            noteNumber(pdf_to_num(ctx, item), highest);
        } else if (pdf_is_array(ctx, item)) {
            for (int i = 0, n = pdf_array_len(ctx, item); i < n; ++i)
                pending.push_back(pdf_array_get(ctx, item, i));
        } else if (pdf_is_dict(ctx, item)) {
            for (int i = 0, n = pdf_dict_len(ctx, item); i < n; ++i)
                pending.push_back(pdf_dict_get_val(ctx, item, i));
        }
    }
}

// What object `num` is, without parsing it: its entry (null where it has none), copied out.
bool entryOf(fz_context* ctx, pdf_document* doc, int num, pdf_xref_entry* out)
{
    pdf_xref_entry* entry = nullptr;
    fz_var(entry);
    if (!tryMu(ctx, [&] { entry = pdf_get_xref_entry(ctx, doc, num); }) || !entry)
        return false;
    *out = *entry;
    return true;
}

// The file's object at `offset`. Throws: only inside fz_try.
void lexObjectAt(fz_context* ctx, pdf_document* doc, int64_t offset, pdf_lexbuf* buf, int* highest)
{
    fz_seek(ctx, doc->file, offset, SEEK_SET);
    lexReferences(ctx, doc->file, buf, false, highest);
}

// Every object of object stream `num`, decoded. Throws: only inside fz_try.
void lexObjectStream(fz_context* ctx, pdf_document* doc, int num, pdf_lexbuf* buf, int* highest)
{
    fz_stream* stm = pdf_open_stream_number(ctx, doc, num);
    fz_try(ctx) lexReferences(ctx, stm, buf, true, highest);
    fz_always(ctx) fz_drop_stream(ctx, stm);
    fz_catch(ctx) fz_rethrow(ctx);
}

} // namespace

void readReferences(fz_context* ctx, pdf_document* doc, ReferenceScan* scan, int count)
{
    if (scan->done)
        return;
    if (scan->end < 0) {
        scan->end = pdf_xref_len(ctx, doc);
        tryMu(ctx, [&] { walkReferences(ctx, pdf_trailer(ctx, doc), &scan->highest); });
    }
    pdf_lexbuf buf;
    pdf_lexbuf_init(ctx, &buf, PDF_LEXBUF_SMALL);
    // A table that a late repair made shorter has no entries past its new end.
    const int end = std::min(scan->end, pdf_xref_len(ctx, doc));
    int highest = scan->highest;
    for (int read = 0; read < count && scan->next < end; ++read) {
        const int num = scan->next++;
        pdf_xref_entry entry{};
        if (!entryOf(ctx, doc, num, &entry))
            continue;
        if (entry.obj) {
            walkReferences(ctx, entry.obj, &highest);
        } else if (entry.type == 'n' && entry.ofs > 0 && doc->file) {
            tryMu(ctx, [&] { lexObjectAt(ctx, doc, entry.ofs, &buf, &highest); });
        } else if (entry.type == 'o' && entry.ofs > 0 && entry.ofs < end) {
            const auto stream = size_t(entry.ofs);
            if (scan->objectStreamsRead.size() <= stream)
                scan->objectStreamsRead.resize(size_t(end), 0);
            if (!std::exchange(scan->objectStreamsRead[stream], 1))
                tryMu(ctx, [&] { lexObjectStream(ctx, doc, int(stream), &buf, &highest); });
        }
    }
    scan->highest = highest;
    pdf_lexbuf_fin(ctx, &buf);
    if (scan->next >= end) {
        scan->done = true;
        scan->objectStreamsRead = {};
    }
}

namespace {

ReferenceScan* scanOf(DocCore* core)
{
    if (!core->referenceScan)
        core->referenceScan = std::make_unique<ReferenceScan>();
    return core->referenceScan.get();
}

} // namespace

void noteLooksFirstRead(fz_context* ctx, DocCore* core, pdf_obj* page)
{
    const int num = pdf_to_num(ctx, page);
    auto& looks = scanOf(core)->looksFirstRead;
    if (num <= 0 || looks.contains(num))
        return;
    PageLooks read;
    if (readPageLooks(ctx, page, &read))
        looks.emplace(num, std::move(read));
}

void numberNewObjectsAboveReferences(fz_context* ctx, DocCore* core)
{
    ReferenceScan* scan = scanOf(core);
    if (scan->numbered)
        return;
    pdf_document* doc = core->doc;
    while (!scan->done)
        readReferences(ctx, doc, scan, INT_MAX);
    const int length = pdf_xref_len(ctx, doc);
    if (scan->highest >= length) {
        // The table grows to the highest number referred to, the entries in between empty: they
        // read as the file's own (none), a save writes none of them, and the next new object
        // takes the number after it.
        const int last = std::min({scan->highest, length + kFarthestReserved, PDF_MAX_OBJECT_NUMBER - 1});
        tryMu(ctx, [&] { pdf_get_incremental_xref_entry(ctx, doc, last); });
    }
    scan->numbered = true;
}

} // namespace zvmu

// Letting MuPDF's parsed page dictionaries, and the objects parsed beside them, go once their
// pages have been read.
//
// MuPDF keeps every object it parses for the life of the document, in its cross-reference table.
// Building the page maps parses every page dictionary, so a long document keeps them all (some
// 800 bytes a page of a typical file, 40 MB at 48,000 pages) although only the pages shown are
// used again. Where the pages lie in object streams, parsing one parses every object of its stream
// (MuPDF keeps them all): in the R reference manual that is nearly all of its 56,000 objects,
// some 40 MB, for a document of 2,415 pages. An object is let go only when nothing could lose by
// it: read from the file as it stands there (never changed since, so parsing it again gives it
// back), held by nothing but the table (no page, annotation or store entry holds it), not a node
// of the page tree, and only with the document's lock held, where no other thread can be holding
// it borrowed.
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/MuTry.h"

#include <malloc.h>

#include <algorithm>
#include <mutex>
#include <thread>

namespace zvmu {

namespace {

// The entry MuPDF resolves `num` to, when it is one of the file's own sections rather than the
// document's changes; null otherwise.
pdf_xref_entry* fileEntry(pdf_document* doc, int num)
{
    for (int i = doc->xref_base; i < doc->num_xref_sections; ++i) {
        for (pdf_xref_subsec* sub = doc->xref_sections[i].subsec; sub; sub = sub->next) {
            if (num < sub->start || num >= sub->start + sub->len)
                continue;
            pdf_xref_entry* entry = &sub->table[num - sub->start];
            if (entry->type == 0)
                continue;
            return i >= doc->num_incremental_sections ? entry : nullptr;
        }
    }
    return nullptr;
}

bool isPage(fz_context* ctx, pdf_obj* obj)
{
    int page = 0;
    fz_var(page);
    tryMu(ctx, [&] { page = pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), PDF_NAME(Page)); });
    return page;
}

// A node of the page tree. Every page looks its inherited entries up through the nodes above it,
// so one let go is parsed again at the next page read; in a flat tree that node lists every page
// (some 15 ms to parse at 48,000 pages, under the document's lock). The nodes are few and small
// beside the pages: they stay. A node may lack its /Type; anything with /Kids is taken for one,
// so the nodes of a form's fields and of name trees stay too.
bool isPageTreeNode(fz_context* ctx, pdf_obj* obj)
{
    int node = 0;
    fz_var(node);
    tryMu(ctx, [&] {
        node = pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), PDF_NAME(Pages))
               || pdf_is_array(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Kids)));
    });
    return node;
}

// A repaired document changes objects where they were read, a saving one is being written, and an
// appearance being made holds objects of its own: none of them is a quiet moment.
bool isQuiet(const pdf_document* doc)
{
    return doc && !doc->repair_attempted && !doc->save_in_progress && !doc->journal && doc->xref_base == 0
           && doc->local_xref_nesting <= 0;
}

// Lets object `num` go where only the table holds it, as the file has it.
bool releaseIfUnheld(fz_context* ctx, pdf_document* doc, int num)
{
    pdf_xref_entry* entry = fileEntry(doc, num);
    if (!entry || !entry->obj || entry->stm_buf || (entry->type != 'n' && entry->type != 'o'))
        return false;
    if (pdf_obj_refs(ctx, entry->obj) != 1 || pdf_obj_is_dirty(ctx, entry->obj) || isPageTreeNode(ctx, entry->obj))
        return false;
    pdf_drop_obj(ctx, entry->obj);
    entry->obj = nullptr;
    return true;
}

} // namespace

int releaseParsedPages(fz_context* ctx, pdf_document* doc, int from, int count)
{
    if (!isQuiet(doc) || !doc->fwd_page_map)
        return 0;
    int released = 0;
    const int end = count < 0 ? doc->map_page_count : std::min(doc->map_page_count, std::max(0, from) + count);
    for (int i = std::max(0, from); i < end; ++i)
        if (const int num = doc->fwd_page_map[i]; num > 0 && releaseIfUnheld(ctx, doc, num))
            ++released;
    return released;
}

int releaseParsedObjects(fz_context* ctx, pdf_document* doc, int from, int count)
{
    if (!isQuiet(doc))
        return 0;
    int released = 0;
    const int length = pdf_xref_len(ctx, doc);
    const int end = count < 0 ? length : std::min(length, std::max(0, from) + count);
    for (int num = std::max(1, from); num < end; ++num)
        if (releaseIfUnheld(ctx, doc, num))
            ++released;
    return released;
}

bool releaseParsedObject(fz_context* ctx, pdf_document* doc, int num)
{
    return isQuiet(doc) && releaseIfUnheld(ctx, doc, num);
}

void forgetParsed(fz_context* c, pdf_document* doc, int from, int to)
{
    for (int i = 0; i < doc->num_xref_sections; ++i)
        for (pdf_xref_subsec* sub = doc->xref_sections[i].subsec; sub; sub = sub->next) {
            const int start = std::max(from, sub->start), end = std::min(to, sub->start + sub->len);
            for (int num = start; num < end; ++num) {
                pdf_xref_entry& entry = sub->table[num - sub->start];
                if (entry.obj) {
                    pdf_drop_obj(c, entry.obj);
                    entry.obj = nullptr;
                }
            }
        }
}

int releaseParsedObjectsInHolds(DocCore* core, const std::function<bool()>& goOn)
{
    // Each hold is a moment when nothing holds an object borrowed, and a wait for the main thread
    // if it wants the document.
    constexpr int kObjectsReleasedAHold = 4096;
    int released = 0;
    for (int from = 0;; from += kObjectsReleasedAHold) {
        while (core->mutex.mainThreadWaiting())
            std::this_thread::yield();
        std::lock_guard lock(core->mutex);
        if ((goOn && !goOn()) || from >= pdf_xref_len(ctx(), core->doc))
            break;
        released += releaseParsedObjects(ctx(), core->doc, from, kObjectsReleasedAHold);
    }
    return released;
}

int parseEveryObject(fz_context* ctx, pdf_document* doc)
{
    int parsed = 0;
    const int length = pdf_xref_len(ctx, doc);
    // A damaged object is passed over here; it is parsed again, and refused, where it is used.
    for (int num = 1; num < length; ++num)
        if (tryMu(ctx, [&] { pdf_drop_obj(ctx, pdf_load_object(ctx, doc, num)); }))
            ++parsed;
    return parsed;
}

void returnFreedMemory()
{
#ifdef __GLIBC__
    // The C library keeps freed memory in its heaps for later use and gives back only what ends
    // a heap; the dictionaries lie between blocks still in use, so their pages stay resident
    // until asked for.
    malloc_trim(0);
#endif
}

namespace {

// How many objects parsed in any section of the document's table `counted` answers true for.
template <class Counted>
int countParsed(pdf_document* doc, Counted counted)
{
    int parsed = 0;
    for (int s = 0; doc && s < doc->num_xref_sections; ++s)
        for (pdf_xref_subsec* sub = doc->xref_sections[s].subsec; sub; sub = sub->next)
            for (int i = 0; i < sub->len; ++i)
                if (pdf_obj* obj = sub->table[i].obj; obj && counted(obj))
                    ++parsed;
    return parsed;
}

} // namespace

int parsedPageObjects(fz_context* ctx, pdf_document* doc)
{
    return countParsed(doc, [ctx](pdf_obj* obj) { return isPage(ctx, obj); });
}

int parsedPageTreeNodes(fz_context* ctx, pdf_document* doc)
{
    return countParsed(doc, [ctx](pdf_obj* obj) { return isPageTreeNode(ctx, obj); });
}

int parsedObjects(fz_context*, pdf_document* doc)
{
    return countParsed(doc, [](pdf_obj*) { return true; });
}

} // namespace zvmu

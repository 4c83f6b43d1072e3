#include "pdfkit/core/internal/StreamOnlyContents.h"

#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/MuTry.h"
#include "pdfkit/core/internal/XrefSections.h"

#include <vector>

namespace zvmu {

namespace {

// A new reference (drop it) to the object `ref` names, with the object's own generation, where
// `ref` gives another: MuPDF resolves a reference by its number alone, other readers (qpdf) find
// nothing under a generation the object does not have. Null where `ref` is no such reference.
// Throws as MuPDF does: only inside fz_try.
pdf_obj* withObjectsGeneration(fz_context* c, pdf_obj* ref)
{
    if (!pdf_is_indirect(c, ref))
        return nullptr;
    pdf_document* doc = pdf_get_indirect_document(c, ref);
    const int num = pdf_to_num(c, ref);
    if (!doc || num <= 0 || num >= pdf_xref_len(c, doc))
        return nullptr;
    const pdf_xref_entry* entry = pdf_get_xref_entry(c, doc, num);
    if (!entry || (entry->type != 'n' && entry->type != 'o'))
        return nullptr;
    // An object in an object stream has generation 0; its entry holds its place in the stream.
    const int generation = entry->type == 'o' ? 0 : entry->gen;
    // A generation other than 0 in the file's table may be the damage itself, the object in the
    // file being of generation 0: it is written again with the update, table entry and object alike.
    if (generation != 0)
        pdf_xref_ensure_incremental_object(c, doc, num);
    return generation == pdf_to_gen(c, ref) ? nullptr : pdf_new_indirect(c, doc, num, generation);
}

// Throws as MuPDF does: only inside fz_try.
bool keepStreamsOf(fz_context* c, pdf_obj* page)
{
    if (!isPageDictionary(c, page))
        return false;
    pdf_obj* contents = pdf_dict_get(c, page, PDF_NAME(Contents));
    if (!contents)
        return false;
    if (pdf_is_stream(c, contents)) {
        pdf_obj* exact = withObjectsGeneration(c, contents);
        if (exact)
            pdf_dict_put_drop(c, page, PDF_NAME(Contents), exact);
        return exact != nullptr;
    }
    if (!pdf_is_array(c, contents)) {
        pdf_dict_del(c, page, PDF_NAME(Contents));
        return true;
    }
    bool changed = false;
    for (int i = pdf_array_len(c, contents) - 1; i >= 0; --i) {
        pdf_obj* item = pdf_array_get(c, contents, i);
        if (!pdf_is_stream(c, item)) {
            pdf_array_delete(c, contents, i);
            changed = true;
        } else if (pdf_obj* exact = withObjectsGeneration(c, item)) {
            pdf_array_put_drop(c, contents, i, exact);
            changed = true;
        }
    }
    return changed;
}

// The object `load` gives for `key` (a page index or an object number), its streams kept. One
// that cannot be loaded is not written either.
bool keepStreamsOfLoaded(fz_context* c, pdf_document* doc, int key, pdf_obj* (*load)(fz_context*, pdf_document*, int))
{
    pdf_obj* obj = nullptr;
    int changed = 0;
    fz_var(obj);
    fz_var(changed);
    fz_try(c)
    {
        obj = load(c, doc, key);
        changed = keepStreamsOf(c, obj);
    }
    fz_always(c) pdf_drop_obj(c, obj);
    fz_catch(c) changed = 0;
    return changed;
}

bool keepStreamsOfPage(fz_context* c, pdf_document* doc, int index)
{
    return keepStreamsOfLoaded(c, doc, index, lookupPageObject);
}

bool keepStreamsOfObject(fz_context* c, pdf_document* doc, int num)
{
    return keepStreamsOfLoaded(c, doc, num, pdf_load_object);
}

} // namespace

int keepOnlyStreamsInContents(fz_context* ctx, pdf_document* doc, bool everyPage)
{
    int changed = 0;
    if (everyPage) {
        MuError e;
        const int pages = countPages(ctx, doc, &e);
        if (pages < 0)
            return -1;
        // A lookup by index walks the tree from its root: a joined file's tree of thousands of
        // pages side by side was walked once per page (minutes for 48,000 pages). Mapped once for
        // the walk, each lookup is direct; a tree that cannot be mapped is walked as before.
        const bool mapped = doc->fwd_page_map != nullptr;
        if (!mapped && !tryMu(ctx, [&] { pdf_load_page_tree(ctx, doc); }))
            dropPageMaps(ctx, doc);
        for (int i = 0; i < pages; ++i)
            changed += keepStreamsOfPage(ctx, doc, i);
        if (!mapped)
            dropPageMaps(ctx, doc);
        return changed;
    }
    if (doc->num_incremental_sections <= 0 || doc->xref_base != 0)
        return 0;
    // Gathered first: the section's table is not walked while MuPDF changes objects in it.
    std::vector<int> numbers;
    for (const pdf_xref_subsec* sub = doc->xref_sections[0].subsec; sub; sub = sub->next)
        for (int k = 0; k < sub->len; ++k)
            if (sub->start + k > 0 && isInUse(sub->table[k]))
                numbers.push_back(sub->start + k);
    for (int num : numbers)
        changed += keepStreamsOfObject(ctx, doc, num);
    return changed;
}

} // namespace zvmu

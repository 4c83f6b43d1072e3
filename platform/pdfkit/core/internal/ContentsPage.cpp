#include "pdfkit/core/internal/ContentsPage.h"

#include "pdfkit/core/internal/MuOps.h"

namespace zvmu {

namespace {

// Forms nest inside forms; past this depth a damaged or hostile file gets the page group, which
// only costs a little drawing time.
constexpr int kMaxNesting = 64;

bool stateBlends(fz_context* ctx, pdf_obj* state)
{
    pdf_obj* mode = pdf_dict_get(ctx, state, PDF_NAME(BM));
    return mode && !pdf_name_eq(ctx, mode, PDF_NAME(Normal));
}

// Each indirect object is looked at once (`seen`), so shared resources cost nothing twice and
// cycles end.
bool blends(fz_context* ctx, pdf_obj* resources, pdf_mark_bits* seen, int depth)
{
    if (!resources || pdf_mark_bits_set(ctx, seen, resources))
        return false;
    if (depth > kMaxNesting)
        return true;
    pdf_obj* states = pdf_dict_get(ctx, resources, PDF_NAME(ExtGState));
    for (int i = 0, n = pdf_dict_len(ctx, states); i < n; ++i)
        if (stateBlends(ctx, pdf_dict_get_val(ctx, states, i)))
            return true;
    pdf_obj* patterns = pdf_dict_get(ctx, resources, PDF_NAME(Pattern));
    for (int i = 0, n = pdf_dict_len(ctx, patterns); i < n; ++i) {
        pdf_obj* pattern = pdf_dict_get_val(ctx, patterns, i);
        if (pdf_mark_bits_set(ctx, seen, pattern))
            continue;
        if (stateBlends(ctx, pdf_dict_get(ctx, pattern, PDF_NAME(ExtGState)))
            || blends(ctx, pdf_dict_get(ctx, pattern, PDF_NAME(Resources)), seen, depth + 1))
            return true;
    }
    pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    for (int i = 0, n = pdf_dict_len(ctx, xobjects); i < n; ++i) {
        pdf_obj* xobject = pdf_dict_get_val(ctx, xobjects, i);
        if (pdf_mark_bits_set(ctx, seen, xobject))
            continue;
        if (pdf_name_eq(ctx, pdf_dict_getp(ctx, xobject, "Group/S"), PDF_NAME(Transparency)))
            return true;
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, xobject, PDF_NAME(Subtype)), PDF_NAME(Image))
            && pdf_dict_get(ctx, xobject, PDF_NAME(SMask)))
            return true;
        if (blends(ctx, pdf_dict_get(ctx, xobject, PDF_NAME(Resources)), seen, depth + 1))
            return true;
    }
    return false;
}

void dropContentsPage(fz_context* ctx, fz_page* page)
{
    pdf_drop_obj(ctx, reinterpret_cast<pdf_page*>(page)->obj);
}

fz_rect boundContentsPage(fz_context* ctx, fz_page* page)
{
    return pdf_bound_page(ctx, reinterpret_cast<pdf_page*>(page));
}

void runContentsPage(fz_context* ctx, fz_page* page, fz_device* dev, fz_matrix ctm, fz_cookie* cookie)
{
    pdf_run_page_contents(ctx, reinterpret_cast<pdf_page*>(page), dev, ctm, cookie);
}

// Whether what these resources draw blends with what is under it (a blend mode other than
// Normal, a transparency group, a soft-masked image), looking through patterns and forms: MuPDF
// then draws the page inside a transparency group of its own.
bool resourcesUseBlending(fz_context* ctx, pdf_document* doc, pdf_obj* resources)
{
    pdf_mark_bits* seen = pdf_new_mark_bits(ctx, doc);
    bool found = false;
    fz_var(found);
    fz_try(ctx) found = blends(ctx, resources, seen, 0);
    fz_always(ctx) pdf_drop_mark_bits(ctx, seen);
    fz_catch(ctx) fz_rethrow(ctx);
    return found;
}

// The bare page made ready to draw its contents: as MuPDF's loader decides it from the page's own
// group and resources; a page whose resources cannot be read through gets the group, which is
// drawn the same over opaque paper.
pdf_page* withContents(fz_context* ctx, pdf_document* doc, pdf_page* page)
{
    pdf_obj* obj = page->obj;
    page->super.run_page_contents = runContentsPage;
    fz_try(ctx)
    {
        page->transparency = pdf_name_eq(ctx, pdf_dict_getp(ctx, obj, "Group/S"), PDF_NAME(Transparency))
                             || resourcesUseBlending(ctx, doc, pdf_page_resources(ctx, page));
    }
    fz_catch(ctx) page->transparency = 1;
    return page;
}

} // namespace

pdf_page* newBarePage(fz_context* ctx, pdf_document* doc, int index, void (*drop)(fz_context*, fz_page*))
{
    if (index < 0 || index >= pdf_count_pages(ctx, doc))
        fz_throw(ctx, FZ_ERROR_GENERIC, "invalid page number: %d", index + 1);
    mendParentChainAt(ctx, doc, index);
    return newBarePageOf(ctx, doc, lookupPageObject(ctx, doc, index), index, drop);
}

pdf_page* newBarePageOf(fz_context* ctx, pdf_document* doc, pdf_obj* obj, int index,
                        void (*drop)(fz_context*, fz_page*))
{
    pdf_page* page = nullptr;
    fz_var(page);
    fz_try(ctx) page = fz_new_derived_page(ctx, pdf_page, &doc->super);
    fz_catch(ctx)
    {
        pdf_drop_obj(ctx, obj);
        fz_rethrow(ctx);
    }
    page->doc = doc;
    page->obj = obj;
    page->super.number = index;
    page->super.drop_page = drop;
    page->super.bound_page = boundContentsPage;
    page->annot_tailp = &page->annots;
    page->widget_tailp = &page->widgets;
    return page;
}

pdf_page* loadContentsPage(fz_context* ctx, pdf_document* doc, int index)
{
    return withContents(ctx, doc, newBarePage(ctx, doc, index, dropContentsPage));
}

pdf_page* loadContentsPageOf(fz_context* ctx, pdf_document* doc, pdf_obj* obj, int index)
{
    return withContents(ctx, doc, newBarePageOf(ctx, doc, pdf_keep_obj(ctx, obj), index, dropContentsPage));
}

} // namespace zvmu

/*
 * Builds a page that carries a chosen subset of its annotations. Both public loaders hand a
 * picking callback to one shared routine, which makes a bare page, lets the callback fill a
 * temporary array, and runs MuPDF's annotation loader on that array instead of the page's /Annots.
 * The caller owns the result, and errors travel on as MuPDF exceptions.
 */
#include "pdfkit/core/internal/AnnotPage.h"

#include "pdfkit/core/internal/ContentsPage.h"

// MuPDF's own loader for a page's annotations (pdf-annot.c), which its public headers leave out.
extern "C" {
void pdf_load_annots(fz_context* ctx, pdf_page* page, pdf_obj* annots);
void pdf_drop_annots(fz_context* ctx, pdf_annot* annots);
void pdf_drop_widgets(fz_context* ctx, pdf_annot* widgets);
}

namespace zvmu {

namespace {

void dropAnnotPage(fz_context* ctx, fz_page* base)
{
    auto* page = reinterpret_cast<pdf_page*>(base);
    pdf_drop_annots(ctx, page->annots);
    pdf_drop_widgets(ctx, page->widgets);
    pdf_drop_obj(ctx, page->obj);
}

// Loads the annotations `pick` chooses from the page's /Annots into a bare page of its own.
template <class Pick>
pdf_page* loadPicked(fz_context* ctx, pdf_document* doc, int index, Pick pick)
{
    pdf_page* page = newBarePage(ctx, doc, index, dropAnnotPage);
    pdf_obj* picked = nullptr;
    // Assigned inside fz_try and read in fz_always, so its value must survive the longjmp of a
    // throw.
    fz_var(picked);
    fz_try(ctx)
    {
        picked = pdf_new_array(ctx, doc, 4);
        pick(page, picked);
        if (pdf_array_len(ctx, picked) > 0)
            pdf_load_annots(ctx, page, picked);
    }
    fz_always(ctx) pdf_drop_obj(ctx, picked);
    fz_catch(ctx)
    {
        // The caller never receives the page when picking or loading throws, so it is released
        // here before the error goes on.
        fz_drop_page(ctx, &page->super);
        fz_rethrow(ctx);
    }
    return page;
}

} // namespace

pdf_page* loadAnnotPage(fz_context* ctx, pdf_document* doc, int index, pdf_obj* annot)
{
    return loadPicked(ctx, doc, index, [&](pdf_page*, pdf_obj* picked) {
        if (annot)
            pdf_array_push(ctx, picked, annot);
    });
}

pdf_page* loadAnnotPageIn(fz_context* ctx, pdf_document* doc, int index, fz_rect area)
{
    return loadPicked(ctx, doc, index, [&](pdf_page* page, pdf_obj* picked) {
        fz_matrix ctm;
        // /Rect is in PDF user space and `area` in page space; this matrix brings the first into
        // the second before they are intersected.
        pdf_page_obj_transform(ctx, page->obj, nullptr, &ctm);
        pdf_obj* annots = pdf_dict_get(ctx, page->obj, PDF_NAME(Annots));
        const int count = pdf_array_len(ctx, annots);
        for (int i = 0; i < count; ++i) {
            pdf_obj* annot = pdf_array_get(ctx, annots, i);
            pdf_obj* rect = pdf_dict_get(ctx, annot, PDF_NAME(Rect));
            if (pdf_array_len(ctx, rect) == 4
                && fz_is_empty_rect(fz_intersect_rect(fz_transform_rect(pdf_to_rect(ctx, rect), ctm), area)))
                continue;
            pdf_array_push(ctx, picked, annot);
        }
    });
}

} // namespace zvmu

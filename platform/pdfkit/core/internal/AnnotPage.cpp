#include "pdfkit/core/internal/AnnotPage.h"

#include "pdfkit/core/internal/MuOps.h"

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

fz_rect boundAnnotPage(fz_context* ctx, fz_page* page)
{
    return pdf_bound_page(ctx, reinterpret_cast<pdf_page*>(page));
}

} // namespace

pdf_page* loadAnnotPage(fz_context* ctx, pdf_document* doc, int index, pdf_obj* annot)
{
    if (index < 0 || index >= pdf_count_pages(ctx, doc))
        fz_throw(ctx, FZ_ERROR_GENERIC, "invalid page number: %d", index + 1);
    pdf_obj* obj = lookupPageObject(ctx, doc, index);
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
    page->super.drop_page = dropAnnotPage;
    page->super.bound_page = boundAnnotPage;
    page->annot_tailp = &page->annots;
    page->widget_tailp = &page->widgets;
    if (!annot)
        return page;
    pdf_obj* one = nullptr;
    fz_var(one);
    fz_try(ctx)
    {
        one = pdf_new_array(ctx, doc, 1);
        pdf_array_push(ctx, one, annot);
        pdf_load_annots(ctx, page, one);
    }
    fz_always(ctx) pdf_drop_obj(ctx, one);
    fz_catch(ctx)
    {
        fz_drop_page(ctx, &page->super);
        fz_rethrow(ctx);
    }
    return page;
}

} // namespace zvmu

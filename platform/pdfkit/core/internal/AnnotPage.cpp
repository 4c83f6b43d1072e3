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

} // namespace

pdf_page* loadAnnotPage(fz_context* ctx, pdf_document* doc, int index, pdf_obj* annot)
{
    pdf_page* page = newBarePage(ctx, doc, index, dropAnnotPage);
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

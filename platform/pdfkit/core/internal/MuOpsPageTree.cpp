// Edits of the page tree and of a page's own entries.
#include "pdfkit/core/internal/MuOps.h"

#include "pdfkit/core/internal/MuTry.h"

namespace zvmu {

bool insertPageObject(fz_context* ctx, pdf_document* doc, int at, pdf_obj* page, MuError* e)
{
    return tryMu(
        ctx,
        [&] {
            pdf_insert_page(ctx, doc, at, page);
            dropPageMaps(ctx, doc);
        },
        e);
}

bool deletePage(fz_context* ctx, pdf_document* doc, int at, MuError* e, int* removed)
{
    int ok = 1;
    pdf_obj* page = nullptr;
    fz_var(page);
    fz_try(ctx)
    {
        page = lookupPageObject(ctx, doc, at);
        if (removed)
            *removed = pdf_is_indirect(ctx, page) ? pdf_to_num(ctx, page) : pdf_obj_parent_num(ctx, page);
        pdf_delete_page(ctx, doc, at);
        pdf_dict_del(ctx, page, PDF_NAME(Parent));
        dropPageMaps(ctx, doc);
    }
    fz_always(ctx) pdf_drop_obj(ctx, page);
    fz_catch(ctx)
    {
        e->set(ctx);
        ok = 0;
    }
    return ok;
}

void flattenInheritable(fz_context* ctx, pdf_obj* page)
{
    fz_try(ctx) pdf_flatten_inheritable_page_items(ctx, page);
    fz_catch(ctx) fz_warn(ctx, "cannot copy inherited page attributes: %s", fz_caught_message(ctx));
}

bool setPageInt(fz_context* ctx, pdf_obj* page, pdf_obj* key, int value, MuError* e)
{
    return tryMu(
        ctx, [&] { pdf_dict_put_int(ctx, page, key, value); }, e);
}

bool setPageRect(fz_context* ctx, pdf_obj* page, pdf_obj* key, fz_rect r, MuError* e)
{
    return tryMu(
        ctx, [&] { pdf_dict_put_rect(ctx, page, key, r); }, e);
}

} // namespace zvmu

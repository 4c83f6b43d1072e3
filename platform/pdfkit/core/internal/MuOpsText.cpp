// Text of a page, from a display list or straight from its contents.
#include "pdfkit/core/internal/MuOps.h"

#include "pdfkit/core/internal/ContentsPage.h"

#include <cstring>

namespace zvmu {

fz_stext_page* extractText(fz_context* ctx, fz_display_list* list, MuError* e)
{
    fz_stext_page* text = nullptr;
    fz_var(text);
    fz_try(ctx)
    {
        fz_stext_options opts;
        memset(&opts, 0, sizeof opts);
        opts.flags = FZ_STEXT_MEDIABOX_CLIP;
        text = fz_new_stext_page_from_display_list(ctx, list, &opts);
    }
    fz_catch(ctx)
    {
        e->set(ctx);
        text = nullptr;
    }
    return text;
}

fz_stext_page* extractPageText(fz_context* ctx, pdf_document* doc, int number, MuError* e, fz_cookie* cookie)
{
    pdf_page* page = nullptr;
    fz_stext_page* text = nullptr;
    fz_device* dev = nullptr;
    fz_var(page);
    fz_var(text);
    fz_var(dev);
    fz_try(ctx)
    {
        fz_stext_options opts;
        memset(&opts, 0, sizeof opts);
        opts.flags = FZ_STEXT_MEDIABOX_CLIP;
        page = loadContentsPage(ctx, doc, number);
        text = fz_new_stext_page(ctx, pdf_bound_page(ctx, page));
        dev = fz_new_stext_device(ctx, text, &opts);
        pdf_run_page_contents(ctx, page, dev, fz_identity, cookie);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
        fz_drop_page(ctx, (fz_page*)page);
    }
    fz_catch(ctx)
    {
        e->set(ctx);
        fz_drop_stext_page(ctx, text);
        text = nullptr;
    }
    return text;
}

} // namespace zvmu

// Text of a page, from a display list or straight from its contents.
#include "pdfkit/core/internal/MuOps.h"

#include "pdfkit/core/internal/ContentsPage.h"
#include "pdfkit/core/internal/MuTry.h"

#include <cstring>

namespace zvmu {

namespace {

template <typename Load>
fz_stext_page* extractText(fz_context* ctx, Load load, fz_cookie* cookie, MuError* e)
{
    fz_stext_options opts;
    memset(&opts, 0, sizeof opts);
    opts.flags = FZ_STEXT_MEDIABOX_CLIP;
    auto begin = [&](pdf_page* page, fz_stext_page** text) {
        *text = fz_new_stext_page(ctx, pdf_bound_page(ctx, page));
        return fz_new_stext_device(ctx, *text, &opts);
    };
    auto draw = [&](pdf_page* page, fz_device* dev) { pdf_run_page_contents(ctx, page, dev, fz_identity, cookie); };
    return drawPageInto<fz_stext_page>(ctx, load, begin, draw, fz_drop_stext_page, e);
}

} // namespace

fz_stext_page* extractPageText(fz_context* ctx, pdf_document* doc, int number, MuError* e, fz_cookie* cookie)
{
    return extractText(
        ctx, [&] { return loadContentsPage(ctx, doc, number); }, cookie, e);
}

fz_stext_page* extractPageTextOf(fz_context* ctx, pdf_document* doc, pdf_obj* page, int number, MuError* e)
{
    return extractText(
        ctx, [&] { return loadContentsPageOf(ctx, doc, page, number); }, nullptr, e);
}

} // namespace zvmu

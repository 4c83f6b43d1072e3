// Appearances the program draws itself: a one-page PDF becomes the annotation's /AP /N form.
#include "pdfkit/core/internal/AnnotationIO.h"
#include "pdfkit/core/internal/MuOps.h"

#include <cmath>

using zvmu::MuError;

namespace zvannotio {

namespace {

// The appearance's own key for how far the model's bounds lie inside /Rect (left, bottom,
// right, top). It lives on the form, so a program that replaces the appearance drops it too.
const char* const kInsetKey = "ZVInset";

// The page's content streams, one after the other.
fz_buffer* pageContents(fz_context* ctx, pdf_obj* page)
{
    pdf_obj* contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
    if (pdf_is_stream(ctx, contents))
        return pdf_load_stream(ctx, contents);
    fz_buffer* all = fz_new_buffer(ctx, 1024);
    fz_try(ctx)
    {
        for (int i = 0, n = pdf_array_len(ctx, contents); i < n; ++i) {
            pdf_obj* part = pdf_array_get(ctx, contents, i);
            if (!pdf_is_stream(ctx, part))
                continue;
            fz_buffer* piece = pdf_load_stream(ctx, part);
            fz_append_buffer(ctx, all, piece);
            fz_append_byte(ctx, all, '\n');
            fz_drop_buffer(ctx, piece);
        }
    }
    fz_catch(ctx)
    {
        fz_drop_buffer(ctx, all);
        fz_rethrow(ctx);
    }
    return all;
}

bool usable(fz_rect r)
{
    return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1) && r.x1 > r.x0
           && r.y1 > r.y0;
}

// The part of a page of whole points that stands for `rect`: the page's top-left corner, of
// `rect`'s size where the page is less than a point larger. Stretched over /Rect, the rest
// would squeeze the look; left out, /Rect need not reach past where the look was meant to go.
fz_rect wholePointsCut(fz_rect box, fz_rect rect)
{
    const float width = rect.x1 - rect.x0;
    const float height = rect.y1 - rect.y0;
    if (box.x1 - box.x0 > width && box.x1 - box.x0 < width + 1)
        box.x1 = box.x0 + width;
    if (box.y1 - box.y0 > height && box.y1 - box.y0 < height + 1)
        box.y0 = box.y1 - height;
    return box;
}

} // namespace

fz_rect boundsInsideAppearance(fz_context* ctx, pdf_obj* annot, fz_rect rect)
{
    pdf_obj* inset = pdf_dict_gets(ctx, pdf_dict_getp(ctx, annot, "AP/N"), kInsetKey);
    if (pdf_array_len(ctx, inset) != 4)
        return rect;
    float v[4];
    for (int i = 0; i < 4; ++i) {
        pdf_obj* number = pdf_array_get(ctx, inset, i);
        v[i] = pdf_to_real(ctx, number);
        if (!pdf_is_number(ctx, number) || !(v[i] >= 0) || !std::isfinite(v[i]))
            return rect;
    }
    const fz_rect inner = fz_make_rect(rect.x0 + v[0], rect.y0 + v[1], rect.x1 - v[2], rect.y1 - v[3]);
    return inner.x1 >= inner.x0 && inner.y1 >= inner.y0 ? inner : rect;
}

bool installAppearance(fz_context* ctx, pdf_document* doc, pdf_obj* annot, const unsigned char* data, size_t size,
                       fz_rect rect, fz_rect bounds, MuError* e, int addFlags)
{
    if (!usable(rect)
        || !(bounds.x0 >= rect.x0 && bounds.y0 >= rect.y0 && bounds.x1 <= rect.x1 && bounds.y1 <= rect.y1)) {
        e->set("the appearance's rectangle is empty or does not hold the bounds");
        return false;
    }
    pdf_document* source = zvmu::openMemory(ctx, data, size, e);
    if (!source)
        return false;
    pdf_obj* page = nullptr;
    pdf_graft_map* graft = nullptr;
    fz_buffer* contents = nullptr;
    pdf_obj* resources = nullptr;
    pdf_obj* form = nullptr;
    bool ok = true;
    fz_var(page);
    fz_var(graft);
    fz_var(contents);
    fz_var(resources);
    fz_var(form);
    fz_var(ok);
    fz_try(ctx)
    {
        if (pdf_count_pages(ctx, source) < 1)
            fz_throw(ctx, FZ_ERROR_GENERIC, "the appearance document has no page");
        page = zvmu::lookupPageObject(ctx, source, 0);
        fz_rect box = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(CropBox)));
        if (!usable(box))
            box = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox)));
        if (!usable(box))
            fz_throw(ctx, FZ_ERROR_GENERIC, "the appearance page has no area");
        box = wholePointsCut(box, rect);
        contents = pageContents(ctx, page);
        graft = pdf_new_graft_map(ctx, doc);
        pdf_obj* sourceResources = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
        resources = sourceResources ? pdf_graft_mapped_object(ctx, graft, sourceResources) : pdf_new_dict(ctx, doc, 1);
        // Viewers fit the form's box onto /Rect, so the picture lands exactly over `rect`.
        form = pdf_new_xobject(ctx, doc, box, fz_identity, resources, contents);
        pdf_obj* inset = pdf_new_array(ctx, doc, 4);
        pdf_dict_puts_drop(ctx, form, kInsetKey, inset);
        pdf_array_push_real(ctx, inset, bounds.x0 - rect.x0);
        pdf_array_push_real(ctx, inset, bounds.y0 - rect.y0);
        pdf_array_push_real(ctx, inset, rect.x1 - bounds.x1);
        pdf_array_push_real(ctx, inset, rect.y1 - bounds.y1);
        pdf_dict_put_rect(ctx, annot, PDF_NAME(Rect), rect);
        if (addFlags)
            pdf_dict_put_int(ctx, annot, PDF_NAME(F), pdf_dict_get_int(ctx, annot, PDF_NAME(F)) | addFlags);
        pdf_obj* ap = pdf_dict_put_dict(ctx, annot, PDF_NAME(AP), 1);
        pdf_dict_put(ctx, ap, PDF_NAME(N), form);
        // MuPDF draws an annotation whose dictionary changed since its last appearance again;
        // this appearance is the current one.
        pdf_clean_obj(ctx, annot);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, form);
        pdf_drop_obj(ctx, resources);
        fz_drop_buffer(ctx, contents);
        pdf_drop_graft_map(ctx, graft);
        pdf_drop_obj(ctx, page);
        pdf_drop_document(ctx, source);
    }
    fz_catch(ctx)
    {
        e->set(ctx);
        ok = false;
    }
    return ok;
}

} // namespace zvannotio

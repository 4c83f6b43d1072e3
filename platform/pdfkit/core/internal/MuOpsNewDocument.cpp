// New documents made here: a page showing an image, a blank page.
#include "pdfkit/core/internal/MuOps.h"

namespace zvmu {

// Returns a one-page document the caller must drop, or null with `e` set. The sizes are in points;
// if either is zero or less, both are taken from the image.
pdf_document* imagePageDocument(fz_context* ctx, const unsigned char* data, size_t size, float wPt, float hPt,
                                MuError* e)
{
    fz_var(wPt);
    fz_var(hPt);
    pdf_document* doc = nullptr;
    fz_buffer* buf = nullptr;
    fz_buffer* contents = nullptr;
    fz_image* image = nullptr;
    pdf_obj* res = nullptr;
    pdf_obj* page = nullptr;
    // fz_try is built on setjmp: without fz_var, the cleanup after a throw could see stale
    // pointers.
    fz_var(doc);
    fz_var(buf);
    fz_var(contents);
    fz_var(image);
    fz_var(res);
    fz_var(page);
    fz_try(ctx)
    {
        doc = pdf_create_document(ctx);
        buf = fz_new_buffer_from_copied_data(ctx, data, size);
        image = fz_new_image_from_buffer(ctx, buf);
        if (wPt <= 0 || hPt <= 0) {
            // A missing resolution counts as 72, one point per pixel; 300 pixels at 150 per inch
            // give 300 * 72 / 150 = 144 points.
            const int xres = image->xres > 0 ? image->xres : 72, yres = image->yres > 0 ? image->yres : 72;
            wPt = image->w * 72.0f / xres;
            hPt = image->h * 72.0f / yres;
        }
        res = pdf_new_dict(ctx, doc, 1);
        pdf_obj* xobjects = pdf_dict_put_dict(ctx, res, PDF_NAME(XObject), 1);
        pdf_dict_puts_drop(ctx, xobjects, "Im0", pdf_add_image(ctx, doc, image));
        contents = fz_new_buffer(ctx, 64);
        // An image is drawn in a unit square, so cm stretches it to the page; the name must match
        // the resource key above.
        fz_append_printf(ctx, contents, "q %g 0 0 %g 0 0 cm /Im0 Do Q\n", wPt, hPt);
        page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, wPt, hPt), 0, res, contents);
        // pdf_add_page only makes the page object; this puts it in the page tree.
        pdf_insert_page(ctx, doc, -1, page);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, page);
        pdf_drop_obj(ctx, res);
        fz_drop_image(ctx, image);
        fz_drop_buffer(ctx, contents);
        fz_drop_buffer(ctx, buf);
    }
    fz_catch(ctx)
    {
        e->set(ctx);
        // Dropped on failure only, as success hands the document to the caller.
        pdf_drop_document(ctx, doc);
        doc = nullptr;
    }
    return doc;
}

pdf_document* blankPageDocument(fz_context* ctx, float wPt, float hPt, MuError* e)
{
    pdf_document* doc = nullptr;
    pdf_obj* page = nullptr;
    fz_var(doc);
    fz_var(page);
    fz_try(ctx)
    {
        doc = pdf_create_document(ctx);
        // The size is used as given, with no fallback.
        page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, wPt, hPt), 0, nullptr, nullptr);
        pdf_insert_page(ctx, doc, -1, page);
    }
    fz_always(ctx) pdf_drop_obj(ctx, page);
    fz_catch(ctx)
    {
        e->set(ctx);
        pdf_drop_document(ctx, doc);
        doc = nullptr;
    }
    return doc;
}

} // namespace zvmu

// Recording pages into display lists and drawing the lists into pixels.
#include "pdfkit/core/internal/MuOps.h"

#include "pdfkit/core/internal/ContentsPage.h"
#include "pdfkit/core/internal/MuTry.h"

namespace zvmu {

namespace {

// Clears the flags that keep an annotation off the screen or off paper (Invisible 1, Hidden 2,
// NoView 32) and sets the one that puts it on paper (Print 4), on every annotation and widget of
// the page. Runs inside the caller's fz_try.
void showEveryAnnotation(fz_context* ctx, pdf_page* page)
{
    constexpr int kInvisible = 1;
    constexpr int kHidden = 2;
    constexpr int kPrint = 4;
    constexpr int kNoView = 32;
    for (int widgets = 0; widgets < 2; ++widgets) {
        for (pdf_annot* a = widgets ? pdf_first_widget(ctx, page) : pdf_first_annot(ctx, page); a;
             a = widgets ? pdf_next_widget(ctx, a) : pdf_next_annot(ctx, a)) {
            pdf_obj* obj = pdf_annot_obj(ctx, a);
            const int flags = pdf_dict_get_int(ctx, obj, PDF_NAME(F));
            const int shown = (flags & ~(kInvisible | kHidden | kNoView)) | kPrint;
            if (shown != flags)
                pdf_dict_put_int(ctx, obj, PDF_NAME(F), shown);
        }
    }
}

} // namespace

fz_display_list* recordPage(fz_context* ctx, pdf_document* doc, int number, int marks, MuError* e, fz_cookie* cookie)
{
    auto load = [&] {
        return marks == recordContentsOnly ? loadContentsPage(ctx, doc, number) : loadPage(ctx, doc, number);
    };
    auto draw = [&](pdf_page* page, fz_device* dev) {
        if (marks == recordEveryAnnotationShown)
            showEveryAnnotation(ctx, page);
        if (marks != recordContentsOnly)
            pdf_run_page(ctx, page, dev, fz_identity, cookie);
        else
            pdf_run_page_contents(ctx, page, dev, fz_identity, cookie);
    };
    return recordPageInto(ctx, load, draw, e);
}

bool drawList(fz_context* ctx, fz_display_list* list, fz_matrix m, int w, int h, int stride, unsigned char* samples,
              fz_cookie* cookie, MuError* e)
{
    fz_pixmap* pix = nullptr;
    fz_device* dev = nullptr;
    int ok = 1;
    fz_var(pix);
    fz_var(dev);
    fz_try(ctx)
    {
        // The pixmap wraps the caller's memory, so what MuPDF draws is the image Qt gets.
        pix = fz_new_pixmap_with_data(ctx, fz_device_bgr(ctx), w, h, nullptr, 1, stride, samples);
        dev = fz_new_draw_device(ctx, fz_identity, pix);
        fz_run_display_list(ctx, list, dev, m, fz_make_rect(0, 0, float(w), float(h)), cookie);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx)
    {
        e->set(ctx);
        ok = 0;
    }
    return ok && !(cookie && cookie->abort);
}

namespace {

// Notes whether the list composites anything through an intermediate layer, and stops it there.
struct LayerProbe {
    fz_device super;
    fz_cookie* cookie;
    bool found;
};

void noteLayer(fz_device* dev)
{
    auto* probe = reinterpret_cast<LayerProbe*>(dev);
    probe->found = true;
    probe->cookie->abort = 1;
}

} // namespace

bool listMayLeaveAlphaBelowOpaque(fz_context* ctx, fz_display_list* list)
{
    fz_cookie cookie{};
    LayerProbe* probe = nullptr;
    bool found = true;
    fz_var(probe);
    fz_var(found);
    fz_try(ctx)
    {
        probe = reinterpret_cast<LayerProbe*>(fz_new_device_of_size(ctx, sizeof(LayerProbe)));
        probe->cookie = &cookie;
        probe->found = false;
        probe->super.begin_group = [](fz_context*, fz_device* dev, fz_rect, fz_colorspace*, int, int, int, float) {
            noteLayer(dev);
        };
        probe->super.begin_mask = [](fz_context*, fz_device* dev, fz_rect, int, fz_colorspace*, const float*,
                                     fz_color_params) { noteLayer(dev); };
        probe->super.begin_tile = [](fz_context*, fz_device* dev, fz_rect, fz_rect, float, float, fz_matrix, int) {
            noteLayer(dev);
            return 0;
        };
        fz_run_display_list(ctx, list, &probe->super, fz_identity, fz_infinite_rect, &cookie);
        fz_close_device(ctx, &probe->super);
        found = probe->found || cookie.errors > 0;
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, probe ? &probe->super : nullptr);
    }
    fz_catch(ctx)
    {
        found = true;
    }
    return found;
}

} // namespace zvmu

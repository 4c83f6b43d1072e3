#pragma once

#include "pdfkit/core/internal/Mu.h"

// The fz_try shapes the layer repeats, written once. The callables run inside fz_try: they may
// throw as MuPDF does, and must make no C++ object with a destructor nor throw a C++ exception.
namespace zvmu {

// Runs `work()`: true when it went through, false with the reason in *e when MuPDF threw.
template <class Work>
bool tryMu(fz_context* ctx, Work work, MuError* e)
{
    int ok = 1;
    fz_var(ok);
    fz_try(ctx) work();
    fz_catch(ctx)
    {
        e->set(ctx);
        ok = 0;
    }
    return ok;
}

// The same where the caller has its own answer for a failure and no use for the reason. Locals
// the caller reads after a failure need fz_var in the caller, as around a plain fz_try.
template <class Work>
bool tryMu(fz_context* ctx, Work work)
{
    int ok = 1;
    fz_var(ok);
    fz_try(ctx) work();
    fz_catch(ctx) ok = 0;
    return ok;
}

// Draws a page onto a device over a new result (a display list, a text page): `load()` answers
// the page, `begin(page, &out)` makes the result and answers a device onto it, `draw(page, dev)`
// runs what is wanted. The device and the page are dropped whatever happens; on failure the
// result is dropped too (`dropOut`) and null is answered, with the reason in *e.
template <class Out, class Load, class Begin, class Draw>
Out* drawPageInto(fz_context* ctx, Load load, Begin begin, Draw draw, void (*dropOut)(fz_context*, Out*), MuError* e)
{
    pdf_page* page = nullptr;
    Out* out = nullptr;
    fz_device* dev = nullptr;
    fz_var(page);
    fz_var(out);
    fz_var(dev);
    fz_try(ctx)
    {
        page = load();
        dev = begin(page, &out);
        draw(page, dev);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
        fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    }
    fz_catch(ctx)
    {
        e->set(ctx);
        dropOut(ctx, out);
        out = nullptr;
    }
    return out;
}

// The same onto a new display list bounded by the page.
template <class Load, class Draw>
fz_display_list* recordPageInto(fz_context* ctx, Load load, Draw draw, MuError* e)
{
    auto begin = [ctx](pdf_page* page, fz_display_list** list) {
        *list = fz_new_display_list(ctx, pdf_bound_page(ctx, page));
        return fz_new_list_device(ctx, *list);
    };
    return drawPageInto<fz_display_list>(ctx, load, begin, draw, fz_drop_display_list, e);
}

} // namespace zvmu

#include "pdfkit/core/internal/PrintSheets.h"

#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/PageGeometry.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace zvmu {

namespace {

// Where a page goes on its sheet: the matrix from the page's user space to the sheet's, and the
// page's box in its user space (what shows of it). False for a page or sheet without area.
bool placeOnSheet(const PageGeometry& g, const PDFSheetLayout& layout, Affine* toSheet, QRectF* shown)
{
    const QSizeF size = g.displaySize(layout.box);
    const QRectF area = layout.printable.isEmpty() ? QRectF(QPointF(0, 0), layout.paper) : layout.printable;
    if (size.isEmpty() || area.isEmpty() || layout.paper.isEmpty())
        return false;
    const bool sheetLandscape = area.width() > area.height();
    const bool pageLandscape = size.width() > size.height();
    const bool turn =
        layout.autoRotate && sheetLandscape != pageLandscape && std::abs(size.width() - size.height()) > 1;
    const QSizeF fitted = turn ? size.transposed() : size;
    const double fit = std::min(area.width() / fitted.width(), area.height() / fitted.height());
    const QSizeF placed = fitted * fit;
    // User space -> the page as shown (y down, its /Rotate applied) -> the sheet, y down -> y up.
    Affine t = Affine::fromTranslate(-g.mediaBoxUser.x(), -g.mediaBoxUser.y()) * g.displayTransform(layout.box)
               * Affine::fromScale(fit, fit);
    if (turn) {
        // A quarter counter-clockwise, the page's top to the sheet's left edge, as printers and
        // other readers turn a landscape page onto portrait paper (and back the other way).
        t *= Affine::fromQuarterTurns(270) * Affine::fromTranslate(0, placed.height());
    }
    t *= Affine::fromTranslate(area.x() + (area.width() - placed.width()) / 2,
                               area.y() + (area.height() - placed.height()) / 2);
    t *= Affine{1, 0, 0, -1, 0, layout.paper.height()};
    *toSheet = t;
    *shown = g.box(layout.box).translated(g.mediaBoxUser.topLeft());
    return true;
}

// The content that opens a sheet: the page's matrix and its box as the clip. The page's own
// content follows inside a further q/Q, so whatever state it leaves does not reach the
// annotations drawn after it.
std::string openingContent(const Affine& t, const QRectF& clip)
{
    char text[320];
    // MuPDF's formatting, unlike the C library's, ignores the locale's decimal comma.
    fz_snprintf(text, sizeof text, "q %g %g %g %g %g %g cm %g %g %g %g re W n q\n", t.m11, t.m12, t.m21, t.m22, t.dx,
                t.dy, clip.x(), clip.y(), clip.width(), clip.height());
    return text;
}

pdf_obj* addContentStream(fz_context* ctx, pdf_document* doc, const char* text)
{
    fz_buffer* buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(text), strlen(text));
    pdf_obj* stream = nullptr;
    fz_try(ctx) stream = pdf_add_stream(ctx, doc, buf, nullptr, 0);
    fz_always(ctx) fz_drop_buffer(ctx, buf);
    fz_catch(ctx) fz_rethrow(ctx);
    return stream;
}

// Streams that many sheets share, made once: the opening of each page geometry and the plain
// closing of a sheet without annotations.
struct SharedStreams {
    std::map<std::string, pdf_obj*> openings;
    pdf_obj* closing = nullptr;

    void drop(fz_context* ctx)
    {
        for (auto& entry : openings)
            pdf_drop_obj(ctx, entry.second);
        openings.clear();
        pdf_drop_obj(ctx, closing);
        closing = nullptr;
    }
};

// The annotation's appearance copied into dst, or null when it has none. MuPDF draws one of
// its own for an annotation that has none, but keeps it aside, in objects that exist only while
// that annotation's drawing is under way: those are copied on their own, since their numbers
// can be used again for another annotation's.
pdf_obj* appearanceCopy(fz_context* ctx, pdf_graft_map* map, pdf_document* dst, pdf_annot* a)
{
    if (pdf_obj* ap = pdf_annot_ap(ctx, a))
        return pdf_is_stream(ctx, ap) ? pdf_graft_mapped_object(ctx, map, ap) : nullptr;
    pdf_obj* copy = nullptr;
    pdf_graft_map* own = nullptr;
    fz_var(copy);
    fz_var(own);
    pdf_annot_push_local_xref(ctx, a);
    fz_try(ctx)
    {
        pdf_obj* ap = pdf_annot_ap(ctx, a);
        if (pdf_is_stream(ctx, ap)) {
            own = pdf_new_graft_map(ctx, dst);
            copy = pdf_graft_mapped_object(ctx, own, ap);
        }
    }
    fz_always(ctx)
    {
        pdf_drop_graft_map(ctx, own);
        pdf_annot_pop_local_xref(ctx, a);
    }
    fz_catch(ctx) fz_rethrow(ctx);
    return copy;
}

// Where the appearance goes: its box fitted to the annotation's rectangle, read the way the
// appearance was found.
fz_matrix transform(fz_context* ctx, pdf_annot* a)
{
    if (pdf_annot_ap(ctx, a))
        return pdf_annot_transform(ctx, a);
    fz_matrix m = fz_identity;
    pdf_annot_push_local_xref(ctx, a);
    fz_try(ctx) m = pdf_annot_transform(ctx, a);
    fz_always(ctx) pdf_annot_pop_local_xref(ctx, a);
    fz_catch(ctx) fz_rethrow(ctx);
    return m;
}

// Draws every annotation of the loaded page that has an appearance into `drawing` as a form
// XObject named in `xobjects` (made on the first one, with a private copy of `*resources`).
// Answers how many it drew. Throws as MuPDF does.
int drawAnnotations(fz_context* ctx, pdf_graft_map* map, pdf_document* dst, pdf_page* page, pdf_obj** resources,
                    pdf_obj** xobjects, fz_buffer* drawing)
{
    int drawn = 0;
    int serial = 0;
    for (int widgets = 0; widgets < 2; ++widgets) {
        for (pdf_annot* a = widgets ? pdf_first_widget(ctx, page) : pdf_first_annot(ctx, page); a;
             a = widgets ? pdf_next_widget(ctx, a) : pdf_next_annot(ctx, a)) {
            pdf_obj* obj = pdf_annot_obj(ctx, a);
            // A pop-up is a note's window on screen; nothing prints it.
            if (pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)), PDF_NAME(Popup)))
                continue;
            const fz_matrix m = transform(ctx, a);
            pdf_obj* form = appearanceCopy(ctx, map, dst, a);
            if (!form)
                continue;
            if (!*xobjects) {
                // Other pages may share these resources; only this sheet draws the annotations.
                pdf_obj* own = pdf_copy_dict(ctx, pdf_resolve_indirect(ctx, *resources));
                pdf_drop_obj(ctx, *resources);
                *resources = own;
                pdf_obj* existing = pdf_resolve_indirect(ctx, pdf_dict_get(ctx, own, PDF_NAME(XObject)));
                *xobjects = pdf_is_dict(ctx, existing) ? pdf_copy_dict(ctx, existing) : pdf_new_dict(ctx, dst, 4);
                pdf_dict_put(ctx, own, PDF_NAME(XObject), *xobjects);
            }
            char name[32];
            do
                fz_snprintf(name, sizeof name, "ZvAnnot%d", serial++);
            while (pdf_dict_gets(ctx, *xobjects, name));
            pdf_dict_puts_drop(ctx, *xobjects, name, form);
            // Appearance streams made in a hurry sometimes lack what marks them as forms.
            if (!pdf_dict_get(ctx, form, PDF_NAME(Subtype)))
                pdf_dict_put(ctx, form, PDF_NAME(Subtype), PDF_NAME(Form));
            fz_append_printf(ctx, drawing, "q %g %g %g %g %g %g cm /%s Do Q\n", m.a, m.b, m.c, m.d, m.e, m.f, name);
            ++drawn;
        }
    }
    return drawn;
}

bool addSheet(fz_context* ctx, pdf_document* dst, pdf_graft_map* map, DocCore* src, int index, int at,
              const PDFSheetLayout& layout, bool withAnnotations, SharedStreams* shared, MuError* e)
{
    pdf_obj* page = pageObject(ctx, src, index, e);
    if (!page)
        return false;
    const PageGeometry geometry = readPageGeometry(ctx, page);
    Affine toSheet;
    QRectF shown;
    const bool placed = placeOnSheet(geometry, layout, &toSheet, &shown);
    const std::string opening = placed ? openingContent(toSheet, shown) : std::string("q 0 0 m W n q\n");
    const auto known = shared->openings.find(opening);
    pdf_obj* openingStream = known != shared->openings.end() ? pdf_keep_obj(ctx, known->second) : nullptr;
    const bool newOpening = !openingStream;

    pdf_page* loaded = nullptr;
    fz_buffer* drawing = nullptr;
    pdf_obj* contents = nullptr;
    pdf_obj* resources = nullptr;
    pdf_obj* xobjects = nullptr;
    pdf_obj* sheet = nullptr;
    pdf_obj* ref = nullptr;
    int ok = 1;
    fz_var(loaded);
    fz_var(drawing);
    fz_var(contents);
    fz_var(resources);
    fz_var(xobjects);
    fz_var(sheet);
    fz_var(ref);
    fz_var(openingStream);
    fz_var(ok);
    fz_try(ctx)
    {
        if (!openingStream)
            openingStream = addContentStream(ctx, dst, opening.c_str());
        contents = pdf_new_array(ctx, dst, 4);
        pdf_array_push(ctx, contents, openingStream);
        pdf_obj* own = pdf_dict_get(ctx, page, PDF_NAME(Contents));
        if (pdf_is_array(ctx, own)) {
            const int n = pdf_array_len(ctx, own);
            for (int i = 0; i < n; ++i)
                if (pdf_is_stream(ctx, pdf_array_get(ctx, own, i)))
                    pdf_array_push_drop(ctx, contents, pdf_graft_mapped_object(ctx, map, pdf_array_get(ctx, own, i)));
        } else if (pdf_is_stream(ctx, own)) {
            pdf_array_push_drop(ctx, contents, pdf_graft_mapped_object(ctx, map, own));
        }
        pdf_obj* res = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
        resources = pdf_is_dict(ctx, res) ? pdf_graft_mapped_object(ctx, map, res) : pdf_new_dict(ctx, dst, 1);

        int drawn = 0;
        if (withAnnotations && placed && pdf_array_len(ctx, pdf_dict_get(ctx, page, PDF_NAME(Annots))) > 0) {
            loaded = loadPage(ctx, src->doc, index);
            drawing = fz_new_buffer(ctx, 256);
            fz_append_string(ctx, drawing, "\nQ\n");
            drawn = drawAnnotations(ctx, map, dst, loaded, &resources, &xobjects, drawing);
            fz_append_string(ctx, drawing, "Q\n");
        }
        if (drawn) {
            pdf_array_push_drop(ctx, contents, pdf_add_stream(ctx, dst, drawing, nullptr, 0));
        } else {
            if (!shared->closing)
                shared->closing = addContentStream(ctx, dst, "\nQ\nQ\n");
            pdf_array_push(ctx, contents, shared->closing);
        }

        sheet = pdf_new_dict(ctx, dst, 6);
        pdf_dict_put(ctx, sheet, PDF_NAME(Type), PDF_NAME(Page));
        pdf_dict_put_rect(ctx, sheet, PDF_NAME(MediaBox),
                          fz_make_rect(0, 0, float(layout.paper.width()), float(layout.paper.height())));
        pdf_dict_put(ctx, sheet, PDF_NAME(Resources), resources);
        pdf_dict_put(ctx, sheet, PDF_NAME(Contents), contents);
        // A page drawn as a transparency group blends as one; its sheet has to as well.
        if (pdf_obj* group = pdf_dict_get(ctx, page, PDF_NAME(Group)))
            pdf_dict_put_drop(ctx, sheet, PDF_NAME(Group), pdf_graft_mapped_object(ctx, map, group));
        ref = pdf_add_object(ctx, dst, sheet);
        pdf_insert_page(ctx, dst, at, ref);
    }
    fz_always(ctx)
    {
        fz_drop_page(ctx, reinterpret_cast<fz_page*>(loaded));
        fz_drop_buffer(ctx, drawing);
        pdf_drop_obj(ctx, contents);
        pdf_drop_obj(ctx, resources);
        pdf_drop_obj(ctx, xobjects);
        pdf_drop_obj(ctx, sheet);
        pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, page);
    }
    fz_catch(ctx)
    {
        e->set(ctx);
        ok = 0;
    }
    if (openingStream && newOpening)
        shared->openings.emplace(opening, openingStream);
    else
        pdf_drop_obj(ctx, openingStream);
    return ok;
}

} // namespace

pdf_document* layPagesOnSheets(fz_context* ctx, DocCore* src, const std::vector<int>& pages,
                               const PDFSheetLayout& layout, bool withAnnotations, const std::atomic<bool>* cancel,
                               const std::function<void(int done)>& progress, MuError* e)
{
    pdf_document* dst = nullptr;
    pdf_graft_map* map = nullptr;
    fz_var(dst);
    fz_var(map);
    fz_try(ctx)
    {
        dst = pdf_create_document(ctx);
        map = pdf_new_graft_map(ctx, dst);
        // Content in layers that are off stays off: without the document's layer settings, a
        // reader would show every layer.
        if (pdf_obj* layers = pdf_dict_getp(ctx, pdf_trailer(ctx, src->doc), "Root/OCProperties"))
            pdf_dict_put_drop(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, dst), PDF_NAME(Root)), PDF_NAME(OCProperties),
                              pdf_graft_mapped_object(ctx, map, layers));
    }
    fz_catch(ctx)
    {
        e->set(ctx);
        pdf_drop_graft_map(ctx, map);
        pdf_drop_document(ctx, dst);
        return nullptr;
    }
    SharedStreams shared;
    bool ok = true;
    for (size_t i = 0; ok && i < pages.size(); ++i) {
        if (cancel && cancel->load()) {
            ok = false;
            break;
        }
        ok = addSheet(ctx, dst, map, src, pages[i], int(i), layout, withAnnotations, &shared, e);
        if (ok && progress)
            progress(int(i) + 1);
    }
    shared.drop(ctx);
    pdf_drop_graft_map(ctx, map);
    if (!ok) {
        pdf_drop_document(ctx, dst);
        return nullptr;
    }
    return dst;
}

} // namespace zvmu

#include "pdfkit/core/internal/MuOps.h"

#include "pdfkit/core/internal/CollectionDepth.h"
#include "pdfkit/core/internal/ContentsPage.h"
#include "pdfkit/core/internal/PageTreeCount.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace zvmu {

pdf_document* openFile(fz_context* ctx, const char* path, MuError* e)
{
    pdf_document* doc = nullptr;
    fz_var(doc);
    fz_try(ctx) doc = pdf_open_document(ctx, path);
    fz_catch(ctx)
    {
        e->set(ctx);
        doc = nullptr;
    }
    return doc;
}

pdf_document* openMemory(fz_context* ctx, const unsigned char* data, size_t size, MuError* e)
{
    pdf_document* doc = nullptr;
    fz_buffer* buf = nullptr;
    fz_stream* stm = nullptr;
    fz_var(doc);
    fz_var(buf);
    fz_var(stm);
    fz_try(ctx)
    {
        buf = fz_new_buffer_from_copied_data(ctx, data, size);
        stm = fz_open_buffer(ctx, buf);
        doc = pdf_open_document_with_stream(ctx, stm);
    }
    fz_always(ctx)
    {
        fz_drop_stream(ctx, stm);
        fz_drop_buffer(ctx, buf);
    }
    fz_catch(ctx)
    {
        e->set(ctx);
        doc = nullptr;
    }
    return doc;
}

int countPages(fz_context* ctx, pdf_document* doc, MuError* e)
{
    int n = -1;
    fz_var(n);
    // A repeated page object is still one page per place in the tree, but no more places than
    // objects are believed (each would be allocated for).
    fz_try(ctx) n = fz_mini(settlePageCount(ctx, doc), pdf_xref_len(ctx, doc));
    fz_catch(ctx)
    {
        e->set(ctx);
        n = -1;
    }
    return n;
}

namespace {

// Walking costs microseconds a page in a balanced tree and grows with the width of a flat one;
// building the maps costs roughly this much per page (some 0.2 ms a page on a slow machine, so
// this leans towards building them early).
constexpr std::chrono::microseconds kMapCostPerPage{20};
constexpr std::chrono::milliseconds kMinimumWalkBudget{5};

void ensurePageMaps(fz_context* ctx, DocCore* core)
{
    if (core->pageMapsFailed || core->doc->fwd_page_map || core->unmappedWalks < kMinimumWalkBudget)
        return;
    int pages = 0;
    fz_var(pages);
    fz_try(ctx) pages = pdf_count_pages(ctx, core->doc);
    fz_catch(ctx) pages = 0;
    if (core->unmappedWalks >= std::max<std::chrono::nanoseconds>(kMinimumWalkBudget, kMapCostPerPage * pages))
        loadPageMaps(ctx, core);
}

// Runs `walk` through the page maps when they pay, timing it while they are not built.
template <class Walk>
auto mappedOrTimed(fz_context* ctx, DocCore* core, Walk walk)
{
    ensurePageMaps(ctx, core);
    if (core->doc->fwd_page_map)
        return walk();
    const auto start = std::chrono::steady_clock::now();
    auto result = walk();
    core->unmappedWalks += std::chrono::steady_clock::now() - start;
    return result;
}

} // namespace

void loadPageMaps(fz_context* ctx, DocCore* core)
{
    if (core->pageMapsFailed || core->doc->fwd_page_map)
        return;
    int failed = 0;
    fz_var(failed);
    fz_try(ctx) pdf_load_page_tree(ctx, core->doc);
    fz_catch(ctx)
    {
        fz_warn(ctx, "cannot map the page tree: %s", fz_caught_message(ctx));
        dropPageMaps(ctx, core->doc);
        failed = 1;
    }
    core->pageMapsFailed = failed;
}

void dropPageMaps(fz_context* ctx, pdf_document* doc)
{
    if (doc && doc->fwd_page_map)
        pdf_drop_page_tree(ctx, doc);
}

pdf_obj* lookupPageObject(fz_context* ctx, pdf_document* doc, int index)
{
    const bool kept = doc->fwd_page_map && index >= 0 && index < doc->map_page_count && doc->fwd_page_map[index] != 0;
    pdf_obj* found = pdf_lookup_page_obj(ctx, doc, index);
    return kept ? found : pdf_keep_obj(ctx, found);
}

pdf_page* loadPage(fz_context* ctx, pdf_document* doc, int index)
{
    // With the forward map built, MuPDF 1.21's page loader keeps the page object it looked up
    // and keeps it again for the page, so every load leaves one reference behind. Hidden, the
    // lookup walks the tree and answers a borrowed reference, which the loader keeps once.
    int* forward = doc->fwd_page_map;
    doc->fwd_page_map = nullptr;
    pdf_page* page = nullptr;
    fz_var(page);
    fz_try(ctx) page = pdf_load_page(ctx, doc, index);
    fz_always(ctx) doc->fwd_page_map = forward;
    fz_catch(ctx) fz_rethrow(ctx);
    return page;
}

pdf_page* holdPage(fz_context* ctx, pdf_document* doc, int index, MuError* e)
{
    pdf_page* page = nullptr;
    fz_var(page);
    fz_try(ctx) page = loadPage(ctx, doc, index);
    fz_catch(ctx)
    {
        e->set(ctx);
        page = nullptr;
    }
    return page;
}

void releasePage(fz_context* ctx, pdf_page* page)
{
    fz_try(ctx) fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    fz_catch(ctx) {}
}

pdf_obj* pageObject(fz_context* ctx, pdf_document* doc, int index, MuError* e)
{
    pdf_obj* obj = nullptr;
    pdf_obj* found = nullptr;
    fz_var(obj);
    fz_var(found);
    fz_try(ctx)
    {
        found = lookupPageObject(ctx, doc, index);
        // With page maps loaded MuPDF answers the resolved dictionary; everything here (page
        // identity, tree edits) needs the indirect reference.
        const int num = pdf_is_indirect(ctx, found) ? 0 : pdf_obj_parent_num(ctx, found);
        obj = num > 0 ? pdf_new_indirect(ctx, doc, num, 0) : pdf_keep_obj(ctx, found);
    }
    fz_always(ctx) pdf_drop_obj(ctx, found);
    fz_catch(ctx)
    {
        e->set(ctx);
        obj = nullptr;
    }
    return obj;
}

int pageNumber(fz_context* ctx, pdf_document* doc, pdf_obj* page)
{
    int n = -1;
    fz_var(n);
    // A page taken out of the tree has no /Parent (see deletePage); asking MuPDF would log
    // an error for it.
    fz_try(ctx) n = pdf_dict_get(ctx, page, PDF_NAME(Parent)) ? pdf_lookup_page_number(ctx, doc, page) : -1;
    fz_catch(ctx) n = -1;
    if (n >= 0 || doc->rev_page_map || !pdf_dict_get(ctx, page, PDF_NAME(Parent)))
        return n;
    // Without the maps MuPDF climbs /Parent, which a damaged file points at the catalog or at the
    // page itself: the tree read downwards, as pages are shown, still knows where the page is.
    fz_try(ctx)
    {
        pdf_load_page_tree(ctx, doc);
        n = pdf_lookup_page_number(ctx, doc, page);
    }
    fz_always(ctx) dropPageMaps(ctx, doc);
    fz_catch(ctx) n = -1;
    return n;
}

int pageNumberOfObject(fz_context* ctx, pdf_document* doc, int num)
{
    pdf_obj* ref = nullptr;
    fz_var(ref);
    int n = -1;
    fz_var(n);
    fz_try(ctx) ref = pdf_new_indirect(ctx, doc, num, 0);
    fz_catch(ctx) return -1;
    n = pageNumber(ctx, doc, ref);
    pdf_drop_obj(ctx, ref);
    return n;
}

pdf_obj* pageObject(fz_context* ctx, DocCore* core, int index, MuError* e)
{
    return mappedOrTimed(ctx, core, [&] { return pageObject(ctx, core->doc, index, e); });
}

int pageNumber(fz_context* ctx, DocCore* core, pdf_obj* page)
{
    return mappedOrTimed(ctx, core, [&] { return pageNumber(ctx, core->doc, page); });
}

int pageNumberOfObject(fz_context* ctx, DocCore* core, int num)
{
    return mappedOrTimed(ctx, core, [&] { return pageNumberOfObject(ctx, core->doc, num); });
}

bool insertPageObject(fz_context* ctx, pdf_document* doc, int at, pdf_obj* page, MuError* e)
{
    int ok = 1;
    fz_try(ctx)
    {
        pdf_insert_page(ctx, doc, at, page);
        dropPageMaps(ctx, doc);
    }
    fz_catch(ctx)
    {
        e->set(ctx);
        ok = 0;
    }
    return ok;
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
    int ok = 1;
    fz_try(ctx) pdf_dict_put_int(ctx, page, key, value);
    fz_catch(ctx)
    {
        e->set(ctx);
        ok = 0;
    }
    return ok;
}

bool setPageRect(fz_context* ctx, pdf_obj* page, pdf_obj* key, fz_rect r, MuError* e)
{
    int ok = 1;
    fz_try(ctx) pdf_dict_put_rect(ctx, page, key, r);
    fz_catch(ctx)
    {
        e->set(ctx);
        ok = 0;
    }
    return ok;
}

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
    pdf_page* page = nullptr;
    fz_display_list* list = nullptr;
    fz_device* dev = nullptr;
    fz_var(page);
    fz_var(list);
    fz_var(dev);
    fz_try(ctx)
    {
        page = marks == recordContentsOnly ? loadContentsPage(ctx, doc, number) : loadPage(ctx, doc, number);
        if (marks == recordEveryAnnotationShown)
            showEveryAnnotation(ctx, page);
        list = fz_new_display_list(ctx, pdf_bound_page(ctx, page));
        dev = fz_new_list_device(ctx, list);
        if (marks != recordContentsOnly)
            pdf_run_page(ctx, page, dev, fz_identity, cookie);
        else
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
        fz_drop_display_list(ctx, list);
        list = nullptr;
    }
    return list;
}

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

fz_stext_page* extractPageText(fz_context* ctx, pdf_document* doc, int number, MuError* e)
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
        pdf_run_page_contents(ctx, page, dev, fz_identity, nullptr);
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

bool drawList(fz_context* ctx, fz_display_list* list, fz_matrix m, int w, int h, int stride,
              unsigned char* samples, fz_cookie* cookie, MuError* e)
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
            const int xres = image->xres > 0 ? image->xres : 72, yres = image->yres > 0 ? image->yres : 72;
            wPt = image->w * 72.0f / xres;
            hPt = image->h * 72.0f / yres;
        }
        res = pdf_new_dict(ctx, doc, 1);
        pdf_obj* xobjects = pdf_dict_put_dict(ctx, res, PDF_NAME(XObject), 1);
        pdf_dict_puts_drop(ctx, xobjects, "Im0", pdf_add_image(ctx, doc, image));
        contents = fz_new_buffer(ctx, 64);
        fz_append_printf(ctx, contents, "q %g 0 0 %g 0 0 cm /Im0 Do Q\n", wPt, hPt);
        page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, wPt, hPt), 0, res, contents);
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

fz_buffer* writeDocument(fz_context* ctx, pdf_document* doc, MuError* e, const EncryptionChoice* encryption)
{
    fz_buffer* buf = nullptr;
    fz_output* out = nullptr;
    // The collection recurses once per link between objects: where a chain is too long for this
    // thread's stack, the file is written without it (unused objects stay in it) rather than
    // ending the program.
    const int collect = collectionFitsStack(ctx, doc) ? 1 : 0;
    fz_var(buf);
    fz_var(out);
    fz_try(ctx)
    {
        pdf_write_options opts = pdf_default_write_options;
        // Mark-and-sweep only: unreferenced objects (removed pages) stay out of the file, and
        // the open document's object numbers are left alone (higher levels renumber them).
        opts.do_garbage = collect;
        opts.do_compress = 1;
        if (encryption && encryption->method != PDF_ENCRYPT_KEEP) {
            opts.do_encrypt = encryption->method;
            opts.permissions = encryption->permissions;
            fz_strlcpy(opts.upwd_utf8, encryption->userPassword, sizeof opts.upwd_utf8);
            fz_strlcpy(opts.opwd_utf8, encryption->ownerPassword, sizeof opts.opwd_utf8);
        }
        buf = fz_new_buffer(ctx, 1 << 16);
        out = fz_new_output_with_buffer(ctx, buf);
        pdf_write_document(ctx, doc, out, &opts);
        fz_close_output(ctx, out);
    }
    fz_always(ctx) fz_drop_output(ctx, out);
    fz_catch(ctx)
    {
        e->set(ctx);
        fz_drop_buffer(ctx, buf);
        buf = nullptr;
    }
    return buf;
}

bool canAppendUpdate(fz_context* ctx, pdf_document* doc)
{
    int can = 0;
    fz_var(can);
    fz_try(ctx) can = pdf_can_be_saved_incrementally(ctx, doc) && !pdf_was_repaired(ctx, doc);
    fz_catch(ctx) can = 0;
    return can;
}

namespace {

// MuPDF appends an update to an output that already holds the original file: it places itself
// at the original's end, compares what the output holds with the file the document reads, and
// from then on only appends. This output holds the update alone and stands for the original
// followed by it: offsets count from the original's start, and reading it back gives the original
// (the only part MuPDF reads back, before it appends anything).
struct UpdateOutput {
    fz_buffer* update = nullptr;
    const unsigned char* base = nullptr;
    size_t baseSize = 0;

    int64_t end() const { return int64_t(baseSize + update->len); }
};

void updateWrite(fz_context* ctx, void* state, const void* data, size_t n)
{
    fz_append_data(ctx, static_cast<UpdateOutput*>(state)->update, data, n);
}

int64_t updateTell(fz_context*, void* state)
{
    return static_cast<UpdateOutput*>(state)->end();
}

void updateSeek(fz_context* ctx, void* state, int64_t offset, int whence)
{
    const auto* out = static_cast<UpdateOutput*>(state);
    const int64_t target = whence == SEEK_END ? out->end() + offset : whence == SEEK_CUR ? out->end() + offset : offset;
    if (target != out->end())
        fz_throw(ctx, FZ_ERROR_GENERIC, "an update can only be appended at the end of the file");
}

void updateTruncate(fz_context*, void*) {}

fz_stream* updateAsStream(fz_context* ctx, void* state)
{
    const auto* out = static_cast<UpdateOutput*>(state);
    if (out->update->len != 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "an update being written cannot be read back");
    return fz_open_memory(ctx, out->base, out->baseSize);
}

} // namespace

namespace {

// The entry of object `num` among the document's changes since it was read, or null.
pdf_xref_entry* changedEntry(pdf_document* doc, int num)
{
    if (doc->num_incremental_sections <= 0 || doc->xref_base != 0)
        return nullptr;
    for (pdf_xref_subsec* sub = doc->xref_sections[0].subsec; sub; sub = sub->next)
        if (num >= sub->start && num < sub->start + sub->len && sub->table[num - sub->start].type != 0)
            return &sub->table[num - sub->start];
    return nullptr;
}

// Shows the changed objects in `numbers` to MuPDF's writer as free for as long as it lives: the
// update then lists them as free and holds none of their bytes, while the live document, which
// may still want them (undo), keeps them as they are. The writer may grow the table of changes
// (it adds a cross-reference stream), so the entries are found again by number to be restored.
class LeftOut {
public:
    LeftOut(pdf_document* doc, const std::vector<int>& numbers) : m_doc(doc)
    {
        for (int num : numbers)
            if (pdf_xref_entry* entry = changedEntry(doc, num)) {
                m_hidden.push_back({num, entry->type});
                entry->type = 'f';
            }
    }
    ~LeftOut()
    {
        for (const auto& [num, type] : m_hidden)
            if (pdf_xref_entry* entry = changedEntry(m_doc, num))
                entry->type = type;
    }
    LeftOut(const LeftOut&) = delete;
    LeftOut& operator=(const LeftOut&) = delete;

private:
    pdf_document* m_doc;
    std::vector<std::pair<int, char>> m_hidden;
};

fz_buffer* appendUpdate(fz_context* ctx, pdf_document* doc, const unsigned char* base, size_t baseSize, MuError* e)
{
    UpdateOutput state;
    state.base = base;
    state.baseSize = baseSize;
    fz_output* out = nullptr;
    fz_stream* memory = nullptr;
    fz_stream* file = doc->file;
    const int64_t startxref = doc->startxref;
    fz_var(out);
    fz_var(memory);
    fz_try(ctx)
    {
        if (doc->file_size != int64_t(baseSize))
            fz_throw(ctx, FZ_ERROR_GENERIC, "the document was not read from these bytes");
        state.update = fz_new_buffer(ctx, 1 << 16);
        // MuPDF compares the output's start with the document's file 4 KB at a time, seeking the
        // file before each read: 100-200 ms for a 6.5 MB file. Reading the same bytes from memory
        // instead takes a few milliseconds, and every object the write loads reads the same.
        memory = fz_open_memory(ctx, base, baseSize);
        doc->file = memory;
        pdf_write_options opts = pdf_default_write_options;
        opts.do_incremental = 1;
        opts.do_compress = 1;
        out = fz_new_output(ctx, 0, &state, updateWrite, nullptr, nullptr);
        out->seek = updateSeek;
        out->tell = updateTell;
        out->truncate = updateTruncate;
        out->as_stream = updateAsStream;
        pdf_write_document(ctx, doc, out, &opts);
        fz_close_output(ctx, out);
    }
    fz_always(ctx)
    {
        fz_drop_output(ctx, out);
        doc->file = file;
        fz_drop_stream(ctx, memory);
        // MuPDF takes the written file for the document's own from now on, but the document
        // goes on reading its original file: the next update must chain onto that again.
        doc->startxref = startxref;
    }
    fz_catch(ctx)
    {
        e->set(ctx);
        fz_drop_buffer(ctx, state.update);
        state.update = nullptr;
    }
    return state.update;
}

} // namespace

fz_buffer* writeAppendedUpdate(fz_context* ctx, pdf_document* doc, const unsigned char* base, size_t baseSize,
                               const std::vector<int>& leftOut, MuError* e)
{
    const LeftOut hidden(doc, leftOut);
    return appendUpdate(ctx, doc, base, baseSize, e);
}

namespace {

bool opensWith(fz_context* ctx, const unsigned char* data, size_t size, const char* password, bool encrypted)
{
    MuError e;
    pdf_document* doc = openMemory(ctx, data, size, &e);
    if (!doc)
        return false;
    int ok = 0;
    fz_var(ok);
    fz_try(ctx) ok = (!encrypted || doc->crypt)
                     && (!pdf_needs_password(ctx, doc) || pdf_authenticate_password(ctx, doc, password));
    fz_always(ctx) pdf_drop_document(ctx, doc);
    fz_catch(ctx) ok = 0;
    return ok;
}

} // namespace

bool opensWithPassword(fz_context* ctx, const unsigned char* data, size_t size, const char* password)
{
    return opensWith(ctx, data, size, password, false);
}

bool opensEncryptedWithPassword(fz_context* ctx, const unsigned char* data, size_t size, const char* password)
{
    return opensWith(ctx, data, size, password, true);
}

int documentPermissions(fz_context* ctx, pdf_document* doc)
{
    int p = -4;
    fz_var(p);
    fz_try(ctx) p = doc->crypt ? pdf_crypt_permissions(ctx, doc->crypt) : -4;
    fz_catch(ctx) p = -4;
    return p;
}

} // namespace zvmu

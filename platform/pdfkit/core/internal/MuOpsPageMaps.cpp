// Finding pages: page objects by index and indexes by page object, through MuPDF's page maps
// once walking the tree has cost about what building them costs.
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/MuTry.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace zvmu {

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
    tryMu(ctx, [&] { pages = pdf_count_pages(ctx, core->doc); });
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

bool pageMapsMatchTree(fz_context* ctx, DocCore* core)
{
    pdf_document* doc = core->doc;
    if (!doc->fwd_page_map)
        return false;
    const std::vector<int> forward(doc->fwd_page_map, doc->fwd_page_map + doc->map_page_count);
    std::vector<std::pair<int, int>> reverse;
    for (int i = 0; i < doc->map_page_count; ++i)
        reverse.emplace_back(doc->rev_page_map[i].object, doc->rev_page_map[i].page);
    dropPageMaps(ctx, doc);
    loadPageMaps(ctx, core);
    // Building them parsed every page: as they were.
    releaseParsedPages(ctx, doc);
    if (!doc->fwd_page_map || forward != std::vector<int>(doc->fwd_page_map, doc->fwd_page_map + doc->map_page_count))
        return false;
    std::vector<std::pair<int, int>> built;
    for (int i = 0; i < doc->map_page_count; ++i)
        built.emplace_back(doc->rev_page_map[i].object, doc->rev_page_map[i].page);
    std::sort(reverse.begin(), reverse.end());
    std::sort(built.begin(), built.end());
    return reverse == built;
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

void mendParentChainAt(fz_context* ctx, pdf_document* doc, int index)
{
    pdf_obj* found = nullptr;
    pdf_obj* ref = nullptr;
    fz_var(found);
    fz_var(ref);
    fz_try(ctx)
    {
        found = lookupPageObject(ctx, doc, index);
        const int num = pdf_is_indirect(ctx, found) ? 0 : pdf_obj_parent_num(ctx, found);
        ref = num > 0 ? pdf_new_indirect(ctx, doc, num, 0) : pdf_keep_obj(ctx, found);
        mendParentChain(ctx, doc, ref, index);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, found);
    }
    fz_catch(ctx) {} // the load that follows reports it
}

int mappedPageNumber(const pdf_document* doc, int index)
{
    if (!doc->fwd_page_map || index < 0 || index >= doc->map_page_count)
        return 0;
    return std::max(doc->fwd_page_map[index], 0);
}

pdf_page* loadPage(fz_context* ctx, pdf_document* doc, int index)
{
    mendParentChainAt(ctx, doc, index);
    // With the forward map built, MuPDF 1.21's loader keeps the page object it looked up and keeps
    // it again for the page, so every page it reads anew leaves one reference behind; a page already
    // open is answered without a lookup. That reference is dropped here rather than the map hidden:
    // without the map the loader walks the tree, which in a flat one of a long document parses
    // every page before this one again once the parsed pages were let go (releaseParsedPages).
    const bool mapped = mappedPageNumber(doc, index) > 0;
    bool open = false;
    for (fz_page* p = doc->super.open; p && !open; p = p->next)
        open = p->chapter == 0 && p->number == index;
    pdf_page* page = pdf_load_page(ctx, doc, index);
    if (mapped && !open && page->obj)
        pdf_drop_obj(ctx, page->obj);
    return page;
}

pdf_page* holdPage(fz_context* ctx, pdf_document* doc, int index, MuError* e)
{
    pdf_page* page = nullptr;
    fz_var(page);
    tryMu(
        ctx, [&] { page = loadPage(ctx, doc, index); }, e);
    return page;
}

void releasePage(fz_context* ctx, pdf_page* page)
{
    tryMu(ctx, [&] { fz_drop_page(ctx, reinterpret_cast<fz_page*>(page)); });
}

pdf_obj* pageObject(fz_context* ctx, pdf_document* doc, int index, MuError* e)
{
    pdf_obj* obj = nullptr;
    pdf_obj* found = nullptr;
    fz_var(obj);
    fz_var(found);
    fz_try(ctx)
    {
        if (const int mappedNum = mappedPageNumber(doc, index); mappedNum > 0) {
            // Everything here (page identity, tree edits) needs the indirect reference, which the
            // map gives without parsing the page: it is parsed when it is used.
            obj = pdf_new_indirect(ctx, doc, mappedNum, 0);
        } else {
            found = lookupPageObject(ctx, doc, index);
            const int num = pdf_is_indirect(ctx, found) ? 0 : pdf_obj_parent_num(ctx, found);
            obj = num > 0 ? pdf_new_indirect(ctx, doc, num, 0) : pdf_keep_obj(ctx, found);
            mendParentChain(ctx, doc, obj, index);
        }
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
    // Climbing a /Parent chain that ends short of the root (a damaged file names a missing object)
    // counts only the pages before it in the nodes it passed: the maps tell where it is.
    tryMu(ctx, [&] {
        if (!pdf_dict_get(ctx, page, PDF_NAME(Parent)))
            n = -1;
        else if (!doc->rev_page_map && parentChainBroken(ctx, doc, page))
            n = -1;
        else
            n = pdf_lookup_page_number(ctx, doc, page);
    });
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
    if (!tryMu(ctx, [&] { ref = pdf_new_indirect(ctx, doc, num, 0); }))
        return -1;
    const int n = pageNumber(ctx, doc, ref);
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

} // namespace zvmu

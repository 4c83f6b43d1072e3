// Page-tree edits through MuPDF's page maps. MuPDF finds the place of an edit by walking down
// the tree, which in a flat tree resolves every page before it: once releaseParsedPages let a
// long document's page dictionaries go, that parses them all again (some 0.4 s at 48,000 pages)
// and keeps them. Here the place is found from the page's object number, the edit itself is the
// one MuPDF makes, and the maps are brought up to date rather than dropped, so the lookups after
// the edit walk nothing either.
#include "pdfkit/core/internal/MuOps.h"

#include <algorithm>
#include <cstring>

namespace zvmu {

namespace {

// Deeper than any page tree written; a chain of parents longer than this loops.
constexpr int kMaxTreeDepth = 1024;

bool mapped(pdf_document* doc, int at)
{
    return doc->rev_page_map && mappedPageNumber(doc, at) > 0;
}

pdf_rev_page_map* firstWithObject(pdf_document* doc, int num)
{
    pdf_rev_page_map* end = doc->rev_page_map + doc->map_page_count;
    return std::lower_bound(doc->rev_page_map, end, num,
                            [](const pdf_rev_page_map& entry, int n) { return entry.object < n; });
}

bool onceInTree(pdf_document* doc, int num)
{
    pdf_rev_page_map* end = doc->rev_page_map + doc->map_page_count;
    pdf_rev_page_map* first = firstWithObject(doc, num);
    return first != end && first->object == num && (first + 1 == end || first[1].object != num);
}

// The place of the kid numbered `num` in `kids`, looked for from `hint` outwards; -1 when it is
// not there. A flat tree's kids are its pages: a page's place is its index, and an edit at either
// end of a paste of thousands of pages finds it at once instead of after every page.
int placeAmongKids(fz_context* ctx, pdf_obj* kids, int num, int hint)
{
    const int n = pdf_array_len(ctx, kids);
    auto isPage = [&](int i) {
        pdf_obj* kid = pdf_array_get(ctx, kids, i);
        return pdf_is_indirect(ctx, kid) && pdf_to_num(ctx, kid) == num;
    };
    hint = std::clamp(hint, 0, std::max(0, n - 1));
    for (int distance = 0; hint - distance >= 0 || hint + distance < n; ++distance) {
        const int before = hint - distance;
        const int after = hint + distance;
        if (before >= 0 && isPage(before))
            return before;
        if (distance > 0 && after < n && isPage(after))
            return after;
    }
    return -1;
}

// The object number of the node holding page `at` among its kids, and the page's place there;
// false where the maps cannot tell for certain (a page listed twice, a /Parent that does not
// list it). Throws as MuPDF does.
bool locate(fz_context* ctx, pdf_document* doc, int at, int* parentNum, int* place)
{
    if (!mapped(doc, at))
        return false;
    const int num = doc->fwd_page_map[at];
    if (!onceInTree(doc, num))
        return false;
    pdf_obj* page = pdf_load_object(ctx, doc, num);
    pdf_obj* parent = pdf_dict_get(ctx, page, PDF_NAME(Parent));
    const int node = pdf_is_indirect(ctx, parent) ? pdf_to_num(ctx, parent) : 0;
    pdf_drop_obj(ctx, page); // the document's table keeps it
    if (node <= 0)
        return false;
    pdf_obj* parentDict = pdf_load_object(ctx, doc, node);
    // The maps list the page once in the whole tree, so its parent lists it once at most.
    const int found = placeAmongKids(ctx, pdf_dict_get(ctx, parentDict, PDF_NAME(Kids)), num, at);
    pdf_drop_obj(ctx, parentDict); // the document's table keeps it
    if (found < 0)
        return false;
    *parentNum = node;
    *place = found;
    return true;
}

void adjustCounts(fz_context* ctx, pdf_obj* node, int by)
{
    for (int depth = 0; node && depth < kMaxTreeDepth; ++depth) {
        pdf_dict_put_int(ctx, node, PDF_NAME(Count), pdf_dict_get_int(ctx, node, PDF_NAME(Count)) + by);
        node = pdf_dict_get(ctx, node, PDF_NAME(Parent));
    }
}

void removeFromMaps(pdf_document* doc, int at)
{
    const int count = doc->map_page_count;
    const int num = doc->fwd_page_map[at];
    std::memmove(doc->fwd_page_map + at, doc->fwd_page_map + at + 1, sizeof(int) * size_t(count - at - 1));
    pdf_rev_page_map* gone = firstWithObject(doc, num);
    pdf_rev_page_map* end = doc->rev_page_map + count;
    std::memmove(gone, gone + 1, sizeof(pdf_rev_page_map) * size_t(end - gone - 1));
    doc->map_page_count = count - 1;
    // Every page's index is below the count: taking out the last page moves none.
    if (at < count - 1)
        for (int i = 0; i < count - 1; ++i)
            if (doc->rev_page_map[i].page > at)
                --doc->rev_page_map[i].page;
}

// Throws (before changing anything) when the maps cannot grow.
void insertIntoMaps(fz_context* ctx, pdf_document* doc, int at, int num)
{
    const int count = doc->map_page_count;
    doc->fwd_page_map = fz_realloc_array(ctx, doc->fwd_page_map, count + 1, int);
    doc->rev_page_map = fz_realloc_array(ctx, doc->rev_page_map, count + 1, pdf_rev_page_map);
    std::memmove(doc->fwd_page_map + at + 1, doc->fwd_page_map + at, sizeof(int) * size_t(count - at));
    doc->fwd_page_map[at] = num;
    // A page added after the last (a paste at the end, a page at a time) moves none.
    if (at < count)
        for (int i = 0; i < count; ++i)
            if (doc->rev_page_map[i].page >= at)
                ++doc->rev_page_map[i].page;
    pdf_rev_page_map* end = doc->rev_page_map + count;
    pdf_rev_page_map* place = std::upper_bound(doc->rev_page_map, end, num,
                                               [](int n, const pdf_rev_page_map& entry) { return n < entry.object; });
    std::memmove(place + 1, place, sizeof(pdf_rev_page_map) * size_t(end - place));
    place->page = at;
    place->object = num;
    doc->map_page_count = count + 1;
}

} // namespace

bool insertMappedPage(fz_context* ctx, pdf_document* doc, int at, pdf_obj* page)
{
    const int count = doc->fwd_page_map ? doc->map_page_count : 0;
    const int num = pdf_is_indirect(ctx, page) ? pdf_to_num(ctx, page) : 0;
    if (count <= 0 || at < 0 || at > count || num <= 0 || pdf_count_pages(ctx, doc) != count)
        return false;
    int parentNum = 0;
    int place = 0;
    // Before the page now at `at`, or after the last one.
    if (!locate(ctx, doc, at < count ? at : count - 1, &parentNum, &place))
        return false;
    if (at == count)
        ++place;
    // Grown first: past this point nothing is left half done but by MuPDF's own calls.
    insertIntoMaps(ctx, doc, at, num);
    pdf_obj* parent = nullptr;
    fz_var(parent);
    fz_try(ctx)
    {
        parent = pdf_new_indirect(ctx, doc, parentNum, 0);
        pdf_array_insert(ctx, pdf_dict_get(ctx, parent, PDF_NAME(Kids)), page, place);
        pdf_dict_put(ctx, page, PDF_NAME(Parent), parent);
        adjustCounts(ctx, parent, +1);
    }
    fz_always(ctx) pdf_drop_obj(ctx, parent);
    fz_catch(ctx) fz_rethrow(ctx);
    return true;
}

bool deleteMappedPage(fz_context* ctx, pdf_document* doc, int at)
{
    int parentNum = 0;
    int place = 0;
    if (!locate(ctx, doc, at, &parentNum, &place) || pdf_count_pages(ctx, doc) != doc->map_page_count)
        return false;
    pdf_obj* parent = nullptr;
    fz_var(parent);
    fz_try(ctx)
    {
        parent = pdf_new_indirect(ctx, doc, parentNum, 0);
        pdf_array_delete(ctx, pdf_dict_get(ctx, parent, PDF_NAME(Kids)), place);
        adjustCounts(ctx, parent, -1);
    }
    fz_always(ctx) pdf_drop_obj(ctx, parent);
    fz_catch(ctx) fz_rethrow(ctx);
    removeFromMaps(doc, at);
    return true;
}

} // namespace zvmu

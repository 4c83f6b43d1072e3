#include "pdfkit/core/internal/PageTreeCount.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/MuTry.h"

#include <climits>

namespace zvmu {

namespace {

// Deeper than any tree a writer makes (a balanced tree of a billion pages is a dozen levels), and
// well within MuPDF's stack of nested fz_try, which each level takes one of.
constexpr int kMaxDepth = 64;

// A kid is a node of the tree as MuPDF's page lookup tells one.
bool isNode(fz_context* ctx, pdf_obj* kid)
{
    pdf_obj* type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
    if (type)
        return pdf_name_eq(ctx, type, PDF_NAME(Pages));
    return pdf_dict_get(ctx, kid, PDF_NAME(Kids)) && !pdf_dict_get(ctx, kid, PDF_NAME(MediaBox));
}

// What the node's kids add up to by their own counts.
long long declaredKids(fz_context* ctx, pdf_obj* node)
{
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    long long sum = 0;
    for (int i = 0, n = pdf_array_len(ctx, kids); i < n; ++i) {
        pdf_obj* kid = pdf_array_get(ctx, kids, i);
        sum += isNode(ctx, kid) ? pdf_dict_get_int(ctx, kid, PDF_NAME(Count)) : 1;
    }
    return sum;
}

// Counts the pages under `node` and sets its /Count to them. A node met again on the way down (a
// loop) holds nothing.
long long countAndSettle(fz_context* ctx, pdf_obj* node, int depth)
{
    if (depth > kMaxDepth || pdf_mark_obj(ctx, node))
        return 0;
    long long pages = 0;
    fz_try(ctx)
    {
        pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        for (int i = 0, n = pdf_array_len(ctx, kids); i < n && pages < INT_MAX; ++i) {
            pdf_obj* kid = pdf_array_get(ctx, kids, i);
            // Anything else but an object of another kind (a font a damaged tree lists among its
            // kids, which every reader passes over where its node's count does) takes a place, as
            // MuPDF's lookup counts it (a page that cannot load).
            if (isNode(ctx, kid))
                pages += countAndSettle(ctx, kid, depth + 1);
            else if (!isOfAnotherKindThanPage(ctx, kid))
                ++pages;
        }
        if (pages > INT_MAX)
            pages = INT_MAX;
        pdf_obj* count = pdf_dict_get(ctx, node, PDF_NAME(Count));
        if (!pdf_is_int(ctx, count) || pdf_to_int(ctx, count) != pages)
            pdf_dict_put_int(ctx, node, PDF_NAME(Count), pages);
    }
    fz_always(ctx) pdf_unmark_obj(ctx, node);
    fz_catch(ctx) fz_rethrow(ctx);
    return pages;
}

// Whether the page at `index` can be found: a node on the way to it that counts more pages than
// it holds makes the last page unreachable.
bool findsPage(fz_context* ctx, pdf_document* doc, int index)
{
    return tryMu(ctx, [&] { pdf_drop_obj(ctx, lookupPageObject(ctx, doc, index)); });
}

// Every kid under `node` that is no node, in order, past `pages` only those of no other kind; -1
// when a node is met again on the way down (a loop) or the tree is deeper than any writer makes.
long long leavesUnder(fz_context* ctx, pdf_obj* node, int depth, int pages, long long before)
{
    if (depth > kMaxDepth || pdf_mark_obj(ctx, node))
        return -1;
    long long leaves = 0;
    fz_try(ctx)
    {
        pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        for (int i = 0, n = pdf_array_len(ctx, kids); i < n && leaves >= 0; ++i) {
            pdf_obj* kid = pdf_array_get(ctx, kids, i);
            if (isNode(ctx, kid)) {
                const long long under = leavesUnder(ctx, kid, depth + 1, pages, before + leaves);
                leaves = under < 0 ? -1 : leaves + under;
            } else if (before + leaves < pages || !isOfAnotherKindThanPage(ctx, kid)) {
                ++leaves;
            }
        }
    }
    fz_always(ctx) pdf_unmark_obj(ctx, node);
    fz_catch(ctx) fz_rethrow(ctx);
    return leaves;
}

} // namespace

int pageTreeOddities(fz_context* ctx, pdf_document* doc, int pages, int* otherKinds, int capacity,
                     int* otherKindCount)
{
    // Each page is looked up as MuPDF looks it up, walking the tree (MuPDF maps no tree that lists
    // an object of another kind): in a flat tree that costs the square of its pages.
    constexpr int kMostPagesLookedUp = 2048;
    *otherKindCount = 0;
    pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
    if (!pdf_is_dict(ctx, root) || pdf_array_len(ctx, pdf_dict_get(ctx, root, PDF_NAME(Kids))) <= pages
        || pages > kMostPagesLookedUp)
        return -1;
    for (int i = 0; i < pages; ++i) {
        pdf_obj* page = lookupPageObject(ctx, doc, i);
        const bool other = isOfAnotherKindThanPage(ctx, page);
        pdf_drop_obj(ctx, page);
        if (!other)
            continue;
        if (*otherKindCount == capacity)
            return -1;
        otherKinds[(*otherKindCount)++] = i;
    }
    const long long leaves = leavesUnder(ctx, root, 0, pages, 0);
    return leaves < 0 || leaves > INT_MAX ? -1 : int(leaves);
}

int settlePageCount(fz_context* ctx, pdf_document* doc)
{
    pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
    pdf_obj* count = pdf_dict_get(ctx, root, PDF_NAME(Count));
    // A tree without a count of its own is none MuPDF can find pages in: it has none.
    if (!pdf_is_int(ctx, count))
        return pdf_count_pages(ctx, doc);
    // Every page needs an object of its own, and every kid holds a page at least: a count beyond
    // the number of objects, or below the number of kids, is a lie. A count equal to the number
    // of kids is a flat list of pages, taken as it is (checking it would load every page). Any
    // other is checked against the kids' counts and along the way to the last page, which costs a
    // look at a few nodes; a node elsewhere that counts more than it holds still shows pages that
    // cannot be loaded.
    const int declared = pdf_to_int(ctx, count);
    const int kids = pdf_array_len(ctx, pdf_dict_get(ctx, root, PDF_NAME(Kids)));
    if (declared >= 0 && declared <= pdf_xref_len(ctx, doc) && declared >= kids
        && (declared == kids || (declaredKids(ctx, root) == declared && findsPage(ctx, doc, declared - 1))))
        return declared;
    if (!pdf_is_dict(ctx, root))
        return 0;
    fz_warn(ctx, "the page tree's /Count does not match its pages; counting them");
    return int(countAndSettle(ctx, root, 0));
}

} // namespace zvmu

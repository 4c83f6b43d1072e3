// Edits of the page tree and of a page's own entries.
#include "pdfkit/core/internal/MuOps.h"

#include "pdfkit/core/internal/MuTry.h"

namespace zvmu {

namespace {

// Deeper than any tree a writer makes; the walks below stop there.
constexpr int kMaxTreeDepth = 64;

} // namespace

bool parentChainBroken(fz_context* ctx, pdf_document* doc, pdf_obj* page)
{
    const int root = pdf_to_num(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages"));
    int seen[kMaxTreeDepth];
    bool rootPassed = false;
    pdf_obj* node = page;
    for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
        if (!pdf_is_dict(ctx, node))
            return depth > 0 && root > 0 && !rootPassed;
        const int num = pdf_to_num(ctx, node);
        if (num <= 0)
            return false;
        for (int i = 0; i < depth; ++i)
            if (seen[i] == num)
                return true;
        seen[depth] = num;
        rootPassed = rootPassed || num == root;
        node = pdf_dict_get(ctx, node, PDF_NAME(Parent));
    }
    return false;
}

bool isTreeNode(fz_context* ctx, pdf_obj* kid)
{
    if (!pdf_is_dict(ctx, kid))
        return false;
    if (pdf_obj* type = pdf_dict_get(ctx, kid, PDF_NAME(Type)))
        return pdf_name_eq(ctx, type, PDF_NAME(Pages));
    return pdf_dict_get(ctx, kid, PDF_NAME(Kids)) && !pdf_dict_get(ctx, kid, PDF_NAME(MediaBox));
}

bool isPageDictionary(fz_context* ctx, pdf_obj* obj)
{
    return pdf_is_dict(ctx, obj) && pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), PDF_NAME(Page));
}

bool isOfAnotherKindThanPage(fz_context* ctx, pdf_obj* obj)
{
    if (!pdf_is_dict(ctx, obj) || isPageDictionary(ctx, obj))
        return false;
    if (pdf_is_stream(ctx, obj))
        return true;
    for (pdf_obj* key : {PDF_NAME(Subtype), PDF_NAME(BaseFont), PDF_NAME(S), PDF_NAME(FontName)})
        if (pdf_dict_get(ctx, obj, key))
            return true;
    pdf_obj* type = pdf_dict_get(ctx, obj, PDF_NAME(Type));
    for (pdf_obj* other : {PDF_NAME(Catalog), PDF_NAME(Font), PDF_NAME(FontDescriptor), PDF_NAME(XObject),
                           PDF_NAME(Annot), PDF_NAME(ExtGState), PDF_NAME(Pattern), PDF_NAME(Outlines),
                           PDF_NAME(Action), PDF_NAME(Encoding), PDF_NAME(Filespec), PDF_NAME(Metadata),
                           PDF_NAME(ObjStm), PDF_NAME(XRef), PDF_NAME(Sig), PDF_NAME(EmbeddedFile), PDF_NAME(Group),
                           PDF_NAME(Mask), PDF_NAME(OCG)})
        if (pdf_name_eq(ctx, type, other))
            return true;
    return false;
}

bool isMistypedPage(fz_context* ctx, pdf_obj* obj)
{
    if (!pdf_is_dict(ctx, obj) || isPageDictionary(ctx, obj) || isOfAnotherKindThanPage(ctx, obj)
        || pdf_dict_get(ctx, obj, PDF_NAME(Kids))
        || pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), PDF_NAME(Pages)))
        return false;
    for (pdf_obj* key : {PDF_NAME(Contents), PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(Resources),
                         PDF_NAME(Parent)})
        if (pdf_dict_get(ctx, obj, key))
            return true;
    return false;
}

int objectNumberOf(fz_context* ctx, pdf_obj* page)
{
    return pdf_is_indirect(ctx, page) ? pdf_to_num(ctx, page) : pdf_obj_parent_num(ctx, page);
}

void mendParentChain(fz_context* ctx, pdf_document* doc, pdf_obj* page, int index)
{
    fz_try(ctx)
    {
        // What a damaged tree lists among its kids but is no page (a font) is never made one.
        if (!isOfAnotherKindThanPage(ctx, page) && parentChainBroken(ctx, doc, page)) {
            // The way down to the page, as MuPDF's lookup takes it by the nodes' counts.
            pdf_obj* path[kMaxTreeDepth];
            int length = 0;
            pdf_obj* found = nullptr;
            int skip = index;
            for (pdf_obj* node = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
                 node && !found && length < kMaxTreeDepth;) {
                path[length++] = node;
                pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
                pdf_obj* next = nullptr;
                for (int i = 0, n = pdf_array_len(ctx, kids); i < n && !next && !found; ++i) {
                    pdf_obj* kid = pdf_array_get(ctx, kids, i);
                    if (isTreeNode(ctx, kid)) {
                        const int count = pdf_dict_get_int(ctx, kid, PDF_NAME(Count));
                        if (skip < count)
                            next = kid;
                        else
                            skip -= count;
                    } else if (skip == 0) {
                        found = kid;
                    } else {
                        --skip;
                    }
                }
                node = next;
            }
            if (found && pdf_to_num(ctx, found) == pdf_to_num(ctx, page)) {
                fz_warn(ctx, "page %d's /Parent chain misses the root of the page tree: it is hung where the tree "
                        "holds it", index + 1);
                pdf_dict_del(ctx, path[0], PDF_NAME(Parent));
                for (int i = 1; i <= length; ++i) {
                    pdf_obj* child = i < length ? path[i] : page;
                    if (pdf_to_num(ctx, pdf_dict_get(ctx, child, PDF_NAME(Parent))) != pdf_to_num(ctx, path[i - 1]))
                        pdf_dict_put(ctx, child, PDF_NAME(Parent), path[i - 1]);
                }
            }
        }
    }
    fz_catch(ctx) fz_warn(ctx, "cannot mend the page's /Parent: %s", fz_caught_message(ctx));
}

bool insertPageObject(fz_context* ctx, pdf_document* doc, int at, pdf_obj* page, MuError* e)
{
    bool mapsKept = false;
    const bool ok = tryMu(
        ctx,
        [&] {
            mapsKept = insertMappedPage(ctx, doc, at, page);
            if (!mapsKept)
                pdf_insert_page(ctx, doc, at, page);
        },
        e);
    if (!ok || !mapsKept)
        dropPageMaps(ctx, doc);
    return ok;
}

bool appendPagesToRoot(fz_context* ctx, pdf_document* doc, pdf_obj* const* pages, int count, MuError* e)
{
    const bool ok = tryMu(
        ctx,
        [&] {
            pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
            pdf_obj* kids = pdf_dict_get(ctx, root, PDF_NAME(Kids));
            if (!pdf_is_indirect(ctx, root) || !pdf_is_array(ctx, kids))
                fz_throw(ctx, FZ_ERROR_GENERIC, "the document has no page tree to add pages to");
            for (int i = 0; i < count; ++i)
                if (!pdf_is_indirect(ctx, pages[i]))
                    fz_throw(ctx, FZ_ERROR_GENERIC, "a page to add is no object of its own");
            for (int i = 0; i < count; ++i) {
                pdf_array_push(ctx, kids, pages[i]);
                pdf_dict_put(ctx, pages[i], PDF_NAME(Parent), root);
            }
            pdf_dict_put_int(ctx, root, PDF_NAME(Count), pdf_dict_get_int(ctx, root, PDF_NAME(Count)) + count);
        },
        e);
    dropPageMaps(ctx, doc);
    return ok;
}

bool deletePage(fz_context* ctx, pdf_document* doc, int at, MuError* e, int* removed)
{
    int ok = 1;
    int mapsKept = 0;
    pdf_obj* page = nullptr;
    fz_var(ok);
    fz_var(page);
    fz_var(mapsKept);
    fz_try(ctx)
    {
        page = lookupPageObject(ctx, doc, at);
        if (removed)
            *removed = objectNumberOf(ctx, page);
        mapsKept = deleteMappedPage(ctx, doc, at);
        if (!mapsKept)
            pdf_delete_page(ctx, doc, at);
        pdf_dict_del(ctx, page, PDF_NAME(Parent));
    }
    fz_always(ctx) pdf_drop_obj(ctx, page);
    fz_catch(ctx)
    {
        e->set(ctx);
        ok = 0;
    }
    if (!ok || !mapsKept)
        dropPageMaps(ctx, doc);
    return ok;
}

void flattenInheritable(fz_context* ctx, pdf_obj* page)
{
    fz_try(ctx) pdf_flatten_inheritable_page_items(ctx, page);
    fz_catch(ctx) fz_warn(ctx, "cannot copy inherited page attributes: %s", fz_caught_message(ctx));
}

bool setPageInt(fz_context* ctx, pdf_obj* page, pdf_obj* key, int value, MuError* e)
{
    return tryMu(
        ctx, [&] { pdf_dict_put_int(ctx, page, key, value); }, e);
}

bool setPageRect(fz_context* ctx, pdf_obj* page, pdf_obj* key, fz_rect r, MuError* e)
{
    return tryMu(
        ctx, [&] { pdf_dict_put_rect(ctx, page, key, r); }, e);
}

} // namespace zvmu

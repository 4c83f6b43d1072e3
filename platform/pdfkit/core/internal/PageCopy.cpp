#include "pdfkit/core/internal/PageCopy.h"

#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/MuTry.h"
#include "pdfkit/core/internal/PdfTargets.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace zvmu {

namespace {

int isPageNode(fz_context* ctx, pdf_obj* obj)
{
    pdf_obj* type = pdf_dict_get(ctx, obj, PDF_NAME(Type));
    return pdf_name_eq(ctx, type, PDF_NAME(Page)) || pdf_name_eq(ctx, type, PDF_NAME(Pages));
}

int isAnnotation(fz_context* ctx, pdf_obj* obj)
{
    return pdf_is_dict(ctx, obj)
           && (pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), PDF_NAME(Annot))
               || pdf_dict_get(ctx, obj, PDF_NAME(P)) != nullptr);
}

// A node of a form's field tree. Reached other than from a widget that comes along, it would
// bring its other widgets and through them their pages.
int isFieldNode(fz_context* ctx, pdf_obj* obj)
{
    if (!pdf_is_dict(ctx, obj))
        return 0;
    if (pdf_dict_get(ctx, obj, PDF_NAME(FT)))
        return 1;
    return pdf_dict_get(ctx, obj, PDF_NAME(T))
           && (pdf_dict_get(ctx, obj, PDF_NAME(Kids)) || pdf_dict_get(ctx, obj, PDF_NAME(Parent)));
}

int isWidget(fz_context* ctx, pdf_obj* annot)
{
    return pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Widget))
           || pdf_dict_get_inheritable(ctx, annot, PDF_NAME(FT));
}

// The array under `key` in `dict`, put in empty where there is none.
pdf_obj* arrayMade(fz_context* ctx, pdf_obj* dict, pdf_obj* key)
{
    pdf_obj* array = pdf_dict_get(ctx, dict, key);
    return pdf_is_array(ctx, array) ? array : pdf_dict_put_array(ctx, dict, key, 2);
}

void pushOnce(fz_context* ctx, pdf_obj* array, pdf_obj* item)
{
    if (!pdf_array_contains(ctx, array, item))
        pdf_array_push(ctx, array, item);
}

struct CopyState {
    enum : char { fieldNew = 1, fieldEarlier = 2 };
    struct Entry {
        pdf_obj* copy = nullptr; // kept
        char fieldKind = 0;
        int generation = 0; // of the copy that made it
    };
    // By source object number: the copy of each page, annotation and form field coming along,
    // made empty before anything is filled in so that references between them lead to the
    // copies whatever the order they are met in; and whether it is the copy of a form field made
    // now (fieldNew) or by an earlier copy (fieldEarlier; in a session, also a field listed as
    // new by an earlier generation). Only what comes along is listed: a
    // page copied alone out of a document of many thousand objects must not cost a table of
    // them all.
    using Copies = std::unordered_map<int, Entry>;

    pdf_document* dst = nullptr;
    pdf_document* src = nullptr;
    pdf_graft_map* map = nullptr;
    Copies* copies = nullptr;
    int sourceObjects = 0;
    // The session the copy is part of (links wait in it for their pages), and which of its
    // copies this is.
    CopySession* session = nullptr;
    int generation = 0;
    // Links by name keep their names (NamedLinks::Kept).
    bool keepNames = false;

    const Entry* entryOf(fz_context* ctx, pdf_obj* obj) const
    {
        const int num = pdf_to_num(ctx, obj);
        if (num <= 0)
            return nullptr;
        const auto found = copies->find(num);
        return found == copies->end() ? nullptr : &found->second;
    }
    char fieldKind(fz_context* ctx, pdf_obj* obj) const
    {
        const Entry* entry = entryOf(ctx, obj);
        if (!entry)
            return 0;
        return entry->fieldKind == fieldNew && entry->generation != generation ? char(fieldEarlier) : entry->fieldKind;
    }
    pdf_obj* copyOf(fz_context* ctx, pdf_obj* obj) const
    {
        const Entry* entry = entryOf(ctx, obj);
        return entry ? entry->copy : nullptr;
    }
    void setFieldKind(fz_context* ctx, pdf_obj* obj, char kind)
    {
        if (const auto found = copies->find(pdf_to_num(ctx, obj)); found != copies->end()) {
            found->second.fieldKind = kind;
            found->second.generation = generation;
        }
    }
    // Lists `copy` (a reference this takes over) for source object `num`; inside fz_try, where a
    // C++ exception must not pass, a failure to list it is MuPDF's error.
    void remember(fz_context* ctx, int num, pdf_obj* copy, char fieldKind = 0)
    {
        bool listed = false;
        try {
            copies->insert_or_assign(num, Entry{copy, fieldKind, generation});
            listed = true;
        } catch (...) {
        }
        if (!listed) {
            pdf_drop_obj(ctx, copy);
            fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory listing the objects copied");
        }
    }
    // A new empty indirect dictionary in dst standing for `obj`.
    pdf_obj* reserve(fz_context* ctx, pdf_obj* obj)
    {
        const int num = pdf_to_num(ctx, obj);
        if (num <= 0 || num >= sourceObjects)
            fz_throw(ctx, FZ_ERROR_GENERIC, "object %d is not in the document", num);
        pdf_obj* copy = pdf_add_new_dict(ctx, dst, 8);
        remember(ctx, num, copy);
        return copy;
    }
};

} // namespace

class CopySession {
public:
    // A link copied before the page it leads to: once that page's copy is made, `holder` (the
    // copy of the annotation, kept) takes the copy of `value` (the source's /Dest or /A, kept)
    // under `key`.
    struct WaitingLink {
        pdf_obj* holder = nullptr;
        pdf_obj* key = nullptr;
        pdf_obj* value = nullptr;
    };

    pdf_graft_map* map = nullptr;
    CopyState::Copies copies;
    // By the object number of the source page each waits for.
    std::unordered_multimap<int, WaitingLink> waiting;
    int generation = 0;

    // Lets go of what the session keeps. A link still waiting leads nowhere: its page never came.
    void drop(fz_context* ctx)
    {
        pdf_drop_graft_map(ctx, map);
        map = nullptr;
        for (const auto& [num, entry] : copies)
            pdf_drop_obj(ctx, entry.copy);
        copies.clear();
        for (const auto& [num, link] : waiting) {
            pdf_drop_obj(ctx, link.holder);
            pdf_drop_obj(ctx, link.value);
        }
        waiting.clear();
    }
};

namespace {

// Copies a value into the destination document. Direct containers are walked here so that
// references to pages (and through their /Parent, the whole page tree), annotations and form
// fields that do not come along are cut instead of copied.
pdf_obj* copyValue(fz_context* ctx, CopyState* s, pdf_obj* obj, int depth)
{
    if (!obj || depth > 64)
        return nullptr;
    if (pdf_is_indirect(ctx, obj)) {
        if (pdf_obj* copy = s->copyOf(ctx, obj))
            return pdf_keep_obj(ctx, copy);
        if (isPageNode(ctx, obj) || isAnnotation(ctx, obj) || isFieldNode(ctx, obj))
            return nullptr;
        return pdf_graft_mapped_object(ctx, s->map, obj);
    }
    if (pdf_is_array(ctx, obj)) {
        const int n = pdf_array_len(ctx, obj);
        // A destination to a page that is not coming along is dropped whole: kept with a null
        // page, readers would send the link to some other page.
        pdf_obj* head = pdf_array_get(ctx, obj, 0);
        if (pdf_is_indirect(ctx, head) && isPageNode(ctx, head) && !s->copyOf(ctx, head))
            return nullptr;
        pdf_obj* out = pdf_new_array(ctx, s->dst, n);
        fz_try(ctx) for (int i = 0; i < n; ++i)
        {
            pdf_obj* v = copyValue(ctx, s, pdf_array_get(ctx, obj, i), depth + 1);
            pdf_array_push_drop(ctx, out, v ? v : PDF_NULL);
        }
        fz_catch(ctx)
        {
            pdf_drop_obj(ctx, out);
            fz_rethrow(ctx);
        }
        return out;
    }
    if (pdf_is_dict(ctx, obj)) {
        const int n = pdf_dict_len(ctx, obj);
        pdf_obj* out = pdf_new_dict(ctx, s->dst, n);
        fz_try(ctx) for (int i = 0; i < n; ++i)
        {
            pdf_obj* v = copyValue(ctx, s, pdf_dict_get_val(ctx, obj, i), depth + 1);
            if (v)
                pdf_dict_put_drop(ctx, out, pdf_dict_get_key(ctx, obj, i), v);
        }
        fz_catch(ctx)
        {
            pdf_drop_obj(ctx, out);
            fz_rethrow(ctx);
        }
        return out;
    }
    return pdf_graft_mapped_object(ctx, s->map, obj);
}

// Fills `copy` with the entries of `obj`, but for the keys listed.
void copyEntries(fz_context* ctx, CopyState* s, pdf_obj* obj, pdf_obj* copy, pdf_obj* const* skip, int skipCount)
{
    const int n = pdf_dict_len(ctx, obj);
    for (int k = 0; k < n; ++k) {
        pdf_obj* key = pdf_dict_get_key(ctx, obj, k);
        int skipped = 0;
        for (int i = 0; i < skipCount && !skipped; ++i)
            skipped = pdf_name_eq(ctx, key, skip[i]);
        if (skipped)
            continue;
        pdf_obj* v = copyValue(ctx, s, pdf_dict_get_val(ctx, obj, k), 0);
        if (v)
            pdf_dict_put_drop(ctx, copy, key, v);
    }
}

int isGoTo(fz_context* ctx, pdf_obj* action)
{
    return pdf_is_dict(ctx, action) && pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo));
}

// The explicit destination (an array, borrowed, direct) a destination of `src` stands for: a
// name is looked up in src's names, a dictionary gives its /D. Null where there is none.
pdf_obj* explicitDest(fz_context* ctx, pdf_document* src, pdf_obj* dest)
{
    for (int depth = 0; depth < 8 && dest; ++depth) {
        if (pdf_is_array(ctx, dest))
            return pdf_resolve_indirect(ctx, dest);
        if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest))
            dest = lookupNamedDest(ctx, src, dest);
        else if (pdf_is_dict(ctx, dest))
            dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
        else
            return nullptr;
    }
    return nullptr;
}

// The copy of what an annotation holds under `key` (/Dest, or /A), leading where it led in the
// source: its destination made explicit and sent to the copy of its page. Null where it leads
// nowhere among the copies; then, within a session, *waitsFor is the object number of the source
// page it waits for (0 where it waits for none).
pdf_obj* copyLinkTarget(fz_context* ctx, CopyState* s, pdf_obj* key, pdf_obj* value, int* waitsFor)
{
    *waitsFor = 0;
    const bool isAction = pdf_name_eq(ctx, key, PDF_NAME(A));
    if (isAction && !isGoTo(ctx, value))
        return copyValue(ctx, s, value, 0);
    if (s->keepNames) {
        pdf_obj* named = isAction ? pdf_dict_get(ctx, value, PDF_NAME(D)) : value;
        if (pdf_is_name(ctx, named) || pdf_is_string(ctx, named))
            return copyValue(ctx, s, value, 0);
    }
    pdf_obj* dest = explicitDest(ctx, s->src, isAction ? pdf_dict_get(ctx, value, PDF_NAME(D)) : value);
    pdf_obj* page = pdf_array_get(ctx, dest, 0);
    // A page given by its number, or no page, would lead to whatever page has that place here.
    if (!pdf_is_indirect(ctx, page) || !pdf_is_dict(ctx, page) || !isPageNode(ctx, page))
        return nullptr;
    if (!s->copyOf(ctx, page)) {
        if (s->session)
            *waitsFor = pdf_to_num(ctx, page);
        return nullptr;
    }
    pdf_obj* destCopy = copyValue(ctx, s, dest, 0);
    if (!isAction || !destCopy)
        return destCopy;
    pdf_obj* action = nullptr;
    fz_var(action);
    fz_try(ctx)
    {
        action = pdf_new_dict(ctx, s->dst, pdf_dict_len(ctx, value));
        pdf_obj* skip[] = {PDF_NAME(D)};
        copyEntries(ctx, s, value, action, skip, 1);
        pdf_dict_put(ctx, action, PDF_NAME(D), destCopy);
    }
    fz_always(ctx) pdf_drop_obj(ctx, destCopy);
    fz_catch(ctx)
    {
        pdf_drop_obj(ctx, action);
        fz_rethrow(ctx);
    }
    return action;
}

// Fills in where the copy of annotation `annot` leads (its /Dest and /A), or has it wait in the
// session for the page it leads to.
void copyLinkTargets(fz_context* ctx, CopyState* s, pdf_obj* annot, pdf_obj* copy)
{
    for (pdf_obj* key : {PDF_NAME(Dest), PDF_NAME(A)}) {
        pdf_obj* value = pdf_dict_get(ctx, annot, key);
        if (!value)
            continue;
        int waitsFor = 0;
        if (pdf_obj* target = copyLinkTarget(ctx, s, key, value, &waitsFor)) {
            pdf_dict_put_drop(ctx, copy, key, target);
            continue;
        }
        if (waitsFor <= 0)
            continue;
        bool listed = false;
        try {
            s->session->waiting.emplace(waitsFor, CopySession::WaitingLink{copy, key, value});
            listed = true;
        } catch (...) {
        }
        if (!listed)
            fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory listing the links to copy");
        pdf_keep_obj(ctx, copy);
        pdf_keep_obj(ctx, value);
    }
}

// The links that waited for the pages copied now lead to their copies.
void leadWaitingLinks(fz_context* ctx, CopyState* s, pdf_obj* const* pages, int count)
{
    auto& waiting = s->session->waiting;
    for (int i = 0; i < count && !waiting.empty(); ++i) {
        auto range = waiting.equal_range(pdf_to_num(ctx, pages[i]));
        while (range.first != range.second) {
            const CopySession::WaitingLink link = range.first->second;
            range.first = waiting.erase(range.first);
            fz_try(ctx)
            {
                int waitsFor = 0;
                if (pdf_obj* target = copyLinkTarget(ctx, s, link.key, link.value, &waitsFor))
                    pdf_dict_put_drop(ctx, link.holder, link.key, target);
            }
            fz_always(ctx)
            {
                pdf_drop_obj(ctx, link.holder);
                pdf_drop_obj(ctx, link.value);
            }
            fz_catch(ctx) fz_rethrow(ctx);
        }
    }
}

// Makes the empty copies of a page's annotations and of the form fields above its widgets;
// collects the fields in `fields`, the widgets in `widgets` and the fields of earlier copies
// that take new kids in `joined`.
void reserveAnnotations(fz_context* ctx, CopyState* s, pdf_obj* page, pdf_obj* fields, pdf_obj* widgets,
                        pdf_obj* joined)
{
    pdf_obj* list = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    const int n = pdf_array_len(ctx, list);
    for (int i = 0; i < n; ++i) {
        pdf_obj* a = pdf_array_get(ctx, list, i);
        if (!pdf_is_indirect(ctx, a) || !pdf_is_dict(ctx, a) || s->copyOf(ctx, a))
            continue;
        s->reserve(ctx, a);
        if (!isWidget(ctx, a))
            continue;
        pdf_array_push(ctx, widgets, a);
        // The field tree above the widget, as far as it is not already coming along; a field
        // whose /Parent leads round in a circle ends where it meets itself.
        pdf_obj* field = pdf_dict_get(ctx, a, PDF_NAME(Parent));
        for (int depth = 0; depth < 32 && pdf_is_indirect(ctx, field) && pdf_is_dict(ctx, field)
                            && !s->copyOf(ctx, field) && !isPageNode(ctx, field);
             ++depth) {
            s->reserve(ctx, field);
            s->setFieldKind(ctx, field, CopyState::fieldNew);
            pdf_array_push(ctx, fields, field);
            field = pdf_dict_get(ctx, field, PDF_NAME(Parent));
        }
        // The walk ended at a field an earlier copy made: the new kids join it.
        if (s->fieldKind(ctx, field) == CopyState::fieldEarlier && !pdf_array_contains(ctx, joined, field))
            pdf_array_push(ctx, joined, field);
    }
}

void fillPage(fz_context* ctx, CopyState* s, pdf_obj* page, pdf_obj* newPage)
{
    pdf_obj* list = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    pdf_obj* newAnnots = pdf_new_array(ctx, s->dst, pdf_array_len(ctx, list));
    fz_try(ctx)
    {
        for (int i = 0; i < pdf_array_len(ctx, list); ++i) {
            pdf_obj* a = pdf_array_get(ctx, list, i);
            pdf_obj* copy = pdf_is_indirect(ctx, a) ? s->copyOf(ctx, a) : nullptr;
            // The same annotation twice in /Annots, or once on each of two pages, is one
            // annotation on this page.
            if (!copy || pdf_array_contains(ctx, newAnnots, copy))
                continue;
            if (pdf_dict_len(ctx, copy) == 0) {
                pdf_obj* skip[] = {PDF_NAME(P), PDF_NAME(Dest), PDF_NAME(A)};
                copyEntries(ctx, s, a, copy, skip, 3);
                copyLinkTargets(ctx, s, a, copy);
                pdf_dict_put(ctx, copy, PDF_NAME(P), newPage);
            }
            pdf_array_push(ctx, newAnnots, copy);
        }
        pdf_obj* skip[] = {PDF_NAME(Parent), PDF_NAME(Annots), PDF_NAME(B), PDF_NAME(StructParents)};
        copyEntries(ctx, s, page, newPage, skip, 4);
        // Inherited attributes live in the source's tree, which is not copied.
        pdf_obj* inheritable[] = {PDF_NAME(Resources), PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(Rotate)};
        for (pdf_obj* key : inheritable) {
            if (pdf_dict_get(ctx, newPage, key))
                continue;
            if (pdf_obj* v = pdf_dict_get_inheritable(ctx, page, key))
                if (pdf_obj* c = copyValue(ctx, s, v, 0))
                    pdf_dict_put_drop(ctx, newPage, key, c);
        }
        pdf_dict_put(ctx, newPage, PDF_NAME(Type), PDF_NAME(Page));
        if (pdf_array_len(ctx, newAnnots) > 0)
            pdf_dict_put(ctx, newPage, PDF_NAME(Annots), newAnnots);
    }
    fz_always(ctx) pdf_drop_obj(ctx, newAnnots);
    fz_catch(ctx) fz_rethrow(ctx);
}

// A field's kids are the ones that came along: widgets on other pages stay behind.
void fillField(fz_context* ctx, CopyState* s, pdf_obj* field)
{
    pdf_obj* copy = s->copyOf(ctx, field);
    pdf_obj* skip[] = {PDF_NAME(Kids), PDF_NAME(P)};
    copyEntries(ctx, s, field, copy, skip, 2);
    pdf_obj* kids = pdf_dict_get(ctx, field, PDF_NAME(Kids));
    if (!pdf_is_array(ctx, kids))
        return;
    pdf_obj* newKids = pdf_dict_put_array(ctx, copy, PDF_NAME(Kids), pdf_array_len(ctx, kids));
    for (int i = 0; i < pdf_array_len(ctx, kids); ++i)
        if (pdf_obj* kid = s->copyOf(ctx, pdf_array_get(ctx, kids, i)); kid && !pdf_array_contains(ctx, newKids, kid))
            pdf_array_push(ctx, newKids, kid);
}

// An earlier copy of a field takes the kids that came along now.
void joinField(fz_context* ctx, CopyState* s, pdf_obj* field)
{
    pdf_obj* copy = s->copyOf(ctx, field);
    pdf_obj* newKids = arrayMade(ctx, copy, PDF_NAME(Kids));
    pdf_obj* kids = pdf_dict_get(ctx, field, PDF_NAME(Kids));
    for (int i = 0; i < pdf_array_len(ctx, kids); ++i) {
        pdf_obj* kid = pdf_array_get(ctx, kids, i);
        if (s->fieldKind(ctx, kid) == CopyState::fieldEarlier)
            continue;
        if (pdf_obj* kidCopy = s->copyOf(ctx, kid))
            pushOnce(ctx, newKids, kidCopy);
    }
}

// Each copied widget hangs in its copied field, and each copied field in the copy of its own:
// a page taken out of its document has left its fields' /Kids (see leavePageFieldsOutOfForm),
// which the copy does not follow.
void hangWidgets(fz_context* ctx, CopyState* s, pdf_obj* widgets)
{
    for (int i = 0; i < pdf_array_len(ctx, widgets); ++i) {
        pdf_obj* node = pdf_array_get(ctx, widgets, i);
        for (int depth = 0; depth < 32; ++depth) {
            pdf_obj* parent = pdf_dict_get(ctx, node, PDF_NAME(Parent));
            pdf_obj* parentCopy = s->copyOf(ctx, parent);
            pdf_obj* nodeCopy = s->copyOf(ctx, node);
            if (!parentCopy || !nodeCopy || pdf_to_num(ctx, parent) == pdf_to_num(ctx, node))
                break;
            pushOnce(ctx, arrayMade(ctx, parentCopy, PDF_NAME(Kids)), nodeCopy);
            node = parent;
        }
    }
}

pdf_obj* formOf(fz_context* ctx, pdf_document* doc)
{
    return pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)), PDF_NAME(AcroForm));
}

// The document's form, put in empty where it has none.
pdf_obj* formMade(fz_context* ctx, pdf_document* doc)
{
    pdf_obj* form = formOf(ctx, doc);
    if (pdf_is_dict(ctx, form))
        return form;
    pdf_obj* catalog = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
    form = pdf_add_new_dict(ctx, doc, 4);
    pdf_dict_put_drop(ctx, catalog, PDF_NAME(AcroForm), form);
    return form;
}

int hasTopLevelName(fz_context* ctx, pdf_obj* fields, const char* name)
{
    for (int i = 0; i < pdf_array_len(ctx, fields); ++i)
        if (!strcmp(pdf_dict_get_text_string(ctx, pdf_array_get(ctx, fields, i), PDF_NAME(T)), name))
            return 1;
    return 0;
}

// Whether every widget under a field sits on a page that has left the document: the field
// stayed behind in the form when its pages went to another document.
int isLeftBehind(fz_context* ctx, pdf_document* doc, pdf_obj* field, int depth)
{
    pdf_obj* kids = pdf_dict_get(ctx, field, PDF_NAME(Kids));
    if (depth > 32 || (pdf_array_len(ctx, kids) == 0 && !pdf_dict_get(ctx, field, PDF_NAME(P))))
        return 0;
    if (pdf_array_len(ctx, kids) == 0)
        return pageNumber(ctx, doc, pdf_dict_get(ctx, field, PDF_NAME(P))) < 0;
    for (int i = 0; i < pdf_array_len(ctx, kids); ++i)
        if (!isLeftBehind(ctx, doc, pdf_array_get(ctx, kids, i), depth + 1))
            return 0;
    return 1;
}

// A field left behind under the name a page coming back brings gives way, rather than the
// page's field taking a new name.
void dropLeftBehind(fz_context* ctx, pdf_document* doc, pdf_obj* fields, pdf_obj* root, pdf_obj* keep)
{
    const char* name = pdf_dict_get_text_string(ctx, root, PDF_NAME(T));
    if (!name[0])
        return;
    for (int i = pdf_array_len(ctx, fields) - 1; i >= 0; --i) {
        pdf_obj* field = pdf_array_get(ctx, fields, i);
        if (!strcmp(pdf_dict_get_text_string(ctx, field, PDF_NAME(T)), name) && !pdf_array_contains(ctx, keep, field)
            && isLeftBehind(ctx, doc, field, 0))
            pdf_array_delete(ctx, fields, i);
    }
}

// A top-level field named like one the form already has would merge with it in readers (one
// value for both, and the wrong kind of field for one of them): it takes the first free name
// with "_2", "_3", ... appended.
void giveFreeName(fz_context* ctx, pdf_obj* fields, pdf_obj* root)
{
    char name[512];
    fz_strlcpy(name, pdf_dict_get_text_string(ctx, root, PDF_NAME(T)), sizeof name);
    if (!name[0] || !hasTopLevelName(ctx, fields, name))
        return;
    char renamed[sizeof name + 16];
    for (int n = 2; n < 100000; ++n) {
        fz_snprintf(renamed, sizeof renamed, "%s_%d", name, n);
        if (!hasTopLevelName(ctx, fields, renamed)) {
            pdf_dict_put_text_string(ctx, root, PDF_NAME(T), renamed);
            return;
        }
    }
}

// Brings the source form's shared entries along: resources the fields' text names (fonts
// under names dst does not use yet), the default text style where dst has none, and the
// request to rebuild appearances.
void mergeFormDefaults(fz_context* ctx, CopyState* s, pdf_obj* srcForm, pdf_obj* form, pdf_obj* added)
{
    pdf_obj* srcResources = pdf_dict_get(ctx, srcForm, PDF_NAME(DR));
    if (pdf_is_dict(ctx, srcResources)) {
        pdf_obj* resources = pdf_dict_get(ctx, form, PDF_NAME(DR));
        if (!pdf_is_dict(ctx, resources))
            resources = pdf_dict_put_dict(ctx, form, PDF_NAME(DR), 2);
        for (int i = 0; i < pdf_dict_len(ctx, srcResources); ++i) {
            pdf_obj* kind = pdf_dict_get_key(ctx, srcResources, i);
            pdf_obj* srcEntries = pdf_dict_get_val(ctx, srcResources, i);
            if (!pdf_is_dict(ctx, srcEntries))
                continue;
            pdf_obj* entries = pdf_dict_get(ctx, resources, kind);
            if (!pdf_is_dict(ctx, entries))
                entries = pdf_dict_put_dict(ctx, resources, kind, pdf_dict_len(ctx, srcEntries));
            for (int k = 0; k < pdf_dict_len(ctx, srcEntries); ++k) {
                pdf_obj* key = pdf_dict_get_key(ctx, srcEntries, k);
                if (pdf_dict_get(ctx, entries, key))
                    continue;
                if (pdf_obj* v = copyValue(ctx, s, pdf_dict_get_val(ctx, srcEntries, k), 0))
                    pdf_dict_put_drop(ctx, entries, key, v);
            }
        }
    }
    pdf_obj* srcStyle = pdf_dict_get(ctx, srcForm, PDF_NAME(DA));
    if (pdf_is_string(ctx, srcStyle)) {
        pdf_obj* style = pdf_dict_get(ctx, form, PDF_NAME(DA));
        if (!style) {
            pdf_dict_put_drop(ctx, form, PDF_NAME(DA), copyValue(ctx, s, srcStyle, 0));
        } else if (pdf_objcmp(ctx, style, srcStyle)) {
            // The copied fields keep the style they had, not the one of dst's form.
            for (int i = 0; i < pdf_array_len(ctx, added); ++i)
                if (pdf_obj* root = pdf_array_get(ctx, added, i); !pdf_dict_get(ctx, root, PDF_NAME(DA)))
                    pdf_dict_put_drop(ctx, root, PDF_NAME(DA), copyValue(ctx, s, srcStyle, 0));
        }
    }
    if (pdf_to_bool(ctx, pdf_dict_gets(ctx, srcForm, "NeedAppearances")))
        pdf_dict_puts_drop(ctx, form, "NeedAppearances", PDF_TRUE);
}

// The top-level fields above the copied widgets join dst's form, which is made when it has none.
void joinForm(fz_context* ctx, CopyState* s, pdf_document* src, pdf_obj* widgets)
{
    pdf_obj* roots = nullptr;
    pdf_obj* added = nullptr;
    fz_var(roots);
    fz_var(added);
    fz_try(ctx)
    {
        roots = pdf_new_array(ctx, s->dst, 4);
        added = pdf_new_array(ctx, s->dst, 4);
        for (int i = 0; i < pdf_array_len(ctx, widgets); ++i) {
            pdf_obj* node = pdf_array_get(ctx, widgets, i);
            for (int depth = 0; depth < 32; ++depth) {
                pdf_obj* parent = pdf_dict_get(ctx, node, PDF_NAME(Parent));
                if (!s->copyOf(ctx, parent) || pdf_to_num(ctx, parent) == pdf_to_num(ctx, node))
                    break;
                node = parent;
            }
            pdf_obj* root = s->copyOf(ctx, node);
            if (root && !pdf_array_contains(ctx, roots, root) && isFieldNode(ctx, root))
                pdf_array_push(ctx, roots, root);
        }
        const int rootCount = pdf_array_len(ctx, roots);
        if (rootCount > 0) {
            pdf_obj* form = formMade(ctx, s->dst);
            pdf_obj* fields = arrayMade(ctx, form, PDF_NAME(Fields));
            for (int i = 0; i < rootCount; ++i) {
                pdf_obj* root = pdf_array_get(ctx, roots, i);
                if (pdf_array_contains(ctx, fields, root))
                    continue;
                dropLeftBehind(ctx, s->dst, fields, root, added);
                giveFreeName(ctx, fields, root);
                pdf_array_push(ctx, fields, root);
                pdf_array_push(ctx, added, root);
            }
            mergeFormDefaults(ctx, s, formOf(ctx, src), form, added);
        }
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, roots);
        pdf_drop_obj(ctx, added);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

// The session, where none of the pages was copied in it already: each copy of a page is a page
// of its own, with annotations of its own.
CopySession* joinable(fz_context* ctx, CopySession* session, pdf_obj* const* pages, int count)
{
    for (int i = 0; session && i < count; ++i)
        if (session->copies.count(pdf_to_num(ctx, pages[i])))
            return nullptr;
    return session;
}

// copyPagesInto, in `session` where there is one.
bool copyPagesIn(fz_context* ctx, pdf_document* dst, pdf_document* src, pdf_obj* const* pages, int count, pdf_obj** out,
                 MuError* e, FieldCopies* fieldCopies, CopySession* session, bool keepNames)
{
    for (int i = 0; i < count; ++i)
        out[i] = nullptr;
    int objects = 0;
    if (!tryMu(
            ctx, [&] { objects = pdf_xref_len(ctx, src); }, e))
        return false;
    CopyState::Copies ownCopies;
    CopyState s;
    s.dst = dst;
    s.src = src;
    s.copies = session ? &session->copies : &ownCopies;
    s.sourceObjects = objects;
    s.session = session;
    s.generation = session ? ++session->generation : 0;
    s.keepNames = keepNames;
    pdf_obj* fields = nullptr;
    pdf_obj* widgets = nullptr;
    pdf_obj* joined = nullptr;
    int ok = 1;
    fz_var(fields);
    fz_var(widgets);
    fz_var(joined);
    fz_try(ctx)
    {
        if (session && !session->map)
            session->map = pdf_new_graft_map(ctx, dst);
        s.map = session ? pdf_keep_graft_map(ctx, session->map) : pdf_new_graft_map(ctx, dst);
        fields = pdf_new_array(ctx, src, 8);
        widgets = pdf_new_array(ctx, src, 8);
        joined = pdf_new_array(ctx, src, 2);
        // Earlier copies that are gone from dst (or never were fields) are not joined.
        const int dstObjects = pdf_xref_len(ctx, dst);
        for (size_t i = 0; fieldCopies && i < fieldCopies->size(); ++i) {
            const auto [from, to] = (*fieldCopies)[i];
            if (from <= 0 || from >= objects || s.copies->count(from) || to <= 0 || to >= dstObjects)
                continue;
            pdf_obj* copy = pdf_new_indirect(ctx, dst, to, 0);
            if (!isFieldNode(ctx, copy) && !isWidget(ctx, copy)) {
                pdf_drop_obj(ctx, copy);
                continue;
            }
            s.remember(ctx, from, copy, CopyState::fieldEarlier);
        }
        for (int i = 0; i < count; ++i) {
            if (s.copyOf(ctx, pages[i]))
                fz_throw(ctx, FZ_ERROR_GENERIC, "the same page is copied twice");
            out[i] = pdf_keep_obj(ctx, s.reserve(ctx, pages[i]));
        }
        for (int i = 0; i < count; ++i)
            reserveAnnotations(ctx, &s, pages[i], fields, widgets, joined);
        for (int i = 0; i < count; ++i)
            fillPage(ctx, &s, pages[i], out[i]);
        for (int i = 0; i < pdf_array_len(ctx, fields); ++i)
            fillField(ctx, &s, pdf_array_get(ctx, fields, i));
        for (int i = 0; i < pdf_array_len(ctx, joined); ++i)
            joinField(ctx, &s, pdf_array_get(ctx, joined, i));
        hangWidgets(ctx, &s, widgets);
        joinForm(ctx, &s, src, widgets);
        if (session)
            leadWaitingLinks(ctx, &s, pages, count);
    }
    fz_always(ctx)
    {
        pdf_drop_graft_map(ctx, s.map);
        pdf_drop_obj(ctx, widgets);
        pdf_drop_obj(ctx, joined);
    }
    fz_catch(ctx)
    {
        e->set(ctx);
        for (int i = 0; i < count; ++i) {
            pdf_drop_obj(ctx, out[i]);
            out[i] = nullptr;
        }
        ok = 0;
    }
    // The fields copied now, in the order of the source's objects whatever the order they were
    // met in.
    FieldCopies made;
    for (int i = 0; ok && fieldCopies && i < pdf_array_len(ctx, fields); ++i) {
        pdf_obj* field = pdf_array_get(ctx, fields, i);
        if (pdf_obj* copy = s.copyOf(ctx, field))
            made.emplace_back(pdf_to_num(ctx, field), pdf_to_num(ctx, copy));
    }
    pdf_drop_obj(ctx, fields);
    for (const auto& [num, entry] : ownCopies)
        pdf_drop_obj(ctx, entry.copy);
    std::sort(made.begin(), made.end());
    if (fieldCopies)
        fieldCopies->insert(fieldCopies->end(), made.begin(), made.end());
    return ok;
}

} // namespace

bool copyPagesInto(fz_context* ctx, pdf_document* dst, pdf_document* src, pdf_obj* const* pages, int count,
                   pdf_obj** out, MuError* e, FieldCopies* fieldCopies, CopySession* session, NamedLinks named)
{
    return copyPagesIn(ctx, dst, src, pages, count, out, e, fieldCopies, joinable(ctx, session, pages, count),
                       named == NamedLinks::Kept);
}

pdf_obj* copyPageInto(fz_context* ctx, pdf_document* dst, pdf_document* src, pdf_obj* page, MuError* e,
                      FieldCopies* fieldCopies, CopySession* session, NamedLinks named)
{
    pdf_obj* copy = nullptr;
    return copyPagesInto(ctx, dst, src, &page, 1, &copy, e, fieldCopies, session, named) ? copy : nullptr;
}

namespace {

// The field above `node`, or null where `node` is a top-level field (or its /Parent is no field,
// or itself).
pdf_obj* parentField(fz_context* ctx, pdf_obj* node)
{
    pdf_obj* parent = pdf_dict_get(ctx, node, PDF_NAME(Parent));
    if (!pdf_is_indirect(ctx, parent) || !isFieldNode(ctx, parent) || pdf_to_num(ctx, parent) == pdf_to_num(ctx, node))
        return nullptr;
    return parent;
}

void removeFromArray(fz_context* ctx, pdf_obj* array, pdf_obj* item)
{
    for (int i = pdf_array_len(ctx, array) - 1; i >= 0; --i)
        if (!pdf_objcmp(ctx, pdf_array_get(ctx, array, i), item))
            pdf_array_delete(ctx, array, i);
}

// Calls `f` with each widget of the page that is an object of its own (one written inline into
// /Annots belongs to no field).
template <class F>
void forEachWidget(fz_context* ctx, pdf_obj* page, F&& f)
{
    pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    for (int i = 0; i < pdf_array_len(ctx, annots); ++i) {
        pdf_obj* node = pdf_array_get(ctx, annots, i);
        if (pdf_is_indirect(ctx, node) && isWidget(ctx, node))
            f(node);
    }
}

} // namespace

void leavePageFieldsOutOfForm(fz_context* ctx, pdf_document* doc, int pageNum)
{
    pdf_obj* page = nullptr;
    fz_var(page);
    fz_try(ctx)
    {
        if (pageNum > 0)
            page = pdf_new_indirect(ctx, doc, pageNum, 0);
        forEachWidget(ctx, page, [&](pdf_obj* node) {
            // Up the field tree as far as a field is left without kids; a field that keeps a
            // widget on another page stays where it is.
            for (int depth = 0; depth < 32; ++depth) {
                pdf_obj* parent = parentField(ctx, node);
                if (!parent) {
                    removeFromArray(ctx, pdf_dict_get(ctx, formOf(ctx, doc), PDF_NAME(Fields)), node);
                    break;
                }
                pdf_obj* kids = pdf_dict_get(ctx, parent, PDF_NAME(Kids));
                removeFromArray(ctx, kids, node);
                if (pdf_array_len(ctx, kids) > 0)
                    break;
                node = parent;
            }
        });
    }
    fz_always(ctx) pdf_drop_obj(ctx, page);
    fz_catch(ctx) fz_warn(ctx, "cannot take the page's form fields out of the form: %s", fz_caught_message(ctx));
}

void keepPageFieldsInForm(fz_context* ctx, pdf_document* doc, pdf_obj* page)
{
    fz_try(ctx)
    {
        forEachWidget(ctx, page, [&](pdf_obj* node) {
            // Each widget and field hangs in the field above it again.
            for (int depth = 0; depth < 32; ++depth) {
                pdf_obj* parent = parentField(ctx, node);
                if (!parent)
                    break;
                pushOnce(ctx, arrayMade(ctx, parent, PDF_NAME(Kids)), node);
                node = parent;
            }
            if (!isFieldNode(ctx, node))
                return;
            pdf_obj* fields = arrayMade(ctx, formMade(ctx, doc), PDF_NAME(Fields));
            if (pdf_array_contains(ctx, fields, node))
                return;
            giveFreeName(ctx, fields, node);
            pdf_array_push(ctx, fields, node);
        });
    }
    fz_catch(ctx) fz_warn(ctx, "cannot put the page's form fields back: %s", fz_caught_message(ctx));
}

pdf_obj* copyObjectInto(fz_context* ctx, pdf_document* dst, pdf_obj* obj, MuError* e)
{
    CopyState::Copies none;
    CopyState s;
    s.dst = dst;
    s.src = pdf_get_bound_document(ctx, obj);
    s.copies = &none;
    pdf_obj* out = nullptr;
    fz_var(out);
    fz_try(ctx)
    {
        s.map = pdf_new_graft_map(ctx, dst);
        out = copyValue(ctx, &s, obj, 0);
    }
    fz_always(ctx) pdf_drop_graft_map(ctx, s.map);
    fz_catch(ctx)
    {
        e->set(ctx);
        out = nullptr;
    }
    return out;
}

PageGrafts::~PageGrafts()
{
    clear();
}

void PageGrafts::release()
{
    if (m_holds > 0 && --m_holds == 0)
        clear();
}

void PageGrafts::clear()
{
    // The sessions keep both documents' objects, which the entries keep alive until they are gone.
    for (Entry& entry : m_entries) {
        std::scoped_lock lock(entry.dst->mutex, entry.source->mutex);
        entry.session->drop(ctx());
    }
    m_entries.clear();
}

void PageGrafts::forget(const DocCorePtr& dst, const DocCorePtr& source)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->dst == dst && it->source == source) {
            it->session->drop(ctx());
            m_entries.erase(it);
            return;
        }
}

CopySession* PageGrafts::sessionFor(const DocCorePtr& dst, const DocCorePtr& source)
{
    if (m_holds <= 0 || !dst || !source || dst == source)
        return nullptr;
    for (const Entry& entry : m_entries)
        if (entry.dst == dst && entry.source == source)
            return entry.session.get();
    try {
        m_entries.push_back({dst, source, std::make_shared<CopySession>()});
        return m_entries.back().session.get();
    } catch (...) {
        return nullptr;
    }
}

} // namespace zvmu

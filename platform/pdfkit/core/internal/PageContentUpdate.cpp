#include "pdfkit/core/internal/PageContentUpdate.h"
#include "pdfkit/core/internal/Reachable.h"
#include "pdfkit/core/internal/XrefSections.h"

#include <array>

namespace zvmu {

namespace {

// More objects than any page's content and resources reach: a walk this long gives up, and the
// page's text is read again instead.
constexpr size_t kMostObjectsWalked = 4096;

// What a page may take from the nodes above it.
constexpr size_t kInherited = 4;
std::array<pdf_obj*, kInherited> inheritedEntries()
{
    return {PDF_NAME(Resources), PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(Rotate)};
}

// What a page's content is drawn with: its streams and resources, and the boxes, turn and unit
// that place and scale its text.
std::array<pdf_obj*, 6> drawnWith()
{
    return {PDF_NAME(Contents),
            PDF_NAME(Resources),
            PDF_NAME(MediaBox),
            PDF_NAME(CropBox),
            PDF_NAME(Rotate),
            PDF_NAME(UserUnit)};
}

// A page as one revision of the file holds it: its object and what it inherits (kept references).
struct PageRevision {
    pdf_obj* page = nullptr;
    std::array<pdf_obj*, kInherited> inherited{};
};

void dropRevision(fz_context* ctx, PageRevision* revision)
{
    pdf_drop_obj(ctx, revision->page);
    for (pdf_obj* value : revision->inherited)
        pdf_drop_obj(ctx, value);
    *revision = {};
}

// Reads `num` in the revision the document's cross-reference base names.
// Throws: only inside fz_try.
void readRevision(fz_context* ctx, pdf_document* doc, int num, PageRevision* out)
{
    out->page = pdf_load_object(ctx, doc, num);
    const auto keys = inheritedEntries();
    for (size_t i = 0; i < keys.size(); ++i)
        out->inherited[i] = pdf_keep_obj(ctx, pdf_dict_get_inheritable(ctx, out->page, keys[i]));
}

// Whether the update lists object `num` at all: written again, or freed.
bool isListedInUpdate(pdf_document* doc, int num)
{
    const pdf_xref_entry* entry = sectionEntry(doc, 0, num);
    return entry && entry->type != 0;
}

// Whether the file before the update held object `num` in use.
bool wasInUseBefore(pdf_document* doc, int num)
{
    for (int i = 1; i < doc->num_xref_sections; ++i)
        if (const pdf_xref_entry* entry = sectionEntry(doc, i, num); entry && entry->type != 0)
            return isInUse(*entry);
    return false;
}

bool isAnnots(fz_context* ctx, pdf_obj* key)
{
    return pdf_name_eq(ctx, key, PDF_NAME(Annots));
}

// Every entry but the annotations is the same, and so is what each revision inherits. References
// are compared as references: what they reach is walked apart.
bool sameEntries(fz_context* ctx, const PageRevision& now, const PageRevision& before)
{
    if (!pdf_is_dict(ctx, now.page) || !pdf_is_dict(ctx, before.page))
        return false;
    int entries = 0;
    for (int i = 0, n = pdf_dict_len(ctx, before.page); i < n; ++i) {
        pdf_obj* key = pdf_dict_get_key(ctx, before.page, i);
        if (isAnnots(ctx, key))
            continue;
        ++entries;
        if (pdf_objcmp(ctx, pdf_dict_get(ctx, now.page, key), pdf_dict_get_val(ctx, before.page, i)) != 0)
            return false;
    }
    for (int i = 0, n = pdf_dict_len(ctx, now.page); i < n; ++i)
        if (!isAnnots(ctx, pdf_dict_get_key(ctx, now.page, i)))
            --entries;
    if (entries != 0)
        return false;
    for (size_t i = 0; i < now.inherited.size(); ++i)
        if (pdf_objcmp(ctx, now.inherited[i], before.inherited[i]) != 0)
            return false;
    return true;
}

// Whether nothing the page's content is drawn with is listed in the update, walking its
// references through the objects they reach. `walked` is indexed by object number.
// Throws: only inside fz_try.
bool reachesNothingUpdated(fz_context* ctx, pdf_document* doc, const PageRevision& now, std::vector<int>* pending,
                           std::vector<char>* walked)
{
    for (pdf_obj* key : drawnWith())
        pushReferences(ctx, pdf_dict_get(ctx, now.page, key), pending);
    for (pdf_obj* value : now.inherited)
        pushReferences(ctx, value, pending);
    size_t count = 0;
    while (!pending->empty()) {
        const int num = pending->back();
        pending->pop_back();
        if (num <= 0 || size_t(num) >= walked->size())
            return false;
        if ((*walked)[size_t(num)])
            continue;
        if (isListedInUpdate(doc, num) || ++count > kMostObjectsWalked)
            return false;
        (*walked)[size_t(num)] = 1;
        pdf_obj* obj = pdf_load_object(ctx, doc, num);
        pushReferences(ctx, obj, pending);
        pdf_drop_obj(ctx, obj);
    }
    return true;
}

} // namespace

bool pageContentUntouchedByUpdate(fz_context* ctx, pdf_document* doc, int num)
{
    // The revision before the update is read by moving MuPDF's cross-reference base back for a
    // moment: nothing else may read the document meanwhile (the check reads its own).
    if (!doc || doc->num_xref_sections < 2 || doc->xref_base != 0 || doc->local_xref_nesting > 0
        || !wasInUseBefore(doc, num))
        return false;
    const int length = pdf_xref_len(ctx, doc);
    if (num <= 0 || num >= length)
        return false;
    std::vector<char> walked(size_t(length), 0);
    std::vector<int> pending;
    pending.reserve(256);
    PageRevision now;
    PageRevision before;
    int untouched = 0;
    fz_var(untouched);
    fz_try(ctx)
    {
        readRevision(ctx, doc, num, &now);
        doc->xref_base = 1;
        readRevision(ctx, doc, num, &before);
        doc->xref_base = 0;
        untouched = sameEntries(ctx, now, before) && reachesNothingUpdated(ctx, doc, now, &pending, &walked);
    }
    fz_always(ctx)
    {
        doc->xref_base = 0;
        dropRevision(ctx, &now);
        dropRevision(ctx, &before);
    }
    fz_catch(ctx) untouched = 0;
    return untouched;
}

} // namespace zvmu

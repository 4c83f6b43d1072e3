#include "pdfkit/core/internal/Reachable.h"
#include "pdfkit/core/internal/MuTry.h"
#include "pdfkit/core/internal/XrefSections.h"

#include <algorithm>

namespace zvmu {

namespace {

pdf_obj* loadObject(fz_context* ctx, pdf_document* doc, int num)
{
    pdf_obj* obj = nullptr;
    fz_var(obj);
    tryMu(ctx, [&] { obj = pdf_load_object(ctx, doc, num); });
    return obj;
}

// Whether object `num` has an entry of its own in the update being made (it was changed or made
// since the document was read).
bool isChangedSinceOpening(pdf_document* doc, int num)
{
    if (doc->num_incremental_sections <= 0 || doc->xref_base != 0)
        return false;
    const pdf_xref_entry* entry = sectionEntry(doc, 0, num);
    return entry && isInUse(*entry);
}

} // namespace

void pushReferences(fz_context* ctx, pdf_obj* obj, std::vector<int>* numbers)
{
    std::vector<pdf_obj*> pending{obj};
    while (!pending.empty()) {
        pdf_obj* o = pending.back();
        pending.pop_back();
        if (!o)
            continue;
        if (pdf_is_indirect(ctx, o)) {
            numbers->push_back(pdf_to_num(ctx, o));
        } else if (pdf_is_array(ctx, o)) {
            for (int i = 0, n = pdf_array_len(ctx, o); i < n; ++i)
                pending.push_back(pdf_array_get(ctx, o, i));
        } else if (pdf_is_dict(ctx, o)) {
            for (int i = 0, n = pdf_dict_len(ctx, o); i < n; ++i)
                pending.push_back(pdf_dict_get_val(ctx, o, i));
        }
    }
}

bool reachFromTrailer(fz_context* ctx, pdf_document* doc, std::vector<char>* reached)
{
    const int length = pdf_xref_len(ctx, doc);
    reached->assign(size_t(std::max(length, 0)), 0);
    std::vector<int> numbers;
    pushReferences(ctx, pdf_trailer(ctx, doc), &numbers);
    // The objects changed since opening are walked from, whether or not they are reached: a
    // changed object of the file may be reached through ones nobody changed, which are not walked.
    if (doc->num_incremental_sections > 0 && doc->xref_base == 0)
        for (const pdf_xref_subsec* sub = doc->xref_sections[0].subsec; sub; sub = sub->next)
            for (int k = 0; k < sub->len; ++k) {
                const int num = sub->start + k;
                if (num <= 0 || !isInUse(sub->table[k]) || !isInReadFile(doc, num))
                    continue;
                pdf_obj* obj = loadObject(ctx, doc, num);
                pushReferences(ctx, obj, &numbers);
                pdf_drop_obj(ctx, obj);
            }
    while (!numbers.empty()) {
        const int num = numbers.back();
        numbers.pop_back();
        if (num <= 0 || num >= length || (*reached)[size_t(num)])
            continue;
        (*reached)[size_t(num)] = 1;
        // An object of the file that nobody changed refers only to objects of the file, and
        // reading every one of them would parse the whole file under the document's lock (a fifth
        // of a second for a long manual, with the window waiting).
        if (isInReadFile(doc, num) && !isChangedSinceOpening(doc, num))
            continue;
        pdf_obj* obj = loadObject(ctx, doc, num);
        pushReferences(ctx, obj, &numbers);
        pdf_drop_obj(ctx, obj);
    }
    // A repair while loading renumbers what the walk went by.
    return !pdf_was_repaired(ctx, doc);
}

std::vector<int> unreachedNewObjects(pdf_document* doc, const std::vector<char>& reached)
{
    std::vector<int> numbers;
    if (doc->num_incremental_sections <= 0 || doc->xref_base != 0)
        return numbers;
    for (const pdf_xref_subsec* sub = doc->xref_sections[0].subsec; sub; sub = sub->next)
        for (int k = 0; k < sub->len; ++k) {
            const int num = sub->start + k;
            if (num > 0 && size_t(num) < reached.size() && !reached[size_t(num)] && isInUse(sub->table[k])
                && !isInReadFile(doc, num))
                numbers.push_back(num);
        }
    return numbers;
}

bool isInReadFile(pdf_document* doc, int num)
{
    for (int i = doc->num_incremental_sections; i < doc->num_xref_sections; ++i) {
        const pdf_xref_entry* entry = sectionEntry(doc, i, num);
        if (entry && entry->type != 0)
            return isInUse(*entry);
    }
    return false;
}

} // namespace zvmu

// The pages of a document as the bytes it reads hold them, for the check of a written file.
#include "pdfkit/core/internal/OpenedPages.h"

#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/MuTry.h"
#include "pdfkit/core/internal/XrefSections.h"

#include <algorithm>

namespace zvmu {

namespace {

// Pages read between two lettings go of what was parsed for them: the digests keep what the
// objects reach, so a shared font is not parsed again.
constexpr int kForgetEvery = 64;

} // namespace

bool isChangedSinceRead(pdf_document* doc, int num)
{
    if (doc->num_incremental_sections <= 0 || doc->xref_base != 0)
        return false;
    const pdf_xref_entry* entry = sectionEntry(doc, 0, num);
    return entry && entry->type != 0;
}

bool DocumentNow::isChanged(int num) const
{
    return std::binary_search(changed.begin(), changed.end(), num);
}

DocumentNow documentNow(DocCore* core)
{
    fz_context* c = ctx();
    pdf_document* doc = core->doc;
    DocumentNow now;
    if (doc->num_incremental_sections > 0 && doc->xref_base == 0) {
        for (const pdf_xref_subsec* sub = doc->xref_sections[0].subsec; sub; sub = sub->next)
            for (int k = 0; k < sub->len; ++k)
                if (sub->table[k].type != 0)
                    now.changed.push_back(sub->start + k);
        std::sort(now.changed.begin(), now.changed.end());
    }
    MuError e;
    const int pages = countPages(c, doc, &e);
    now.pages.resize(size_t(std::max(pages, 0)));
    for (int i = 0; i < pages; ++i) {
        PageNow& page = now.pages[size_t(i)];
        pdf_obj* obj = pageObject(c, core, i, &e);
        page.num = pdf_to_num(c, obj);
        page.changed = page.num <= 0 || now.isChanged(page.num);
        if (page.changed) {
            pdf_obj* annots = pdf_dict_get(c, obj, PDF_NAME(Annots));
            for (int k = 0, n = pdf_array_len(c, annots); k < n; ++k) {
                const int num = pdf_to_num(c, pdf_array_get(c, annots, k));
                page.annots.push_back(num > 0 && !now.isChanged(num) ? num : 0);
            }
        }
        pdf_drop_obj(c, obj);
    }
    return now;
}

std::vector<OpenedPage> readOpenedPages(fz_context* c, pdf_document* opened, GraphDigests* digests,
                                        const DocumentNow& now)
{
    std::vector<OpenedPage> pages(now.pages.size());
    int objects = 0;
    if (!tryMu(c, [&] { objects = pdf_xref_len(c, opened); }))
        return pages;
    int read = 0;
    for (size_t i = 0; i < now.pages.size(); ++i) {
        const PageNow& page = now.pages[i];
        OpenedPage& out = pages[i];
        if (page.num <= 0 || page.num >= objects)
            continue;
        pdf_obj* obj = nullptr;
        fz_var(obj);
        bool isPage = false;
        if (!tryMu(c, [&] {
                obj = pdf_load_object(c, opened, page.num);
                isPage = isPageDictionary(c, obj);
            })
            || !isPage) {
            pdf_drop_obj(c, obj);
            continue;
        }
        out.held = true;
        out.num = page.num;
        out.content = digests->ofPageContent(obj);
        if (page.changed) {
            for (size_t place = 0; place < page.annots.size(); ++place) {
                const int num = page.annots[place];
                if (num <= 0 || num >= objects)
                    continue;
                pdf_obj* ref = nullptr;
                fz_var(ref);
                if (tryMu(c, [&] { ref = pdf_new_indirect(c, opened, num, 0); }))
                    out.annots.push_back({int(place), -1, num, digests->ofAnnotation(ref)});
                pdf_drop_obj(c, ref);
            }
        } else {
            pdf_obj* annots = pdf_dict_get(c, obj, PDF_NAME(Annots));
            for (int place = 0, n = pdf_array_len(c, annots); place < n; ++place) {
                pdf_obj* annot = pdf_array_get(c, annots, place);
                if (!pdf_is_indirect(c, annot) || !now.isChanged(pdf_to_num(c, annot)))
                    out.annots.push_back({place, place, pdf_to_num(c, annot), digests->ofAnnotation(annot)});
            }
        }
        pdf_drop_obj(c, obj);
        if (++read % kForgetEvery == 0)
            forgetParsed(c, opened, 0, objects);
    }
    return pages;
}

pdf_obj* openedAnnotation(fz_context* c, pdf_document* opened, pdf_obj* page, const OpenedPage::Annotation& annotation)
{
    pdf_obj* annot = nullptr;
    fz_var(annot);
    tryMu(c, [&] {
        annot = annotation.openedPlace >= 0
                    ? pdf_keep_obj(c, pdf_array_get(c, pdf_dict_get(c, page, PDF_NAME(Annots)), annotation.openedPlace))
                    : pdf_new_indirect(c, opened, annotation.num, 0);
    });
    return annot;
}

} // namespace zvmu

// Making the references a document's pages are reached by anew, once a save has let go of the
// objects made around them.
//
// A page pasted into a document is reached through the reference made as its copy began: the
// page object and its node's /Kids hold that one small object, which lies in the heap among all
// that the copy of the page made. Once a save has taken those into the document's bytes and let
// them go (AdoptedUpdate.cpp), each reference still holds the heap page it lies on, and the C
// library can give none of it back: after a 48,300-page paste, 1 MB of references kept some
// 120 MB resident. Made again in a row, they fill a few hundred heap pages, and the old ones, let
// go, free the rest.
#include "pdfkit/core/internal/PageReferences.h"

#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/internal/MuTry.h"
#include "pdfkit/core/internal/Private.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace zvmu {

namespace {

struct Renewed {
    PDFPage* page = nullptr;
    int num = 0;
    int gen = 0;
    pdf_obj* fresh = nullptr; // kept
};

// The C library hands small blocks freed lately out again first, wherever they lie (the objects
// the save let go lie all over the heap), and merges them into the free runs around them only
// when a larger block is asked for: one is, so the references made next come from whole runs.
void mergeFreedBlocks()
{
#ifdef __GLIBC__
    constexpr size_t kLargerThanSmallBlocks = 64 * 1024;
    void* volatile block = std::malloc(kLargerThanSmallBlocks);
    std::free(block);
#endif
}

// Makes the fresh references of `renewed`, all before any old one goes (one made after would take
// an old one's place). The C library hands out the gaps left between blocks in use before whole
// free runs; a reference made in one would hold that gap's memory page alone. Those that came out
// with few others on their page are made again, the first ones kept in `aside` (let go at the
// end, after every other) so that the gaps stay filled meanwhile.
bool makeTogether(fz_context* ctx, pdf_document* doc, std::vector<Renewed>* renewed, std::vector<pdf_obj*>* aside)
{
    for (Renewed& r : *renewed)
        if (!tryMu(ctx, [&] { r.fresh = pdf_new_indirect(ctx, doc, r.num, r.gen); }))
            return false;
    constexpr int kRounds = 8;
    constexpr size_t kFewOnAPage = 8;
    constexpr uintptr_t kMemoryPage = 4096;
    auto pageOf = [](const pdf_obj* obj) { return reinterpret_cast<uintptr_t>(obj) / kMemoryPage; };
    for (int round = 0; round < kRounds; ++round) {
        std::vector<uintptr_t> pages;
        pages.reserve(renewed->size());
        for (const Renewed& r : *renewed)
            pages.push_back(pageOf(r.fresh));
        std::sort(pages.begin(), pages.end());
        auto few = [&](const pdf_obj* obj) {
            const auto [first, last] = std::equal_range(pages.begin(), pages.end(), pageOf(obj));
            return size_t(last - first) < kFewOnAPage;
        };
        bool again = false;
        for (Renewed& r : *renewed) {
            if (!few(r.fresh))
                continue;
            pdf_obj* fresh = nullptr;
            if (!tryMu(ctx, [&] { fresh = pdf_new_indirect(ctx, doc, r.num, r.gen); }))
                return false;
            aside->push_back(std::exchange(r.fresh, fresh));
            again = true;
        }
        if (!again)
            break;
    }
    return true;
}

// Puts the fresh references of `renewed` (sorted by number) in place of the old ones in the /Kids
// arrays of the nodes among the document's changes. The file's own nodes are left: their
// references were made as they were read, together, and changing them would make them changes.
void renewKids(fz_context* ctx, pdf_document* doc, const std::vector<Renewed>& renewed)
{
    if (doc->num_incremental_sections < 1)
        return;
    auto freshFor = [&](int num) -> pdf_obj* {
        auto it =
            std::lower_bound(renewed.begin(), renewed.end(), num, [](const Renewed& r, int n) { return r.num < n; });
        return it != renewed.end() && it->num == num ? it->fresh : nullptr;
    };
    for (pdf_xref_subsec* sub = doc->xref_sections[0].subsec; sub; sub = sub->next) {
        for (int k = 0; k < sub->len; ++k) {
            pdf_obj* node = sub->table[k].obj;
            if (!node)
                continue;
            tryMu(ctx, [&] {
                pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
                const int n = pdf_is_array(ctx, kids) ? pdf_array_len(ctx, kids) : 0;
                for (int i = 0; i < n; ++i) {
                    pdf_obj* kid = pdf_array_get(ctx, kids, i);
                    if (!pdf_is_indirect(ctx, kid))
                        continue;
                    pdf_obj* fresh = freshFor(pdf_to_num(ctx, kid));
                    if (fresh && fresh != kid && pdf_to_gen(ctx, kid) == pdf_to_gen(ctx, fresh))
                        pdf_array_put(ctx, kids, i, fresh);
                }
            });
        }
    }
}

} // namespace

int renewPageReferences(DocCore* core, const std::vector<std::weak_ptr<PDFPage>>& pages)
{
    if (!core || pages.empty())
        return 0;
    fz_context* c = ctx();
    std::vector<std::shared_ptr<PDFPage>> held;
    held.reserve(pages.size());
    for (const auto& weak : pages)
        if (auto page = weak.lock())
            held.push_back(std::move(page));
    std::vector<Renewed> renewed;
    renewed.reserve(held.size());
    {
        std::lock_guard lock(core->mutex);
        for (const auto& page : held) {
            PDFPagePrivate* d = page->privateData();
            QMutexLocker pageLock(&d->mutex);
            if (d->core.get() == core && d->obj && pdf_is_indirect(c, d->obj))
                renewed.push_back({page.get(), pdf_to_num(c, d->obj), pdf_to_gen(c, d->obj), nullptr});
        }
        mergeFreedBlocks();
        std::vector<pdf_obj*> aside;
        const bool made = makeTogether(c, core->doc, &renewed, &aside);
        if (made) {
            std::sort(renewed.begin(), renewed.end(), [](const Renewed& a, const Renewed& b) { return a.num < b.num; });
            renewKids(c, core->doc, renewed);
            for (const Renewed& r : renewed) {
                PDFPagePrivate* d = r.page->privateData();
                QMutexLocker pageLock(&d->mutex);
                if (d->core.get() == core && d->obj && pdf_to_num(c, d->obj) == r.num && pdf_to_gen(c, d->obj) == r.gen)
                    pdf_drop_obj(c, std::exchange(d->obj, pdf_keep_obj(c, r.fresh)));
            }
        }
        for (Renewed& r : renewed)
            pdf_drop_obj(c, r.fresh);
        for (pdf_obj* gap : aside)
            pdf_drop_obj(c, gap);
    }
    // A page the main thread let go meanwhile goes here, without the document's lock.
    held.clear();
    return int(renewed.size());
}

bool listedByItsReference(fz_context* ctx, pdf_obj* reference)
{
    bool listed = false;
    fz_var(listed);
    tryMu(ctx, [&] {
        pdf_obj* kids = pdf_dict_getp(ctx, reference, "Parent/Kids");
        for (int i = 0; i < pdf_array_len(ctx, kids) && !listed; ++i)
            listed = pdf_array_get(ctx, kids, i) == reference;
    });
    return listed;
}

} // namespace zvmu

// Drawing a page: its display lists, recorded on first use and kept for the most recent pages,
// and images of it.
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/internal/AnnotationPrivate.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/PageParts.h"
#include "pdfkit/core/internal/Private.h"
#include "pdfkit/core/internal/RecentPageParts.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

using namespace zvmu;

namespace zvpage {

namespace {

// Display lists of the most recently recorded pages, with the document core each came from, so a
// document that closes takes its pages' lists with it. Paging through a long document records
// every page it passes; keeping them all would grow without bound (a text page's list holds tens
// to hundreds of kilobytes, with its fonts and images).
constexpr size_t kDisplayListsKept = 48;

RecentPageParts<PDFDisplayList>& keptLists()
{
    // Never destroyed: dropping lists needs MuPDF contexts that exit may already have ended.
    static auto* kept = new RecentPageParts<PDFDisplayList>(kDisplayListsKept);
    return *kept;
}

// Whether the page has annotations MuPDF may draw. Links draw nothing (MuPDF keeps them apart
// from the annotations), and most long documents have many on every page: loading a page again
// only to find none would parse every link's destination a second time.
bool hasAnnotations(fz_context* c, pdf_obj* pageObject)
{
    int any = 1; // when in doubt, load the page and ask MuPDF
    fz_var(any);
    fz_try(c)
    {
        pdf_obj* annots = pdf_dict_get(c, pageObject, PDF_NAME(Annots));
        const int n = pdf_array_len(c, annots);
        any = 0;
        for (int i = 0; i < n && !any; ++i)
            any = !pdf_name_eq(c, pdf_dict_get(c, pdf_array_get(c, annots, i), PDF_NAME(Subtype)), PDF_NAME(Link));
    }
    fz_catch(c) any = 1;
    return any;
}

// `keep`: whether the list is one a caller gets, and so among the recently recorded ones kept
// alive; a contents list under annotations lives as long as the list drawn over it.
std::shared_ptr<const PDFDisplayList> recordList(const PDFPage* page, RecordedAnnotations annotations, bool keep)
{
    PDFPagePrivate* d = page->privateData();
    const int slot = int(annotations);
    {
        std::lock_guard lock(d->mutex);
        if (d->caches)
            if (auto cached = d->caches->lists[slot].lock())
                return cached;
    }
    // Annotations are recorded on their own and drawn over the page's contents-only list, which an
    // edit of an annotation leaves cached: recording a page's contents holds the document's lock
    // for tens of milliseconds on a dense page, its annotations for a few.
    std::shared_ptr<const PDFDisplayList> contents;
    if (annotations != RecordedAnnotations::None) {
        contents = recordList(page, RecordedAnnotations::None, false);
        if (!contents)
            return nullptr;
    }
    const quint64 generation = d->generation;
    auto data = std::make_shared<PDFDisplayListData>();
    data->annotations = annotations != RecordedAnnotations::None;
    data->contents = contents;
    bool same = false, recorded = false;
    const DocCore* recordedFrom = nullptr;
    // Recording the contents gives way to the main thread (see DocMutex) a few times at most, so
    // a page still gets drawn while the main thread keeps coming back for the lock.
    constexpr int kTimesGivingWay = 3;
    for (int attempt = 0; !recorded && attempt <= kTimesGivingWay; ++attempt) {
        bool calledOff = false;
        DocCorePtr core;
        const bool reached = withLoadedPage(page, [&](int number, const PageSnapshot& s) {
            MuError e;
            fz_context* c = ctx();
            core = s.core;
            recordedFrom = s.core.get();
            data->geometry = readPageGeometry(c, s.obj);
            if (annotations == RecordedAnnotations::None) {
                fz_cookie* cookie = attempt < kTimesGivingWay ? s.core->mutex.beginYieldingWork() : nullptr;
                data->list = recordPage(c, s.core->doc, number, recordContentsOnly, &e, cookie);
                calledOff = cookie && s.core->mutex.endYieldingWork();
                if (calledOff) {
                    fz_drop_display_list(c, data->list);
                    data->list = nullptr;
                }
                recorded = data->list != nullptr;
            } else if (hasAnnotations(c, s.obj)) {
                // A page whose annotations cannot be drawn (a damaged form field) still shows its
                // contents; MuPDF has reported why.
                data->list = zvannot::recordAnnotations(c, s.core->doc, number,
                                                        annotations == RecordedAnnotations::Displayed, &e);
                recorded = true;
            } else {
                recorded = true; // nothing to draw over the contents
            }
            std::lock_guard lock(d->mutex);
            same = sameBacking(d, s);
        });
        if (!reached || !calledOff)
            break;
        // Let the main thread have the lock before asking for it again.
        for (int waited = 0; core->mutex.mainThreadWaiting() && waited < 200; ++waited)
            std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    if (!recorded)
        return nullptr;
    auto list = std::make_shared<const PDFDisplayList>(data);
    if (keep)
        keptLists().keep(recordedFrom, list);
    std::lock_guard lock(d->mutex);
    if (same && generation == d->generation)
        d->cachesMade().lists[slot] = list;
    return list;
}

} // namespace

void forgetRecentListsOf(const DocCore* core)
{
    keptLists().forget(core);
}

std::shared_ptr<const PDFDisplayList> record(const PDFPage* page, RecordedAnnotations annotations)
{
    return recordList(page, annotations, true);
}

std::shared_ptr<const PDFDisplayList> recordPart(const PDFPage* page, const QRectF& pageArea)
{
    auto contents = recordList(page, RecordedAnnotations::None, false);
    if (!contents)
        return nullptr;
    auto data = std::make_shared<PDFDisplayListData>();
    data->contents = contents;
    bool recorded = false;
    withLoadedPage(page, [&](int number, const PageSnapshot& s) {
        MuError e;
        fz_context* c = ctx();
        data->geometry = readPageGeometry(c, s.obj);
        // Annotations are picked by their /Rect, and some looks reach a little past it: those
        // just outside the area are drawn too, clipped to it by whoever draws the part.
        constexpr qreal kReach = 24;
        const QRectF reach = pageArea.normalized().adjusted(-kReach, -kReach, kReach, kReach);
        bool invertible = false;
        const QRectF mu = data->geometry.muToPage.inverted(&invertible).mapRect(reach);
        const fz_rect area =
            invertible ? fz_make_rect(float(mu.left()), float(mu.top()), float(mu.right()), float(mu.bottom()))
                       : fz_infinite_rect;
        if (hasAnnotations(c, s.obj))
            data->list = zvannot::recordAnnotationsIn(c, s.core->doc, number, area, true, &e);
        recorded = true;
    });
    return recorded ? std::make_shared<const PDFDisplayList>(data) : nullptr;
}

} // namespace zvpage

// ---- drawing ----------------------------------------------------------------------------------

std::shared_ptr<const PDFDisplayList> PDFPage::displayList(bool withAnnotations) const
{
    return zvpage::record(this, withAnnotations ? zvpage::RecordedAnnotations::All : zvpage::RecordedAnnotations::None);
}

std::shared_ptr<const PDFDisplayList> PDFPage::displayListForView() const
{
    return zvpage::record(this, zvpage::RecordedAnnotations::Displayed);
}

std::shared_ptr<const PDFDisplayList> PDFPage::displayListForView(const QRectF& pageArea) const
{
    return zvpage::recordPart(this, pageArea);
}

quint64 PDFPage::displayGeneration() const
{
    return d->generation;
}

void PDFPage::invalidateDisplay()
{
    invalidateDisplayOver(std::nullopt);
}

void PDFPage::invalidateDisplay(const QRectF& pageArea)
{
    invalidateDisplayOver(pageArea.normalized());
}

std::optional<QRectF> PDFPage::displayChangeSince(quint64 generation) const
{
    std::lock_guard lock(d->mutex);
    if (generation >= d->generation)
        return QRectF();
    const PagePartChanges* changes = d->partChanges.get();
    if (!changes || generation < changes->wholeChange)
        return std::nullopt;
    QRectF area;
    for (const auto& change : changes->parts)
        if (change.generation > generation)
            area = area.united(change.area);
    return area;
}

void PDFPage::invalidateDisplayOver(const std::optional<QRectF>& pageArea)
{
    {
        std::lock_guard lock(d->mutex);
        // What changed is drawn over the page's contents, not in them: their list stays.
        constexpr int kContents = int(zvpage::RecordedAnnotations::None);
        auto contents = d->caches ? d->caches->lists[kContents] : std::weak_ptr<const PDFDisplayList>();
        if (pageArea)
            d->dropCachesFor(*pageArea);
        else
            d->dropCaches();
        if (!contents.expired())
            d->cachesMade().lists[kContents] = contents;
    }
    PageSnapshot s;
    if (zvpage::snapshot(this, &s)) {
        s.core->texts.erase(pdf_to_num(ctx(), s.obj));
        s.core->searchTexts.erase(pdf_to_num(ctx(), s.obj));
    }
    zvpage::postContentChanged(this);
}

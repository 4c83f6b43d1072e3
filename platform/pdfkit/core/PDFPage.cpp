// The page itself: what it lives on in a document, its geometry, label, boxes and rotation, and
// the notifications its changes post.
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFDocumentNotificationInfo.h"
#include "pdfkit/core/internal/AnnotationModelHooks.h"
#include "pdfkit/core/internal/KnownGeometries.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/PageCopy.h"
#include "pdfkit/core/internal/PageParts.h"
#include "pdfkit/core/internal/Private.h"

#include "foundation/MainQueue.h"
#include "foundation/NotificationCenter.h"

#include <algorithm>
#include <cmath>

using namespace zvmu;

// ---- private state ----------------------------------------------------------------------

PDFPagePrivate::~PDFPagePrivate()
{
    if (obj)
        pdf_drop_obj(ctx(), obj);
}

void PDFPagePrivate::setBacking(DocCorePtr newCore, pdf_obj* newObj)
{
    adoptBacking(std::move(newCore), newObj ? pdf_keep_obj(ctx(), newObj) : nullptr);
}

void PDFPagePrivate::adoptBacking(DocCorePtr newCore, pdf_obj* keptObj)
{
    pdf_obj* old = obj;
    obj = keptObj;
    core = std::move(newCore);
    waitingToGoBackTo.reset();
    blank = false;
    if (old)
        pdf_drop_obj(ctx(), old);
    dropCaches();
}

void PDFPagePrivate::dropCaches()
{
    geometry.reset();
    caches.reset();
    ++generation;
    partChanges.reset();
}

void PDFPagePrivate::dropCachesFor(const QRectF& area)
{
    // Past a few, the oldest two changes are told as one: a view that fell further behind gets
    // a part a little larger than what changed since its picture, never a smaller one.
    constexpr size_t kPartChangesKept = 16;
    auto kept = std::move(partChanges);
    if (!kept) {
        kept = std::make_unique<PagePartChanges>();
        kept->wholeChange = generation;
    }
    dropCaches();
    if (kept->parts.size() >= kPartChangesKept) {
        kept->parts[1].area = kept->parts[1].area.united(kept->parts[0].area);
        kept->parts.erase(kept->parts.begin());
    }
    kept->parts.push_back({generation, area});
    partChanges = std::move(kept);
}

PageCaches& PDFPagePrivate::cachesMade()
{
    if (!caches)
        caches = std::make_unique<PageCaches>();
    return *caches;
}

PageSnapshot::~PageSnapshot()
{
    if (obj)
        pdf_drop_obj(ctx(), obj);
}

namespace {

// Backs the page with the one page of `doc`, a document made for it alone (null where it could
// not be made). The caller holds d->mutex.
bool backWithOnlyPage(PDFPagePrivate* d, pdf_document* doc, MuError* e)
{
    if (!doc)
        return false;
    auto core = std::make_shared<DocCore>(doc);
    fz_context* c = ctx();
    pdf_obj* obj = pageObject(c, doc, 0, e);
    if (!obj)
        return false;
    d->setBacking(core, obj);
    pdf_drop_obj(c, obj);
    return true;
}

} // namespace

namespace zvpage {

bool ensureBacking(const PDFPage* page)
{
    PDFPagePrivate* d = page->privateData();
    std::lock_guard lock(d->mutex);
    if (d->core)
        return true;
    MuError e;
    return backWithOnlyPage(d, blankPageDocument(ctx(), 612, 792, &e), &e);
}

bool snapshot(const PDFPage* page, PageSnapshot* out)
{
    if (!ensureBacking(page))
        return false;
    PDFPagePrivate* d = page->privateData();
    std::lock_guard lock(d->mutex);
    if (!d->core || !d->obj)
        return false;
    out->core = d->core;
    out->obj = pdf_keep_obj(ctx(), d->obj);
    return true;
}

// Moves a page that is in no page tree into a private one-page document so MuPDF can load it.
// Caller holds s.core's lock.
void relocate(const PDFPage* page, const PageSnapshot& s)
{
    MuError e;
    fz_context* c = ctx();
    DocCorePtr scratch = createEmptyDocument(&e);
    if (!scratch)
        return;
    // Its links by name are the names of the document it left, which it may go back to.
    pdf_obj* copy = copyPageInto(c, scratch->doc, s.core->doc, s.obj, &e, nullptr, nullptr, NamedLinks::Kept);
    if (!copy)
        return;
    if (insertPageObject(c, scratch->doc, 0, copy, &e)) {
        PDFPagePrivate* d = page->privateData();
        std::lock_guard lock(d->mutex);
        if (sameBacking(d, s)) {
            d->setBacking(scratch, copy);
            d->waitingToGoBackTo = s.core;
        }
    }
    pdf_drop_obj(c, copy);
}

PageGeometry geometry(const PDFPage* page)
{
    PDFPagePrivate* d = page->privateData();
    bool edited = false;
    {
        std::lock_guard lock(d->mutex);
        if (d->geometry)
            return *d->geometry;
        edited = d->geometryEdited;
    }
    PageSnapshot s;
    if (!snapshot(page, &s))
        return PageGeometry::letter();
    const quint64 generation = d->generation;
    const int index = d->indexInDocument.load(std::memory_order_relaxed);
    std::shared_ptr<const PageGeometry> shared;
    PageGeometry g;
    {
        std::lock_guard lock(s.core->mutex);
        // A page made before its document's pages were read ahead (an outline's target, say) is
        // given what was read then: reading its dictionary would parse again, and keep, what
        // reading ahead let go (its parents, and everything packed in their object streams).
        if (!edited && s.core->knownGeometries && mappedPageNumber(s.core->doc, index) == pdf_to_num(ctx(), s.obj))
            shared = s.core->knownGeometries->at(index, s.core->pageTreeGeneration);
        if (!shared)
            g = readPageGeometry(ctx(), s.obj);
    }
    if (shared)
        g = *shared;
    else
        shared = sharedPageGeometry(g);
    std::lock_guard lock(d->mutex);
    if (sameBacking(d, s) && generation == d->generation)
        d->geometry = std::move(shared);
    return g;
}

} // namespace zvpage

// ---- PDFPage ------------------------------------------------------------------------------

static void geometryChanged(const PDFPage* page);

PDFPage::PDFPage()
    : d(std::make_unique<PDFPagePrivate>())
{
}

PDFPage::~PDFPage() = default;

namespace zvpage {

bool backWithImage(PDFPage* page, const QByteArray& encoded, float width, float height)
{
    PDFPagePrivate* d = page->privateData();
    MuError e;
    pdf_document* doc = imagePageDocument(ctx(), reinterpret_cast<const unsigned char*>(encoded.constData()),
                                          size_t(encoded.size()), width, height, &e);
    std::lock_guard lock(d->mutex);
    return backWithOnlyPage(d, doc, &e);
}

} // namespace zvpage

std::shared_ptr<PDFDocument> PDFPage::document() const
{
    std::lock_guard lock(d->mutex);
    return d->document.lock();
}

int PDFPage::pageIndex() const
{
    auto doc = document();
    return doc ? doc->indexForPage(this) : -1;
}

QString PDFPage::label() const
{
    auto doc = document();
    if (!doc)
        return QString();
    const int index = doc->indexForPage(this);
    if (index < 0)
        return QString();
    LabelSpec spec;
    {
        std::lock_guard lock(d->mutex);
        spec = d->label;
    }
    if (!doc->privateData()->hasLabels || !spec.present)
        return QString::number(index + 1);
    return spec.format();
}

QRectF PDFPage::boundsForBox(PDFDisplayBox box) const
{
    return zvpage::geometry(this).box(box);
}

void PDFPage::setBoundsForBox(const QRectF& bounds, PDFDisplayBox box)
{
    if (!bounds.isValid() || bounds.isEmpty() || box < 0 || box > 4)
        return;
    PageSnapshot s;
    if (!zvpage::snapshot(this, &s))
        return;
    const PageGeometry g = zvpage::geometry(this);
    const QPointF origin = g.mediaBoxUser.topLeft();
    const fz_rect r =
        fz_make_rect(float(bounds.x() + origin.x()), float(bounds.y() + origin.y()),
                     float(bounds.x() + bounds.width() + origin.x()), float(bounds.y() + bounds.height() + origin.y()));
    pdf_obj* keys[] = {PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(BleedBox), PDF_NAME(TrimBox), PDF_NAME(ArtBox)};
    MuError e;
    {
        std::lock_guard lock(s.core->mutex);
        setPageRect(ctx(), s.obj, keys[box], r, &e);
    }
    geometryChanged(this);
}

int PDFPage::rotation() const
{
    return zvpage::geometry(this).rotation;
}

void PDFPage::setRotation(int degrees)
{
    const int r = normaliseRotation(degrees);
    if (r == rotation())
        return;
    PageSnapshot s;
    if (!zvpage::snapshot(this, &s))
        return;
    MuError e;
    {
        std::lock_guard lock(s.core->mutex);
        setPageInt(ctx(), s.obj, PDF_NAME(Rotate), r, &e);
    }
    geometryChanged(this);
    if (auto turned = zvannot::modelHooks().pageTurned)
        turned(this);
}

QSizeF PDFPage::displaySize(PDFDisplayBox box) const
{
    return zvpage::geometry(this).displaySize(box);
}

namespace zvpage {

void postPagesChanged(PDFDocument* document, int firstIndex)
{
    if (!document || !MainQueue::isMainThread())
        return;
    PDFDocumentPrivate* d = document->privateData();
    if (d->pageChangeHolds > 0) {
        d->heldFirstChangedPage =
            d->heldFirstChangedPage < 0 ? firstIndex : std::min(d->heldFirstChangedPage, firstIndex);
        return;
    }
    NotificationCenter::defaultCenter().post(PDFDocumentPagesDidChangeNotification, document,
                                             PDFDocumentPageIndexInfo{firstIndex}.toUserInfo());
}

void postContentChanged(const PDFPage* page)
{
    auto doc = page->document();
    if (!doc || !MainQueue::isMainThread())
        return;
    NotificationCenter::defaultCenter().post(PDFDocumentPageContentDidChangeNotification, doc.get(),
                                             PDFDocumentPageIndexInfo{doc->indexForPage(page)}.toUserInfo());
}

} // namespace zvpage

// Geometry changed: caches go and the document re-lays out.
static void geometryChanged(const PDFPage* page)
{
    {
        PDFPagePrivate* d = page->privateData();
        std::lock_guard lock(d->mutex);
        d->dropCaches();
        d->geometryEdited = true;
        // Its text is placed on the page anew.
        if (d->core && d->obj)
            d->core->texts.erase(pdf_to_num(ctx(), d->obj));
    }
    if (auto doc = page->document())
        zvpage::postPagesChanged(doc.get(), doc->indexForPage(page));
}

#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFAction.h"
#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfkit/core/PDFAnnotationText.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFSelection.h"
#include "pdfkit/core/internal/AnnotationPrivate.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/PageCopy.h"
#include "pdfkit/core/internal/Private.h"

#include "foundation/MainQueue.h"
#include "foundation/NotificationCenter.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QImageReader>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <thread>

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
    blank = false;
    if (old)
        pdf_drop_obj(ctx(), old);
    dropCaches();
}

void PDFPagePrivate::dropCaches()
{
    geometryValid = false;
    for (auto& list : lists)
        list.reset();
    text.reset();
    links.reset();
    ++generation;
}

PageSnapshot::~PageSnapshot()
{
    if (obj)
        pdf_drop_obj(ctx(), obj);
}

namespace zvpage {

bool ensureBacking(const PDFPage* page)
{
    PDFPagePrivate* d = page->privateData();
    std::lock_guard lock(d->mutex);
    if (d->core)
        return true;
    MuError e;
    fz_context* c = ctx();
    pdf_document* doc = blankPageDocument(c, 612, 792, &e);
    if (!doc)
        return false;
    auto core = std::make_shared<DocCore>(doc);
    pdf_obj* obj = pageObject(c, doc, 0, &e);
    if (!obj)
        return false;
    d->setBacking(core, obj);
    pdf_drop_obj(c, obj);
    return true;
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

namespace {

bool sameBacking(PDFPagePrivate* d, const PageSnapshot& s) { return d->core == s.core && d->obj == s.obj; }

// Moves a page that is in no page tree into a private one-page document so MuPDF can load it.
// Caller holds s.core's lock.
void relocate(const PDFPage* page, const PageSnapshot& s)
{
    MuError e;
    fz_context* c = ctx();
    DocCorePtr scratch = createEmptyDocument(&e);
    if (!scratch)
        return;
    pdf_obj* copy = copyPageInto(c, scratch->doc, s.core->doc, s.obj, &e);
    if (!copy)
        return;
    if (insertPageObject(c, scratch->doc, 0, copy, &e)) {
        PDFPagePrivate* d = page->privateData();
        std::lock_guard lock(d->mutex);
        if (sameBacking(d, s))
            d->setBacking(scratch, copy);
    }
    pdf_drop_obj(c, copy);
}

} // namespace

// Runs `work(core, number, snapshot)` with the page's core locked and the page loadable.
template <class Work>
bool withLoadedPage(const PDFPage* page, Work work)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        PageSnapshot s;
        if (!snapshot(page, &s))
            return false;
        std::lock_guard lock(s.core->mutex);
        const int n = pageNumber(ctx(), s.core.get(), s.obj);
        if (n < 0) {
            relocate(page, s);
            continue;
        }
        work(n, s);
        return true;
    }
    return false;
}

PageGeometry geometry(const PDFPage* page)
{
    PDFPagePrivate* d = page->privateData();
    {
        std::lock_guard lock(d->mutex);
        if (d->geometryValid)
            return d->geometry;
    }
    PageSnapshot s;
    if (!snapshot(page, &s))
        return PageGeometry::letter();
    const quint64 generation = d->generation;
    PageGeometry g;
    {
        std::lock_guard lock(s.core->mutex);
        g = readPageGeometry(ctx(), s.obj);
    }
    std::lock_guard lock(d->mutex);
    if (sameBacking(d, s) && generation == d->generation) {
        d->geometry = g;
        d->geometryValid = true;
    }
    return g;
}

namespace {

// Display lists of the most recently recorded pages. Paging through a long document records
// every page it passes; keeping them all would grow without bound (a text page's list holds
// tens to hundreds of kilobytes, with its fonts and images).
constexpr size_t kDisplayListsKept = 48;

void keepRecent(std::shared_ptr<const PDFDisplayList> list)
{
    static std::mutex mutex;
    // Never destroyed: dropping lists needs MuPDF contexts that exit may already have ended.
    static auto* kept = new std::deque<std::shared_ptr<const PDFDisplayList>>();
    std::shared_ptr<const PDFDisplayList> dropped;
    std::lock_guard lock(mutex);
    kept->push_back(std::move(list));
    if (kept->size() > kDisplayListsKept) {
        dropped = std::move(kept->front());
        kept->pop_front();
    }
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
        if (auto cached = d->lists[slot].lock())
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
                data->list = zvannot::recordAnnotations(c, s.core->doc, number, annotations == RecordedAnnotations::Displayed, &e);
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
        keepRecent(list);
    std::lock_guard lock(d->mutex);
    if (same && generation == d->generation)
        d->lists[slot] = list;
    return list;
}

} // namespace

std::shared_ptr<const PDFDisplayList> record(const PDFPage* page, RecordedAnnotations annotations)
{
    return recordList(page, annotations, true);
}

namespace {

// The text geometry of the most recently used pages. Searching a long document touches every
// page; keeping all their geometry would cost hundreds of megabytes.
constexpr size_t kTextPagesKept = 64;

void remember(std::shared_ptr<const TextPage> text)
{
    static std::mutex mutex;
    static std::deque<std::shared_ptr<const TextPage>> kept;
    std::lock_guard lock(mutex);
    kept.push_back(std::move(text));
    while (kept.size() > kTextPagesKept)
        kept.pop_front();
}

} // namespace

std::shared_ptr<const SearchText> searchText(const PDFPage* page)
{
    PageSnapshot s;
    if (!snapshot(page, &s))
        return std::make_shared<const SearchText>();
    const int num = pdf_to_num(ctx(), s.obj);
    {
        std::lock_guard lock(s.core->mutex);
        auto it = s.core->searchTexts.find(num);
        if (it != s.core->searchTexts.end())
            return it->second;
    }
    return text(page)->searchText();
}

std::shared_ptr<const SearchText> searchTextAt(DocCore* core, int index, int* objectNumber, pdf_obj** pageObj)
{
    fz_context* c = ctx();
    MuError e;
    std::lock_guard lock(core->mutex);
    pdf_obj* obj = pageObject(c, core, index, &e);
    if (!obj)
        return nullptr;
    const int num = pdf_to_num(c, obj);
    *objectNumber = num;
    // The caller takes over the reference, or it is dropped here.
    auto release = [&] {
        if (pageObj)
            *pageObj = obj;
        else
            pdf_drop_obj(c, obj);
    };
    auto it = core->searchTexts.find(num);
    if (it != core->searchTexts.end()) {
        release();
        return it->second;
    }
    const PageGeometry g = readPageGeometry(c, obj);
    release();
    fz_stext_page* stext = extractPageText(c, core->doc, index, &e);
    auto search = TextPage::fromStext(stext, g.muToPage).searchText();
    fz_drop_stext_page(c, stext);
    core->searchTexts[num] = search;
    if (!pdf_was_repaired(c, core->doc))
        core->textsBeforeRepair.try_emplace(num, search);
    return search;
}

std::shared_ptr<const TextPage> text(const PDFPage* page)
{
    PDFPagePrivate* d = page->privateData();
    {
        std::lock_guard lock(d->mutex);
        if (auto cached = d->text.lock())
            return cached;
    }
    const quint64 generation = d->generation;
    // Straight from the contents: recording a display list first would double the work for
    // pages that are searched but never shown.
    fz_stext_page* stext = nullptr;
    PageGeometry g;
    DocCorePtr core;
    int num = 0;
    withLoadedPage(page, [&](int number, const PageSnapshot& s) {
        MuError e;
        g = readPageGeometry(ctx(), s.obj);
        stext = extractPageText(ctx(), s.core->doc, number, &e);
        core = s.core;
        num = pdf_to_num(ctx(), s.obj);
    });
    auto result = std::make_shared<const TextPage>(TextPage::fromStext(stext, g.muToPage));
    fz_drop_stext_page(ctx(), stext);
    remember(result);
    if (core) {
        std::lock_guard lock(core->mutex);
        core->searchTexts[num] = result->searchText();
        if (!pdf_was_repaired(ctx(), core->doc))
            core->textsBeforeRepair.try_emplace(num, result->searchText());
    }
    std::lock_guard lock(d->mutex);
    if (generation == d->generation)
        d->text = result;
    return result;
}

} // namespace zvpage

// ---- PDFPage ------------------------------------------------------------------------------

static void geometryChanged(const PDFPage* page);

PDFPage::PDFPage() : d(std::make_unique<PDFPagePrivate>()) {}

PDFPage::~PDFPage() = default;

namespace {

double dotsPerInch(int dotsPerMeter)
{
    // 3780 is what Qt reports for a file that states no resolution (GIF, most PNGs): such an
    // image gets one point per pixel.
    if (dotsPerMeter == 3780)
        return 72.0;
    // Dots per metre are whole numbers, so 144 dpi arrives as 143.99: snap to whole dpi.
    double v = dotsPerMeter * 0.0254;
    if (std::abs(v - std::round(v)) < 0.05)
        v = std::round(v);
    return (v >= 10 && v <= 10000) ? v : 72.0;
}

// Puts the page on a new one-page document showing the encoded image at its size in points.
// Without a decoded image, MuPDF decodes it and its own resolution sets the size.
bool backWithImage(PDFPagePrivate* d, const QByteArray& encoded, const QImage& decoded)
{
    const float w = decoded.isNull() ? 0.0f : float(decoded.width() * 72.0 / dotsPerInch(decoded.dotsPerMeterX()));
    const float h = decoded.isNull() ? 0.0f : float(decoded.height() * 72.0 / dotsPerInch(decoded.dotsPerMeterY()));
    MuError e;
    fz_context* c = ctx();
    pdf_document* doc = imagePageDocument(c, reinterpret_cast<const unsigned char*>(encoded.constData()),
                                          size_t(encoded.size()), w, h, &e);
    if (!doc)
        return false;
    auto core = std::make_shared<DocCore>(doc);
    pdf_obj* obj = pageObject(c, doc, 0, &e);
    if (!obj)
        return false;
    {
        std::lock_guard lock(d->mutex);
        d->setBacking(core, obj);
    }
    pdf_drop_obj(c, obj);
    return true;
}

} // namespace

bool PDFPage::initWithImage(const QImage& image)
{
    if (image.isNull() || document())
        return false;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return false;
    return backWithImage(d.get(), png, image);
}

bool PDFPage::initWithImageFile(const QString& path)
{
    if (document())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 512 * 1024 * 1024)
        return false;
    const QByteArray bytes = file.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Refuse absurd sizes before decoding (a hostile header can claim gigapixels).
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > 200'000'000)
        return false;
    const QByteArray format = reader.format();
    const bool upright = reader.transformation() == QImageIOHandler::TransformationNone;
    const QImage image = reader.read();
    if (image.isNull()) {
        // Formats Qt has no plugin for here (TIFF without the image-formats plugins, JPEG
        // 2000, JBIG2, PNM) are read by MuPDF itself.
        return !bytes.isEmpty() && backWithImage(d.get(), bytes, QImage());
    }
    // JPEG and PNG go in as they are (a photo stays a JPEG instead of growing into a PNG),
    // unless the file asks to be turned, which only the decoded image shows.
    if ((format == "jpeg" || format == "png") && upright && backWithImage(d.get(), bytes, image))
        return true;
    return initWithImage(image);
}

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

QRectF PDFPage::boundsForBox(PDFDisplayBox box) const { return zvpage::geometry(this).box(box); }

void PDFPage::setBoundsForBox(const QRectF& bounds, PDFDisplayBox box)
{
    if (!bounds.isValid() || bounds.isEmpty() || box < 0 || box > 4)
        return;
    PageSnapshot s;
    if (!zvpage::snapshot(this, &s))
        return;
    const PageGeometry g = zvpage::geometry(this);
    const QPointF origin = g.mediaBoxUser.topLeft();
    const fz_rect r = fz_make_rect(float(bounds.x() + origin.x()), float(bounds.y() + origin.y()),
                                   float(bounds.x() + bounds.width() + origin.x()),
                                   float(bounds.y() + bounds.height() + origin.y()));
    pdf_obj* keys[] = {PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(BleedBox), PDF_NAME(TrimBox), PDF_NAME(ArtBox)};
    MuError e;
    {
        std::lock_guard lock(s.core->mutex);
        setPageRect(ctx(), s.obj, keys[box], r, &e);
    }
    geometryChanged(this);
}

int PDFPage::rotation() const { return zvpage::geometry(this).rotation; }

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
    // A text box or note of the program's look is laid against its page's turn to read upright:
    // it follows the page. A look another program wrote is left as it is.
    if (d->annotationsLoaded)
        for (const auto& a : d->annotations)
            if ((dynamic_cast<const PDFAnnotationFreeText*>(a.get()) || dynamic_cast<const PDFAnnotationText*>(a.get()))
                && !a->showsFileAppearance())
                a->removeAllAppearanceStreams();
}

QSizeF PDFPage::displaySize(PDFDisplayBox box) const { return zvpage::geometry(this).displaySize(box); }

QTransform PDFPage::transformForBox(PDFDisplayBox box) const { return zvpage::geometry(this).displayTransform(box); }

// ---- text ---------------------------------------------------------------------------------

QString PDFPage::string() const
{
    auto t = zvpage::text(this);
    if (!t->isValid())
        return QString();
    return t->count() ? t->text() : QStringLiteral("");
}

int PDFPage::numberOfCharacters() const { return zvpage::text(this)->count(); }

QRectF PDFPage::characterBoundsAtIndex(int index) const
{
    auto t = zvpage::text(this);
    if (index < 0 || index >= t->count() || t->at(index).synthetic)
        return QRectF();
    return t->at(index).bounds();
}

int PDFPage::characterIndexAtPoint(QPointF point) const { return zvpage::text(this)->indexAt(point); }

namespace {
std::shared_ptr<PDFPage> mutableSelf(const PDFPage* page)
{
    // Null for a page not held by a shared_ptr (selections on it are then empty).
    return std::const_pointer_cast<PDFPage>(page->weak_from_this().lock());
}
} // namespace

PDFSelection PDFPage::selectionForRange(int location, int length) const
{
    const int count = numberOfCharacters();
    const int first = std::clamp(location, 0, count);
    const int end = std::clamp(location + std::max(length, 0), first, count);
    auto self = mutableSelf(this);
    if (first == end || !self)
        return PDFSelection(document());
    return PDFSelection(self, first, end - first);
}

PDFSelection PDFPage::selectionForRect(const QRectF& rect) const
{
    auto t = zvpage::text(this);
    PDFSelection selection(document());
    const QRectF r = rect.normalized();
    int runStart = -1;
    for (int i = 0; i <= t->count(); ++i) {
        const bool inside = i < t->count() && !t->at(i).synthetic && r.contains(t->at(i).bounds().center());
        // A line break between two selected lines stays part of the run.
        const bool bridge = i < t->count() && t->at(i).synthetic && runStart >= 0 && i + 1 < t->count()
                            && r.contains(t->at(i + 1).bounds().center());
        if ((inside || bridge) && runStart < 0)
            runStart = i;
        if (!(inside || bridge) && runStart >= 0) {
            selection.addSelection(PDFSelection(mutableSelf(this), runStart, i - runStart));
            runStart = -1;
        }
    }
    return selection;
}

PDFSelection PDFPage::selectionFromPointToPoint(QPointF start, QPointF end) const
{
    auto t = zvpage::text(this);
    if (!t->count())
        return PDFSelection(document());
    int a = t->caretAt(start);
    int b = t->caretAt(end);
    if (a > b)
        std::swap(a, b);
    return selectionForRange(a, b - a);
}

PDFSelection PDFPage::selectionForWordAtPoint(QPointF point) const
{
    auto t = zvpage::text(this);
    const int i = t->indexAt(point);
    if (i < 0)
        return PDFSelection(document());
    auto [first, end] = t->wordAt(i);
    return selectionForRange(first, end - first);
}

PDFSelection PDFPage::selectionForLineAtPoint(QPointF point) const
{
    auto t = zvpage::text(this);
    int i = t->indexAt(point);
    if (i < 0) {
        // A point beside a line (in its margin) still picks that line.
        for (const TextLine& line : t->lines()) {
            const QRectF b = line.bounds;
            if (point.y() >= b.y() && point.y() <= b.y() + b.height()) {
                i = line.first;
                break;
            }
        }
    }
    const int line = t->lineOf(i);
    if (line < 0)
        return PDFSelection(document());
    const TextLine& l = t->lines()[size_t(line)];
    return selectionForRange(l.first, l.end - l.first);
}

// ---- annotations ----------------------------------------------------------------------------

const std::vector<std::shared_ptr<PDFAnnotation>>& PDFPage::annotations() const
{
    zvannot::ensureLoaded(this);
    return d->annotations;
}

void PDFPage::addAnnotation(const std::shared_ptr<PDFAnnotation>& annotation)
{
    if (!annotation)
        return;
    zvannot::ensureLoaded(this);
    if (auto old = annotation->page(); old && old.get() != this)
        old->removeAnnotation(annotation);
    if (std::find(d->annotations.begin(), d->annotations.end(), annotation) != d->annotations.end())
        return;
    annotation->m_page = mutableSelf(this);
    d->annotations.push_back(annotation);
    zvannot::attached(this, annotation.get());
    invalidateDisplay();
    if (auto popup = annotation->popup(); popup && popup->page().get() != this)
        addAnnotation(popup);
}

void PDFPage::removeAnnotation(const std::shared_ptr<PDFAnnotation>& removed)
{
    // A copy: the caller may pass an element of annotations(), which the erase below moves.
    const std::shared_ptr<PDFAnnotation> annotation = removed;
    zvannot::ensureLoaded(this);
    auto it = std::find(d->annotations.begin(), d->annotations.end(), annotation);
    if (it == d->annotations.end())
        return;
    zvannot::detached(this, annotation.get());
    (*it)->m_page.reset();
    d->annotations.erase(it);
    invalidateDisplay();
    if (auto popup = annotation->popup(); popup && popup->page().get() == this)
        removeAnnotation(popup);
}

bool PDFPage::displaysAnnotations() const { return d->displaysAnnotations; }

void PDFPage::setDisplaysAnnotations(bool displays) { d->displaysAnnotations = displays; }

// ---- drawing ----------------------------------------------------------------------------------

std::shared_ptr<const PDFDisplayList> PDFPage::displayList(bool withAnnotations) const
{
    return zvpage::record(this, withAnnotations ? zvpage::RecordedAnnotations::All : zvpage::RecordedAnnotations::None);
}

std::shared_ptr<const PDFDisplayList> PDFPage::displayListForView() const
{
    return zvpage::record(this, zvpage::RecordedAnnotations::Displayed);
}

quint64 PDFPage::displayGeneration() const { return d->generation; }

void PDFPage::invalidateDisplay()
{
    {
        std::lock_guard lock(d->mutex);
        // What changed is drawn over the page's contents, not in them: their list stays.
        auto contents = d->lists[int(zvpage::RecordedAnnotations::None)];
        d->dropCaches();
        d->lists[int(zvpage::RecordedAnnotations::None)] = contents;
    }
    PageSnapshot s;
    if (zvpage::snapshot(this, &s)) {
        std::lock_guard lock(s.core->mutex);
        s.core->searchTexts.erase(pdf_to_num(ctx(), s.obj));
    }
    zvpage::postContentChanged(this);
}

namespace zvpage {

void postPagesChanged(PDFDocument* document, int firstIndex)
{
    if (!document || !MainQueue::isMainThread())
        return;
    NotificationCenter::defaultCenter().post(PDFDocumentPagesDidChangeNotification, document,
                                             {{PDFDocumentPageIndexKey, firstIndex}});
}

void postContentChanged(const PDFPage* page)
{
    auto doc = page->document();
    if (!doc || !MainQueue::isMainThread())
        return;
    NotificationCenter::defaultCenter().post(PDFDocumentPageContentDidChangeNotification, doc.get(),
                                             {{PDFDocumentPageIndexKey, doc->indexForPage(page)}});
}

} // namespace zvpage

// Geometry changed: caches go and the document re-lays out.
static void geometryChanged(const PDFPage* page)
{
    {
        std::lock_guard lock(page->privateData()->mutex);
        page->privateData()->dropCaches();
    }
    if (auto doc = page->document())
        zvpage::postPagesChanged(doc.get(), doc->indexForPage(page));
}

QImage PDFPage::imageForBox(PDFDisplayBox box, qreal scale, bool withAnnotations) const
{
    auto list = displayList(withAnnotations);
    if (!list)
        return {};
    PDFRenderRequest request;
    request.box = box;
    request.scale = scale;
    return list->render(request);
}

void PDFPage::drawWithBox(PDFDisplayBox box, QPainter* painter) const
{
    if (!painter)
        return;
    const QTransform t = painter->transform();
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Rotations and mirroring keep the determinant's magnitude; a huge scale is capped so a
    // zoomed-in painter does not ask for a gigapixel image.
    const qreal scale = std::min(std::sqrt(std::abs(t.determinant())) * dpr, 8.0);
    if (!(scale > 0))
        return;
    const QImage image = imageForBox(box, scale, displaysAnnotations());
    if (image.isNull())
        return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(QPointF(0, 0), QSizeF(image.width() / scale, image.height() / scale)), image);
    painter->restore();
}

QImage PDFPage::thumbnailOfSize(QSize size, PDFDisplayBox box) const
{
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    const QSizeF page = displaySize(box);
    if (page.width() <= 0 || page.height() <= 0)
        return {};
    const qreal scale = std::min(size.width() / page.width(), size.height() / page.height());
    return imageForBox(box, scale, displaysAnnotations());
}

namespace {

// PDF bytes of a new document holding the pages in order. Each run of pages of one document is
// copied in one go, so what they share there (fonts, images, a form field with a widget on
// each) is shared in the copy too.
QByteArray dataOfPages(const std::vector<const PDFPage*>& pages)
{
    std::vector<std::unique_ptr<PageSnapshot>> snapshots;
    for (const PDFPage* page : pages) {
        auto s = std::make_unique<PageSnapshot>();
        if (page && zvpage::snapshot(page, s.get()))
            snapshots.push_back(std::move(s));
    }
    if (snapshots.empty())
        return {};
    MuError e;
    fz_context* c = ctx();
    DocCorePtr out = createEmptyDocument(&e);
    if (!out)
        return {};
    std::vector<pdf_obj*> run;
    std::vector<pdf_obj*> copies;
    for (size_t start = 0; start < snapshots.size();) {
        run.clear();
        size_t end = start;
        // A page that repeats starts a run of its own: one copy cannot hold it twice.
        while (end < snapshots.size() && snapshots[end]->core == snapshots[start]->core
               && std::find(run.begin(), run.end(), snapshots[end]->obj) == run.end())
            run.push_back(snapshots[end++]->obj);
        copies.assign(run.size(), nullptr);
        bool copied = false;
        {
            std::lock_guard lock(snapshots[start]->core->mutex);
            copied = copyPagesInto(c, out->doc, snapshots[start]->core->doc, run.data(), int(run.size()),
                                   copies.data(), &e);
        }
        if (!copied)
            return {};
        bool inserted = true;
        for (pdf_obj* copy : copies) {
            inserted = inserted && insertPageObject(c, out->doc, countPages(c, out->doc, &e), copy, &e);
            pdf_drop_obj(c, copy);
        }
        if (!inserted)
            return {};
        start = end;
    }
    fz_buffer* buf = writeDocument(c, out->doc, &e);
    if (!buf)
        return {};
    unsigned char* data = nullptr;
    const size_t len = fz_buffer_storage(c, buf, &data);
    QByteArray result(reinterpret_cast<const char*>(data), qsizetype(len));
    fz_drop_buffer(c, buf);
    return result;
}

} // namespace

QByteArray PDFPage::dataRepresentation() const
{
    return dataOfPages({this});
}

QByteArray PDFPage::dataRepresentationOfPages(const std::vector<std::shared_ptr<PDFPage>>& pages)
{
    std::vector<const PDFPage*> list;
    for (const auto& page : pages)
        list.push_back(page.get());
    return dataOfPages(list);
}

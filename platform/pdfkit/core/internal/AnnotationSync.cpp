// The annotation model and the page objects: reading a page's annotations into the model,
// bringing model changes into the objects (with regenerated appearances for the kinds the
// program draws), and leaving hidden annotations out of page renders.
#include "pdfkit/core/PDFAnnotations.h"
#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfkit/core/PDFAnnotationInk.h"
#include "pdfkit/core/PDFAnnotationLine.h"
#include "pdfkit/core/PDFAnnotationMarkup.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFAnnotationLink.h"
#include "pdfkit/core/PDFAnnotationPopup.h"
#include "pdfkit/core/PDFAnnotationStamp.h"
#include "pdfkit/core/PDFAnnotationText.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/internal/AnnotationFormat.h"
#include "pdfkit/core/internal/AnnotationIO.h"
#include "pdfkit/core/internal/AnnotationModelHooks.h"
#include "pdfkit/core/internal/AnnotationPrivate.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/PageCopy.h"
#include "pdfkit/core/internal/Private.h"
#include "pdfkit/core/internal/Reachable.h"
#include "pdfkit/core/internal/ReferenceCeiling.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>

using namespace zvmu;
using namespace zvannotio;

void PDFAnnotationPrivate::bind(DocCorePtr newCore, pdf_obj* newPageObj, pdf_obj* newObj)
{
    pdf_obj* oldPage = pageObj;
    pdf_obj* old = obj;
    pageObj = newPageObj ? zvannot::keepObject(newPageObj) : nullptr;
    obj = newObj ? zvannot::keepObject(newObj) : nullptr;
    zvannot::dropObject(oldPage);
    zvannot::dropObject(old);
    core = std::move(newCore);
}

// ---- hidden annotations --------------------------------------------------------------------------
// Renders run on worker threads; they ask the page layer's registry (by document and object
// number) which annotation objects to leave out.

namespace {

void updateHidden(PDFAnnotation* a)
{
    PDFAnnotationPrivate* p = a->privateData();
    if (p->hiddenObj) {
        zvannot::showInRenders(p->hiddenObj);
        zvannot::dropObject(p->hiddenObj);
        p->hiddenObj = nullptr;
    }
    if (!a->shouldDisplay() && p->obj) {
        p->hiddenObj = zvannot::keepObject(p->obj);
        zvannot::hideFromRenders(p->hiddenObj);
    }
}

// An annotation that goes away leaves no registrations behind.
void forget(PDFAnnotationPrivate* p)
{
    if (p->hiddenObj) {
        zvannot::showInRenders(p->hiddenObj);
        zvannot::dropObject(p->hiddenObj);
        p->hiddenObj = nullptr;
    }
}

// The layer's own class for a kind; null for kinds without one.
std::shared_ptr<PDFAnnotation> layerClassForKind(AnnotKind kind)
{
    switch (kind) {
    case KindHighlight:
    case KindUnderline:
    case KindStrikeOut:
        return std::make_shared<PDFAnnotationMarkup>();
    case KindInk:
        return std::make_shared<PDFAnnotationInk>();
    case KindLine:
        return std::make_shared<PDFAnnotationLine>();
    case KindCircle:
        return std::make_shared<PDFAnnotationCircle>();
    case KindSquare:
        return std::make_shared<PDFAnnotationSquare>();
    case KindFreeText:
        return std::make_shared<PDFAnnotationFreeText>();
    case KindText:
        return std::make_shared<PDFAnnotationText>();
    case KindStamp:
        return std::make_shared<PDFAnnotationStamp>();
    case KindLink:
        return std::make_shared<PDFAnnotationLink>();
    case KindPopup:
        return std::make_shared<PDFAnnotationPopup>();
    case KindOther:
        break;
    }
    return nullptr;
}

// A model object for a kind: the delegate's class when it gives one of the right kind.
std::shared_ptr<PDFAnnotation> makeModel(const PDFPage* page, AnnotKind kind, const QString& subtype)
{
    std::shared_ptr<PDFAnnotation> made;
    if (auto doc = page->document(); doc && doc->delegate())
        made = doc->delegate()->makeAnnotation(subtype);
    auto fits = [&](const std::shared_ptr<PDFAnnotation>& a) -> bool {
        switch (kind) {
        case KindHighlight:
        case KindUnderline:
        case KindStrikeOut:
            return dynamic_cast<PDFAnnotationMarkup*>(a.get());
        case KindInk:
            return dynamic_cast<PDFAnnotationInk*>(a.get());
        case KindLine:
            return dynamic_cast<PDFAnnotationLine*>(a.get());
        case KindCircle:
            return dynamic_cast<PDFAnnotationCircle*>(a.get());
        case KindSquare:
            return dynamic_cast<PDFAnnotationSquare*>(a.get());
        case KindFreeText:
            return dynamic_cast<PDFAnnotationFreeText*>(a.get());
        case KindText:
            return dynamic_cast<PDFAnnotationText*>(a.get());
        case KindStamp:
            return dynamic_cast<PDFAnnotationStamp*>(a.get());
        case KindLink:
            return dynamic_cast<PDFAnnotationLink*>(a.get());
        case KindPopup:
            return dynamic_cast<PDFAnnotationPopup*>(a.get());
        case KindOther:
            return true;
        }
        return false;
    };
    if (made && fits(made))
        return made;
    if (auto own = layerClassForKind(kind))
        return own;
    return std::make_shared<PDFAnnotation>(subtype);
}

} // namespace

std::shared_ptr<PDFAnnotation> PDFAnnotationOfLayerClass(const QString& subtype)
{
    return layerClassForKind(kindForSubtype(subtype.toLatin1().constData()));
}

PDFAnnotationPrivate::~PDFAnnotationPrivate()
{
    forget(this);
    unbind();
}

// Fills model objects from raw values; a friend of the classes with file-only state.
struct PDFAnnotationReader {
    static void setPage(PDFAnnotation* a, const PDFPage* page)
    {
        a->m_page = std::const_pointer_cast<PDFPage>(page->shared_from_this());
    }
    static void read(PDFAnnotation* a, const RawAnnot& raw, const PageGeometry& g)
    {
        a->m_type = QString::fromLatin1(raw.subtype);
        zvannotformat::fillModel(a, raw, g);
        if (auto* stamp = dynamic_cast<PDFAnnotationStamp*>(a))
            stamp->m_fromFile = raw.hasAppearance;
        if (auto* link = dynamic_cast<PDFAnnotationLink*>(a); link && raw.uri)
            link->m_url = QUrl(QString::fromUtf8(raw.uri));
        if (auto* popup = dynamic_cast<PDFAnnotationPopup*>(a))
            popup->m_isOpen = raw.open;
    }
};

namespace zvannot {

namespace {

constexpr int kMaxAnnotationsPerPage = 20000;

// Puts the program's own look in place of the appearance just generated. A look that cannot be
// used leaves the generated one. Caller holds the document's lock.
bool installCustomAppearance(PDFAnnotation* a, const std::optional<PDFAnnotationAppearance>& look, pdf_document* doc,
                             const PageGeometry& g)
{
    if (!look || look->pdf.isEmpty())
        return false;
    MuError e;
    QRectF rect = look->rect.normalized().united(a->bounds());
    QRectF bounds = a->bounds();
    // A note's look is its upright icon: on a turned page readers keep it upright, pinned at a
    // corner, where the note says so, and the rectangle moves to have it land where the program
    // shows it.
    const bool note = dynamic_cast<const PDFAnnotationText*>(a) != nullptr;
    if (note && g.rotation) {
        const QPointF shift = zvannotformat::uprightNoteShift(rect.size(), g.rotation);
        rect.translate(shift);
        bounds.translate(shift);
    }
    const bool installed = installAppearance(
        ctx(), doc, a->privateData()->obj, reinterpret_cast<const unsigned char*>(look->pdf.constData()),
        size_t(look->pdf.size()), zvannotformat::toUserRect(rect, g), zvannotformat::toUserRect(bounds, g), &e,
        note ? zvannotformat::kNoRotateFlag : 0);
    return installed;
}

// Keeps a page loaded while many of its annotations are written one after another: writing one
// looks it up among the loaded page's annotations, and loading a page builds all of them, so a
// page of thousands would otherwise be loaded thousands of times. Loaded on first need; a page
// whose /Annots changed behind the loaded page (an annotation attached) is loaded again. Lives
// under the document's lock.
class HeldPage {
public:
    HeldPage(pdf_document* doc, int number)
        : m_doc(doc)
        , m_number(number)
    {
    }
    ~HeldPage() { release(); }
    HeldPage(const HeldPage&) = delete;
    HeldPage& operator=(const HeldPage&) = delete;

    void ensure(bool annotsChanged)
    {
        if (annotsChanged)
            release();
        if (!m_page) {
            MuError e;
            m_page = holdPage(ctx(), m_doc, m_number, &e);
        }
    }

private:
    void release()
    {
        if (m_page)
            releasePage(ctx(), m_page);
        m_page = nullptr;
    }
    pdf_document* m_doc;
    int m_number;
    pdf_page* m_page = nullptr;
};

// Brings one annotation into the page's current objects. Caller holds s.core's lock.
// `added`: the annotation was just put on the page, so its object may be missing from /Annots.
bool bringIntoPage(PDFAnnotation* a, const PageSnapshot& s, int number, const PageGeometry& g, MuError* e,
                   bool added = false, HeldPage* held = nullptr)
{
    fz_context* c = ctx();
    PDFAnnotationPrivate* p = a->privateData();
    bool attached = false;
    if (p->obj && (p->core != s.core || p->pageObj != s.obj)) {
        if (p->core == s.core) {
            // Moved to another page of the same document: the same object goes along.
            if (!attachAnnot(c, s.obj, p->obj, e))
                return false;
            attached = true;
            p->bind(s.core, s.obj, p->obj);
        } else {
            // The page went into another document and took copies of its annotations along.
            DocCorePtr oldCore = p->core;
            pdf_obj* counterpart = nullptr;
            {
                std::lock_guard oldLock(oldCore->mutex);
                counterpart = counterpartAnnot(c, p->pageObj, p->obj, s.obj);
                if (!counterpart && !a->appearanceFollowsProperties())
                    counterpart = copyObjectInto(c, s.core->doc, p->obj, e);
            }
            if (counterpart && isIndirectObject(counterpart) && attachAnnot(c, s.obj, counterpart, e)) {
                attached = true;
                p->bind(s.core, s.obj, counterpart);
            } else {
                p->unbind();
                p->dirty = p->regenerate = true;
            }
            dropObject(counterpart);
        }
    } else if (added && p->obj && !pageHoldsAnnot(c, s.obj, p->obj)) {
        if (!attachAnnot(c, s.obj, p->obj, e))
            return false;
        attached = true;
    }
    if (p->obj && !p->dirty) {
        updateHidden(a);
        return true;
    }
    // Written where it would read back elsewhere, the annotation would be lost by a save that
    // reports success.
    if (!zvannotformat::holdsInUserSpace(a->bounds(), g)) {
        e->set("the page's box lies where the file's numbers cannot place the annotation");
        return false;
    }
    zvannotformat::RawHolder holder;
    zvannotformat::fillRaw(a, g, &holder);
    // A look of the program's own is put in again on every write: the plain keys move /Rect.
    std::optional<PDFAnnotationAppearance> look;
    if (a->appearanceFollowsProperties())
        look = a->customAppearance();
    const int appearance = (!p->obj || p->regenerate || look) && a->appearanceFollowsProperties();
    if (held)
        held->ensure(attached);
    pdf_obj* written = writeAnnot(c, s.core->doc, number, p->obj, &holder.raw, appearance, e);
    if (!written)
        return false;
    p->bind(s.core, s.obj, written);
    dropObject(written);
    p->dirty = false;
    p->regenerate = false;
    if (appearance) {
        installCustomAppearance(a, look, s.core->doc, g);
        p->fileLook = false;
    }
    updateHidden(a);
    return true;
}

bool withPage(const PDFPage* page, const std::function<bool(const PageSnapshot&, int, const PageGeometry&)>& work)
{
    PageSnapshot s;
    if (!zvpage::snapshot(page, &s))
        return false;
    const PageGeometry g = zvpage::geometry(page);
    std::lock_guard lock(s.core->mutex);
    const int number = pageNumber(ctx(), s.core.get(), s.obj);
    if (number < 0)
        return false; // not in a page tree: the model keeps the change until it is
    numberNewObjectsAboveReferences(ctx(), s.core.get());
    return work(s, number, g);
}

// Where an annotation's object draws on its page (page space): its /Rect, with room for what a
// look may reach past it (line endings, a wide border) and for smoothing. Empty when the object
// cannot be read. Caller holds the core's lock.
std::optional<QRectF> drawnArea(pdf_obj* obj, const PageGeometry& g)
{
    fz_rect rect;
    double width = 1;
    if (!zvannotio::readDrawnBounds(ctx(), obj, &rect, &width))
        return std::nullopt;
    const double margin = 8 * std::clamp(width, 1.0, 100.0) + 4;
    const QRectF user = QRectF(QPointF(rect.x0, rect.y0), QPointF(rect.x1, rect.y1)).normalized();
    return QRectF(g.userToPage(user.topLeft()), user.size()).adjusted(-margin, -margin, margin, margin);
}

// What an annotation draws on the page it was written to, when that is `s`: nothing when its
// object is elsewhere or not yet written, empty when that cannot be told.
std::optional<QRectF> drawnAreaOnPage(const PDFAnnotationPrivate* p, const PageSnapshot& s, const PageGeometry& g)
{
    if (!p->obj)
        return QRectF();
    if (p->core != s.core)
        return std::nullopt; // the page moved to another document: what it drew there is unknown
    if (p->pageObj != s.obj)
        return QRectF();
    return drawnArea(p->obj, g);
}

std::optional<QRectF> unite(const std::optional<QRectF>& a, const std::optional<QRectF>& b)
{
    if (!a || !b)
        return std::nullopt;
    return a->united(*b);
}

// The page redraws `area`, or all of it when that is unknown.
void redraw(PDFPage* page, const std::optional<QRectF>& area)
{
    if (area)
        page->invalidateDisplay(*area);
    else
        page->invalidateDisplay();
}

} // namespace

void ensureLoaded(const PDFPage* page)
{
    PDFPagePrivate* d = page->privateData();
    if (d->annotationsLoaded)
        return;
    d->annotationsLoaded = true;
    if (const auto document = page->document())
        if (const auto held = std::const_pointer_cast<PDFPage>(page->weak_from_this().lock()))
            document->privateData()->noteAnnotationsRead(held);
    PageSnapshot s;
    if (!zvpage::snapshot(page, &s))
        return;
    const PageGeometry g = zvpage::geometry(page);
    fz_context* c = ctx();
    std::vector<std::shared_ptr<PDFAnnotation>> loaded;
    std::lock_guard lock(s.core->mutex);
    MuError e;
    std::vector<std::pair<PDFAnnotation*, int>> popups; // annotation, its popup's object number
    // Settled before anything is read or added: MuPDF adds an annotation by appending it to the
    // list, which fails when /Annots is no list, and a repeated entry would be read again.
    settleAnnotList(c, s.core->doc, s.obj, &e);
    // What the page shows before anything is changed on it, for the check of a written file.
    noteLooksFirstRead(c, s.core.get(), s.obj);
    std::vector<pdf_obj*> objs(64);
    int n = pageAnnotObjects(c, s.obj, objs.data(), int(objs.size()), &e);
    if (n == int(objs.size())) {
        for (int i = 0; i < n; ++i)
            dropObject(objs[size_t(i)]);
        objs.resize(kMaxAnnotationsPerPage);
        n = pageAnnotObjects(c, s.obj, objs.data(), int(objs.size()), &e);
    }
    for (int i = 0; i < n; ++i) {
        pdf_obj* obj = objs[size_t(i)];
        RawAnnot raw;
        RawAnnotBuffers buffers;
        if (readAnnot(c, obj, &raw, &buffers, &e)) {
            auto a = makeModel(page, raw.kind, QString::fromLatin1(raw.subtype));
            PDFAnnotationPrivate* p = a->privateData();
            p->loading = true;
            PDFAnnotationReader::read(a.get(), raw, g);
            p->loading = false;
            p->bind(s.core, s.obj, obj);
            p->dirty = false;
            p->regenerate = false;
            p->fileLook = raw.hasAppearance;
            PDFAnnotationReader::setPage(a.get(), page);
            if (raw.popupNum)
                popups.emplace_back(a.get(), raw.popupNum);
            loaded.push_back(std::move(a));
        }
        releaseBuffers(c, &buffers);
        dropObject(obj);
    }
    for (auto [parent, num] : popups)
        for (const auto& candidate : loaded)
            if (candidate.get() != parent && dynamic_cast<PDFAnnotationPopup*>(candidate.get())
                && objectNumber(candidate->privateData()->obj) == num)
                parent->privateData()->popup = candidate;
    d->annotations = std::move(loaded);
}

std::optional<QRectF> attached(PDFPage* page, PDFAnnotation* annotation)
{
    MuError e;
    std::optional<QRectF> area;
    withPage(page, [&](const PageSnapshot& s, int number, const PageGeometry& g) {
        const bool ok = bringIntoPage(annotation, s, number, g, &e, true);
        area = drawnAreaOnPage(annotation->privateData(), s, g);
        return ok;
    });
    return area;
}

// Brings a change into the annotation's object; answers the part of the page it redraws: where
// the annotation was drawn before and where it is drawn now.
std::optional<QRectF> updated(PDFPage* page, PDFAnnotation* annotation)
{
    MuError e;
    std::optional<QRectF> area;
    withPage(page, [&](const PageSnapshot& s, int number, const PageGeometry& g) {
        const PDFAnnotationPrivate* p = annotation->privateData();
        const std::optional<QRectF> before = drawnAreaOnPage(p, s, g);
        const bool ok = bringIntoPage(annotation, s, number, g, &e);
        area = unite(before, drawnAreaOnPage(p, s, g));
        return ok;
    });
    return area;
}

std::optional<QRectF> detached(PDFPage* page, PDFAnnotation* annotation)
{
    PDFAnnotationPrivate* p = annotation->privateData();
    if (!p->obj)
        return QRectF();
    MuError e;
    std::optional<QRectF> area;
    withPage(page, [&](const PageSnapshot& s, int number, const PageGeometry& g) {
        // Follow the page first when it moved to another document since the last change.
        if (p->core != s.core)
            bringIntoPage(annotation, s, number, g, &e);
        area = drawnAreaOnPage(p, s, g);
        if (p->core == s.core && p->obj && detachAnnot(ctx(), s.obj, p->obj, &e))
            s.core->removedAnnotations.push_back(objectNumber(p->obj));
        return true;
    });
    return area;
}

void changed(PDFAnnotation* annotation, bool redrawn)
{
    auto page = annotation->page();
    if (!page)
        return;
    const std::optional<QRectF> area = updated(page.get(), annotation);
    if (redrawn)
        redraw(page.get(), area);
}

void visibilityChanged(PDFAnnotation* annotation)
{
    updateHidden(annotation);
    lookChanged(annotation);
}

void lookChanged(PDFAnnotation* annotation)
{
    auto page = annotation->page();
    if (!page)
        return;
    std::optional<QRectF> area;
    withPage(page.get(), [&](const PageSnapshot& s, int, const PageGeometry& g) {
        area = drawnAreaOnPage(annotation->privateData(), s, g);
        return true;
    });
    redraw(page.get(), area);
}

bool syncPage(const PDFPage* page, MuError* e, int* listedCount)
{
    PDFPagePrivate* d = page->privateData();
    if (!d->annotationsLoaded)
        return true; // never read: the page objects are the annotations
    bool ok = true;
    const bool reached = withPage(page, [&](const PageSnapshot& s, int number, const PageGeometry& g) {
        HeldPage held(s.core->doc, number);
        for (const auto& a : d->annotations)
            ok = bringIntoPage(a.get(), s, number, g, e, false, &held) && ok;
        // What is written is what the page tree's page object lists: an annotation of the page
        // that it does not list (MuPDF could not put it there, or put it into an object of the
        // page that the tree no longer holds since the file was repaired) would be lost by a save
        // that reports success. Pop-ups are left out: files often reach them only through their
        // note's /Popup.
        MuError lookupError;
        pdf_obj* treePage = pageObject(ctx(), s.core.get(), number, &lookupError);
        const std::set<int> listed = zvannotio::listedAnnotNumbers(ctx(), treePage ? treePage : s.obj);
        if (listedCount)
            *listedCount = zvannotio::listedAnnotCount(ctx(), treePage ? treePage : s.obj);
        dropObject(treePage);
        for (const auto& a : d->annotations) {
            const PDFAnnotationPrivate* p = a->privateData();
            if (dynamic_cast<const PDFAnnotationPopup*>(a.get()))
                continue;
            const int num = p->obj ? objectNumber(p->obj) : -1;
            if (ok && num != 0 && !listed.contains(num)) {
                e->set("an annotation could not be put into its page");
                ok = false;
                break;
            }
        }
        return true;
    });
    if (reached)
        return ok;
    // A page of the document that its file's page tree does not lead to (a damaged /Parent or
    // /Type, or an object the tree no longer holds since MuPDF repaired the file): what the user
    // added or changed on it cannot reach the file, and a save that went on would report success
    // for a file without it.
    PageSnapshot s;
    const bool known = zvpage::snapshot(page, &s);
    const bool pending = std::ranges::any_of(d->annotations, [&](const auto& a) {
        const PDFAnnotationPrivate* p = a->privateData();
        if (!p->obj || p->dirty || (known && p->pageObj != s.obj))
            return true;
        std::lock_guard lock(s.core->mutex);
        return !zvmu::isInReadFile(s.core->doc, objectNumber(p->obj));
    });
    if (pending) {
        e->set("a page with changed annotations cannot be found in the file's page tree");
        return false;
    }
    return true;
}

} // namespace zvannot

namespace {

// A text box or note of the program's look is laid against its page's turn to read upright: it
// follows the page. A look another program wrote is left as it is.
void pageTurned(PDFPage* page)
{
    PDFPagePrivate* d = page->privateData();
    if (d->annotationsLoaded)
        for (const auto& a : d->annotations)
            if ((dynamic_cast<const PDFAnnotationFreeText*>(a.get()) || dynamic_cast<const PDFAnnotationText*>(a.get()))
                && !a->showsFileAppearance())
                a->removeAllAppearanceStreams();
}

// Set as this library loads, before any of its annotations exists.
const bool hooksSet = [] {
    zvannot::ModelHooks& hooks = zvannot::modelHooks();
    hooks.pageTurned = pageTurned;
    hooks.syncPage = [](const PDFPage* page, MuError* e, int* listed) { return zvannot::syncPage(page, e, listed); };
    return true;
}();

} // namespace

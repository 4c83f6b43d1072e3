// Links on a page, read from MuPDF's link list.
#include "pdfkit/core/PDFAction.h"
#include "foundation/FileNames.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/PageGeometry.h"
#include "pdfkit/core/internal/PdfTargets.h"
#include "pdfkit/core/internal/Private.h"

#include <QUrl>

#include <memory>

using namespace zvmu;

namespace {

struct RawLink {
    fz_rect rect;
    char uri[2048];
    int external;
    int page;
    float x, y;
    // Read by our own resolution: x and y in the target page's PDF user space (when given), not
    // in MuPDF's space.
    int userSpace;
    int hasX, hasY;
};

constexpr int kMaxLinks = 2000;

// MuPDF spells a go-to into another file as "file://" + the link's /F path as the
// file has it (neither escaped nor made absolute) + "#page=N". Gives the file (a local file URL
// for an absolute path, a relative URL holding just the path otherwise, as the outline gives it)
// and the 1-based page; false for any other link.
bool parseRemoteGoTo(const QString& uri, QUrl* file, int* page)
{
    static const QLatin1String scheme("file://"), fragment("#page=");
    const qsizetype at = uri.lastIndexOf(fragment);
    if (!uri.startsWith(scheme) || at < scheme.size())
        return false;
    const QString path = uri.mid(scheme.size(), at - scheme.size());
    if (path.isEmpty())
        return false;
    if (path.startsWith(QLatin1Char('/'))) {
        *file = FileNames::fileURLFromPath(path);
    } else {
        *file = QUrl();
        file->setPath(path);
    }
    *page = uri.mid(at + fragment.size()).toInt();
    return true;
}

// The named destination a link annotation goes to (its /Dest, or its go-to action's /D) when it
// is a name or string; null otherwise.
pdf_obj* namedTarget(fz_context* ctx, pdf_obj* annot)
{
    pdf_obj* dest = pdf_dict_get(ctx, annot, PDF_NAME(Dest));
    if (!dest) {
        pdf_obj* action = pdf_dict_get(ctx, annot, PDF_NAME(A));
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)))
            dest = pdf_dict_get(ctx, action, PDF_NAME(D));
    }
    return pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest) ? dest : nullptr;
}

// MuPDF leaves out a link whose named destination its own lookup misses (a name where the file's
// tree has strings, a tree beside the catalog's /Dests): those are added here, resolved as the
// outline resolves them.
int collectNamedLinks(fz_context* ctx, pdf_document* doc, pdf_page* page, RawLink* out, int n, int cap)
{
    fz_matrix ctm;
    pdf_page_transform(ctx, page, nullptr, &ctm);
    pdf_obj* annots = pdf_dict_get(ctx, page->obj, PDF_NAME(Annots));
    const int count = pdf_array_len(ctx, annots);
    for (int i = 0; i < count && n < cap; ++i) {
        pdf_obj* annot = pdf_array_get(ctx, annots, i);
        if (!pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Link)))
            continue;
        pdf_obj* name = namedTarget(ctx, annot);
        if (!name || pdf_lookup_dest(ctx, doc, name))
            continue;
        RawDest d;
        parseDest(ctx, doc, name, &d);
        if (d.page < 0 || d.pageIsRemote)
            continue;
        RawLink* r = &out[n++];
        r->rect = fz_transform_rect(pdf_dict_get_rect(ctx, annot, PDF_NAME(Rect)), ctm);
        r->uri[0] = 0;
        r->external = 0;
        r->page = d.page;
        r->x = d.x;
        r->y = d.y;
        r->hasX = d.hasX;
        r->hasY = d.hasY;
        r->userSpace = 1;
    }
    return n;
}

// MuPDF 1.21 finds where an internal link leads through its page lookup, which with the page maps
// built answers a kept page object that the resolution never drops: every link resolved would
// leave its target page's dictionary held once more for as long as the document is open (never
// let go by releaseParsedPages, reported as lost when the document closes). How many references
// a resolution left is measured by resolving once more, and the two calls' are dropped; a MuPDF
// that drops its own leaves nothing here to drop.
fz_location resolveLink(fz_context* ctx, pdf_document* doc, const char* uri, float* x, float* y)
{
    const fz_location loc = fz_resolve_link(ctx, (fz_document*)doc, uri, x, y);
    const int num = mappedPageNumber(doc, fz_page_number_from_location(ctx, (fz_document*)doc, loc));
    if (num <= 0)
        return loc;
    pdf_obj* page = pdf_load_object(ctx, doc, num);
    const int before = pdf_obj_refs(ctx, page);
    float again = 0;
    fz_try(ctx) fz_resolve_link(ctx, (fz_document*)doc, uri, &again, &again);
    fz_always(ctx)
    {
        for (int kept = pdf_obj_refs(ctx, page) - before; kept > 0; --kept) {
            pdf_drop_obj(ctx, page);
            pdf_drop_obj(ctx, page);
        }
        pdf_drop_obj(ctx, page);
    }
    fz_catch(ctx) fz_rethrow(ctx);
    return loc;
}

int collectLinks(fz_context* ctx, pdf_document* doc, int number, RawLink* out, int cap)
{
    pdf_page* page = nullptr;
    fz_link* links = nullptr;
    int n = 0;
    fz_var(page);
    fz_var(links);
    fz_var(n);
    fz_try(ctx)
    {
        page = loadPage(ctx, doc, number);
        links = pdf_load_links(ctx, page);
        for (fz_link* l = links; l && n < cap; l = l->next) {
            if (!l->uri)
                continue;
            RawLink* r = &out[n];
            r->rect = l->rect;
            fz_strlcpy(r->uri, l->uri, sizeof r->uri);
            r->external = fz_is_external_link(ctx, l->uri);
            r->page = -1;
            r->x = r->y = 0;
            r->userSpace = 0;
            if (!r->external) {
                float x = 0, y = 0;
                fz_location loc = resolveLink(ctx, doc, l->uri, &x, &y);
                r->page = fz_page_number_from_location(ctx, (fz_document*)doc, loc);
                r->x = x;
                r->y = y;
            }
            ++n;
        }
        n = collectNamedLinks(ctx, doc, page, out, n, cap);
    }
    fz_always(ctx)
    {
        fz_drop_link(ctx, links);
        fz_drop_page(ctx, (fz_page*)page);
    }
    fz_catch(ctx)
    {
        fz_warn(ctx, "cannot read the page's links: %s", fz_caught_message(ctx));
    }
    return n;
}

QRectF muRectToPage(const fz_rect& r, const PageGeometry& g)
{
    return g.muToPage.mapRect(QRectF(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0));
}

} // namespace

bool PDFPage::linkAtPoint(QPointF point, PDFLink* link) const
{
    const auto all = links();
    // Later links are drawn over earlier ones.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->bounds.contains(point)) {
            if (link)
                *link = *it;
            return true;
        }
    return false;
}

std::vector<PDFLink> PDFPage::links() const
{
    {
        std::lock_guard lock(d->mutex);
        if (d->caches && d->caches->links)
            return *d->caches->links;
    }
    const quint64 generation = d->generation;
    auto doc = document();
    const int index = doc ? doc->indexForPage(this) : -1;
    if (index < 0)
        return {};
    PageSnapshot s;
    if (!zvpage::snapshot(this, &s))
        return {};
    // Left uncleared: collectLinks sets the fields read below of every link it counts, and
    // clearing room for the most links a page may have touched 4 MB of fresh memory on each
    // page's first read (tens of milliseconds of the first mouse move over the page).
    const auto raw = std::make_unique_for_overwrite<RawLink[]>(kMaxLinks);
    int n = 0;
    {
        std::lock_guard lock(s.core->mutex);
        n = collectLinks(ctx(), s.core->doc, index, raw.get(), kMaxLinks);
    }
    const PageGeometry g = zvpage::geometry(this);
    std::vector<PDFLink> out;
    for (int i = 0; i < n; ++i) {
        const RawLink& r = raw[size_t(i)];
        PDFLink link;
        link.bounds = muRectToPage(r.rect, g);
        if (!r.external) {
            auto target = doc->pageAtIndex(r.page);
            if (!target)
                continue;
            const PageGeometry targetGeometry = zvpage::geometry(target.get());
            const QPointF point =
                !r.userSpace
                    ? targetGeometry.muToPage.map(QPointF(r.x, r.y))
                    : QPointF(r.hasX ? r.x - targetGeometry.mediaBoxUser.left() : kPDFDestinationUnspecifiedValue,
                              r.hasY ? r.y - targetGeometry.mediaBoxUser.top() : kPDFDestinationUnspecifiedValue);
            link.action = std::make_shared<PDFActionGoTo>(std::make_shared<PDFDestination>(target, point));
        } else {
            const QString uri = QString::fromUtf8(r.uri);
            QUrl file;
            int page = 0;
            if (parseRemoteGoTo(uri, &file, &page)) {
                link.action = std::make_shared<PDFActionRemoteGoTo>(
                    std::max(page - 1, 0), QPointF(kPDFDestinationUnspecifiedValue, kPDFDestinationUnspecifiedValue),
                    file);
            } else {
                link.action = std::make_shared<PDFActionURL>(QUrl(uri));
            }
        }
        out.push_back(std::move(link));
    }
    std::lock_guard lock(d->mutex);
    if (generation == d->generation)
        d->cachesMade().links = std::make_shared<const std::vector<PDFLink>>(out);
    return out;
}

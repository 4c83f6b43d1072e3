// Links on a page, read from MuPDF's link list.
#include "pdfkit/core/PDFAction.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/Private.h"

#include <QUrl>

using namespace zvmu;

namespace {

struct RawLink {
    fz_rect rect;
    char uri[2048];
    int external;
    int page;
    float x, y;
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
        *file = QUrl::fromLocalFile(path);
    } else {
        *file = QUrl();
        file->setPath(path);
    }
    *page = uri.mid(at + fragment.size()).toInt();
    return true;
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
            if (!r->external) {
                float x = 0, y = 0;
                fz_location loc = fz_resolve_link(ctx, (fz_document*)doc, l->uri, &x, &y);
                r->page = fz_page_number_from_location(ctx, (fz_document*)doc, loc);
                r->x = x;
                r->y = y;
            }
            ++n;
        }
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
    const QPolygonF poly = g.muToPage.map(QPolygonF(QRectF(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0)));
    return poly.boundingRect();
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
        if (d->links)
            return *d->links;
    }
    const quint64 generation = d->generation;
    auto doc = document();
    const int index = doc ? doc->indexForPage(this) : -1;
    if (index < 0)
        return {};
    PageSnapshot s;
    if (!zvpage::snapshot(this, &s))
        return {};
    std::vector<RawLink> raw(kMaxLinks);
    int n = 0;
    {
        std::lock_guard lock(s.core->mutex);
        n = collectLinks(ctx(), s.core->doc, index, raw.data(), kMaxLinks);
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
            const QPointF point = zvpage::geometry(target.get()).muToPage.map(QPointF(r.x, r.y));
            link.action = std::make_shared<PDFActionGoTo>(std::make_shared<PDFDestination>(target, point));
        } else {
            const QString uri = QString::fromUtf8(r.uri);
            QUrl file;
            int page = 0;
            if (parseRemoteGoTo(uri, &file, &page)) {
                link.action = std::make_shared<PDFActionRemoteGoTo>(std::max(page - 1, 0),
                                                                    QPointF(kPDFDestinationUnspecifiedValue,
                                                                            kPDFDestinationUnspecifiedValue),
                                                                    file);
            } else {
                link.action = std::make_shared<PDFActionURL>(QUrl(uri));
            }
        }
        out.push_back(std::move(link));
    }
    std::lock_guard lock(d->mutex);
    if (generation == d->generation)
        d->links = std::make_shared<const std::vector<PDFLink>>(out);
    return out;
}

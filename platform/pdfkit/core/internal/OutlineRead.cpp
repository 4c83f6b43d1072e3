// Reading the outline: the file's items walked into plain data, the items made from it.
// An outline too large or too deep to read in full notes where reading stopped, so a save can
// write the file's unread items back where they were.
#include "foundation/FileNames.h"
#include "pdfkit/core/internal/OutlineRead.h"

#include "pdfkit/core/PDFAction.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/MuTry.h"

#include <QFileInfo>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zvmu {

namespace {

struct RawItem {
    char title[2048];
    int count;
    pdf_obj* first; // borrowed
    pdf_obj* next;  // borrowed
    int num;
    int hasDest;
    RawDest dest;
    RawAction action;
    float color[3];
    int hasColor;
    int flags;
};

} // namespace

pdf_obj* outlinesFirst(fz_context* ctx, pdf_document* doc)
{
    pdf_obj* first = nullptr;
    fz_var(first);
    tryMu(ctx, [&] { first = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Outlines/First"); });
    return first;
}

namespace {

// Without `targets` only the title and the item's place are read: resolving a destination's page
// without the page maps parses the pages around it.
bool readItem(fz_context* ctx, pdf_document* doc, pdf_obj* item, RawItem* out, bool targets)
{
    int ok = 1;
    fz_var(ok);
    out->title[0] = 0;
    out->count = 0;
    out->first = out->next = nullptr;
    out->num = pdf_to_num(ctx, item);
    out->hasDest = 0;
    out->hasColor = 0;
    out->flags = 0;
    fz_try(ctx)
    {
        if (!pdf_is_dict(ctx, item)) {
            ok = 0;
        } else {
            fz_strlcpy(out->title, pdf_to_text_string(ctx, pdf_dict_get(ctx, item, PDF_NAME(Title))),
                       sizeof out->title);
            out->count = pdf_to_int(ctx, pdf_dict_get(ctx, item, PDF_NAME(Count)));
            out->first = pdf_dict_get(ctx, item, PDF_NAME(First));
            out->next = pdf_dict_get(ctx, item, PDF_NAME(Next));
            pdf_obj* dest = targets ? pdf_dict_get(ctx, item, PDF_NAME(Dest)) : nullptr;
            if (dest) {
                parseDest(ctx, doc, dest, &out->dest);
                out->hasDest = 1;
            }
            out->action.kind = ActionNone;
            out->action.obj = nullptr;
            if (targets)
                parseAction(ctx, doc, pdf_dict_get(ctx, item, PDF_NAME(A)), &out->action);
            pdf_obj* c = pdf_dict_get(ctx, item, PDF_NAME(C));
            if (pdf_array_len(ctx, c) == 3) {
                for (int i = 0; i < 3; ++i)
                    out->color[i] = pdf_to_real(ctx, pdf_array_get(ctx, c, i));
                out->hasColor = 1;
            }
            out->flags = pdf_to_int(ctx, pdf_dict_get(ctx, item, PDF_NAME(F)));
        }
    }
    fz_catch(ctx)
    {
        fz_warn(ctx, "skipping a broken outline item: %s", fz_caught_message(ctx));
        ok = 0;
    }
    return ok;
}

// A destination's point in page space (origin at the media box's corner), from the page's
// media box origin in user space.
QPointF pagePoint(QPointF origin, const RawDest& d)
{
    return QPointF(d.hasX ? d.x - origin.x() : kPDFDestinationUnspecifiedValue,
                   d.hasY ? d.y - origin.y() : kPDFDestinationUnspecifiedValue);
}

std::shared_ptr<PDFDestination> destinationFor(PDFDocument* doc, const RawDest& d, QPointF origin)
{
    if (d.pageIsRemote || d.page < 0)
        return nullptr;
    auto page = doc->pageAtIndex(d.page);
    if (!page)
        return nullptr;
    auto dest = std::make_shared<PDFDestination>(page, pagePoint(origin, d));
    if (d.hasZoom)
        dest->setZoom(d.zoom);
    if (d.fit[0])
        dest->setFit(QByteArray(d.fit), std::vector<qreal>(d.fitNumbers, d.fitNumbers + d.fitCount));
    return dest;
}

struct Walker {
    DocCorePtr core;
    OutlineRead& out;
    std::unordered_set<int> visited;
    int budget = kMaxItems;
    std::unique_ptr<RawItem> raw = std::make_unique<RawItem>();
    std::unordered_map<int, QPointF> origins; // by page index
    // Items deeper than this are read without their targets (a preview's rows below the top).
    int targetDepth = kMaxDepth;

    // Read here rather than where items are made: on a worker, this is most of the work.
    QPointF originOf(const RawDest& d)
    {
        if (d.pageIsRemote || d.page < 0)
            return {};
        const auto known = origins.find(d.page);
        if (known != origins.end())
            return known->second;
        QPointF origin;
        MuError e;
        if (pdf_obj* page = pageObject(ctx(), core->doc, d.page, &e)) {
            origin = readPageGeometry(ctx(), page).mediaBoxUser.topLeft();
            out.pageObjects.emplace_back(d.page, page);
        }
        origins.emplace(d.page, origin);
        return origin;
    }

    void walk(int parent, pdf_obj* first, int depth)
    {
        if (depth > kMaxDepth) {
            if (first)
                out.unread.emplace_back(parent, std::make_shared<ObjHandle>(core, first));
            return;
        }
        pdf_obj* obj = first;
        while (obj && budget > 0) {
            std::lock_guard lock(core->mutex);
            if (!readItem(ctx(), core->doc, obj, raw.get(), depth <= targetDepth))
                break;
            if (raw->num > 0 && !visited.insert(raw->num).second)
                break; // a loop in the /Next or /First chain
            --budget;
            OutlineEntry entry;
            entry.parent = parent;
            entry.title = QString::fromUtf8(raw->title);
            entry.open = raw->count > 0;
            entry.hasDest = raw->hasDest;
            entry.dest = raw->dest;
            if (entry.hasDest)
                entry.destOrigin = originOf(entry.dest);
            const RawAction& a = raw->action;
            entry.actionKind = a.kind;
            entry.actionDest = a.dest;
            if (a.kind == ActionGoTo)
                entry.actionOrigin = originOf(a.dest);
            if (a.kind == ActionGoToR || a.kind == ActionURI || a.kind == ActionNamed)
                entry.actionText = QByteArray(a.text);
            if (a.kind == ActionOther)
                entry.actionSubtype = QByteArray(a.subtype);
            if ((a.kind == ActionGoTo || a.kind == ActionOther) && a.obj)
                entry.actionObject = std::make_shared<ObjHandle>(core, a.obj);
            entry.hasColor = raw->hasColor;
            for (int i = 0; i < 3; ++i)
                entry.color[i] = raw->color[i];
            entry.flags = raw->flags;
            out.entries.push_back(std::move(entry));
            pdf_obj* next = raw->next;
            walk(int(out.entries.size()) - 1, raw->first, depth + 1);
            obj = next;
        }
        if (obj && budget == 0)
            out.unread.emplace_back(parent, std::make_shared<ObjHandle>(core, obj));
    }
};

std::shared_ptr<PDFAction> actionFor(PDFDocument* doc, const OutlineEntry& e)
{
    switch (e.actionKind) {
    case ActionGoTo:
        // A go-to whose target cannot be resolved here (a missing named destination) is
        // kept as the file has it rather than written back empty.
        if (auto dest = destinationFor(doc, e.actionDest, e.actionOrigin))
            return std::make_shared<PDFActionGoTo>(dest);
        return std::make_shared<PDFActionOpaque>(QStringLiteral("GoTo"), e.actionObject);
    case ActionGoToR: {
        // A relative path is kept whole as the URL's path, as links give it: read as a URL, a
        // '#' in a file name started a fragment and a '%' was written back as "%25".
        const QString file = QString::fromUtf8(e.actionText);
        QUrl url;
        if (QFileInfo(file).isAbsolute())
            url = FileNames::fileURLFromPath(file);
        else
            url.setPath(file);
        const QPointF point(e.actionDest.hasX ? e.actionDest.x : kPDFDestinationUnspecifiedValue,
                            e.actionDest.hasY ? e.actionDest.y : kPDFDestinationUnspecifiedValue);
        return std::make_shared<PDFActionRemoteGoTo>(std::max(e.actionDest.page, 0), point, url);
    }
    case ActionURI:
        return std::make_shared<PDFActionURL>(QUrl(QString::fromUtf8(e.actionText)));
    case ActionNamed:
        return std::make_shared<PDFActionNamed>(QString::fromUtf8(e.actionText));
    case ActionOther:
        return std::make_shared<PDFActionOpaque>(QString::fromUtf8(e.actionSubtype), e.actionObject);
    default:
        return nullptr;
    }
}

} // namespace

// The items of a read outline, under a new root, with where reading stopped early.
std::shared_ptr<PDFOutline> buildOutline(PDFDocument* doc, const OutlineRead& read, UnreadItems* unread)
{
    auto root = std::make_shared<PDFOutline>();
    std::vector<std::shared_ptr<PDFOutline>> items;
    items.reserve(read.entries.size());
    for (const OutlineEntry& e : read.entries) {
        auto item = std::make_shared<PDFOutline>();
        item->setLabel(e.title);
        item->setIsOpen(e.open);
        if (e.hasDest)
            item->setDestination(destinationFor(doc, e.dest, e.destOrigin));
        item->setAction(actionFor(doc, e));
        if (e.hasColor)
            item->setColor(e.color);
        item->setStyleFlags(e.flags);
        const auto& parent = e.parent < 0 ? root : items[size_t(e.parent)];
        parent->insertChild(item, parent->numberOfChildren());
        items.push_back(std::move(item));
    }
    for (const auto& [parent, rest] : read.unread)
        unread->emplace_back(parent < 0 ? root : items[size_t(parent)], rest);
    return root;
}

// The first item's title, when the outline's first item is a dictionary; false otherwise.
bool readFirstTitle(fz_context* ctx, pdf_obj* first, char* title, size_t size)
{
    int ok = 0;
    fz_var(ok);
    title[0] = 0;
    fz_try(ctx)
    {
        if (pdf_is_dict(ctx, first)) {
            fz_strlcpy(title, pdf_to_text_string(ctx, pdf_dict_get(ctx, first, PDF_NAME(Title))), size);
            ok = 1;
        }
    }
    fz_catch(ctx) ok = 0;
    return ok;
}

} // namespace zvmu

using namespace zvmu;

namespace {

// The outline's items, with the pages of those down to `targetDepth` (0: the top level's).
std::shared_ptr<OutlineRead> readOutlineWithTargetsTo(const DocCorePtr& core, int targetDepth)
{
    auto read = std::make_shared<OutlineRead>();
    read->core = core;
    pdf_obj* first;
    {
        std::lock_guard lock(core->mutex);
        read->pageTreeGeneration = core->pageTreeGeneration;
        first = outlinesFirst(ctx(), core->doc);
    }
    if (first) {
        Walker walker{core, *read, {}, kMaxItems, std::make_unique<RawItem>(), {}};
        walker.targetDepth = targetDepth;
        walker.walk(-1, first, 0);
    }
    return read;
}

} // namespace

std::shared_ptr<OutlineRead> readOutline(const DocCorePtr& core)
{
    return readOutlineWithTargetsTo(core, kMaxDepth);
}

std::shared_ptr<OutlineRead> readOutlinePreview(const DocCorePtr& core)
{
    return readOutlineWithTargetsTo(core, 0);
}

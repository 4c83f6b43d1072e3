// The outline: read from the file into PDFOutline items on first request, written back whole.
// An outline too large or too deep to read in full is written back as the model followed by the
// file's unread items, each where it was.
#include "pdfkit/core/PDFAction.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/PageCopy.h"
#include "pdfkit/core/internal/PdfTargets.h"
#include "pdfkit/core/internal/Private.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using namespace zvmu;

namespace {

constexpr int kMaxDepth = 64;
constexpr int kMaxItems = 100000;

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

pdf_obj* outlinesFirst(fz_context* ctx, pdf_document* doc)
{
    pdf_obj* first = nullptr;
    fz_var(first);
    fz_try(ctx) first = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Outlines/First");
    fz_catch(ctx) first = nullptr;
    return first;
}

bool readItem(fz_context* ctx, pdf_document* doc, pdf_obj* item, RawItem* out)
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
            fz_strlcpy(out->title, pdf_to_text_string(ctx, pdf_dict_get(ctx, item, PDF_NAME(Title))), sizeof out->title);
            out->count = pdf_to_int(ctx, pdf_dict_get(ctx, item, PDF_NAME(Count)));
            out->first = pdf_dict_get(ctx, item, PDF_NAME(First));
            out->next = pdf_dict_get(ctx, item, PDF_NAME(Next));
            pdf_obj* dest = pdf_dict_get(ctx, item, PDF_NAME(Dest));
            if (dest) {
                parseDest(ctx, doc, dest, &out->dest);
                out->hasDest = 1;
            }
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
    return dest;
}

// One item of the file's outline as plain data.
struct OutlineEntry {
    int parent = -1; // index of the parent entry; -1 for the root's children
    QString title;
    bool open = false;
    bool hasDest = false;
    RawDest dest;
    QPointF destOrigin; // the media box origin of the destination's page
    int actionKind = ActionNone;
    RawDest actionDest;
    QPointF actionOrigin;
    QByteArray actionText;
    QByteArray actionSubtype;
    std::shared_ptr<ObjHandle> actionObject; // go-to and other actions: kept as the file has them when unresolvable
    bool hasColor = false;
    double color[3] = {0, 0, 0};
    int flags = 0;
};

} // namespace

// Items whose children were not all read, with the first unread child in the file.
using UnreadItems = std::vector<std::pair<std::weak_ptr<PDFOutline>, std::shared_ptr<ObjHandle>>>;

// The file's outline read into plain data, in the order of a depth-first walk. Reading resolves
// every destination's page, the slow part; turning the entries into items is quick.
struct OutlineRead {
    DocCorePtr core;
    quint64 pageTreeGeneration = 0;
    std::vector<OutlineEntry> entries;
    // Where reading stopped early (too many items, too deep): the parent entry (-1: the root)
    // and the first of its unread items.
    std::vector<std::pair<int, std::shared_ptr<ObjHandle>>> unread;
    // The destinations' page objects by page index (kept): items are made where the page
    // objects the document lacks are taken from here, without looking each one up again.
    std::vector<std::pair<int, pdf_obj*>> pageObjects;

    // Adoption in steps (main thread): how far it got and what the steps made.
    int adoptionStep = 0;
    std::shared_ptr<PDFOutline> root;
    UnreadItems rootUnread;
    QByteArray digest, restDigest;

    ~OutlineRead()
    {
        if (pageObjects.empty())
            return;
        std::lock_guard lock(core->mutex);
        for (const auto& [index, obj] : pageObjects)
            pdf_drop_obj(ctx(), obj);
    }
};

namespace {

struct Walker {
    DocCorePtr core;
    OutlineRead& out;
    std::unordered_set<int> visited;
    int budget = kMaxItems;
    std::unique_ptr<RawItem> raw = std::make_unique<RawItem>();
    std::unordered_map<int, QPointF> origins; // by page index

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
            if (!readItem(ctx(), core->doc, obj, raw.get()))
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

// The /F path written for a go-to into another file: a local file's path, a relative path as it
// stands (no escapes), any other URL whole.
QString remoteFileSpec(const QUrl& url)
{
    if (url.isLocalFile())
        return url.toLocalFile();
    if (url.scheme().isEmpty() && url.host().isEmpty())
        return url.path(QUrl::FullyDecoded);
    return url.toString();
}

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
            url = QUrl::fromLocalFile(file);
        else
            url.setPath(file);
        const QPointF point(e.actionDest.hasX ? e.actionDest.x : kPDFDestinationUnspecifiedValue,
                            e.actionDest.hasY ? e.actionDest.y : kPDFDestinationUnspecifiedValue);
        return std::make_shared<PDFActionRemoteGoTo>(std::max(e.actionDest.page, 0), point, url);
    }
    case ActionURI: return std::make_shared<PDFActionURL>(QUrl(QString::fromUtf8(e.actionText)));
    case ActionNamed: return std::make_shared<PDFActionNamed>(QString::fromUtf8(e.actionText));
    case ActionOther: return std::make_shared<PDFActionOpaque>(QString::fromUtf8(e.actionSubtype), e.actionObject);
    default: return nullptr;
    }
}

// The items of a read outline, under a new root, with where reading stopped early.
std::shared_ptr<PDFOutline>
buildOutline(PDFDocument* doc, const OutlineRead& read, UnreadItems* unread)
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

// ---- writing ------------------------------------------------------------------------------

struct ItemOut {
    const char* title;
    pdf_obj* destPage;
    RawDest dest;
    int actionKind;
    const char* actionText;
    pdf_obj* actionPage; // GoTo action target page (null: no destination)
    RawDest actionDest;
    pdf_obj* rawAction;  // an opaque action already in this document
    int hasColor;
    float color[3];
    int flags;
};

pdf_obj* newItem(fz_context* ctx, pdf_document* doc, const ItemOut* in, MuError* e)
{
    pdf_obj* item = nullptr;
    fz_var(item);
    fz_try(ctx)
    {
        item = pdf_add_new_dict(ctx, doc, 8);
        pdf_dict_put_text_string(ctx, item, PDF_NAME(Title), in->title);
        if (in->destPage)
            pdf_dict_put_drop(ctx, item, PDF_NAME(Dest), newDestArray(ctx, doc, in->destPage, 0, &in->dest));
        if (in->actionKind != ActionNone) {
            if (in->actionKind == ActionOther) {
                pdf_dict_put(ctx, item, PDF_NAME(A), in->rawAction);
            } else {
                pdf_obj* a = pdf_dict_put_dict(ctx, item, PDF_NAME(A), 3);
                switch (in->actionKind) {
                case ActionGoTo:
                    pdf_dict_put(ctx, a, PDF_NAME(S), PDF_NAME(GoTo));
                    if (in->actionPage)
                        pdf_dict_put_drop(ctx, a, PDF_NAME(D), newDestArray(ctx, doc, in->actionPage, 0, &in->actionDest));
                    break;
                case ActionGoToR:
                    pdf_dict_put(ctx, a, PDF_NAME(S), PDF_NAME(GoToR));
                    pdf_dict_put_text_string(ctx, a, PDF_NAME(F), in->actionText);
                    pdf_dict_put_drop(ctx, a, PDF_NAME(D), newDestArray(ctx, doc, nullptr, in->actionDest.page, &in->actionDest));
                    break;
                case ActionURI:
                    pdf_dict_put(ctx, a, PDF_NAME(S), PDF_NAME(URI));
                    pdf_dict_put_string(ctx, a, PDF_NAME(URI), in->actionText, strlen(in->actionText));
                    break;
                case ActionNamed:
                    pdf_dict_put(ctx, a, PDF_NAME(S), PDF_NAME(Named));
                    pdf_dict_put_name(ctx, a, PDF_NAME(N), in->actionText);
                    break;
                }
            }
        }
        if (in->hasColor) {
            pdf_obj* c = pdf_dict_put_array(ctx, item, PDF_NAME(C), 3);
            for (int i = 0; i < 3; ++i)
                pdf_array_push_real(ctx, c, in->color[i]);
        }
        if (in->flags)
            pdf_dict_put_int(ctx, item, PDF_NAME(F), in->flags);
    }
    fz_catch(ctx)
    {
        e->set(ctx);
        pdf_drop_obj(ctx, item);
        item = nullptr;
    }
    return item;
}

// Links children under a parent: /Parent, /Prev, /Next on each, /First, /Last, /Count on the
// parent (count 0: no /Count).
bool linkChildren(fz_context* ctx, pdf_obj* parent, pdf_obj* const* children, int n, int count, MuError* e)
{
    int ok = 1;
    fz_try(ctx)
    {
        for (int i = 0; i < n; ++i) {
            pdf_dict_put(ctx, children[i], PDF_NAME(Parent), parent);
            if (i > 0)
                pdf_dict_put(ctx, children[i], PDF_NAME(Prev), children[i - 1]);
            if (i + 1 < n)
                pdf_dict_put(ctx, children[i], PDF_NAME(Next), children[i + 1]);
        }
        if (n > 0) {
            pdf_dict_del(ctx, children[n - 1], PDF_NAME(Next));
            pdf_dict_put(ctx, parent, PDF_NAME(First), children[0]);
            pdf_dict_put(ctx, parent, PDF_NAME(Last), children[n - 1]);
        }
        if (count != 0)
            pdf_dict_put_int(ctx, parent, PDF_NAME(Count), count);
    }
    fz_catch(ctx)
    {
        e->set(ctx);
        ok = 0;
    }
    return ok;
}

// Visible descendants when the item is open.
int openCount(const PDFOutline& item)
{
    int n = 0;
    for (int i = 0; i < item.numberOfChildren(); ++i) {
        auto child = item.childAtIndex(i);
        n += 1 + (child->isOpen() ? openCount(*child) : 0);
    }
    return n;
}

// The item after `item` in the file's chain, kept, or null.
pdf_obj* nextItem(fz_context* ctx, pdf_obj* item)
{
    pdf_obj* next = nullptr;
    fz_var(next);
    fz_try(ctx)
    {
        next = pdf_dict_get(ctx, item, PDF_NAME(Next));
        next = pdf_is_dict(ctx, next) ? pdf_keep_obj(ctx, next) : nullptr;
    }
    fz_catch(ctx) next = nullptr;
    return next;
}

// The file's chain of items from `first` on, each kept; a loop ends it.
std::vector<pdf_obj*> unreadChain(fz_context* ctx, pdf_obj* first)
{
    std::vector<pdf_obj*> chain;
    std::unordered_set<int> seen;
    for (pdf_obj* obj = pdf_keep_obj(ctx, first); obj; obj = nextItem(ctx, obj)) {
        const int num = pdf_to_num(ctx, obj);
        if (num > 0 && !seen.insert(num).second) {
            pdf_drop_obj(ctx, obj);
            break;
        }
        chain.push_back(obj);
    }
    return chain;
}

struct Writer {
    PDFDocument* doc;
    DocCorePtr core;
    MuError error;
    bool failed = false;
    std::unordered_map<const PDFOutline*, pdf_obj*> unread;

    // Links `written` (owned, dropped here) and the file's unread items of `item` under `obj`.
    bool link(const PDFOutline& item, pdf_obj* obj, std::vector<pdf_obj*> written, bool isRoot)
    {
        const size_t ownCount = written.size();
        if (const auto rest = unread.find(&item); rest != unread.end()) {
            const std::vector<pdf_obj*> chain = unreadChain(ctx(), rest->second);
            written.insert(written.end(), chain.begin(), chain.end());
        }
        const int visible = openCount(item) + int(written.size() - ownCount);
        int count = visible;
        if (!isRoot)
            count = written.empty() ? 0 : (item.isOpen() ? visible : -visible);
        const bool ok = !failed && linkChildren(ctx(), obj, written.data(), int(written.size()), count, &error);
        for (pdf_obj* child : written)
            pdf_drop_obj(ctx(), child);
        if (!ok)
            failed = true;
        return ok;
    }

    pdf_obj* pageObj(const std::shared_ptr<PDFPage>& page)
    {
        if (!page || page->document().get() != doc)
            return nullptr;
        PageSnapshot s;
        if (!zvpage::snapshot(page.get(), &s) || s.core != core)
            return nullptr;
        return s.obj; // stays alive: the page keeps it
    }

    static RawDest rawDest(const PDFDestination& d, const std::shared_ptr<PDFPage>& page)
    {
        RawDest r;
        const QPointF origin = page ? zvpage::geometry(page.get()).mediaBoxUser.topLeft() : QPointF();
        const QPointF p = d.point();
        if (p.x() != kPDFDestinationUnspecifiedValue) {
            r.x = float(p.x() + origin.x());
            r.hasX = 1;
        }
        if (p.y() != kPDFDestinationUnspecifiedValue) {
            r.y = float(p.y() + origin.y());
            r.hasY = 1;
        }
        if (d.zoom() != kPDFDestinationUnspecifiedValue && d.zoom() > 0) {
            r.zoom = float(d.zoom());
            r.hasZoom = 1;
        }
        return r;
    }

    // Writes `item`'s children; answers their objects (kept).
    std::vector<pdf_obj*> writeChildren(const PDFOutline& item, int depth, int onlyFirst = 0)
    {
        std::vector<pdf_obj*> out;
        if (depth > kMaxDepth)
            return out;
        const int end = onlyFirst > 0 ? std::min(onlyFirst, item.numberOfChildren()) : item.numberOfChildren();
        for (int i = 0; i < end && !failed; ++i) {
            auto child = item.childAtIndex(i);
            const QByteArray title = child->label().toUtf8();
            QByteArray text;
            ItemOut in{};
            bool copiedAction = false;
            in.title = title.constData();
            if (auto dest = child->destination()) {
                auto page = dest->page();
                in.destPage = pageObj(page);
                in.dest = rawDest(*dest, page);
            }
            if (auto action = child->action()) {
                if (auto go = std::dynamic_pointer_cast<PDFActionGoTo>(action)) {
                    in.actionKind = ActionGoTo;
                    if (auto dest = go->destination()) {
                        auto page = dest->page();
                        in.actionPage = pageObj(page);
                        in.actionDest = rawDest(*dest, page);
                    }
                } else if (auto remote = std::dynamic_pointer_cast<PDFActionRemoteGoTo>(action)) {
                    in.actionKind = ActionGoToR;
                    text = remoteFileSpec(remote->url()).toUtf8();
                    in.actionDest.page = std::max(remote->pageIndex(), 0);
                    const QPointF p = remote->point();
                    if (p.x() != kPDFDestinationUnspecifiedValue) {
                        in.actionDest.x = float(p.x());
                        in.actionDest.hasX = 1;
                    }
                    if (p.y() != kPDFDestinationUnspecifiedValue) {
                        in.actionDest.y = float(p.y());
                        in.actionDest.hasY = 1;
                    }
                } else if (auto url = std::dynamic_pointer_cast<PDFActionURL>(action)) {
                    in.actionKind = ActionURI;
                    text = url->url().toEncoded();
                } else if (auto named = std::dynamic_pointer_cast<PDFActionNamed>(action)) {
                    in.actionKind = ActionNamed;
                    text = named->name().toUtf8();
                } else if (auto opaque = std::dynamic_pointer_cast<PDFActionOpaque>(action)) {
                    auto handle = std::static_pointer_cast<ObjHandle>(opaque->handle());
                    if (handle && handle->core == core) {
                        in.actionKind = ActionOther;
                        in.rawAction = handle->obj;
                    } else if (handle) {
                        std::scoped_lock lock(handle->core->mutex);
                        in.rawAction = copyObjectInto(ctx(), core->doc, handle->obj, &error);
                        in.actionKind = in.rawAction ? ActionOther : ActionNone;
                        copiedAction = in.rawAction != nullptr;
                    }
                }
            }
            in.actionText = text.constData();
            if (child->hasColor()) {
                double rgb[3];
                child->color(rgb);
                in.hasColor = 1;
                for (int k = 0; k < 3; ++k)
                    in.color[k] = float(rgb[k]);
            }
            in.flags = child->styleFlags();
            pdf_obj* obj = newItem(ctx(), core->doc, &in, &error);
            if (copiedAction)
                pdf_drop_obj(ctx(), in.rawAction);
            if (!obj) {
                failed = true;
                break;
            }
            link(*child, obj, writeChildren(*child, depth + 1), false);
            out.push_back(obj);
        }
        return out;
    }
};

// Everything the writer would put into the file for the outline, folded into a digest: equal
// digests mean writing would change nothing but object numbers. Items count by what they hold,
// not by which objects they are, so an item made anew with the same content (the bookmarks folder
// each save attaches) changes nothing; where the file's unread items hang is hashed in place.
class OutlineDigest {
public:
    // With `skipFirst`, as if the root's first item were not there.
    QByteArray of(const PDFOutline* root, const PDFDocumentPrivate* d, bool skipFirst = false)
    {
        return of(root, d->outlineUnread, skipFirst);
    }
    QByteArray of(const PDFOutline* root, const UnreadItems& unread, bool skipFirst = false)
    {
        for (const auto& [item, rest] : unread)
            if (const auto held = item.lock())
                m_unread[held.get()] = rest ? rest->obj : nullptr;
        m_bytes.append(char(root != nullptr));
        if (root)
            add(*root, 0, skipFirst);
        // An unread rest whose item left the model is still written nowhere: it counts too.
        add(m_unread.size());
        // Hashed in one go: feeding the hash field by field cost more than the rest of reading a
        // large outline.
        return QCryptographicHash::hash(m_bytes, QCryptographicHash::Sha256);
    }

private:
    template <typename... T>
    void add(const T&... values)
    {
        (m_bytes.append(reinterpret_cast<const char*>(&values), qsizetype(sizeof values)), ...);
    }
    void addText(const QString& text)
    {
        add(text.size());
        m_bytes.append(reinterpret_cast<const char*>(text.constData()), text.size() * 2);
    }
    void addDestination(const std::shared_ptr<PDFDestination>& dest)
    {
        add(bool(dest));
        if (dest)
            add(quintptr(dest->page().get()), dest->point().x(), dest->point().y(), dest->zoom());
    }
    void add(const PDFOutline& item, int depth, bool skipFirst = false)
    {
        const int first = skipFirst ? 1 : 0;
        add(depth, std::max(item.numberOfChildren() - first, 0), item.isOpen(), item.styleFlags(), item.hasColor());
        addText(item.label());
        double rgb[3];
        item.color(rgb);
        add(rgb[0], rgb[1], rgb[2]);
        addDestination(item.destination());
        const auto action = item.action();
        add(bool(action));
        if (action) {
            addText(action->type());
            if (auto go = std::dynamic_pointer_cast<PDFActionGoTo>(action)) {
                addDestination(go->destination());
            } else if (auto remote = std::dynamic_pointer_cast<PDFActionRemoteGoTo>(action)) {
                addText(remote->url().toString());
                add(remote->pageIndex(), remote->point().x(), remote->point().y());
            } else if (auto url = std::dynamic_pointer_cast<PDFActionURL>(action)) {
                addText(url->url().toString());
            } else if (auto named = std::dynamic_pointer_cast<PDFActionNamed>(action)) {
                addText(named->name());
            } else if (auto opaque = std::dynamic_pointer_cast<PDFActionOpaque>(action)) {
                add(quintptr(opaque->handle().get()));
            }
        }
        const auto rest = m_unread.find(&item);
        add(rest != m_unread.end() ? quintptr(rest->second) : quintptr(0));
        if (rest != m_unread.end())
            m_unread.erase(rest);
        for (int i = first; i < item.numberOfChildren(); ++i)
            add(*item.childAtIndex(i), depth + 1);
    }

    QByteArray m_bytes;
    std::unordered_map<const PDFOutline*, pdf_obj*> m_unread;
};

// The digest of `root` without its first item; empty when it has none.
QByteArray restDigestOf(const PDFOutline* root, const UnreadItems& unread)
{
    return root && root->numberOfChildren() > 0 ? OutlineDigest().of(root, unread, true) : QByteArray();
}
QByteArray restDigestOf(const PDFOutline* root, const PDFDocumentPrivate* d) { return restDigestOf(root, d->outlineUnread); }

// What the file's outline now holds: the model whose digests these are.
void noteOutlineInFile(PDFDocumentPrivate* d, QByteArray whole, QByteArray rest)
{
    d->outlineDigestInFile = std::move(whole);
    d->outlineRestDigestInFile = std::move(rest);
}

bool replaceOutlines(fz_context* ctx, pdf_document* doc, int remove, pdf_obj** outlines, MuError* e)
{
    int ok = 1;
    *outlines = nullptr;
    fz_try(ctx)
    {
        pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
        if (remove) {
            pdf_dict_del(ctx, root, PDF_NAME(Outlines));
        } else {
            *outlines = pdf_add_new_dict(ctx, doc, 4);
            pdf_dict_put(ctx, *outlines, PDF_NAME(Type), PDF_NAME(Outlines));
            pdf_dict_put(ctx, root, PDF_NAME(Outlines), *outlines);
        }
    }
    fz_catch(ctx)
    {
        e->set(ctx);
        ok = 0;
    }
    return ok;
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

} // namespace

bool PDFDocument::isOutlineRead() const { return d->outlineLoaded; }

bool PDFDocument::hasOutline()
{
    if (d->outlineLoaded || d->locked || !d->core)
        return d->outline != nullptr;
    std::lock_guard lock(d->core->mutex);
    return outlinesFirst(ctx(), d->core->doc) != nullptr;
}

QString PDFDocument::firstOutlineTitle()
{
    if (d->outlineLoaded || d->locked || !d->core) {
        const auto first = d->outline ? d->outline->childAtIndex(0) : nullptr;
        return first ? first->label() : QString();
    }
    auto title = std::make_unique<char[]>(2048);
    bool found;
    {
        std::lock_guard lock(d->core->mutex);
        pdf_obj* first = outlinesFirst(ctx(), d->core->doc);
        found = first && readFirstTitle(ctx(), first, title.get(), 2048);
    }
    // As the outline reads it: a title the file leaves out reads as empty, not null.
    return found ? QString::fromUtf8(title.get()) : QString();
}

std::shared_ptr<OutlineRead> readOutline(const DocCorePtr& core)
{
    auto read = std::make_shared<OutlineRead>();
    read->core = core;
    pdf_obj* first;
    {
        std::lock_guard lock(core->mutex);
        read->pageTreeGeneration = core->pageTreeGeneration;
        first = outlinesFirst(ctx(), core->doc);
    }
    if (first)
        Walker{core, *read, {}, kMaxItems, std::make_unique<RawItem>(), {}}.walk(-1, first, 0);
    return read;
}

namespace {

// The pages the items point at, made from the objects read with them (the ones the document
// has are left): looking each up again under the document's lock, while workers draw, made
// taking the outline in slow.
void makePagesFrom(PDFDocument* document, OutlineRead& read)
{
    for (auto& [index, obj] : read.pageObjects)
        if (obj)
            zvpage::pageAtIndexWithObject(document, index, &obj);
}

bool stillFits(const PDFDocumentPrivate* d, const OutlineRead* read)
{
    return read && !d->outlineLoaded && !d->locked && d->core && read->core == d->core
           && read->pageTreeGeneration == d->core->pageTreeGeneration;
}

// Makes the next part of a read outline's adoption: the pages its items point at, the items,
// the digest of what the file holds, the same without the first item. False once all are made.
bool makeNextPart(PDFDocument* document, OutlineRead& read)
{
    switch (read.adoptionStep++) {
    case 0: makePagesFrom(document, read); return true;
    case 1:
        read.root = buildOutline(document, read, &read.rootUnread);
        read.root->setIsOpen(true);
        return true;
    case 2: read.digest = OutlineDigest().of(read.root.get(), read.rootUnread); return true;
    case 3: read.restDigest = restDigestOf(read.root.get(), read.rootUnread); return true;
    default: return false;
    }
}

bool isEmpty(const OutlineRead& read) { return read.entries.empty() && read.unread.empty(); }

// Makes a read outline the document's, with whatever parts adoption in steps has not made yet.
void installOutline(PDFDocument* document, PDFDocumentPrivate* d, OutlineRead& read)
{
    d->outlineLoaded = true;
    d->core->outlineTaken = true;
    if (isEmpty(read)) {
        noteOutlineInFile(d, OutlineDigest().of(nullptr, d), {});
        return;
    }
    while (makeNextPart(document, read)) {
    }
    document->setOutlineRoot(read.root);
    d->outlineUnread = std::move(read.rootUnread);
    noteOutlineInFile(d, std::move(read.digest), std::move(read.restDigest));
}

} // namespace

bool adoptOutlineStep(PDFDocument* document, PDFDocumentPrivate* d, const std::shared_ptr<OutlineRead>& read)
{
    // Read or set on the main thread meanwhile, or read before pages moved: the main thread's
    // own reading stands, or happens when the outline is asked for.
    if (!stillFits(d, read.get()))
        return false;
    if (!isEmpty(*read) && makeNextPart(document, *read))
        return true;
    installOutline(document, d, *read);
    return false;
}

std::shared_ptr<PDFOutline> PDFDocument::outlineRoot()
{
    if (d->outlineLoaded || d->locked || !d->core)
        return d->outline;
    // From now on a reading under way on a worker is not wanted.
    d->core->outlineTaken = true;
    installOutline(this, d.get(), *readOutline(d->core));
    return d->outline;
}

void PDFDocument::setOutlineRoot(const std::shared_ptr<PDFOutline>& root)
{
    d->outlineLoaded = true;
    if (d->core)
        d->core->outlineTaken = true;
    if (d->outline)
        d->outline->m_document.reset();
    d->outline = root;
    if (root) {
        root->removeFromParent();
        root->m_document = weak_from_this();
    }
}

namespace {

enum class FirstItemChange { none, added, replaced };
enum class SpliceResult { written, failed, notApplicable };

// Writes the model's first item (with everything under it) and puts it first in the file's
// outline: before the file's first item (added), or in its place (replaced).
SpliceResult writeFirstItem(PDFDocument* document, PDFDocumentPrivate* d, const PDFOutline& root,
                            FirstItemChange change, MuError* e)
{
    fz_context* c = ctx();
    pdf_document* doc = d->core->doc;
    pdf_obj* outlines = nullptr;
    pdf_obj* oldFirst = nullptr;
    fz_try(c)
    {
        outlines = pdf_dict_getp(c, pdf_trailer(c, doc), "Root/Outlines");
        oldFirst = pdf_dict_get(c, outlines, PDF_NAME(First));
    }
    fz_catch(c) return SpliceResult::notApplicable;
    if (!pdf_is_dict(c, outlines) || !pdf_is_dict(c, oldFirst))
        return SpliceResult::notApplicable;

    Writer writer{document, d->core, {}, false, {}};
    std::vector<pdf_obj*> written = writer.writeChildren(root, 0, 1);
    if (writer.failed || written.size() != 1) {
        for (pdf_obj* obj : written)
            pdf_drop_obj(c, obj);
        *e = writer.error;
        return SpliceResult::failed;
    }
    pdf_obj* item = written.front();
    int ok = 1;
    fz_var(ok);
    fz_try(c)
    {
        pdf_obj* next = change == FirstItemChange::added ? oldFirst : pdf_dict_get(c, oldFirst, PDF_NAME(Next));
        pdf_dict_put(c, item, PDF_NAME(Parent), outlines);
        if (pdf_is_dict(c, next)) {
            pdf_dict_put(c, item, PDF_NAME(Next), next);
            pdf_dict_put(c, next, PDF_NAME(Prev), item);
        } else {
            pdf_dict_put(c, outlines, PDF_NAME(Last), item);
        }
        pdf_dict_put(c, outlines, PDF_NAME(First), item);
        pdf_dict_put_int(c, outlines, PDF_NAME(Count), openCount(root));
    }
    fz_always(c) pdf_drop_obj(c, item);
    fz_catch(c)
    {
        e->set(c);
        ok = 0;
    }
    return ok ? SpliceResult::written : SpliceResult::failed;
}

} // namespace

// Brings the outline model into the PDF objects (called by the writer with the lock held).
bool writeOutlineModel(PDFDocument* document, PDFDocumentPrivate* d, MuError* e)
{
    if (!d->outlineLoaded && !d->pagesEdited)
        return true; // untouched: the file's own outline stays as it is
    auto root = document->outlineRoot();
    // Writing makes new objects for every item: an outline as the file already holds it is left
    // alone, so a save that changed something else does not carry the whole outline again.
    const QByteArray digest = OutlineDigest().of(root.get(), d);
    if (!d->pagesEdited && !d->outlineDigestInFile.isEmpty() && digest == d->outlineDigestInFile)
        return true;
    // Only the first item new or changed (a save attaches the bookmarks folder there): that item
    // alone is written and linked in, the file's other items stay the objects they are.
    if (!d->pagesEdited && d->outlineUnread.empty() && root && root->numberOfChildren() > 1) {
        const QByteArray rest = OutlineDigest().of(root.get(), d, true);
        const FirstItemChange change = rest == d->outlineDigestInFile         ? FirstItemChange::added
                                       : rest == d->outlineRestDigestInFile ? FirstItemChange::replaced
                                                                            : FirstItemChange::none;
        if (change != FirstItemChange::none) {
            switch (writeFirstItem(document, d, *root, change, e)) {
            case SpliceResult::written:
                noteOutlineInFile(d, digest, rest);
                return true;
            case SpliceResult::failed:
                noteOutlineInFile(d, {}, {});
                return false;
            case SpliceResult::notApplicable: break; // the whole outline is written below
            }
        }
    }
    fz_context* c = ctx();
    bool rootHasUnread = false;
    for (const auto& entry : d->outlineUnread)
        rootHasUnread = rootHasUnread || (root && entry.first.lock() == root);
    const bool empty = !root || (root->numberOfChildren() == 0 && !rootHasUnread);
    pdf_obj* outlines = nullptr;
    if (!replaceOutlines(c, d->core->doc, empty, &outlines, e))
        return false;
    if (empty) {
        noteOutlineInFile(d, digest, {});
        return true;
    }
    Writer writer{document, d->core, {}, false, {}};
    for (const auto& [item, rest] : d->outlineUnread)
        if (const auto held = item.lock())
            writer.unread[held.get()] = rest->obj;
    const bool ok = writer.link(*root, outlines, writer.writeChildren(*root, 0), true);
    pdf_drop_obj(c, outlines);
    if (!ok)
        *e = writer.error;
    if (ok)
        noteOutlineInFile(d, digest, restDigestOf(root.get(), d));
    else
        noteOutlineInFile(d, {}, {});
    return ok;
}

// Writing the outline: the model goes into the PDF objects whole, or only its new first item
// where that is all that changed; the file's unread items are hung back where they were.
#include "pdfkit/core/PDFAction.h"
#include "foundation/FileNames.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/internal/OutlineDigest.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/MuTry.h"
#include "pdfkit/core/internal/OutlineRead.h"
#include "pdfkit/core/internal/PageCopy.h"
#include "pdfkit/core/internal/PdfTargets.h"
#include "pdfkit/core/internal/Private.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using namespace zvmu;

namespace {

// The /F path written for a go-to into another file: a local file's path, a relative path as it
// stands (no escapes), any other URL whole.
QString remoteFileSpec(const QUrl& url)
{
    if (url.isLocalFile())
        return FileNames::pathFromFileURL(url);
    if (url.scheme().isEmpty() && url.host().isEmpty())
        return url.path(QUrl::FullyDecoded);
    return url.toString();
}

struct ItemOut {
    const char* title;
    pdf_obj* destPage;
    RawDest dest;
    int actionKind;
    const char* actionText;
    pdf_obj* actionPage; // GoTo action target page (null: no destination)
    RawDest actionDest;
    pdf_obj* rawAction; // an opaque action already in this document
    int hasColor;
    float color[3];
    int flags;
};

pdf_obj* newItem(fz_context* ctx, pdf_document* doc, const ItemOut* in, MuError* e)
{
    pdf_obj* item = nullptr;
    fz_var(item);
    const bool made = tryMu(
        ctx,
        [&] {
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
                            pdf_dict_put_drop(ctx, a, PDF_NAME(D),
                                              newDestArray(ctx, doc, in->actionPage, 0, &in->actionDest));
                        break;
                    case ActionGoToR:
                        pdf_dict_put(ctx, a, PDF_NAME(S), PDF_NAME(GoToR));
                        pdf_dict_put_text_string(ctx, a, PDF_NAME(F), in->actionText);
                        pdf_dict_put_drop(ctx, a, PDF_NAME(D),
                                          newDestArray(ctx, doc, nullptr, in->actionDest.page, &in->actionDest));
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
        },
        e);
    if (made)
        return item;
    pdf_drop_obj(ctx, item);
    return nullptr;
}

// Links children under a parent: /Parent, /Prev, /Next on each, /First, /Last, /Count on the
// parent (count 0: no /Count).
bool linkChildren(fz_context* ctx, pdf_obj* parent, pdf_obj* const* children, int n, int count, MuError* e)
{
    return tryMu(
        ctx,
        [&] {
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
        },
        e);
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
    const bool read = tryMu(ctx, [&] {
        pdf_obj* found = pdf_dict_get(ctx, item, PDF_NAME(Next));
        next = pdf_is_dict(ctx, found) ? pdf_keep_obj(ctx, found) : nullptr;
    });
    return read ? next : nullptr;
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
        // The view the file named, as it named it.
        if (!d.fitKind().isEmpty() && size_t(d.fitKind().size()) < sizeof r.fit) {
            std::copy(d.fitKind().begin(), d.fitKind().end(), r.fit);
            r.fitCount = int(std::min<size_t>(d.fitNumbers().size(), 4));
            for (int i = 0; i < r.fitCount; ++i)
                r.fitNumbers[i] = float(d.fitNumbers()[size_t(i)]);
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

bool replaceOutlines(fz_context* ctx, pdf_document* doc, int remove, pdf_obj** outlines, MuError* e)
{
    *outlines = nullptr;
    return tryMu(
        ctx,
        [&] {
            pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
            if (remove) {
                pdf_dict_del(ctx, root, PDF_NAME(Outlines));
            } else {
                *outlines = pdf_add_new_dict(ctx, doc, 4);
                pdf_dict_put(ctx, *outlines, PDF_NAME(Type), PDF_NAME(Outlines));
                pdf_dict_put(ctx, root, PDF_NAME(Outlines), *outlines);
            }
        },
        e);
}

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
    const bool found = tryMu(c, [&] {
        outlines = pdf_dict_getp(c, pdf_trailer(c, doc), "Root/Outlines");
        oldFirst = pdf_dict_get(c, outlines, PDF_NAME(First));
    });
    if (!found)
        return SpliceResult::notApplicable;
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
    const bool ok = tryMu(
        c,
        [&] {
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
        },
        e);
    pdf_drop_obj(c, item);
    return ok ? SpliceResult::written : SpliceResult::failed;
}

} // namespace

// Whether the file's outline items may point at a page removed since the outline last went into
// the PDF objects, and still out of the document (a removal undone needs nothing).
bool outlineMayPointAtRemovedPages(PDFDocumentPrivate* d)
{
    if (d->pageRemovals == d->pageRemovalsInOutline || !d->core)
        return false;
    std::lock_guard lock(d->core->mutex);
    for (int num : d->core->removedPages)
        if (pageNumberOfObject(ctx(), d->core.get(), num) < 0)
            return true;
    return false;
}

// Brings the outline model into the PDF objects (called by the writer with the lock held).
bool writeOutlineModel(PDFDocument* document, PDFDocumentPrivate* d, MuError* e)
{
    const bool pagesRemoved = outlineMayPointAtRemovedPages(d);
    // What the PDF objects hold now leads to no removed page.
    const auto settled = [d] {
        d->pageRemovalsInOutline = d->pageRemovals;
        return true;
    };
    if (!d->outlineLoaded && !pagesRemoved)
        return settled(); // untouched: the file's own outline stays as it is
    auto root = document->outlineRoot();
    // Writing makes new objects for every item: an outline as the file already holds it is left
    // alone, so a save that changed something else (pages moved, pasted or turned) does not
    // carry the whole outline again, nor leave the file's own items unused in it.
    const QByteArray digest = OutlineDigest().of(root.get(), d);
    if (!pagesRemoved && !d->outlineDigestInFile.isEmpty() && digest == d->outlineDigestInFile)
        return settled();
    // Only the first item new or changed (a save attaches the bookmarks folder there): that item
    // alone is written and linked in, the file's other items stay the objects they are.
    if (!pagesRemoved && d->outlineUnread.empty() && root && root->numberOfChildren() > 1) {
        const QByteArray rest = OutlineDigest().of(root.get(), d, true);
        const FirstItemChange change = rest == d->outlineDigestInFile       ? FirstItemChange::added
                                       : rest == d->outlineRestDigestInFile ? FirstItemChange::replaced
                                                                            : FirstItemChange::none;
        if (change != FirstItemChange::none) {
            switch (writeFirstItem(document, d, *root, change, e)) {
            case SpliceResult::written:
                noteOutlineInFile(d, digest, rest);
                return settled();
            case SpliceResult::failed:
                noteOutlineInFile(d, {}, {});
                return false;
            case SpliceResult::notApplicable:
                break; // the whole outline is written below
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
        return settled();
    }
    Writer writer{document, d->core, {}, false, {}};
    for (const auto& [item, rest] : d->outlineUnread)
        if (const auto held = item.lock())
            writer.unread[held.get()] = rest->obj;
    const bool ok = writer.link(*root, outlines, writer.writeChildren(*root, 0), true);
    pdf_drop_obj(c, outlines);
    if (!ok)
        *e = writer.error;
    if (!ok) {
        noteOutlineInFile(d, {}, {});
        return false;
    }
    noteOutlineInFile(d, digest, restDigestOf(root.get(), d));
    return settled();
}

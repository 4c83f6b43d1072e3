#pragma once

// The file's outline read into plain data, and the items made from it. Reading takes the core's
// lock item by item and may run on a worker; making the items is the main thread's.
#include "pdfkit/core/internal/Private.h"
#include "pdfkit/core/internal/PdfTargets.h"

#include <QPointF>

#include <memory>
#include <vector>

class PDFOutline;

namespace zvmu {

constexpr int kMaxDepth = 64;
constexpr int kMaxItems = 100000;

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

// Items whose children were not all read, with the first unread child in the file.
using UnreadItems = std::vector<std::pair<std::weak_ptr<PDFOutline>, std::shared_ptr<ObjHandle>>>;

} // namespace zvmu

// The file's outline read into plain data, in the order of a depth-first walk. Reading resolves
// every destination's page, the slow part; turning the entries into items is quick.
struct OutlineRead {
    zvmu::DocCorePtr core;
    quint64 pageTreeGeneration = 0;
    std::vector<zvmu::OutlineEntry> entries;
    // Where reading stopped early (too many items, too deep): the parent entry (-1: the root)
    // and the first of its unread items.
    std::vector<std::pair<int, std::shared_ptr<zvmu::ObjHandle>>> unread;
    // The destinations' page objects by page index (kept): items are made where the page
    // objects the document lacks are taken from here, without looking each one up again.
    std::vector<std::pair<int, pdf_obj*>> pageObjects;

    // Adoption in steps (main thread): how far it got and what the steps made.
    int adoptionStep = 0;
    std::shared_ptr<PDFOutline> root;
    zvmu::UnreadItems rootUnread;
    QByteArray digest, restDigest;

    ~OutlineRead()
    {
        if (pageObjects.empty())
            return;
        std::lock_guard lock(core->mutex);
        for (const auto& [index, obj] : pageObjects)
            pdf_drop_obj(zvmu::ctx(), obj);
    }
};

namespace zvmu {

// The root's first item in the file, borrowed, or null.
pdf_obj* outlinesFirst(fz_context* ctx, pdf_document* doc);
// The first item's title, when the outline's first item is a dictionary; false otherwise.
bool readFirstTitle(fz_context* ctx, pdf_obj* first, char* title, size_t size);
// The items of a read outline, under a new root, with where reading stopped early.
std::shared_ptr<PDFOutline> buildOutline(PDFDocument* doc, const OutlineRead& read, UnreadItems* unread);

} // namespace zvmu

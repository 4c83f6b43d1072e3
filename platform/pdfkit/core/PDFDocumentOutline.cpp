// The document's outline: peeked at, read on first request or ahead of time on a worker and
// adopted in steps, or set whole.
#include "pdfkit/core/PDFAction.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFOutlinePreview.h"
#include "pdfkit/core/internal/OutlineDigest.h"
#include "pdfkit/core/internal/OutlineRead.h"
#include "pdfkit/core/internal/Private.h"

#include <memory>

using namespace zvmu;

bool PDFDocument::isOutlineRead() const
{
    return d->outlineLoaded;
}

std::shared_ptr<PDFOutline> PDFDocumentOutlinePreview(const PDFDocument& document)
{
    const PDFDocumentPrivate* d = document.privateData();
    return d->outlineLoaded ? nullptr : d->outlinePreview;
}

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
    case 0:
        makePagesFrom(document, read);
        return true;
    case 1:
        read.root = buildOutline(document, read, &read.rootUnread);
        read.root->setIsOpen(true);
        return true;
    case 2:
        read.digest = OutlineDigest().of(read.root.get(), read.rootUnread);
        return true;
    case 3:
        read.restDigest = restDigestOf(read.root.get(), read.rootUnread);
        return true;
    default:
        return false;
    }
}

bool isEmpty(const OutlineRead& read)
{
    return read.entries.empty() && read.unread.empty();
}

// Makes a read outline the document's, with whatever parts adoption in steps has not made yet.
void installOutline(PDFDocument* document, PDFDocumentPrivate* d, OutlineRead& read)
{
    d->outlineLoaded = true;
    d->outlinePreview.reset();
    d->core->outlineTaken = true;
    if (isEmpty(read)) {
        noteOutlineInFile(d, OutlineDigest().of(nullptr, d), {});
        return;
    }
    while (makeNextPart(document, read)) {}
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

bool adoptOutlinePreview(PDFDocument* document, PDFDocumentPrivate* d, OutlineRead& read)
{
    // A second read ahead (another view of the document) leaves the rows shown as they are.
    if (d->outlinePreview || !stillFits(d, &read) || isEmpty(read))
        return false;
    makePagesFrom(document, read);
    UnreadItems unread;
    d->outlinePreview = buildOutline(document, read, &unread);
    return true;
}

void PDFDocument::setOutlineRoot(const std::shared_ptr<PDFOutline>& root)
{
    d->outlineLoaded = true;
    d->outlinePreview.reset();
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

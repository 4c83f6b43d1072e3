/*
 * Makes a separate copy of a document for printing and serves it as display lists or as a finished
 * PDF of laid-out sheets. The work is split in two: `prepare` checks the open document and gathers
 * a serialiser and a password, then the function it returns serialises, reopens the bytes from
 * memory, authenticates and counts the pages. The resulting object has its own `DocCore`, whose
 * mutex is held while pages are recorded or laid out. Failures come back as a null or empty
 * result, with the reason in `error` when the caller passed one.
 */
#include "pdfkit/core/PDFPrintCopy.h"

#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/MuTry.h"
#include "pdfkit/core/internal/PageGeometry.h"
#include "pdfkit/core/internal/PrintSheets.h"
#include "pdfkit/core/internal/Private.h"

using namespace zvmu;

// `pageCount` is set once, before the copy is handed out, so index checks read it without the
// core's mutex.
struct PDFPrintCopyPrivate {
    DocCorePtr core;
    int pageCount = 0;
    bool withAnnotations = true;
};

namespace {

// `ok` becomes 1 when no password is needed or the given one is accepted. If MuPDF throws, it
// stays 0 and the caller sees a refusal; `fz_var` keeps its value reliable across that jump.
bool authenticate(fz_context* ctx, pdf_document* doc, const char* password)
{
    int ok = 0;
    fz_var(ok);
    tryMu(ctx, [&] { ok = !pdf_needs_password(ctx, doc) || pdf_authenticate_password(ctx, doc, password); });
    return ok;
}

} // namespace

PDFPrintCopy::PDFPrintCopy(std::unique_ptr<PDFPrintCopyPrivate> data)
    : d(std::move(data))
{
}

// Defaulted here, where `PDFPrintCopyPrivate` is complete, because `unique_ptr` cannot delete an
// incomplete type.
PDFPrintCopy::~PDFPrintCopy() = default;

PDFPrintCopy::Maker PDFPrintCopy::prepare(PDFDocument& document, bool withAnnotations, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return Maker();
    };
    if (document.isLocked())
        return fail(QStringLiteral("The document is locked."));
    if (!document.allowsPrinting())
        return fail(QStringLiteral("The document does not allow printing."));
    if (document.pageCount() == 0)
        return fail(QStringLiteral("The document has no pages."));
    PDFDocument::Serialiser serialiser = document.prepareDataRepresentation();
    if (!serialiser)
        return fail(document.error().message);
    // The bytes keep the document's encryption: the passwords that opened it open the copy.
    const PDFDocumentPrivate* p = document.privateData();
    QByteArray password;
    // The user password wins when both are known. With neither, `password` stays empty, which
    // suffices for a copy that needs none.
    if (p->userPasswordKnown)
        password = p->userPassword;
    else if (p->ownerPasswordKnown)
        password = p->ownerPassword;
    // Captures the serialiser, a copy of the password and the flag, but not `document` itself. Its
    // `error` is the one given to this later call, not the one given to `prepare`.
    return [serialiser = std::move(serialiser), password,
            withAnnotations](QString* error) -> std::unique_ptr<PDFPrintCopy> {
        auto fail = [error](const QString& why) {
            if (error)
                *error = why;
            return std::unique_ptr<PDFPrintCopy>();
        };
        PDFError why;
        const QByteArray bytes = serialiser(&why, nullptr);
        // Empty bytes are the serialiser's sign of failure; `why` then holds the message.
        if (bytes.isEmpty())
            return fail(why.message);
        fz_context* c = ctx();
        MuError e;
        pdf_document* doc =
            openMemory(c, reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()), &e);
        if (!doc)
            return fail(QStringLiteral("The document's data cannot be read back (%1).").arg(e.text()));
        auto data = std::make_unique<PDFPrintCopyPrivate>();
        data->core = std::make_shared<DocCore>(doc);
        data->withAnnotations = withAnnotations;
        // Must come before the page count, since an encrypted document's contents cannot be read
        // until it is authenticated.
        if (!authenticate(c, doc, password.constData()))
            return fail(QStringLiteral("The document's data cannot be opened without its password."));
        data->pageCount = countPages(c, doc, &e);
        if (data->pageCount < 0)
            return fail(QStringLiteral("The document's pages cannot be read (%1).").arg(e.text()));
        return std::unique_ptr<PDFPrintCopy>(new PDFPrintCopy(std::move(data)));
    };
}

int PDFPrintCopy::pageCount() const
{
    return d->pageCount;
}

std::shared_ptr<const PDFDisplayList> PDFPrintCopy::displayListAtIndex(int index) const
{
    if (index < 0 || index >= d->pageCount)
        return nullptr;
    fz_context* c = ctx();
    MuError e;
    auto data = std::make_shared<PDFDisplayListData>();
    data->annotations = d->withAnnotations;
    // Held until the return, so the page lookup, its geometry and the recording all see the same
    // state of the document.
    std::lock_guard lock(d->core->mutex);
    pdf_obj* page = pageObject(c, d->core->doc, index, &e);
    if (!page)
        return nullptr;
    data->geometry = readPageGeometry(c, page);
    // The geometry was the last use of this reference; the recording below finds the page by index
    // again.
    pdf_drop_obj(c, page);
    // The copy is private, so its annotations' flags are free to change.
    data->list =
        recordPage(c, d->core->doc, index, d->withAnnotations ? recordEveryAnnotationShown : recordContentsOnly, &e);
    if (!data->list)
        return nullptr;
    return std::make_shared<const PDFDisplayList>(data);
}

QByteArray PDFPrintCopy::sheetsPDF(const std::vector<int>& pages, const PDFSheetLayout& layout,
                                   const std::atomic<bool>* cancel, const std::function<void(int done)>& progress,
                                   QString* error) const
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return QByteArray();
    };
    // Checked before any copying, so one bad index refuses the whole job: with 3 pages, {0, 2, 3}
    // yields nothing. Repeated indexes pass.
    for (int index : pages)
        if (index < 0 || index >= d->pageCount)
            return fail(QStringLiteral("The pages chosen are not in the document."));
    fz_context* c = ctx();
    MuError e;
    pdf_document* printed = nullptr;
    {
        // The lock covers only the laying out. `printed` is a document of its own, so writing it
        // below does not hold up other users of the core.
        std::lock_guard lock(d->core->mutex);
        printed = layPagesOnSheets(c, d->core.get(), pages, layout, d->withAnnotations, cancel, progress, &e);
    }
    // A cancelled job reports an empty message, which lets the caller tell it from a real failure.
    if (!printed)
        return fail(cancel && cancel->load()
                        ? QString()
                        : QStringLiteral("The pages cannot be copied for printing (%1).").arg(e.text()));
    fz_buffer* buf = writeDocument(c, printed, &e);
    pdf_drop_document(c, printed);
    if (!buf)
        return fail(QStringLiteral("The printed pages cannot be written (%1).").arg(e.text()));
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(c, buf, &data);
    // This constructor copies the bytes, which must happen before the buffer owning `data` is
    // dropped.
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    fz_drop_buffer(c, buf);
    return bytes;
}

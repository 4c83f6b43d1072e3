#include "pdfkit/core/PDFPrintCopy.h"

#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/PageGeometry.h"
#include "pdfkit/core/internal/Private.h"

using namespace zvmu;

struct PDFPrintCopyPrivate {
    DocCorePtr core;
    int pageCount = 0;
    bool withAnnotations = true;
};

namespace {

// The annotation flags that keep an annotation off the screen or off paper, and the one that
// puts it on paper.
constexpr int kInvisible = 1;
constexpr int kHidden = 2;
constexpr int kPrint = 4;
constexpr int kNoView = 32;

bool authenticate(fz_context* ctx, pdf_document* doc, const char* password)
{
    int ok = 0;
    fz_var(ok);
    fz_try(ctx) ok = !pdf_needs_password(ctx, doc) || pdf_authenticate_password(ctx, doc, password);
    fz_catch(ctx) ok = 0;
    return ok;
}

// Makes every annotation and form field of the page show and print, then records the page with
// them. The copy is private, so its flags are free to change.
fz_display_list* recordShowingEveryAnnotation(fz_context* ctx, pdf_document* doc, int number, MuError* e)
{
    pdf_page* page = nullptr;
    fz_display_list* list = nullptr;
    fz_device* dev = nullptr;
    fz_var(page);
    fz_var(list);
    fz_var(dev);
    fz_try(ctx)
    {
        page = loadPage(ctx, doc, number);
        for (int widgets = 0; widgets < 2; ++widgets) {
            for (pdf_annot* a = widgets ? pdf_first_widget(ctx, page) : pdf_first_annot(ctx, page); a;
                 a = widgets ? pdf_next_widget(ctx, a) : pdf_next_annot(ctx, a)) {
                pdf_obj* obj = pdf_annot_obj(ctx, a);
                const int flags = pdf_dict_get_int(ctx, obj, PDF_NAME(F));
                const int shown = (flags & ~(kInvisible | kHidden | kNoView)) | kPrint;
                if (shown != flags)
                    pdf_dict_put_int(ctx, obj, PDF_NAME(F), shown);
            }
        }
        list = fz_new_display_list(ctx, pdf_bound_page(ctx, page));
        dev = fz_new_list_device(ctx, list);
        pdf_run_page(ctx, page, dev, fz_identity, nullptr);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
        fz_drop_page(ctx, (fz_page*)page);
    }
    fz_catch(ctx)
    {
        e->set(ctx);
        fz_drop_display_list(ctx, list);
        list = nullptr;
    }
    return list;
}

} // namespace

PDFPrintCopy::PDFPrintCopy(std::unique_ptr<PDFPrintCopyPrivate> data) : d(std::move(data)) {}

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
        return fail(document.lastError());
    // The bytes keep the document's encryption: the passwords that opened it open the copy.
    const PDFDocumentPrivate* p = document.privateData();
    QByteArray password;
    if (p->userPasswordKnown)
        password = p->userPassword;
    else if (p->ownerPasswordKnown)
        password = p->ownerPassword;
    return [serialiser = std::move(serialiser), password, withAnnotations](QString* error) -> std::unique_ptr<PDFPrintCopy> {
        auto fail = [error](const QString& why) {
            if (error)
                *error = why;
            return std::unique_ptr<PDFPrintCopy>();
        };
        QString why;
        const QByteArray bytes = serialiser(&why);
        if (bytes.isEmpty())
            return fail(why);
        fz_context* c = ctx();
        MuError e;
        pdf_document* doc = openMemory(c, reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()), &e);
        if (!doc)
            return fail(QStringLiteral("The document's data cannot be read back (%1).").arg(e.text()));
        auto data = std::make_unique<PDFPrintCopyPrivate>();
        data->core = std::make_shared<DocCore>(doc);
        data->withAnnotations = withAnnotations;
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
    std::lock_guard lock(d->core->mutex);
    pdf_obj* page = pageObject(c, d->core->doc, index, &e);
    if (!page)
        return nullptr;
    data->geometry = readPageGeometry(c, page);
    pdf_drop_obj(c, page);
    data->list = d->withAnnotations ? recordShowingEveryAnnotation(c, d->core->doc, index, &e)
                                    : recordPage(c, d->core->doc, index, 0, &e);
    if (!data->list)
        return nullptr;
    return std::make_shared<const PDFDisplayList>(data);
}

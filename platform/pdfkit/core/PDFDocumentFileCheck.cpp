// The file behind a document: whether it changed under the document, and whether a file that was
// just written reads back whole.
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFFileDigest.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/Private.h"

#include <QFile>

using namespace zvmu;

namespace {

struct ReadBack {
    int pages = -1;
    int repaired = 0;
};

bool isInUse(const pdf_xref_entry& entry)
{
    return entry.type == 'n' || entry.type == 'o';
}

// Opens the file, unlocks it when it is encrypted, and parses what was written of it, stopping at
// the first sign of repair: a file that needs repairing is not the file that was written. A file
// written whole is parsed object by object. Where an update was appended, only the update's
// objects are: the bytes before it are the file the document was read from, which MuPDF read
// without repairing it (else the whole file is written), and parsing its every object on each save
// (a second per save for a large manual, in contention with the window for MuPDF's allocator)
// would check nothing that was written. A broken chain between the update and those bytes still
// shows, as a repair at opening.
bool readBack(fz_context* c, const char* path, const char* user, const char* owner, ReadBack* out, MuError* e)
{
    pdf_document* doc = nullptr;
    pdf_obj* obj = nullptr;
    int ok = 1;
    fz_var(doc);
    fz_var(obj);
    fz_var(ok);
    fz_try(c)
    {
        doc = pdf_open_document(c, path);
        if (pdf_needs_password(c, doc) && !pdf_authenticate_password(c, doc, user)
            && !pdf_authenticate_password(c, doc, owner))
            fz_throw(c, FZ_ERROR_GENERIC, "its password does not open it");
        out->pages = pdf_count_pages(c, doc);
        if (doc->num_xref_sections > 1 && !pdf_was_repaired(c, doc)) {
            for (const pdf_xref_subsec* sub = doc->xref_sections[0].subsec; sub; sub = sub->next) {
                for (int k = 0; k < sub->len && !pdf_was_repaired(c, doc); ++k) {
                    const int num = sub->start + k;
                    if (num <= 0 || !isInUse(sub->table[k]))
                        continue;
                    obj = pdf_load_object(c, doc, num);
                    pdf_drop_obj(c, obj);
                    obj = nullptr;
                }
            }
        } else {
            const int n = pdf_xref_len(c, doc);
            for (int i = 1; i < n && !pdf_was_repaired(c, doc); ++i) {
                const pdf_xref_entry* entry = pdf_get_xref_entry(c, doc, i);
                if (!entry || !isInUse(*entry))
                    continue;
                obj = pdf_load_object(c, doc, i);
                pdf_drop_obj(c, obj);
                obj = nullptr;
            }
        }
        out->repaired = pdf_was_repaired(c, doc);
    }
    fz_always(c)
    {
        pdf_drop_obj(c, obj);
        pdf_drop_document(c, doc);
    }
    fz_catch(c)
    {
        e->set(c);
        ok = 0;
    }
    return ok;
}

} // namespace

bool PDFDocument::isFileRewrittenSinceOpening() const
{
    return d->core && d->core->backingFile && d->core->backingFile->isRewritten();
}

void PDFFileDigest::startOpenedFileDigest(PDFDocument& document)
{
    const PDFDocumentPrivate* d = document.privateData();
    if (d->core && d->core->backingFile)
        d->core->backingFile->startDigest();
}

std::function<QByteArray()> PDFFileDigest::openedFileDigestSource(const PDFDocument& document)
{
    // The core keeps its backing file for its whole life.
    return [core = document.privateData()->core] {
        return core && core->backingFile ? core->backingFile->openedDigest() : QByteArray();
    };
}

PDFDocument::WrittenFileCheck PDFDocument::writtenFileCheck() const
{
    const QByteArray user = d->userPasswordKnown ? d->userPassword : QByteArray();
    const QByteArray owner = d->ownerPasswordKnown ? d->ownerPassword : QByteArray();
    // The serialiser writes the PDF objects as they are when it runs, and page edits reach those
    // objects at once: the count to expect is the one they hold now. (An edit in the moment
    // between the write and this check makes the check fail, and the save is tried again.)
    const DocCorePtr core = d->core;
    return [core, user, owner](const QString& path, QString* error) {
        auto fail = [error](const QString& why) {
            if (error)
                *error = why;
            return false;
        };
        if (!core)
            return fail(QStringLiteral("The document has no content."));
        int expectedPages = -1;
        {
            std::lock_guard lock(core->mutex);
            MuError countError;
            expectedPages = countPages(ctx(), core->doc, &countError);
        }
        const QByteArray nativePath = QFile::encodeName(path);
        ReadBack result;
        MuError e;
        if (!readBack(ctx(), nativePath.constData(), user.constData(), owner.constData(), &result, &e))
            return fail(QStringLiteral("The written file does not read back as a PDF document (%1).").arg(e.text()));
        if (result.repaired)
            return fail(QStringLiteral("The written file is damaged: it reads back only after repair."));
        if (result.pages != expectedPages)
            return fail(QStringLiteral("The written file has %1 pages instead of %2.").arg(result.pages).arg(expectedPages));
        return true;
    };
}

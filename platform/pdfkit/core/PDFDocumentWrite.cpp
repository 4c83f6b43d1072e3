// Writing: the model (page labels, outline, annotations) goes into the PDF objects, MuPDF
// serialises, and files are replaced atomically.
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/Private.h"

#include "foundation/NotificationCenter.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <unistd.h>

using namespace zvmu;

bool writeOutlineModel(PDFDocument* document, PDFDocumentPrivate* d, MuError* e);

namespace {

bool writeLabels(PDFDocumentPrivate* d, MuError* e)
{
    if (!d->hasLabels)
        return true;
    std::vector<LabelSpec> labels;
    labels.reserve(d->pageSlots.size());
    for (const auto& slot : d->pageSlots) {
        if (slot.page) {
            std::lock_guard lock(slot.page->privateData()->mutex);
            labels.push_back(slot.page->privateData()->label);
        } else {
            labels.push_back(slot.label);
        }
    }
    return writePageLabels(ctx(), d->core->doc, labels, e);
}

// Annotations of the kinds the program edits are brought into the page objects here, once the
// annotation model exists; other annotations are already in the objects and stay as they are.
bool writeAnnotations(PDFDocumentPrivate*, MuError*) { return true; }

QByteArray serialise(PDFDocumentPrivate* d, const EncryptionChoice* encryption, MuError* e)
{
    fz_context* c = ctx();
    fz_buffer* buf = writeDocument(c, d->core->doc, e, encryption);
    if (!buf)
        return {};
    unsigned char* data = nullptr;
    const size_t len = fz_buffer_storage(c, buf, &data);
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(len));
    fz_drop_buffer(c, buf);
    return bytes;
}

bool opensWith(const QByteArray& bytes, const QByteArray& password)
{
    return opensWithPassword(ctx(), reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()),
                             password.constData());
}

} // namespace

QByteArray PDFDocument::dataRepresentation()
{
    if (!d->core) {
        d->error = QStringLiteral("The document has no content.");
        return {};
    }
    if (d->locked) {
        d->error = QStringLiteral("The document is locked.");
        return {};
    }
    // Read the outline before taking the lock for the write: it may create page objects.
    if (d->pagesEdited)
        outlineRoot();
    MuError e;
    fz_context* c = ctx();
    std::lock_guard lock(d->core->mutex);
    if (!writeLabels(d.get(), &e) || !writeOutlineModel(this, d.get(), &e) || !writeAnnotations(d.get(), &e)) {
        d->error = QStringLiteral("The document cannot be prepared for writing (%1).").arg(e.text());
        return {};
    }
    QByteArray bytes = serialise(d.get(), nullptr, &e);
    if (bytes.isEmpty()) {
        d->error = QStringLiteral("The document cannot be written (%1).").arg(e.text());
        return {};
    }
    if (d->encrypted && !opensWith(bytes, d->password)) {
        // MuPDF can write a repaired encrypted file whose key no longer matches its /ID, so
        // nobody could open it again. Encrypt it anew with the same user password and
        // permissions instead; an unknown owner password becomes a random one, so the
        // restrictions still hold.
        if (d->passwordIsOwner) {
            d->error = QStringLiteral("The document was opened with its owner password and cannot be re-encrypted "
                                      "without its user password.");
            return {};
        }
        const QByteArray owner = d->ownerUnlocked ? d->password : QUuid::createUuid().toByteArray(QUuid::Id128);
        EncryptionChoice choice;
        choice.method = PDF_ENCRYPT_AES_256;
        choice.permissions = documentPermissions(c, d->core->doc);
        choice.userPassword = d->password.constData();
        choice.ownerPassword = owner.constData();
        bytes = serialise(d.get(), &choice, &e);
        if (bytes.isEmpty() || !opensWith(bytes, d->password)) {
            d->error = QStringLiteral("The encrypted document cannot be written so that its password still opens it.");
            return {};
        }
    }
    return bytes;
}

bool PDFDocument::writeToURL(const QUrl& url)
{
    if (!url.isLocalFile()) {
        d->error = QStringLiteral("Only local files can be written: %1").arg(url.toString());
        return false;
    }
    return writeToFile(url.toLocalFile());
}

bool PDFDocument::writeToFile(const QString& path)
{
    NotificationCenter::defaultCenter().post(PDFDocumentDidBeginWriteNotification, this);
    bool ok = false;
    const QByteArray bytes = dataRepresentation();
    if (!bytes.isEmpty()) {
        // QSaveFile writes a temporary file beside the target and renames it over the target
        // on commit; the target is untouched until then.
        QSaveFile file(path);
        file.setDirectWriteFallback(false);
        const QFileInfo target(path);
        if (!file.open(QIODevice::WriteOnly)) {
            d->error = QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString());
        } else {
            if (target.exists())
                file.setPermissions(target.permissions());
            const bool written = file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
            if (!written) {
                d->error = QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString());
                file.cancelWriting();
                file.commit();
            } else if (!file.commit()) {
                d->error = QStringLiteral("Cannot replace \"%1\": %2").arg(path, file.errorString());
            } else {
                ok = true;
            }
        }
    }
    NotificationCenter::defaultCenter().post(PDFDocumentDidEndWriteNotification, this);
    return ok;
}

#include "pdfkit/core/internal/CompactFile.h"

// qpdf 11 asks its users to say which of its older pointer interfaces they rely on: none.
#define POINTERHOLDER_TRANSITION 4

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

namespace zvmu {

namespace {

// Anything qpdf had to repair in a file is something it could get wrong: such a file is not
// packed (the caller keeps MuPDF's).
void open(QPDF* file, const char* name, const QByteArray& bytes, const QByteArray& password)
{
    file->setSuppressWarnings(true);
    file->setAttemptRecovery(false);
    file->processMemoryFile(name, bytes.constData(), size_t(bytes.size()), password.constData());
}

} // namespace

QByteArray compactFile(const QByteArray& pdf, const QByteArray& encryptedSource, const QByteArray& password)
{
    try {
        QPDF input;
        open(&input, "document", pdf, password);
        QPDF source;
        if (!encryptedSource.isEmpty())
            open(&source, "source", encryptedSource, password);
        QPDFWriter writer(input);
        writer.setOutputMemory();
        writer.setObjectStreamMode(qpdf_o_generate);
        // Otherwise the file keeps its own encryption (qpdf's default), under its own key.
        if (!encryptedSource.isEmpty())
            writer.copyEncryptionParameters(source);
        writer.write();
        if (input.anyWarnings() || source.anyWarnings())
            return {};
        const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(out->getBuffer()), qsizetype(out->getSize()));
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace zvmu

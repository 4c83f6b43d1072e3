// qpdf, and the TLS libraries it brings (gnutls and eight more), live in a library of their own,
// loaded by the first write that packs a file: loading them with the PDF core took a program that
// only opens and draws a page about as long as loading QtCore.
#include "pdfkit/core/internal/CompactFile.h"

#include "foundation/ModuleEntry.h"

#include <QtGlobal>

namespace zvmu {

namespace {

using Entry = QByteArray (*)(const QByteArray&, const QByteArray&, const QByteArray&, bool, std::vector<int>*);

constexpr const char* kLibrary = "libZVPDFCompact.so";

// The library beside this one, as the build and an installation place them.
Entry loadEntry()
{
    QString problem;
    auto entry = reinterpret_cast<Entry>(
        ModuleEntry::load(reinterpret_cast<const void*>(&loadEntry), kLibrary, "zvCompactFile", &problem));
    if (!entry)
        qWarning("Files cannot be packed into object streams: %s", qPrintable(problem));
    return entry;
}

} // namespace

QByteArray compactFile(const QByteArray& pdf, const QByteArray& encryptedSource, const QByteArray& password,
                       bool pagesRemoved, std::vector<int>* numbers)
{
    static const Entry entry = loadEntry();
    return entry ? entry(pdf, encryptedSource, password, pagesRemoved, numbers) : QByteArray();
}

} // namespace zvmu

// qpdf, and the TLS libraries it brings (gnutls and eight more), live in a library of their own,
// loaded by the first write that packs a file: loading them with the PDF core took a program that
// only opens and draws a page about as long as loading QtCore.
#include "pdfkit/core/internal/CompactFile.h"

#include <QtGlobal>

#include <dlfcn.h>

#include <string>

namespace zvmu {

namespace {

using Entry = QByteArray (*)(const QByteArray&, const QByteArray&, const QByteArray&, bool, std::vector<int>*);

constexpr const char* kLibrary = "libZVPDFCompact.so";

// The library beside this one, as the build and an installation place them.
Entry loadEntry()
{
    Dl_info self{};
    std::string path = kLibrary;
    if (dladdr(reinterpret_cast<const void*>(&loadEntry), &self) && self.dli_fname) {
        const std::string own = self.dli_fname;
        path = own.substr(0, own.rfind('/') + 1) + kLibrary;
    }
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        qWarning("Files cannot be packed into object streams: %s", dlerror());
        return nullptr;
    }
    auto entry = reinterpret_cast<Entry>(dlsym(library, "zvCompactFile"));
    if (!entry)
        qWarning("Files cannot be packed into object streams: %s has no entry", path.c_str());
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

#include "pdfview/ZVDocumentOpener.h"

namespace {

ZVDocumentOpener*& installedOpener()
{
    static ZVDocumentOpener* opener = nullptr;
    return opener;
}

} // namespace

ZVDocumentOpener* ZVDocumentOpener::installed()
{
    return installedOpener();
}

void ZVDocumentOpener::install(ZVDocumentOpener* opener)
{
    installedOpener() = opener;
}

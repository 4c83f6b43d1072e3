#include "document/ZVSaveFailure.h"

QString ZVSaveFailure::text() const
{
    switch (change) {
    case ZVFileChange::none:
        break;
    case ZVFileChange::rewrittenInPlace:
        return QStringLiteral("Another program rewrote the file while it was open; nothing was written.");
    case ZVFileChange::replaced:
        return QStringLiteral("Another program changed the file; nothing was written.");
    }
    if (!error.message.isEmpty())
        return error.message;
    switch (error.kind) {
    case PDFErrorKind::None:
        return {};
    case PDFErrorKind::NotLocalFile:
        return QStringLiteral("The document has no file to be saved into.");
    default:
        return QStringLiteral("The document could not be turned into PDF data.");
    }
}

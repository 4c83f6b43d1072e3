/*
 * Turns a failed save into the alert's words and sorts failures into those of the document itself
 * and those of one attempt. Another program's change to the file takes precedence over the PDF
 * error in the text and in the test for an unwritable document. The headline is built on the same
 * sorting.
 */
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
    // The PDF layer's own words are preferred; the sentences below serve only errors that came
    // without any.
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

bool ZVSaveFailure::isWrittenFileRefusal(PDFErrorKind kind)
{
    switch (kind) {
    case PDFErrorKind::WrittenUnreadable:
    case PDFErrorKind::WrittenPageCountDiffers:
    case PDFErrorKind::WrittenNotAPage:
    case PDFErrorKind::WrittenPageTreeDiffers:
    case PDFErrorKind::WrittenContentLost:
    case PDFErrorKind::WrittenTextDiffers:
    case PDFErrorKind::WrittenAnnotationsDiffer:
    case PDFErrorKind::WrittenLooksDiffer:
    case PDFErrorKind::WrittenStreamBroken:
        return true;
    default:
        return false;
    }
}

bool ZVSaveFailure::isDocumentUnwritable() const
{
    // After another program's change nothing was written, so the attempt says nothing against the
    // document.
    if (change != ZVFileChange::none)
        return false;
    switch (error.kind) {
    case PDFErrorKind::NoContent:
    case PDFErrorKind::Locked:
    case PDFErrorKind::WriteFailed:
    case PDFErrorKind::EncryptionLost:
        return true;
    default:
        return isWrittenFileRefusal(error.kind);
    }
}

QString ZVSaveFailure::headline(const QString& title) const
{
    // Tested before isDocumentUnwritable(), which is also true for these kinds and would give the
    // milder sentence. Locked, for example, passes this test by and gets the second headline.
    if (isWrittenFileRefusal(error.kind) || (change == ZVFileChange::none && error.kind == PDFErrorKind::WriteFailed))
        return QStringLiteral("The document \u201C%1\u201D is damaged and can\u2019t be saved with the changes made here.")
            .arg(title);
    if (isDocumentUnwritable())
        return QStringLiteral("The document \u201C%1\u201D can\u2019t be saved with the changes made here.").arg(title);
    return QStringLiteral("The document \u201C%1\u201D could not be saved.").arg(title);
}

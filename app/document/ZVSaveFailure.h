#pragma once

#include "document/ZVFileIdentity.h"

#include "pdfkit/core/PDFError.h"

#include <QMetaType>
#include <QString>

// Why one attempt to save a document failed, as the saver found it: the PDF layer's error (its
// kind, and its words where it gave any), or another program's change to the file, for which
// nothing was written. It is put into words only where the user is told (text()), so that whoever
// receives it can still tell one kind of failure from another.
struct ZVSaveFailure {
    PDFError error;
    ZVFileChange change = ZVFileChange::none;

    // No failure: the attempt wrote the file.
    bool isFailure() const { return error.isError() || change != ZVFileChange::none; }
    explicit operator bool() const { return isFailure(); }

    // What the alert about the failed save says of it.
    QString text() const;
    // The alert's first line about the document titled `title`: a document that cannot be
    // written with its changes is said to be so, plainly, instead of that one save failed.
    QString headline(const QString& title) const;

    // Whether the check of the written file refused it: what was written does not read back as
    // the document.
    static bool isWrittenFileRefusal(PDFErrorKind kind);
    // Whether the document itself cannot be written with its changes, into whatever file: the
    // written file did not read back as the document (a damaged file, even written whole), or the
    // document could not be turned into a file at all. Another file would fail the same way.
    bool isDocumentUnwritable() const;
};

// Carried by PDFSavingService::taskDidFinish, also across threads and into signal spies.
Q_DECLARE_METATYPE(ZVSaveFailure)

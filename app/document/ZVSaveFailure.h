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
};

// Carried by PDFSavingService::taskDidFinish, also across threads and into signal spies.
Q_DECLARE_METATYPE(ZVSaveFailure)

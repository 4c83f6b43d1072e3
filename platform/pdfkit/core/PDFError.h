#pragma once

#include <QString>

// What kind of failure a call of the PDF layer met. Callers and tests decide by the kind; the
// message beside it is for the user and may change wording.
enum class PDFErrorKind {
    None,
    // Opening
    FileMissing,     // no file at the path
    FileUnreadable,  // a folder, or a file this user cannot read
    NotLocalFile,    // a URL that names no local file
    NoData,          // empty data
    NotPDF,          // not a PDF, or too damaged for MuPDF to open
    PagesUnreadable, // opened, but no page can be read
    ReadStopped,     // the reader gave the file up before it was read (its stop flag)
    // Editing and writing the document
    NoContent, // the document has no PDF behind it
    Locked,    // still locked by its password
    PageOutOfRange,
    PageEditFailed, // a page could not be inserted, moved, removed or exchanged
    WriteFailed,    // MuPDF could not bring the model into the file or write it
    FileRewritten,  // another program rewrote the opened file in place, so it cannot be read on
    EncryptionLost, // the file cannot be written so that its password still opens it
    FileSystem,     // the bytes could not be written to disk or put in the file's place
    WriteStopped,   // the program began to end while the file was written: the old file is kept
    // The check of a written file (the page, where one is named, in PDFError::pageIndex)
    WrittenUnreadable, // it does not read back as a PDF, or only after repair
    WrittenPageCountDiffers,
    WrittenNotAPage,
    WrittenPageTreeDiffers, // its page tree does not list the document's pages in their order
    WrittenContentLost,     // a page's content is gone: a damaged file lost it in its repair
    WrittenTextDiffers,     // a page reads as other text than the document showed
    WrittenAnnotationsDiffer,
    WrittenLooksDiffer,  // a page's annotations or fonts read as other objects than the document showed
    WrittenStreamBroken, // a stream that decoded before does not decode now
};

struct PDFError {
    PDFErrorKind kind = PDFErrorKind::None;
    QString message;
    int pageIndex = -1; // the page the failure concerns; -1 for none

    bool isError() const { return kind != PDFErrorKind::None; }
};

#pragma once

#include <QString>

#include <functional>
#include <memory>

class PDFDisplayList;
class PDFDocument;
struct PDFPrintCopyPrivate;

// A document's pages as they stand, for printing: a private copy made from the document's
// current bytes (unsaved edits included), so printing neither changes nor waits for the document
// being edited. Pages are recorded one at a time and nothing is kept between them, so a print of
// thousands of pages costs the memory of one.
//
// With annotations, every annotation is shown, also those whose flags hide them or keep them off
// paper; without, none is (form fields included).
class PDFPrintCopy {
public:
    // Made in two steps, like PDFDocument::prepareDataRepresentation: prepare (main thread) brings
    // the document's edits into its PDF objects; the answered function makes the copy on any
    // thread, also after the document is gone, and answers null with the reason in *error.
    // prepare answers an empty function, with the reason in *error, for a locked document, one
    // that forbids printing or one that cannot be written.
    using Maker = std::function<std::unique_ptr<PDFPrintCopy>(QString* error)>;
    static Maker prepare(PDFDocument& document, bool withAnnotations, QString* error);

    ~PDFPrintCopy();
    PDFPrintCopy(const PDFPrintCopy&) = delete;
    PDFPrintCopy& operator=(const PDFPrintCopy&) = delete;

    int pageCount() const;
    // Page `index` recorded afresh; null when it cannot be read. One thread at a time.
    std::shared_ptr<const PDFDisplayList> displayListAtIndex(int index) const;

private:
    explicit PDFPrintCopy(std::unique_ptr<PDFPrintCopyPrivate> d);
    std::unique_ptr<PDFPrintCopyPrivate> d;
};

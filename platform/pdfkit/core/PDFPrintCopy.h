#pragma once

#include "pdfkit/core/PDFKitTypes.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class PDFDisplayList;
class PDFDocument;
struct PDFPrintCopyPrivate;

// The paper the pages are printed on.
struct PDFSheetLayout {
    QSizeF paper;     // points, as the sheet lies (a landscape sheet is wider than high)
    QRectF printable; // points from the sheet's top-left corner, y down; empty for the whole sheet
    // A landscape page on portrait paper (or the reverse) is turned to fill the sheet.
    bool autoRotate = true;
    PDFDisplayBox box = kPDFDisplayBoxCropBox;
};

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

    // The pages (indexes, repeats allowed, in print order) as a PDF file of sheets: each page's
    // box fitted into the printable area, centred, turned to the sheet's shape when asked, its
    // own rotation kept. The sheets are drawn from the pages' own content (text stays text and
    // images keep their encoding, so the file is about as large as the pages' share of the
    // document); the annotations, when the copy has them, are drawn into the sheets so that any
    // reader and any printer shows them. `progress` hears the sheets done so far. Empty with
    // the reason in *error, or with none when `cancel` was set. One thread at a time.
    QByteArray sheetsPDF(const std::vector<int>& pages, const PDFSheetLayout& layout, const std::atomic<bool>* cancel,
                         const std::function<void(int done)>& progress, QString* error) const;

private:
    explicit PDFPrintCopy(std::unique_ptr<PDFPrintCopyPrivate> d);
    std::unique_ptr<PDFPrintCopyPrivate> d;
};

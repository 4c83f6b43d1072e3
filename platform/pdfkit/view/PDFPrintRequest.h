#pragma once

#include "pdfkit/core/PDFPrintCopy.h"
#include "pdfkit/view/PDFPrintSubmit.h"

#include <QString>

#include <vector>

class QPrinter;
struct PDFPrintOptions;

// What a print makes and where it goes, read from the print panel's choices.
struct PDFPrintRequest {
    enum class Destination {
        // A PDF file, written whole beside its name and then put in its place.
        file,
        // A print queue, handed the same PDF file.
        printer,
    };
    enum class Sides { oneSided, longEdge, shortEdge, printersDefault };

    Destination destination = Destination::file;
    QString outputFile;
    QString printerName;
    QString title;
    // The page indexes in print order, each once.
    std::vector<int> pages;
    int copies = 1;
    bool collate = true;
    Sides sides = Sides::oneSided;
    // The paper's name as print systems know it ("A4", "Letter", "Custom.WxH" in points).
    QString media;
    PDFSheetLayout sheet;
    // Further choices for the print queue alone (pages per side, odd or even pages, the queue's
    // own settings), as CUPS options by name.
    QList<QPair<QString, QString>> queueOptions;

    // The printer's range (all, from-to, ranges or the current page), page order, copies,
    // collation, duplex, paper and orientation; `pageCount` pages in all.
    static PDFPrintRequest fromPrinter(const QPrinter& printer, const PDFPrintOptions& options, int pageCount);

    // Takes the print dialog's choices for a print queue, kept as CUPS options (name, value,
    // name, value...): a typed page list chooses the pages here, since the queue receives only
    // those; the choices this request makes itself are left out; the rest go to the queue.
    void takeQueueChoices(const QStringList& cupsOptions, int pageCount, bool lastPageFirst);

    // The pages of the PDF made for the destination: a file holds every copy, in the order the
    // collation asks for; a print queue gets each page once and is asked for the copies.
    std::vector<int> sheets() const;

    // The print queue's job for the PDF file at `file`.
    PDFPrintSubmission submission(const QString& file) const;
};

#pragma once

#include <QPrintDialog>

// The print dialog of a document: pages 1 to its page count, the current page offered when
// there is one, no selection to print. Its "Pages" list ("20-23", "20", "20,22"), which a CUPS
// queue offers, is given to the printer as its page ranges. Print to File offers the file it
// is given, in place of Qt's "<title>.pdf" in the home or current folder, which is the document
// itself when it lives there.
class ZVPrintDialog : public QPrintDialog {
    Q_OBJECT
public:
    // `currentPage` is 1-based; 0 for none. An empty `outputFile` leaves Qt's offer.
    ZVPrintDialog(QPrinter* printer, QWidget* parent, int pageCount, int currentPage,
                  const QString& outputFile = QString());

    void accept() override;
};

#include "pdfview/ZVPrintDialog.h"

#include <QLineEdit>
#include <QPageRanges>
#include <QPrinter>
#include <QRadioButton>

#include <algorithm>

ZVPrintDialog::ZVPrintDialog(QPrinter* printer, QWidget* parent, int pageCount, int currentPage,
                             const QString& outputFile)
    : QPrintDialog(printer, parent)
{
    setWindowTitle(tr("Print"));
    setMinMax(1, std::max(1, pageCount));
    setOption(QAbstractPrintDialog::PrintCurrentPage, currentPage > 0);
    setOption(QAbstractPrintDialog::PrintSelection, false);
    // Qt fills its "Output file" field once, when the dialog is made (a printer that already has
    // a file name would also switch the dialog to Print to File, away from the user's printer).
    if (auto* field = findChild<QLineEdit*>(QStringLiteral("filename")); field && !outputFile.isEmpty())
        field->setText(outputFile);
}

void ZVPrintDialog::accept()
{
    // Qt's dialog (6.4) judges the "Pages" list by the page ranges the printer already holds,
    // before it hands the list to the printer, so every list was refused as "Invalid Pages
    // Definition". The printer gets the list first; a list that does not read leaves it none,
    // and the dialog still says so.
    const auto* pages = findChild<QRadioButton*>(QStringLiteral("pagesRadioButton"));
    const auto* list = findChild<QLineEdit*>(QStringLiteral("pagesLineEdit"));
    if (pages && list && pages->isChecked())
        printer()->setPageRanges(QPageRanges::fromString(list->text()));
    QPrintDialog::accept();
}

#pragma once

class PDFPrintJob;
class QString;
class QPrinter;
class QWidget;

// The print panel and the progress of a print. The program shows the platform's print dialog
// and a progress dialog with a Cancel button; tests install a presenter that answers as scripted
// and waits for the job.
class ZVPrintPresenter {
public:
    virtual ~ZVPrintPresenter() = default;

    // Lets the user choose the printer and its settings (pages 1 to pageCount, the current page
    // being currentPage, 1-based), offering outputFile for a print to a file. Answers whether to
    // print.
    virtual bool runPrintPanel(QPrinter& printer, QWidget* parent, int pageCount, int currentPage,
                               const QString& outputFile) = 0;
    // The job has started: show its progress until it finishes, with a way to cancel it. Need not
    // wait for it.
    virtual void showProgress(PDFPrintJob& job, QWidget* parent) = 0;

    // The presenter in force: the one set last, else the dialog presenter.
    static ZVPrintPresenter& current();
    // Not owned; pass null to return to the dialog presenter. Answers the previous one (null
    // when that was the dialog presenter).
    static ZVPrintPresenter* setCurrent(ZVPrintPresenter* presenter);
};

/*
 * Asks the user for print settings and shows a running job's progress, behind a presenter that can
 * be swapped. The panel blocks until it is answered. The progress dialog returns at once and is
 * then driven by the job's signals, with Cancel going back to the job. Which presenter serves is
 * one process-wide pointer.
 */
#include "pdfview/ZVPrintPresenter.h"

#include "pdfview/ZVPrintDialog.h"

#include "pdfkit/view/PDFPrinting.h"

#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>

namespace {

class DialogPrintPresenter : public ZVPrintPresenter {
public:
    bool runPrintPanel(QPrinter& printer, QWidget* parent, int pageCount, int currentPage,
                       const QString& outputFile) override
    {
        ZVPrintDialog dialog(&printer, parent, pageCount, currentPage, outputFile);
        return dialog.exec() == QDialog::Accepted;
    }

    void showProgress(PDFPrintJob& job, QWidget* parent) override
    {
        // Shown only when the print takes a while; it goes away with the job.
        auto* progress = new QProgressDialog(QObject::tr("Printing…"), QObject::tr("Cancel"), 0, 0, parent);
        progress->setWindowTitle(QObject::tr("Printing"));
        progress->setAccessibleName(QObject::tr("Printing progress"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(500);
        // The job's end closes the dialog, not the bar reaching its maximum.
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        progress->setAttribute(Qt::WA_DeleteOnClose);
        const QPointer<PDFPrintJob> weakJob(&job);
        QObject::connect(&job, &PDFPrintJob::progressed, progress, [progress](int printed, int total) {
            progress->setMaximum(total);
            progress->setValue(printed);
            // Names the page in work: 3 of 10 printed reads "page 4 of 10", and 10 of 10 stays at
            // 10.
            progress->setLabelText(
                QObject::tr("Printing page %1 of %2…").arg(printed + 1 > total ? total : printed + 1).arg(total));
        });
        // Closing a QProgressDialog also emits canceled, so this runs after the job ends too; on
        // destroyed the pointer is already null.
        QObject::connect(progress, &QProgressDialog::canceled, &job, [weakJob] {
            if (weakJob)
                weakJob->cancel();
        });
        QObject::connect(&job, &PDFPrintJob::finished, progress, &QWidget::close);
        // Covers a job deleted without finishing.
        QObject::connect(&job, &QObject::destroyed, progress, &QWidget::close);
    }
};

DialogPrintPresenter& dialogPresenter()
{
    static DialogPrintPresenter presenter;
    return presenter;
}

// Null means the dialog presenter.
ZVPrintPresenter* installed = nullptr;

} // namespace

ZVPrintPresenter& ZVPrintPresenter::current()
{
    return installed ? *installed : dialogPresenter();
}

ZVPrintPresenter* ZVPrintPresenter::setCurrent(ZVPrintPresenter* presenter)
{
    ZVPrintPresenter* previous = installed;
    installed = presenter;
    return previous;
}

#include "pdfkit/view/PDFPrinting.h"

#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPrintCopy.h"
#include "pdfkit/view/PDFPrintRequest.h"
#include "pdfkit/view/PDFPrintSubmit.h"
#include "pdfkit/view/PDFView.h"

#include "foundation/WorkerPool.h"

#include <QDir>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// Above this, rendering costs time and memory without a visible gain on paper.
constexpr double kMaxPrintDpi = 300.0;
// A page image is never larger than this many pixels; larger ones print at a lower resolution.
constexpr double kMaxPixels = 60.0e6;
// Pages are rendered in tiles of at most this size, so memory stays bounded on any page.
constexpr int kTileWidth = 4096;
constexpr int kTileHeight = 2048;

using Progress = std::function<void(int printed, int total)>;

// Puts one page on the sheet the painter is on. False when cancelled.
bool printPage(QPainter& painter, const QPrinter& printer, const PDFDisplayList& list, const PDFPrintOptions& options,
               const std::atomic<bool>* cancel)
{
    const QRectF sheet = printer.pageLayout().paintRectPixels(printer.resolution());
    const QSizeF size = list.displaySize(options.box);
    if (size.isEmpty() || sheet.isEmpty())
        return true;
    const bool sheetLandscape = sheet.width() > sheet.height();
    const bool pageLandscape = size.width() > size.height();
    const bool turn =
        options.autoRotate && sheetLandscape != pageLandscape && std::abs(size.width() - size.height()) > 1;
    const QSizeF fitted = turn ? size.transposed() : size;
    // Printer pixels per point, shrunk or grown to fit the printable area.
    const double fit = std::min(sheet.width() / fitted.width(), sheet.height() / fitted.height());
    // Image pixels per point: the printer's own, up to the cap.
    double scale = fit * std::min(1.0, kMaxPrintDpi / std::max(1, printer.resolution()));
    scale = std::min(scale, std::sqrt(kMaxPixels / (size.width() * size.height())));
    const QSize whole = list.imageSize(options.box, scale);
    const QSizeF target = size * fit;
    const double sx = target.width() / whole.width();
    const double sy = target.height() / whole.height();

    painter.save();
    // The painter's origin is the printable area's top-left.
    const QSizeF placed = fitted * fit;
    painter.translate((sheet.width() - placed.width()) / 2, (sheet.height() - placed.height()) / 2);
    if (turn) {
        // Counter-clockwise, as the sheets of the PDF print are turned.
        painter.translate(0, placed.height());
        painter.rotate(-90);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    bool ok = true;
    for (int y = 0; ok && y < whole.height(); y += kTileHeight) {
        for (int x = 0; ok && x < whole.width(); x += kTileWidth) {
            PDFRenderRequest request;
            request.box = options.box;
            request.scale = scale;
            request.tile =
                QRect(x, y, std::min(kTileWidth, whole.width() - x), std::min(kTileHeight, whole.height() - y));
            const QImage image = list.render(request, cancel);
            if (cancel && cancel->load()) {
                ok = false;
                break;
            }
            // A tile MuPDF cannot draw stays blank; the rest of the page still prints.
            if (image.isNull())
                continue;
            const QRect& t = request.tile;
            painter.drawImage(QRectF(t.x() * sx, t.y() * sy, t.width() * sx, t.height() * sy), image);
        }
    }
    painter.restore();
    return ok;
}

// The pages as pictures, drawn on the printer one after another: only for a printer that
// takes no PDF, since the pictures lose the text and are many times the size of the pages.
bool printPictures(PDFPrintCopy& copy, const std::vector<int>& pages, QPrinter* printer, const PDFPrintOptions& options,
                   const std::atomic<bool>* cancel, const Progress& progress, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!printer)
        return fail(QObject::tr("There is no printer."));
    QPainter painter;
    if (!painter.begin(printer))
        return fail(QObject::tr("The printer cannot be used."));
    int printed = 0;
    for (int index : pages) {
        if (printed > 0 && !printer->newPage()) {
            painter.end();
            return fail(QObject::tr("The printer stopped taking pages."));
        }
        // Each page is recorded anew and let go at once: nothing piles up over a long file.
        if (const auto list = copy.displayListAtIndex(index);
            list && !printPage(painter, *printer, *list, options, cancel)) {
            printer->abort();
            painter.end();
            return fail(QString());
        }
        if (cancel && cancel->load()) {
            printer->abort();
            painter.end();
            return fail(QString());
        }
        ++printed;
        if (progress)
            progress(printed, int(pages.size()));
    }
    if (!painter.end())
        return fail(QObject::tr("The printer could not finish the document."));
    return true;
}

bool writeFile(const QString& name, const QByteArray& bytes, QString* error)
{
    if (name.isEmpty()) {
        if (error)
            *error = QObject::tr("No file was chosen to print to.");
        return false;
    }
    // Written beside the chosen name and put in its place whole: a print that fails half-way
    // leaves whatever file had that name as it was.
    QSaveFile file(name);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = QObject::tr("\"%1\" could not be written (%2).").arg(name, file.errorString());
    return false;
}

// Makes the print as a PDF file of sheets and sends it where the request says; a printer that
// refuses PDF gets the pages as pictures.
bool deliver(PDFPrintCopy& copy, const PDFPrintRequest& request, QPrinter* printer, const PDFPrintOptions& options,
             const std::atomic<bool>* cancel, const Progress& progress, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const std::vector<int> sheets = request.sheets();
    if (sheets.empty())
        return fail(QObject::tr("The pages chosen are not in the document."));
    const int total = int(sheets.size());
    const QByteArray pdf = copy.sheetsPDF(
        sheets, request.sheet, cancel,
        [&](int done) {
            if (progress)
                progress(done, total);
        },
        error);
    if (pdf.isEmpty() || (cancel && cancel->load()))
        return false;
    if (request.destination == PDFPrintRequest::Destination::file)
        return writeFile(request.outputFile, pdf, error);

    QTemporaryFile spool(QDir::tempPath() + QStringLiteral("/zelvado-print-XXXXXX.pdf"));
    if (!spool.open() || spool.write(pdf) != pdf.size() || !spool.flush())
        return fail(QObject::tr("The print could not be kept for the printer (%1).").arg(spool.errorString()));
    spool.close();
    switch (PDFCurrentPrintSubmitter()(request.submission(spool.fileName()), error)) {
    case PDFSubmitResult::submitted:
        return true;
    case PDFSubmitResult::failed:
        return false;
    case PDFSubmitResult::formatRefused:
        break;
    }
    if (error)
        error->clear();
    // A printer that cannot make copies itself is given each sheet as often as asked.
    PDFPrintRequest onPaper = request;
    if (printer && !printer->supportsMultipleCopies())
        onPaper.destination = PDFPrintRequest::Destination::file;
    return printPictures(copy, onPaper.sheets(), printer, options, cancel, progress, error);
}

} // namespace

bool PDFPrintDocument(PDFDocument& document, QPrinter* printer, PDFDisplayBox box, bool autoRotate,
                      bool withAnnotations, QString* error)
{
    if (!printer) {
        if (error)
            *error = QObject::tr("There is no printer.");
        return false;
    }
    const auto maker = PDFPrintCopy::prepare(document, withAnnotations, error);
    if (!maker)
        return false;
    const auto copy = maker(error);
    if (!copy)
        return false;
    PDFPrintOptions options;
    options.box = box;
    options.autoRotate = autoRotate;
    options.withAnnotations = withAnnotations;
    const PDFPrintRequest request = PDFPrintRequest::fromPrinter(*printer, options, copy->pageCount());
    return deliver(*copy, request, printer, options, nullptr, {}, error);
}

// ---- Print job --------------------------------------------------------------------------------

PDFPrintJob::PDFPrintJob(PDFDocument& document, std::unique_ptr<QPrinter> printer, const PDFPrintOptions& options,
                         QObject* parent)
    : QObject(parent)
    , m_printer(std::move(printer))
    , m_options(options)
{
    if (!m_printer) {
        m_error = tr("There is no printer.");
        return;
    }
    m_request = PDFPrintRequest::fromPrinter(*m_printer, options, document.pageCount());
    m_maker = PDFPrintCopy::prepare(document, options.withAnnotations, &m_error);
}

PDFPrintJob::PDFPrintJob(PDFDocument& document, const PDFPrintRequest& request, std::unique_ptr<QPrinter> printer,
                         const PDFPrintOptions& options, QObject* parent)
    : QObject(parent)
    , m_printer(std::move(printer))
    , m_options(options)
    , m_request(request)
{
    m_maker = PDFPrintCopy::prepare(document, options.withAnnotations, &m_error);
}

PDFPrintJob::~PDFPrintJob()
{
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

bool PDFPrintJob::isValid() const
{
    return bool(m_maker);
}

QString PDFPrintJob::errorString() const
{
    return m_error;
}

bool PDFPrintJob::isRunning() const
{
    return m_thread && !m_finished;
}

void PDFPrintJob::start()
{
    if (!m_maker || m_thread || m_finished)
        return;
    m_thread = QThread::create([this] {
        WorkerPool::runAsBatchWork();
        const Progress progress = [this](int printed, int total) { emit progressed(printed, total); };
        QString error;
        const auto copy = m_maker(&error);
        m_workerOk = copy && deliver(*copy, m_request, m_printer.get(), m_options, &m_cancel, progress, &error);
        m_workerError = error;
    });
    m_thread->setObjectName(QStringLiteral("PDFPrintJob"));
    connect(m_thread, &QThread::finished, this, &PDFPrintJob::onThreadFinished);
    m_thread->start(QThread::LowPriority);
}

void PDFPrintJob::cancel()
{
    m_cancel = true;
}

void PDFPrintJob::onThreadFinished()
{
    if (m_finished)
        return;
    m_finished = true;
    m_succeeded = m_workerOk && !m_cancel.load();
    m_error = m_cancel.load() ? QString() : m_workerError;
    emit finished(m_succeeded);
}

// ---- The view's print commands ----------------------------------------------------------------

bool PDFView::printWithPrinter(QPrinter* printer, bool autoRotate, bool withAnnotations)
{
    return m_document && PDFPrintDocument(*m_document, printer, m_displayBox, autoRotate, withAnnotations);
}

bool PDFView::runPrintPanel(QPrinter* printer)
{
    QPrintDialog dialog(printer, this);
    dialog.setMinMax(1, m_document ? std::max(1, m_document->pageCount()) : 1);
    return dialog.exec() == QDialog::Accepted;
}

bool PDFView::printWithPanel(QPrinter* printer, bool autoRotate, bool withAnnotations)
{
    if (!m_document || !m_document->allowsPrinting())
        return false;
    std::unique_ptr<QPrinter> owned;
    if (!printer) {
        owned = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer = owned.get();
    }
    if (!runPrintPanel(printer))
        return false;
    return printWithPrinter(printer, autoRotate, withAnnotations);
}

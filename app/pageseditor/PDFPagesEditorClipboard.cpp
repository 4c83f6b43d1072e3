// Copy and paste of pages: the program's own page clipboard, the pages' PDF offered to other
// programs, and the paste that reads its pages on a worker and inserts them a few at a time.
#include "pageseditor/PDFPagesEditor.h"

#include "VQNotificationCenter.h"
#include "desktop/ClipboardFormats.h"
#include "desktop/FileBackedMimeData.h"
#include "document/PDFSavingService.h"
#include "document/ZVDocument.h"
#include "foundation/MainQueue.h"
#include "foundation/WorkerPool.h"
#include "pageseditor/PDFPageOperations.h"
#include "pageseditor/PDFPagesModel.h"
#include "pageseditor/PagesEditorConstants.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfview/ZVPDFView.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace {

// Pages copied last by any editor of the program, held weakly: a page whose document has gone
// is no longer pasted. Replaced whole by each copy, so that a paste takes the list as it is
// without copying it.
using CopiedPages = std::shared_ptr<const std::vector<std::weak_ptr<PDFPage>>>;
CopiedPages& pageClipboard()
{
    static CopiedPages clipboard = std::make_shared<const std::vector<std::weak_ptr<PDFPage>>>();
    return clipboard;
}

// The copied pages still there, and those still in a document among them. A copy of thousands of
// pages is gathered on a worker; the pages themselves go back to the main thread to be let go.
struct LivePages {
    std::vector<std::shared_ptr<PDFPage>> held;
    std::vector<std::shared_ptr<PDFPage>> inDocuments;
};
LivePages livePagesOf(const CopiedPages& copied)
{
    LivePages live;
    live.held.reserve(copied->size());
    live.inDocuments.reserve(copied->size());
    for (const auto& entry : *copied) {
        if (auto page = entry.lock()) {
            if (page->document())
                live.inDocuments.push_back(page);
            live.held.push_back(std::move(page));
        }
    }
    return live;
}

// Asked each time the bar's buttons are brought up to date: a copy of thousands of pages is not
// gathered just to learn that one is left.
bool clipboardHasLivePages()
{
    const CopiedPages& copied = pageClipboard();
    return std::any_of(copied->begin(), copied->end(), [](const auto& entry) {
        const auto page = entry.lock();
        return page && page->document();
    });
}

// Makes the PDF of copied or pasted pages: one at a time, beside the main thread. It goes with
// the application, which waits for a copy under way; what it finds then is dropped.
QThreadPool& pageCopyWorker()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
    }
    return *pool;
}

// Runs `done` on the main thread, unless the application is ending.
template <class F>
void onMainThread(F done)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(done), Qt::QueuedConnection);
}

// A progress bar paints itself there and then each time it moves by a pixel, and its paint waits
// for the X server to take the window's last frame: moved this way, it is painted with the
// window's next frame instead.
void moveWithNextFrame(QProgressBar* bar, int value)
{
    bar->setUpdatesEnabled(false);
    bar->setValue(value);
    bar->setUpdatesEnabled(true); // asks for the paint
}

// How long one step of a paste may insert pages and tell the views, in milliseconds. A window
// that is asked something as a step begins answers after it, and on a loaded machine after the
// waits for a CPU too: with steps this short, that stays within a frame (16 ms).
constexpr int kPasteStepMs = 4;
// How often a paste looks whether the save it waits for is over.
constexpr int kWaitForSaveMs = 20;

} // namespace

void PDFPagesEditor::copy()
{
    PDFCollectionView* grid = selectedCollectionView();
    std::vector<std::shared_ptr<PDFPage>> pages;
    if (grid) {
        const std::vector<int> rows = grid->selectedRows();
        pages.reserve(rows.size());
        for (int row : rows)
            if (auto page = grid->pagesModel()->pageAt(row))
                pages.push_back(std::move(page));
    }
    auto* data = new QMimeData;
    data->setData(PagesEditor::kPageMimeType, QByteArrayLiteral("Zelvado"));
    pageClipboard() = std::make_shared<const std::vector<std::weak_ptr<PDFPage>>>(pages.begin(), pages.end());
    QApplication::clipboard()->setMimeData(data);
    if (!pages.empty())
        offerPagesToOtherPrograms(std::move(pages), data);
}

void PDFPagesEditor::offerPagesToOtherPrograms(std::vector<std::shared_ptr<PDFPage>> pages, QMimeData* marker)
{
    // The clipboard owns (and deletes) what it holds: once anything else is copied, the marker
    // is gone and the pages' PDF is not wanted any more.
    const QPointer<QMimeData> copied(marker);
    pageCopyWorker().start([pages = std::move(pages), copied]() mutable {
        WorkerPool::runAsBatchWork();
        // The PDF waits in a file, not in memory, for as long as the clipboard is ours: it is as
        // large as the pages' share of their files, and read only if some program pastes it.
        // Where no file can be written, the bytes stay in memory as the one way left to offer them.
        QByteArray bytes = pdfDataOfPages(pages);
        std::unique_ptr<QTemporaryFile> file = bytes.isEmpty() ? nullptr : FileBackedMimeData::spool(bytes);
        if (file)
            bytes.clear();
        // The pages go back to the main thread with their file, to be let go there.
        onMainThread([pages = std::move(pages), file = std::move(file), bytes, copied]() mutable {
            QClipboard* clipboard = QApplication::clipboard();
            if ((!file && bytes.isEmpty()) || !copied || clipboard->mimeData() != copied.data())
                return;
            QMimeData* data = file ? new FileBackedMimeData(PagesEditor::kPDFMimeType, std::move(file)) : new QMimeData;
            if (!bytes.isEmpty())
                data->setData(PagesEditor::kPDFMimeType, bytes);
            data->setData(PagesEditor::kPageMimeType, QByteArrayLiteral("Zelvado"));
            clipboard->setMimeData(data);
        });
    });
}

bool PDFPagesEditor::canPaste() const
{
    if (clipboardHasLivePages())
        return true;
    // What the clipboard holds is asked of the X server, and of the program that owns it, each
    // time: asked once after each change of the clipboard, not on every change of the selection.
    const quint64 change = ClipboardFormats::changeCount();
    if (!m_clipboardAnswer || m_clipboardAnswer->change != change) {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        m_clipboardAnswer =
            ClipboardAnswer{change, !readFiles(data).isEmpty() || (data && data->hasFormat(PagesEditor::kPDFMimeType))};
    }
    return m_clipboardAnswer->offersPages;
}

void PDFPagesEditor::paste()
{
    PDFCollectionView* grid = selectedCollectionView();
    if (!grid || m_pasting)
        return;
    const int index = insertionIndex();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (const QList<QUrl> files = readFiles(data); !files.isEmpty()) {
        insertPagesFromURLs(files, index, grid);
        return;
    }
    // The copied pages still there are gathered on the worker; here it is enough to know of one.
    const bool pagesCopied = clipboardHasLivePages();
    if (!pagesCopied && !(data && data->hasFormat(PagesEditor::kPDFMimeType)))
        return;
    CopiedPages copied = pagesCopied ? pageClipboard() : CopiedPages();

    m_pasting = true;
    m_pasteGrid = grid;
    auto* progress = new QProgressDialog(tr("Pasting pages…"), tr("Stop"), 0, 0, grid->window());
    progress->setAccessibleName(tr("Pasting pages"));
    progress->setWindowModality(Qt::WindowModal);
    // The dialog's own setValue turns the event loop inside the step that calls it once the
    // dialog shows (it is modal), which would make that step as long as whatever waits; the bar
    // is moved directly instead.
    auto* bar = new QProgressBar(progress);
    bar->setRange(0, 0);
    bar->setValue(0);
    progress->setBar(bar);
    progress->setMinimumDuration(1000);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    m_pasteProgress = progress;
    m_pasteBar = bar;
    // Copies of the pages as they are now (or the PDF another program offered), read into page
    // objects on the worker: the main thread only inserts them.
    const QByteArray offered = pagesCopied ? QByteArray() : data->data(PagesEditor::kPDFMimeType);
    const QPointer<PDFPagesEditor> self(this);
    const QPointer<PDFCollectionView> target(grid);
    const quint64 serial = ++m_pasteSerial;
    // A document's first change makes MuPDF set up its table of changes and copy the page tree's
    // root there (some 6 ms each at a million objects): each in a step of its own after Paste's
    // (which gathered the pages), rather than in the first step that puts pages in, and not on a
    // worker, which would hold the document's lock that long while the window paints it. Before
    // the worker starts: the pages it copies may be this document's own.
    const auto receiving = [target]() -> std::shared_ptr<PDFDocument> {
        return target && target->pdfView() ? target->pdfView()->document() : nullptr;
    };
    MainQueue::afterInput(
        [this, copied = std::move(copied), offered, self, target, index, serial, receiving]() mutable {
            if (!m_pasting || m_pasteSerial != serial)
                return;
            if (const auto document = receiving())
                document->prepareChangeTable();
            MainQueue::afterInput(
                [this, copied = std::move(copied), offered, self, target, index, serial, receiving]() mutable {
                    if (!m_pasting || m_pasteSerial != serial)
                        return;
                    std::function<void(int)> prepareRoom;
                    if (const auto document = receiving()) {
                        document->prepareForChanges();
                        prepareRoom = document->pageRoomPreparation();
                    }
                    readPastedPages(std::move(copied), offered, prepareRoom, target, index, serial);
                },
                this);
        },
        this);
}

void PDFPagesEditor::readPastedPages(std::shared_ptr<const std::vector<std::weak_ptr<PDFPage>>> copied,
                                     const QByteArray& offered, const std::function<void(int)>& prepareRoom,
                                     PDFCollectionView* grid, int index, quint64 serial)
{
    const QPointer<PDFPagesEditor> self(this);
    const QPointer<PDFCollectionView> target(grid);
    pageCopyWorker().start([copied = std::move(copied), offered, prepareRoom, self, target, index, serial]() mutable {
        WorkerPool::runAsBatchWork();
        LivePages live = copied ? livePagesOf(copied) : LivePages();
        const QByteArray data = live.inDocuments.empty() ? offered : pdfDataOfPages(live.inDocuments);
        // Only `held` may hold a page past this point: it is let go on the main thread, which
        // may run before this worker's own copies would go.
        live.inDocuments.clear();
        auto pasted = std::make_shared<PastedPages>(PastedPages::read(data));
        // The receiving page list's growth for them, which the main thread makes next.
        if (prepareRoom)
            prepareRoom(int(pasted->pages.size()));
        onMainThread([held = std::move(live.held), pasted, self, target, index, serial] {
            if (self && self->m_pasting && self->m_pasteSerial == serial)
                self->insertPastedPages(std::move(*pasted), index, target);
            else
                pasted->letGoOn(pageCopyWorker());
        });
    });
}

void PDFPagesEditor::stopPasting()
{
    if (m_pasting)
        finishPaste();
}

void PDFPagesEditor::insertPastedPages(PastedPages pasted, int index, PDFCollectionView* grid)
{
    if (!grid || !grid->pdfView() || grid != m_pasteGrid || index < 0 || index > grid->itemCount()
        || (m_pasteProgress && m_pasteProgress->wasCanceled())) {
        pasted.letGoOn(pageCopyWorker());
        finishPaste();
        return;
    }
    // Annotations of the pages are the view's classes, as those of the file it shows.
    if (pasted.source)
        pasted.source->setDelegate(grid->pdfView());
    m_pasteSource = std::move(pasted);
    if (m_pasteBar)
        m_pasteBar->setRange(0, int(m_pasteSource.pages.size()));
    for (PDFCollectionView* each : {m_primary.data(), m_secondary.data()})
        if (each)
            each->pagesModel()->beginBatch();
    if (const auto document = grid->pdfView()->document())
        document->reservePages(int(m_pasteSource.pages.size()));
    m_insertion = std::make_unique<PDFPageOperations::PageInsertion>(grid->pdfView(), m_pasteSource.pages, index,
                                                                     tr("Paste Pages"));
    // The first pages go in at the next turn: making room for them is this step's work.
    MainQueue::afterInput([this] { continueInsertion(); }, this);
}

void PDFPagesEditor::continueInsertion()
{
    if (!m_insertion)
        return;
    // A save checks the file it wrote against the document as it was written: the pages wait
    // until it is over, and the file holds the pages in so far.
    ZVPDFView* view = m_pasteGrid ? m_pasteGrid->pdfView() : nullptr;
    if (const auto document = view ? view->zvDocument() : nullptr;
        document && PDFSavingService::shared().hasTaskFor(document.get())) {
        QTimer::singleShot(kWaitForSaveMs, this, &PDFPagesEditor::continueInsertion);
        return;
    }
    const bool more = m_insertion->step(kPasteStepMs);
    if (m_pasteBar)
        moveWithNextFrame(m_pasteBar, m_insertion->attempted());
    if (more && !(m_pasteProgress && m_pasteProgress->wasCanceled())) {
        MainQueue::afterInput([this] { continueInsertion(); }, this);
        return;
    }
    // The end comes in steps of its own, not as one more thing after the last step's pages: the
    // undo step and the pages shown in the grids, then the pages selected (the grid scrolls to
    // them once its layout, a few thousand pages a turn, reaches them).
    const quint64 serial = m_pasteSerial;
    auto stillThisPaste = [this, serial] { return m_pasting && m_pasteSerial == serial; };
    MainQueue::afterInput(
        [this, stillThisPaste] {
            if (!m_insertion || !stillThisPaste())
                return;
            auto rows = std::make_shared<std::vector<int>>(endInsertion());
            MainQueue::afterInput(
                [this, stillThisPaste, rows] {
                    if (stillThisPaste())
                        endPaste(*rows);
                },
                this);
        },
        this);
}

void PDFPagesEditor::finishPaste()
{
    endPaste(endInsertion());
}

std::vector<int> PDFPagesEditor::endInsertion()
{
    std::vector<int> rows;
    if (m_insertion) {
        rows = m_insertion->finish();
        m_insertion.reset();
        for (PDFCollectionView* each : {m_primary.data(), m_secondary.data()})
            if (each)
                each->pagesModel()->endBatch();
    }
    return rows;
}

void PDFPagesEditor::endPaste(const std::vector<int>& rows)
{
    m_pasteSource.letGoOn(pageCopyWorker());
    if (m_pasteProgress)
        m_pasteProgress->deleteLater();
    m_pasteProgress = nullptr;
    m_pasteBar = nullptr;
    m_pasting = false;
    if (!rows.empty())
        showInserted(m_pasteGrid, rows);
    m_pasteGrid = nullptr;
    VQNotificationCenter::post(PagesEditor::kPasteDidEnd, m_contents);
}

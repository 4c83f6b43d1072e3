#include "pageseditor/PDFPagesEditor.h"

#include "VQNotificationCenter.h"
#include "desktop/ClipboardFormats.h"
#include "document/PDFSavingService.h"
#include "document/ZVAtomicFileWrite.h"
#include "document/ZVDocument.h"
#include "document/ZVPage.h"
#include "edits/ZVUndoSteps.h"
#include "foundation/FileNames.h"
#include "foundation/MainQueue.h"
#include "foundation/UndoManager.h"
#include "foundation/WorkerPool.h"
#include "pageseditor/PDFPageOperations.h"
#include "pageseditor/PDFPagesEditorToolbar.h"
#include "pageseditor/PDFPagesModel.h"
#include "pageseditor/PagesEditorConstants.h"
#include "pdfview/ZVDocumentTabNotifications.h"
#include "pageseditor/PagesEditorPanels.h"
#include "pageseditor/ZVPagesEditorSplitView.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfview/ZVDocumentTab.h"
#include "pdfview/ZVPDFView.h"
#include "tabwin/DroppedFiles.h"

#include <QApplication>
#include <QCoreApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>
#include <QMimeDatabase>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <optional>
#include <type_traits>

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

// The drag of pages from a grid under way, for the whole program (a drop on another window's
// editor is a move between documents). The dragged pages also go out as a PDF file in a private
// folder, removed when the drag ends.
struct DragRecord {
    QPointer<PDFCollectionView> source;
    std::vector<int> rows;
    std::unique_ptr<QTemporaryDir> folder;
};

DragRecord& dragRecord()
{
    static DragRecord record;
    return record;
}

// A file name of at most 255 bytes, one path component, never "." or "..".
QString safeFileName(QString base, const QString& tail)
{
    base.replace(QLatin1Char('/'), QLatin1Char('_'));
    base.replace(QChar(0), QLatin1Char('_'));
    while (!base.isEmpty() && (base + tail).toUtf8().size() > 255)
        base.chop(1);
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        base = QStringLiteral("Pages");
    return base + tail;
}

bool isPDFFile(const QString& path)
{
    // By what the file holds, not its name: a text file named .pdf is no PDF.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    return type.inherits(QStringLiteral("application/pdf"));
}

bool isImageFile(const QString& path)
{
    return !QImageReader::imageFormat(path).isEmpty();
}

// A PDF document of the pages' bytes, whose pages are made by `delegate` (the program's page and
// annotation classes when it is a view of the program).
std::shared_ptr<PDFDocument> openData(const QByteArray& data, PDFDocumentDelegate* delegate)
{
    auto document = PDFDocument::documentWithData(data);
    if (document && delegate)
        document->setDelegate(delegate);
    return document;
}

} // namespace

template <class F>
auto PDFPagesEditor::asOneStep(PDFCollectionView* grid, const QString& name, F change)
{
    UndoManager* undo = PDFPageOperations::undoManagerOf(grid ? grid->pdfView() : nullptr);
    // Both grids may show a document the change touches; each reads its pages once, after it.
    const auto batched = [this, &change] {
        std::vector<PDFPagesModel*> models;
        for (PDFCollectionView* each : {m_primary.data(), m_secondary.data()})
            if (each) {
                models.push_back(each->pagesModel());
                models.back()->beginBatch();
            }
        struct EndBatches {
            std::vector<PDFPagesModel*>& models;
            ~EndBatches()
            {
                for (PDFPagesModel* model : models)
                    model->endBatch();
            }
        } end{models};
        return change();
    };
    using Result = decltype(change());
    if constexpr (std::is_void_v<Result>) {
        ZVUndoSteps::asOneStep(undo, name, batched);
    } else {
        std::optional<Result> result;
        ZVUndoSteps::asOneStep(undo, name, [&] { result.emplace(batched()); });
        return std::move(*result);
    }
}

PDFPagesEditor::PDFPagesEditor(QObject* parent)
    : QObject(parent)
    , m_toolbar(std::make_unique<PDFPagesEditorToolbar>())
{
    m_toolbar->setEditor(this);
}

PDFPagesEditor::~PDFPagesEditor()
{
    // The pages already pasted stay, as one undo step, and the paste's progress goes.
    if (m_pasting)
        finishPaste();
    VQNotificationCenter::removeObserver(this);
    if (m_primary)
        m_primary->setGridDelegate(nullptr);
    if (m_secondary)
        m_secondary->setGridDelegate(nullptr);
    delete m_view.data();
}

void PDFPagesEditor::setContents(QObject* contents)
{
    m_contents = contents;
    m_toolbar->setContents(contents);
}

ZVDocumentTab* PDFPagesEditor::tab() const
{
    return dynamic_cast<ZVDocumentTab*>(m_contents.data());
}

QWidget* PDFPagesEditor::view()
{
    if (!m_view)
        loadView();
    return m_view;
}

void PDFPagesEditor::loadView()
{
    auto* split = new ZVPagesEditorHorizSplitView;
    split->setObjectName(QStringLiteral("pagesEditor"));
    split->setAccessibleName(tr("Pages editor"));
    m_primary = new PDFCollectionView(true, split);
    m_secondary = new PDFCollectionView(false, split);
    split->addWidget(m_primary);
    split->addWidget(m_secondary);
    m_view = split;
    ZVDocumentTab* owner = tab();
    m_primary->setPdfView(owner ? owner->primaryPDFView() : nullptr);
    m_secondary->setPdfView(owner ? owner->secondaryPDFView() : nullptr);
    for (PDFCollectionView* grid : {m_primary.data(), m_secondary.data()}) {
        grid->setGridDelegate(this);
        connect(grid, &PDFCollectionView::selectionDidChange, this, &PDFPagesEditor::announceSelection);
        auto addAction = [grid](const QString& text, auto slot) {
            auto* action = new QAction(text, grid);
            QObject::connect(action, &QAction::triggered, grid, slot);
            grid->addAction(action);
        };
        addAction(tr("Copy"), [this] { copy(); });
        addAction(tr("Paste"), [this] { paste(); });
        addAction(tr("Rotate"), [this] { onRotate(); });
        addAction(tr("Delete"), [this] { deletePages(); });
        addAction(tr("Extract…"), [this] { onExtract(); });
        addAction(tr("Add Pages from PDF…"), [this] { onAddPagesWithPDF(); });
        addAction(tr("Add Pages from Images…"), [this] { onAddPagesWithImages(); });
    }
    if (m_contents)
        VQNotificationCenter::addObserver(this, &PDFPagesEditor::updateSecondaryVisibility,
                                          PDFContents_SplitModeDidChange, m_contents);
    updateSecondaryVisibility();
    // Once shown, the selected grid takes the keyboard, which makes its view the selected one.
    const QPointer<PDFPagesEditor> self(this);
    MainQueue::async(
        [self] {
            if (self && self->m_view && self->m_view->window())
                if (PDFCollectionView* grid = self->selectedCollectionView())
                    grid->setFocus(Qt::OtherFocusReason);
        },
        this);
}

void PDFPagesEditor::updateSecondaryVisibility()
{
    ZVDocumentTab* owner = tab();
    if (m_secondary)
        m_secondary->setVisible(owner && owner->splitMode() != PDFSplitViewMode::none);
    if (auto* split = qobject_cast<QSplitter*>(m_view.data()); split && owner)
        split->setOrientation(owner->splitMode() == PDFSplitViewMode::vertical ? Qt::Vertical : Qt::Horizontal);
}

PDFCollectionView* PDFPagesEditor::selectedCollectionView() const
{
    ZVDocumentTab* owner = tab();
    ZVPDFView* selected = owner ? owner->selectedPDFView() : nullptr;
    if (m_secondary && m_secondary->isVisible() && selected && m_secondary->pdfView() == selected
        && (!m_primary || m_primary->pdfView() != selected))
        return m_secondary;
    return m_primary ? m_primary : m_secondary;
}

bool PDFPagesEditor::isPageSelectionEmpty() const
{
    PDFCollectionView* grid = selectedCollectionView();
    return !grid || !grid->hasSelectedRows();
}

void PDFPagesEditor::announceSelection()
{
    VQNotificationCenter::post(PagesEditor::kPageSelectionDidChange, m_contents);
}

void PDFPagesEditor::collectionViewDidBecomeFirstResponder(PDFCollectionView* grid)
{
    // Each grid selects the view it shows, also after the tab swapped its views.
    if (ZVDocumentTab* owner = tab(); owner && grid && grid->pdfView())
        owner->selectPDFView(grid->pdfView());
}

bool PDFPagesEditor::performKeyCommand(QKeyEvent* event)
{
    PDFCollectionView* grid = selectedCollectionView();
    UndoManager* undo = PDFPageOperations::undoManagerOf(grid ? grid->pdfView() : nullptr);
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::Undo)) {
        if (undo && undo->canUndo())
            undo->undo();
    } else if (event->matches(QKeySequence::Redo)) {
        if (undo && undo->canRedo())
            undo->redo();
    } else {
        return false;
    }
    return true;
}

// ---- Rotate, delete, extract -------------------------------------------------------------------

void PDFPagesEditor::onRotate()
{
    PDFCollectionView* grid = selectedCollectionView();
    if (!grid || m_pasting)
        return;
    const std::vector<int> rows = grid->selectedRows();
    if (rows.empty())
        return;
    asOneStep(grid, tr("Rotate Pages"), [&] {
        PDFPageOperations::rotatePages(grid->pdfView(), rows, 90);
        return true;
    });
    grid->selectRows(rows);
}

void PDFPagesEditor::deletePages()
{
    PDFCollectionView* grid = selectedCollectionView();
    if (!grid || !grid->pdfView() || !grid->pdfView()->document() || m_pasting)
        return;
    const std::vector<int> rows = grid->selectedRows();
    if (rows.empty())
        return;
    PagesEditorPanels& panels = PagesEditorPanels::current();
    if (int(rows.size()) >= grid->pdfView()->document()->pageCount()) {
        panels.report(tr("The pages cannot all be deleted."),
                      tr("A PDF document needs at least one page. Leave one page unselected."));
        return;
    }
    if (!panels.confirm(tr("Are you sure you want to delete selected pages?"), tr("You can bring them back with Undo."),
                        tr("Delete")))
        return;
    asOneStep(grid, tr("Delete Pages"),
              [&] { return PDFPageOperations::removePages(grid->pdfView(), rows, tr("Delete Pages")); });
    grid->selectRows({});
}

QString PDFPagesEditor::fileNameFor(PDFCollectionView* grid, std::vector<int> rows) const
{
    auto document = grid && grid->pdfView() ? grid->pdfView()->document() : nullptr;
    const QUrl url = document ? document->documentURL() : QUrl();
    if (url.isEmpty() || rows.empty())
        return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".pdf");
    std::sort(rows.begin(), rows.end());
    QStringList numbers;
    for (int row : rows)
        numbers.append(QString::number(row));
    QString pages = numbers.join(QLatin1Char(','));
    if (pages.size() > 100)
        pages = QString::number(rows.front()) + QLatin1Char('-') + QString::number(rows.back());
    return safeFileName(QFileInfo(url.path()).completeBaseName(), QLatin1Char('-') + pages + QStringLiteral(".pdf"));
}

QString PDFPagesEditor::extractFolderFor(PDFCollectionView* grid) const
{
    // Pages taken out of a file are kept beside it; pages of no file (or of a file whose folder
    // has gone) start in the home folder.
    auto document = grid && grid->pdfView() ? grid->pdfView()->document() : nullptr;
    const QUrl url = document ? document->documentURL() : QUrl();
    if (url.isLocalFile()) {
        const QString folder = QFileInfo(FileNames::pathFromFileURL(url)).absolutePath();
        if (FileNames::exists(folder))
            return folder;
    }
    return QDir::homePath();
}

QByteArray PDFPagesEditor::pdfDataOfPages(const std::vector<std::shared_ptr<PDFPage>>& pages)
{
    return PDFPage::dataRepresentationOfPages(pages);
}

bool PDFPagesEditor::writePagesToFile(PDFCollectionView* grid, std::vector<int> rows, const QString& path,
                                      QString* error) const
{
    std::sort(rows.begin(), rows.end());
    std::vector<std::shared_ptr<PDFPage>> pages;
    if (grid)
        for (int row : rows)
            if (auto page = grid->pagesModel()->pageAt(row))
                pages.push_back(page);
    const QByteArray data = pdfDataOfPages(pages);
    if (data.isEmpty()) {
        if (error)
            *error = tr("The pages could not be copied into a new document.");
        return false;
    }
    // Written beside the target and renamed over it by the name's own bytes: the folder chosen
    // may have a name that is not UTF-8, which QSaveFile would write somewhere else.
    return ZVWriteFileAtomically(path, data, error);
}

void PDFPagesEditor::onExtract()
{
    PDFCollectionView* grid = selectedCollectionView();
    const std::vector<int> rows = grid ? grid->selectedRows() : std::vector<int>();
    if (rows.empty())
        return;
    PagesEditorPanels& panels = PagesEditorPanels::current();
    const QUrl url = panels.chooseSaveURL(QDir(extractFolderFor(grid)).filePath(fileNameFor(grid, rows)));
    if (!url.isLocalFile())
        return;
    QString error;
    if (!writePagesToFile(grid, rows, FileNames::pathFromFileURL(url), &error)) {
        panels.report(tr("The pages could not be extracted."), error);
        return;
    }
    panels.reveal(url);
}

// ---- Adding, copy and paste --------------------------------------------------------------------

int PDFPagesEditor::insertionIndex() const
{
    PDFCollectionView* grid = selectedCollectionView();
    if (!grid)
        return 0;
    const std::vector<int> rows = grid->selectedRows();
    return rows.empty() ? grid->itemCount() : rows.back() + 1;
}

std::vector<std::shared_ptr<PDFPage>> PDFPagesEditor::pagesFromData(const QByteArray& data, PDFCollectionView* grid)
{
    std::vector<std::shared_ptr<PDFPage>> pages;
    auto document = openData(data, grid ? grid->pdfView() : nullptr);
    if (!document)
        return pages;
    // Its pages are inserted from it; it stays open until the change is done.
    m_sources.push_back(document);
    for (int i = 0; i < document->pageCount(); ++i)
        if (auto page = document->pageAtIndex(i))
            pages.push_back(page);
    return pages;
}

std::vector<std::shared_ptr<PDFPage>> PDFPagesEditor::pagesFromFile(const QUrl& url, PDFCollectionView* grid)
{
    const QString path = FileNames::pathFromFileURL(url);
    if (isPDFFile(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return pagesFromData(file.readAll(), grid);
    }
    if (isImageFile(path)) {
        auto page = std::make_shared<ZVPage>();
        if (page->initWithImageFile(path))
            return {page};
    }
    return {};
}

int PDFPagesEditor::insertPagesFromURLs(const QList<QUrl>& urls, int index, PDFCollectionView* grid)
{
    if (!grid || !grid->pdfView() || !grid->pdfView()->document() || index < 0 || index > grid->itemCount()
        || m_pasting)
        return 0;
    const std::vector<int> rows = asOneStep(grid, tr("Add Pages"), [&] {
        std::vector<int> inserted;
        int running = index;
        for (const QUrl& url : urls) {
            if (!url.isLocalFile())
                continue;
            // The pages' source documents stay open until they are in.
            const auto pages = pagesFromFile(url, grid);
            const auto placed = PDFPageOperations::insertPages(grid->pdfView(), pages, running, tr("Add Pages"));
            inserted.insert(inserted.end(), placed.begin(), placed.end());
            running += int(placed.size());
        }
        return inserted;
    });
    releaseSources();
    showInserted(grid, rows);
    return int(rows.size());
}

std::vector<int> PDFPagesEditor::insertPDFData(const QByteArray& data, int index, PDFCollectionView* grid)
{
    if (!grid || !grid->pdfView() || index < 0 || index > grid->itemCount())
        return {};
    const auto pages = pagesFromData(data, grid);
    auto rows = asOneStep(grid, tr("Paste Pages"),
                          [&] { return PDFPageOperations::insertPages(grid->pdfView(), pages, index, tr("Paste Pages")); });
    releaseSources();
    return rows;
}

void PDFPagesEditor::releaseSources()
{
    for (const auto& document : m_sources)
        document->setDelegate(nullptr);
    m_sources.clear();
}

void PDFPagesEditor::showInserted(PDFCollectionView* grid, const std::vector<int>& rows)
{
    if (grid)
        grid->selectRows(rows);
}

void PDFPagesEditor::onAddPagesWithPDF()
{
    const QList<QUrl> urls =
        PagesEditorPanels::current().chooseFiles(tr("Add Pages from PDF"), tr("PDF files (*.pdf *.PDF)"));
    if (!urls.isEmpty())
        insertPagesFromURLs(urls, insertionIndex(), selectedCollectionView());
}

void PDFPagesEditor::onAddPagesWithImages()
{
    const QList<QUrl> urls = PagesEditorPanels::current().chooseFiles(
        tr("Add Pages from Images"), tr("Images (*.png *.jpg *.jpeg *.gif *.tif *.tiff *.bmp *.PNG *.JPG *.JPEG)"));
    if (!urls.isEmpty())
        insertPagesFromURLs(urls, insertionIndex(), selectedCollectionView());
}

QList<QUrl> PDFPagesEditor::readFiles(const QMimeData* data)
{
    // Only files of this machine are read; anything else could be a network fetch.
    QList<QUrl> files = droppedFileURLs(data);
    files.removeIf([](const QUrl& url) {
        const QString path = FileNames::pathFromFileURL(url);
        return !isPDFFile(path) && !isImageFile(path);
    });
    return files;
}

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
        const QByteArray bytes = pdfDataOfPages(pages);
        // The pages go back to the main thread with their bytes, to be let go there.
        onMainThread([pages = std::move(pages), bytes, copied] {
            QClipboard* clipboard = QApplication::clipboard();
            if (bytes.isEmpty() || !copied || clipboard->mimeData() != copied.data())
                return;
            auto* data = new QMimeData;
            data->setData(PagesEditor::kPageMimeType, QByteArrayLiteral("Zelvado"));
            data->setData(PagesEditor::kPDFMimeType, bytes);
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
        m_clipboardAnswer = ClipboardAnswer{
            change, !readFiles(data).isEmpty() || (data && data->hasFormat(PagesEditor::kPDFMimeType))};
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

// ---- Drag and drop -----------------------------------------------------------------------------

QMimeData* PDFPagesEditor::beginDrag(PDFCollectionView* grid, const std::vector<int>& rows)
{
    DragRecord& record = dragRecord();
    record.source = grid;
    record.rows = rows;
    auto* data = new QMimeData;
    data->setData(PagesEditor::kPageMimeType, QByteArray());
    // Other programs get the pages as a new PDF file, written now: the platform has no promise
    // of a file to be written on the drop.
    record.folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("zelvado-drag-XXXXXX")));
    if (record.folder->isValid()) {
        const QString path = record.folder->filePath(fileNameFor(grid, rows));
        if (writePagesToFile(grid, rows, path))
            data->setUrls({FileNames::fileURLFromPath(path)});
    }
    return data;
}

void PDFPagesEditor::endDrag()
{
    DragRecord& record = dragRecord();
    record.source = nullptr;
    record.rows.clear();
    record.folder.reset();
}

bool PDFPagesEditor::canAcceptDrop(PDFCollectionView* grid, const QMimeData* data)
{
    if (!grid || !grid->pdfView() || !grid->pdfView()->document())
        return false;
    if (dragRecord().source)
        return true;
    return !readFiles(data).isEmpty() || (data && data->hasFormat(PagesEditor::kPDFMimeType));
}

bool PDFPagesEditor::acceptDrop(PDFCollectionView* grid, const QMimeData* data, int row)
{
    if (!grid || !grid->pdfView() || !grid->pdfView()->document() || m_pasting)
        return false;
    row = std::clamp(row, 0, grid->itemCount());
    const QPointer<PDFCollectionView> target(grid);
    MainQueue::async(
        [target] {
            if (target && target->window())
                target->setFocus(Qt::OtherFocusReason);
        },
        grid);
    DragRecord& record = dragRecord();
    if (PDFCollectionView* source = record.source) {
        const std::vector<int> rows = record.rows;
        std::vector<int> moved = asOneStep(grid, tr("Move Pages"), [&] {
            return PDFPageOperations::movePages(source->pdfView(), rows, grid->pdfView(), row);
        });
        if (source != grid)
            source->selectRows({});
        showInserted(grid, moved);
        return !moved.empty();
    }
    if (const QList<QUrl> files = readFiles(data); !files.isEmpty())
        return insertPagesFromURLs(files, row, grid) > 0;
    if (data && data->hasFormat(PagesEditor::kPDFMimeType)) {
        const std::vector<int> rows = insertPDFData(data->data(PagesEditor::kPDFMimeType), row, grid);
        showInserted(grid, rows);
        return !rows.empty();
    }
    return false;
}

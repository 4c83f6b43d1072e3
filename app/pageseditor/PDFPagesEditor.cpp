/*
 * Runs the page grids of a document tab: it builds one grid for each of the tab's two views and
 * carries out rotating, deleting, extracting, adding and dragging pages. Commands act on the
 * selected grid, read its selected rows, change the document through PDFPageOperations inside
 * asOneStep, and then select the rows that resulted. Pages from files or PDF data come from
 * temporary documents held in m_sources until the change is done. A drag is kept in one record
 * shared by all editors, so a drop can tell a move from an import. While m_pasting is set, these
 * page changes are refused.
 */
#include "pageseditor/PDFPagesEditor.h"

#include "VQNotificationCenter.h"
#include "document/ZVAtomicFileWrite.h"
#include "document/ZVDocument.h"
#include "document/ZVPage.h"
#include "edits/ZVUndoSteps.h"
#include "foundation/FileNames.h"
#include "foundation/MainQueue.h"
#include "foundation/UndoManager.h"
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

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <optional>
#include <type_traits>

namespace {

// The drag of pages from a grid under way, for the whole program (a drop on another window's
// editor is a move between documents). The dragged pages also go out as a PDF file in a private
// folder, removed when the drag ends.
struct DragRecord {
    // A guarded pointer: if the source grid is destroyed during the drag, it reads as null and a
    // drop is no longer taken for a move of pages.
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
    // The limit counts UTF-8 bytes, not characters, and only the base is shortened so that the
    // page numbers and extension survive. A tail of "-0,1.pdf" takes 8 bytes and leaves 247 for
    // the base, or 123 letters of two bytes each.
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
    // The delegate has to be in place before the first page is asked for, since it decides the
    // class of the pages made. releaseSources() takes it away again.
    if (document && delegate)
        document->setDelegate(delegate);
    return document;
}

} // namespace

// Runs `change` as one undo step named `name` on the undo manager of the grid's view, and answers
// what `change` answers. Steps registered by the page operations inside it are undone together.
// Only the grids of this editor are batched; a source grid in another editor is not.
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
        // Ends the batches when the scope is left, also by an exception, so no model stays stuck
        // in a batch. It is declared after `models`, so it is destroyed first, and the result of
        // change() is already built when the models read their pages again.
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
        // The callback handed to ZVUndoSteps returns nothing, so the result is carried out through
        // this optional, which needs no default constructor of Result. Reading it below relies on
        // the callback having run before asOneStep returns.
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
    // The grids hold a plain pointer to this editor as their delegate; clearing it first keeps
    // them from calling into a half-destroyed editor while the split view is torn down.
    if (m_primary)
        m_primary->setGridDelegate(nullptr);
    if (m_secondary)
        m_secondary->setGridDelegate(nullptr);
    // Deleting the split view deletes both grids and, with them, the actions whose handlers
    // capture this editor. If the view was never loaded the pointer is null and nothing happens.
    delete m_view.data();
}

// Call this before the first view(): loadView() reads the tab's two views and subscribes to its
// split mode just once, and setting other contents later repeats neither.
void PDFPagesEditor::setContents(QObject* contents)
{
    m_contents = contents;
    m_toolbar->setContents(contents);
}

ZVDocumentTab* PDFPagesEditor::tab() const
{
    // Null when the contents are unset, gone or of another type, so callers have to test the
    // result.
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
        // The grid is the context of the connection, so the handler goes when the grid does. The
        // handlers do not use the grid the action hangs on: they act on whichever grid
        // selectedCollectionView() answers when they run.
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
    // The notification reports later changes only, so the present split mode is applied once by
    // hand.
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
    // Qt::Vertical puts the grids one above the other, Qt::Horizontal side by side. Without a
    // split the orientation has no visible effect, as the second grid is hidden.
    if (auto* split = qobject_cast<QSplitter*>(m_view.data()); split && owner)
        split->setOrientation(owner->splitMode() == PDFSplitViewMode::vertical ? Qt::Vertical : Qt::Horizontal);
}

PDFCollectionView* PDFPagesEditor::selectedCollectionView() const
{
    ZVDocumentTab* owner = tab();
    ZVPDFView* selected = owner ? owner->selectedPDFView() : nullptr;
    // The second grid is chosen only when it is visible and shows the selected view while the
    // first does not. If both show that view, or the tab has no selected view, the first wins; a
    // hidden grid therefore never receives a command meant for the visible one.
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
    // Answers whether the key was one of these four commands, not whether anything happened: Undo
    // with nothing to undo still answers true, so the caller does not pass the key on.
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
    // Rotating leaves every page at its index, so the same rows can be selected again after the
    // models have read their pages anew. Pressing Rotate repeatedly thus keeps turning the same
    // pages.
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
    // At least one page has to remain: 3 rows selected of 3 pages stops here, 2 of 3 goes on to
    // the question.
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
    // The old row numbers now belong to other pages or lie past the end, so the selection is
    // emptied rather than kept.
    grid->selectRows({});
}

QString PDFPagesEditor::fileNameFor(PDFCollectionView* grid, std::vector<int> rows) const
{
    auto document = grid && grid->pdfView() ? grid->pdfView()->document() : nullptr;
    const QUrl url = document ? document->documentURL() : QUrl();
    // Without a document file to name it after, or without rows, the file gets a random unique
    // name.
    if (url.isEmpty() || rows.empty())
        return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".pdf");
    std::sort(rows.begin(), rows.end());
    QStringList numbers;
    for (int row : rows)
        numbers.append(QString::number(row));
    QString pages = numbers.join(QLatin1Char(','));
    // The numbers are zero-based rows: rows 2 and 0 of Report.pdf give "Report-0,2.pdf". Rows 0 to
    // 49 joined by commas take 139 characters, over the limit, and become "Report-0-49.pdf"; the
    // short form names just the first and last row, even if rows between them were not selected.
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
    // The file gets the pages in document order, whatever order the rows were selected in. Rows
    // without a page are skipped.
    std::sort(rows.begin(), rows.end());
    std::vector<std::shared_ptr<PDFPage>> pages;
    if (grid)
        for (int row : rows)
            if (auto page = grid->pagesModel()->pageAt(row))
                pages.push_back(page);
    const QByteArray data = pdfDataOfPages(pages);
    // Empty data counts as failure and nothing is written. `error` may be null: beginDrag() passes
    // no string and simply offers no file when this answers false.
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
    // An empty URL is not a local file either, so this also ends the command when no target was
    // chosen.
    if (!url.isLocalFile())
        return;
    QString error;
    if (!writePagesToFile(grid, rows, FileNames::pathFromFileURL(url), &error)) {
        panels.report(tr("The pages could not be extracted."), error);
        return;
    }
    panels.reveal(url);
}

// ---- Adding pages ------------------------------------------------------------------------------

int PDFPagesEditor::insertionIndex() const
{
    // New pages go after the selection: selected rows 1 and 3 give 4, and no selection in a grid
    // of 10 gives 10, the end. Without a grid the answer is 0, but insertPagesFromURLs() refuses a
    // null grid anyway.
    PDFCollectionView* grid = selectedCollectionView();
    if (!grid)
        return 0;
    const std::vector<int> rows = grid->selectedRows();
    return rows.empty() ? grid->itemCount() : rows.back() + 1;
}

// Each call that opens a document adds it to m_sources, so the caller has to call releaseSources()
// once the pages are inserted. Data that cannot be opened gives no pages and adds nothing.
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
        // An image becomes a single new page with no source document, so nothing is added to
        // m_sources for it. A file that is neither a PDF nor a readable image gives an empty list
        // and adds no pages.
        auto page = std::make_shared<ZVPage>();
        if (page->initWithImageFile(path))
            return {page};
    }
    return {};
}

int PDFPagesEditor::insertPagesFromURLs(const QList<QUrl>& urls, int index, PDFCollectionView* grid)
{
    // An index equal to the item count is allowed and appends; anything beyond it, or a paste
    // under way, adds nothing and answers 0.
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
            // Advances by the pages actually placed, not by those read, so a skipped page leaves
            // no gap. Starting at 3 with files of 2 and 3 pages, the first goes in at 3 and the
            // second at 5, and `running` ends at 8.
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
    // Selecting the new rows is left to the caller, as acceptDrop() does.
    auto rows = asOneStep(grid, tr("Paste Pages"), [&] {
        return PDFPageOperations::insertPages(grid->pdfView(), pages, index, tr("Paste Pages"));
    });
    releaseSources();
    return rows;
}

void PDFPagesEditor::releaseSources()
{
    // The delegate is the grid's view, set as a plain pointer. It is cleared before the reference
    // is dropped, because whoever else still holds the document could outlive that view.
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
    // The index and grid are read after the file panel has closed, so the selection at that moment
    // decides the place. The panel's filter goes by name only; pagesFromFile() decides by content.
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
    // A file is kept by its content, so a text file drops out whatever its name, and an empty
    // answer means the drop holds no file that could give pages.
    files.removeIf([](const QUrl& url) {
        const QString path = FileNames::pathFromFileURL(url);
        return !isPDFFile(path) && !isImageFile(path);
    });
    return files;
}

// ---- Drag and drop -----------------------------------------------------------------------------

QMimeData* PDFPagesEditor::beginDrag(PDFCollectionView* grid, const std::vector<int>& rows)
{
    // The rows themselves do not travel in the mime data: acceptDrop() takes them from this
    // record, which must stay filled until endDrag().
    DragRecord& record = dragRecord();
    record.source = grid;
    record.rows = rows;
    auto* data = new QMimeData;
    data->setData(PagesEditor::kPageMimeType, QByteArray());
    // Other programs get the pages as a new PDF file, written now: the platform has no promise
    // of a file to be written on the drop.
    record.folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("zelvado-drag-XXXXXX")));
    // If the folder or the file cannot be written, the drag still starts, just without a file for
    // other programs; moves within the program do not need it.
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
    // Removes the folder and the PDF in it, so a receiving program must have read the file by the
    // time the drag ends.
    record.folder.reset();
}

bool PDFPagesEditor::canAcceptDrop(PDFCollectionView* grid, const QMimeData* data)
{
    if (!grid || !grid->pdfView() || !grid->pdfView()->document())
        return false;
    // Pages dragged from a grid are accepted without looking at the data, which saves reading the
    // temporary PDF each time the question is asked.
    if (dragRecord().source)
        return true;
    return !readFiles(data).isEmpty() || (data && data->hasFormat(PagesEditor::kPDFMimeType));
}

bool PDFPagesEditor::acceptDrop(PDFCollectionView* grid, const QMimeData* data, int row)
{
    if (!grid || !grid->pdfView() || !grid->pdfView()->document() || m_pasting)
        return false;
    // A row outside the grid is moved to the nearest end: -1 becomes 0, and 12 in a grid of 10
    // becomes 10, after the last page.
    row = std::clamp(row, 0, grid->itemCount());
    const QPointer<PDFCollectionView> target(grid);
    MainQueue::async(
        [target] {
            if (target && target->window())
                target->setFocus(Qt::OtherFocusReason);
        },
        grid);
    DragRecord& record = dragRecord();
    // Has to be tested before the files: a drag from a grid also carries the URL of its temporary
    // PDF, and taking that path would insert copies instead of moving the pages.
    if (PDFCollectionView* source = record.source) {
        const std::vector<int> rows = record.rows;
        std::vector<int> moved = asOneStep(grid, tr("Move Pages"), [&] {
            return PDFPageOperations::movePages(source->pdfView(), rows, grid->pdfView(), row);
        });
        // The source's old rows no longer name the moved pages, so its selection is emptied. When
        // source and target are the same grid, showInserted() replaces the selection instead.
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

#pragma once

#include "pageseditor/PDFCollectionView.h"
#include "pageseditor/PDFPageOperations.h"
#include "pageseditor/PastedPages.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PDFDocument;
class PDFPage;
class PDFPagesEditorToolbar;
class QMimeData;
class QProgressBar;
class QProgressDialog;
class QSplitter;
class ZVDocumentTab;
class ZVPDFView;

// The pages editor of a document tab: one grid of page thumbnails per PDF view of the tab, side
// by side, and the toolbar that replaces the tab's main toolbar while it is shown. Pages are
// rotated, deleted, extracted to a new file, added from PDF and image files, copied and pasted
// (also between windows and documents), and dragged within a grid, between the grids, in from
// the file manager and out as a new PDF file. Every change is one undo step of the undo manager
// of the view whose grid it was made in, and counts as a change of each document it touches.
//
// The commands act on the selected grid: the one of the tab's selected PDF view. Focusing a grid
// makes its view the selected one. Main thread only.
class PDFPagesEditor : public QObject, public PDFCollectionViewDelegate {
    Q_OBJECT
public:
    explicit PDFPagesEditor(QObject* parent = nullptr);
    ~PDFPagesEditor() override;

    // The document tab (an object implementing ZVDocumentTab); set before the view loads.
    QObject* contents() const { return m_contents; }
    void setContents(QObject* contents);
    ZVDocumentTab* tab() const;

    QWidget* view();
    bool isViewLoaded() const { return !m_view.isNull(); }
    PDFPagesEditorToolbar* editorToolbar() const { return m_toolbar.get(); }

    PDFCollectionView* primaryCollectionView() const { return m_primary; }
    PDFCollectionView* secondaryCollectionView() const { return m_secondary; }
    // The grid of the tab's selected PDF view (the primary grid while none is selected).
    PDFCollectionView* selectedCollectionView() const;
    bool isPageSelectionEmpty() const;

    // ---- Commands ---------------------------------------------------------------------------
    void onRotate();
    void deletePages() override;
    void onExtract();
    void onAddPagesWithPDF();
    void onAddPagesWithImages();
    // Copy keeps the selected pages for Paste at once; the PDF of them that other programs
    // paste is written on a worker and put on the clipboard when it is ready (a copy of
    // thousands of pages takes seconds), as long as nothing else was copied meanwhile.
    void copy();
    bool canPaste() const;
    // Pages copied here are copied again and a PDF another program offers is read, on a worker
    // (their PDF and page objects made there), and the pages go in a few at a time between turns
    // of the event loop, each turn held only for a few milliseconds, so the window goes on; a
    // window-modal progress shows when it takes more than a second, and stopping it keeps the
    // pages already in. The document is whole between two turns: a save then writes the pages
    // already in, and closing the tab ends the paste with them, as one undo step. Files are
    // pasted at once.
    void paste();
    // A paste whose pages are still being made or inserted; the commands that change pages wait
    // for it to end.
    bool isPasting() const { return m_pasting; }
    // Ends the paste under way now, the pages already in staying as its undo step; pages the
    // worker is still reading are let go when they come. The tab calls it as it closes, so that
    // the file it writes holds what the document will hold.
    void stopPasting();

    // Where pasted or added pages go: right after the last selected page, else at the end.
    int insertionIndex() const;
    // Inserts the pages of the files (PDF files whole, each image as one page), one file after
    // the other, at `index` of the grid, as one step; selects them. Answers how many went in.
    int insertPagesFromURLs(const QList<QUrl>& urls, int index, PDFCollectionView* grid);
    // The name proposed for a file of the pages at `rows` of the grid's document.
    QString fileNameFor(PDFCollectionView* grid, std::vector<int> rows) const;
    // The folder Extract proposes: the one that holds the grid's file, else the home folder.
    QString extractFolderFor(PDFCollectionView* grid) const;
    // Writes copies of the pages at `rows` (ascending) into a new PDF file; false when nothing
    // could be written.
    bool writePagesToFile(PDFCollectionView* grid, std::vector<int> rows, const QString& path,
                          QString* error = nullptr) const;

    // ---- The grids' delegate ---------------------------------------------------------------
    void collectionViewDidBecomeFirstResponder(PDFCollectionView* grid) override;
    bool performKeyCommand(QKeyEvent* event) override;
    QMimeData* beginDrag(PDFCollectionView* grid, const std::vector<int>& rows) override;
    void endDrag() override;
    bool canAcceptDrop(PDFCollectionView* grid, const QMimeData* data) override;
    bool acceptDrop(PDFCollectionView* grid, const QMimeData* data, int row) override;

    // The local PDF and image files a clipboard or drop offers, in their order.
    static QList<QUrl> readFiles(const QMimeData* data);
    // A new PDF document holding copies of `pages` (their content, annotations and form fields),
    // in order.
    static QByteArray pdfDataOfPages(const std::vector<std::shared_ptr<PDFPage>>& pages);

private:
    void loadView();
    void announceSelection();
    void updateSecondaryVisibility();
    // Inserts copies of the pages of a PDF (bytes) into the grid's document; their new indexes.
    std::vector<int> insertPDFData(const QByteArray& data, int index, PDFCollectionView* grid);
    std::vector<std::shared_ptr<PDFPage>> pagesFromFile(const QUrl& url, PDFCollectionView* grid);
    std::vector<std::shared_ptr<PDFPage>> pagesFromData(const QByteArray& data, PDFCollectionView* grid);
    // Runs `change` as one undo step of the grid's view, named `name`.
    template <class F>
    auto asOneStep(PDFCollectionView* grid, const QString& name, F change);
    void showInserted(PDFCollectionView* grid, const std::vector<int>& rows);
    void releaseSources();
    // Reads the pages to paste (those of the `copied` ones still in a document, or the PDF
    // another program `offered`) into page objects on the worker, makes the receiving page
    // list's room for them there (`prepareRoom`), and then puts them in at `index` of `grid`,
    // unless paste `serial` has ended meanwhile.
    void readPastedPages(std::shared_ptr<const std::vector<std::weak_ptr<PDFPage>>> copied, const QByteArray& offered,
                         const std::function<void(int)>& prepareRoom, PDFCollectionView* grid, int index,
                         quint64 serial);
    // Puts the pages read on the worker in at `index` of the grid, a few each turn of the event
    // loop.
    void insertPastedPages(PastedPages pasted, int index, PDFCollectionView* grid);
    void continueInsertion();
    // Ends the paste at once: the pages in so far stay, as one undo step, selected.
    void finishPaste();
    // The undo step of the pages put in and the grids shown them; the rows they went to.
    std::vector<int> endInsertion();
    // Lets the pasted pages' source go, takes the progress down and selects `rows`.
    void endPaste(const std::vector<int>& rows);
    void offerPagesToOtherPrograms(std::vector<std::shared_ptr<PDFPage>> pages, QMimeData* marker);

    QPointer<QObject> m_contents;
    QPointer<QSplitter> m_view;
    QPointer<PDFCollectionView> m_primary;
    QPointer<PDFCollectionView> m_secondary;
    std::unique_ptr<PDFPagesEditorToolbar> m_toolbar;
    // Documents read for their pages while a change runs.
    std::vector<std::shared_ptr<PDFDocument>> m_sources;
    // The paste under way.
    bool m_pasting = false;
    // Which paste the worker's pages are for: those of a paste stopped before they came are let go.
    quint64 m_pasteSerial = 0;
    // Whether the system clipboard offers files or a PDF to paste, as of one of its changes.
    struct ClipboardAnswer {
        quint64 change;
        bool offersPages;
    };
    mutable std::optional<ClipboardAnswer> m_clipboardAnswer;
    std::unique_ptr<PDFPageOperations::PageInsertion> m_insertion;
    QPointer<PDFCollectionView> m_pasteGrid;
    QPointer<QProgressDialog> m_pasteProgress;
    QPointer<QProgressBar> m_pasteBar;
    // The pages being pasted and the document read for them, let go on the worker at the end.
    PastedPages m_pasteSource;
};

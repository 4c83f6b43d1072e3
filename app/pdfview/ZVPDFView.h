#pragma once

#include "document/PDFViewScaleMode.h"
#include "document/ZVDocument.h"
#include "engine/YPDFView.h"
#include "pdfview/ZVAnnotationEditor.h"
#include "pdfview/ZVPDFViewNotifications.h"

#include <QList>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <map>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class PDFOutline;
class PDFPrintJob;
class QAction;
class VQOverlayView;
class ZVDocumentReader;
class ZVScaleModeController;

// The application's PDF view. It loads a document by URL once it is in a window (taking over a
// document the saving service still holds), reports files it cannot read, notes files in the
// recent documents, shows the page a "#" fragment names, and hands a changed document to the
// saving service when it lets it go. It is its document's delegate, so the document's pages are
// ZVPages and its annotations the program's classes. Main thread only.
class ZVPDFView : public YPDFView, public ZVDocumentViewDelegate, public ZVAnnotationEditorDelegate {
    Q_OBJECT
public:
    explicit ZVPDFView(QWidget* parent = nullptr);
    ~ZVPDFView() override;

    // A top-level view that loads `url` (none: a new untitled document) as soon as it is
    // shown or put into a window. For hosts such as a tab or the command line.
    static ZVPDFView* createStandalone(const QUrl& url, QWidget* parent = nullptr);

    // ---- Loading -------------------------------------------------------------------------
    // Asks for the file at `url` (an empty URL: a new untitled document), runs the load step
    // and posts PDFView_URLDidChange whether or not anything was loaded.
    void loadDocument(const QUrl& url);
    // Loads what is pending, when the view is in a window. A file that no view shows and the
    // saving service does not hold is read on a worker when files are read in the background:
    // the view stays loading (its title the file's name) until the document comes, then shows
    // it as the load step would have; asking for another file, or the view going, gives the
    // read up.
    void loadPendingDocument();
    // Whether views read files in the background (off by default: the program turns it on as
    // it starts, so that opening a file never holds up its windows; a host that inspects the
    // document right after asking for it keeps reading in the load step).
    static void setReadsFilesInBackground(bool inBackground);
    // How long the program's first window, about to show, waits for its file's read to end. A
    // window shown first is drawn empty, then again with the document, whose pages' layout then
    // waits 20-50 ms on round trips to the X server (where the pointer is, for each page shown
    // or hidden) queued behind the window's first frame: a read ending within this is shown in
    // that first frame sooner than after it.
    static constexpr std::chrono::milliseconds kLaunchReadWait{100};
    static bool readsFilesInBackground();
    // A file is being read for the view.
    bool isReadingFile() const { return m_reader != nullptr; }
    // Gives up a read in progress (the tab showing the view closes); the view is left with
    // nothing pending.
    void stopReadingFile();

    // "Untitled", "(empty)" or the file's name without its extension.
    QString title() const;
    // The document's file, or the pending file while there is no document.
    QUrl fileURL() const;

    bool isLoading() const { return m_isLoading; }
    void setIsLoading(bool loading) { m_isLoading = loading; }
    QUrl pendingURL() const { return m_pendingURL; }
    void setPendingURL(const QUrl& url) { m_pendingURL = url; }
    bool pendingNewDocument() const { return m_pendingNewDocument; }

    std::shared_ptr<ZVDocument> zvDocument() const;
    // Hands the outgoing document over (its position recorded, a changed one queued for
    // saving), then shows the new one.
    void setDocument(const std::shared_ptr<PDFDocument>& document) override;

    // Where a document still being saved is found for a file: the saving service unless
    // replaced (tests). Answers the previous finder.
    using HeldDocumentFinder = std::function<std::shared_ptr<ZVDocument>(const QUrl& url)>;
    static HeldDocumentFinder setHeldDocumentFinder(HeldDocumentFinder finder);

    // ---- One document per file (ZVPDFViewSharing.cpp) ---------------------------------------
    // The document some view of this process shows for the file at `url`, else none. A file is
    // one document in the process: a view asked for a file that another view (the other pane,
    // a tab of any window) shows takes that very document, so that both edit one document,
    // which is saved once with everything when the last of them lets it go. Each view keeps its
    // own undo history.
    static std::shared_ptr<ZVDocument> shownDocumentForURL(const QUrl& url);
    // The document some view of this process shows whose file is the file at `path`, found by
    // the file itself (device and inode), whichever path, link or hard link names it; else none.
    static std::shared_ptr<ZVDocument> shownDocumentWithFile(const QString& path);
    // The other views that show this view's document.
    QList<ZVPDFView*> viewsSharingDocument() const;

    // The page the fragment of `url` names (0-based), when it is a whole signed decimal number.
    static std::optional<qint64> pageIndexFromFragment(const QUrl& url);

    // ---- Position and scale (ZVPDFViewScale.cpp) ------------------------------------------
    // The fit kept while the view is resized; setting it does not fit (callers run the
    // matching zoomToFit... themselves). Any other change of scale ends it.
    PDFViewScaleMode scaleMode() const;
    void setScaleMode(PDFViewScaleMode mode);
    // The factor the last fit computed and asked for.
    double scaleFactorByMode() const;
    virtual void zoomToFitWidth();
    virtual void zoomToFitPage();
    // These end the fit mode first.
    void zoomActualSize();
    void zoomIn() override;
    void zoomOut() override;
    // The last reading position kept with the file: recorded into the document when the view
    // lets it go (written by the saving service with the file), applied after loading.
    virtual void saveStatus();
    virtual bool hasSavedStatus() const;
    virtual void restoreStatus();

    // ---- Tool modes, types and classes ---------------------------------------------------
    // 200 (no tool) for names not in the table.
    static PDFToolMode toolModeForType(const QString& type);
    // Empty for modes that make no annotation.
    static QString typeForToolMode(PDFToolMode mode);
    QString annTypeForToolMode(PDFToolMode mode) const override { return typeForToolMode(mode); }
    // The program's annotation classes, in paste order.
    static QStringList pasteboardAnnClasses();

    // Makes the program's annotation object for a subtype. The annotation classes register
    // their makers here; a subtype without one gets the layer's own object.
    using AnnotationMaker = std::function<std::shared_ptr<PDFAnnotation>()>;
    static void registerAnnotationMaker(const QString& subtype, AnnotationMaker maker);
    std::shared_ptr<PDFAnnotation> makeAnnotationOfType(const QString& type) override;
    std::shared_ptr<PDFAnnotation> createAnnMarkupWithType(const QString& type) override;

    // PDFDocumentDelegate / ZVDocumentViewDelegate.
    std::shared_ptr<PDFPage> makePage() override;
    std::shared_ptr<PDFAnnotation> makeAnnotation(const QString& subtype) override;
    // The view as the object of its document's notifications. The widget that shows the pages
    // (PDFView::documentView() const) is reached through a const view or PDFView.
    QObject* documentView() override { return this; }
    using PDFView::documentView;

    // ---- Outline map ---------------------------------------------------------------------
    // The outline item of the page, or of the nearest page before it that has one.
    std::shared_ptr<PDFOutline> closestOutlineItemFor(const PDFPage* page);
    void noteOutlineChanged();
    bool hasOutlineMap() const { return m_mapPagesToOutlines.has_value(); }

    // ---- Window, keys and drops ----------------------------------------------------------
    void escape();
    // The first dropped file opens as a tab of this view's window.
    bool performDragOperation(const QMimeData* data) override;

    // ---- Printing (ZVPDFViewPrinting.cpp) ------------------------------------------------
    // Prints the document, with or without its annotations.
    void printWithAnnotations(bool withAnnotations);
    // Stops the prints this view started that are still running: its tab is closing, and with
    // it the progress window that could cancel them.
    void cancelPrinting();

    // ---- Context menu and edit commands (ZVPDFViewContextMenu.cpp, ZVPDFViewMenuCommands.cpp) ---
    // Commands take the menu item that sent them, when one did. An item of the context menu
    // carries the place of the click (QPointF, view space) or a link's address (QUrl) as its
    // data, and the command's name ("copy:", "onAddBookmark:", ...) as its object name.
    struct InsertionPoint {
        std::shared_ptr<PDFPage> page; // null: nowhere to put anything
        QPointF point;                 // page space
    };
    // Where a command puts something: at the place the sender carries, else at the pointer, on
    // the page under or nearest to it (else the middle of the current page), 10 points left of
    // and above it. A pointer that moved since the last time starts the paste offsets again.
    InsertionPoint insertionPoint(const QObject* sender = nullptr);
    QPointF lastPasteMouseLocation() const { return m_lastPasteMouseLocation; }
    // A new menu for a secondary click at a view point (the caller owns it). Clicking an
    // annotation selects it.
    QMenu* menuForLocation(QPointF viewPoint);
    bool validateMenuItem(const QAction* item);
    void onAddHighlight();
    void onAddUnderline();
    void onAddStrikeout();
    void onAddFreeText(const QObject* sender = nullptr);
    void onAddText(const QObject* sender = nullptr);
    void onAddBookmark(const QObject* sender = nullptr);
    void onAddOutline(const QObject* sender = nullptr);
    // Web and mail addresses only; other links can only be copied.
    void openLink(const QObject* sender);
    void copyLink(const QObject* sender);
    // The selected annotation, else the selected text, else the area selection.
    void copy(const QObject* sender);
    void copyToPasteboard(const std::shared_ptr<PDFAnnotation>& annotation);
    // An annotation from the clipboard, else its text as a free text, at the insertion point;
    // pastes in a row without moving the pointer land 10 points further right and down.
    void paste(const QObject* sender = nullptr);
    void cut(const QObject* sender = nullptr);
    // Removes the selected annotation, with undo (the edit command "delete:").
    void deleteSelection(const QObject* sender = nullptr);
    QStringList pasteboardAnnTypes() const override;

    // ---- Page navigator ------------------------------------------------------------------
    bool isPageNavigatorHidden() const { return m_isPageNavigatorHidden; }
    // Posts PDFView_PageNavigatorVisibilityDidChange on every set.
    void setIsPageNavigatorHidden(bool hidden);

    // ---- Annotations ---------------------------------------------------------------------
    // Also counts the change in the document.
    void annotationsChangedOnPage(const std::shared_ptr<PDFPage>& page) override;
    void setSelectedAnn(const std::shared_ptr<PDFAnnotation>& annotation) override;

    // Follows the current theme's background.
    void onThemeChanged();

    // Follows an action as a click on a link does.
    void performAction(const std::shared_ptr<PDFAction>& action) override;

    // ---- Page drawing, focus ring and jumps (ZVPDFViewDrawing.cpp) -----------------------
    // The frame, outline or handles of the selected annotation, when it is on `page`; the
    // painter is in that page's space.
    void drawFocusRingForSelectedAnn(const std::shared_ptr<PDFPage>& page, QPainter* painter) override;
    // Pages are tinted in the sunset and night themes.
    void drawPage(const std::shared_ptr<PDFPage>& page, QPainter* painter) override;
    // Only the text selection: the page overlays draw the rest above the annotations.
    void drawPagePost(const std::shared_ptr<PDFPage>& page, QPainter* painter) override;
    // The overlays redraw annotations from the view's notifications; nothing to do here.
    void setNeedsDisplayForAnnotation(const std::shared_ptr<PDFAnnotation>& annotation) override;
    // In the themes with tinted pages the view stops painting while it jumps and starts again a
    // moment after the last jump, so the jump shows as one change.
    void goToPage(const std::shared_ptr<PDFPage>& page) override;
    void goToDestination(const PDFDestination& destination) override;
    void goToRect(const QRectF& rect, const std::shared_ptr<PDFPage>& page) override;
    void goToSelection(const PDFSelection& selection) override;
    bool isHoldingScreenUpdates() const { return m_screenUpdateHolds > 0; }
    // The overlay on the page's view; null when the page has no view now.
    VQOverlayView* overlayForPage(const PDFPage* page) const;

    // ---- Bookmark ribbon (ZVBookmarkRibbon.cpp) ----------------------------------------------
    // Adds a bookmark for the page, titled with the selected text or else the page's text.
    void bookmarkPage(const std::shared_ptr<PDFPage>& page);
    // The ribbon of the page, in page space measured from the corner of the displayed box. It
    // hangs from the top edge of the page as shown, near its right corner, however it is turned.
    QPainterPath bookmarkIndicatorPathWithPage(const std::shared_ptr<PDFPage>& page) const;
    // From a space over the page as shown (y up, origin at its lower-left corner) to page space
    // measured from the corner of the displayed box.
    QTransform transformFromUprightPage(const PDFPage* page) const;
    // Toggles the page's bookmark when the page-space point is on its ribbon; answers whether it
    // was.
    bool hitBookmarkIndicatorWithPoint(QPointF pagePoint, const std::shared_ptr<PDFPage>& page) override;

    // The cursor of the tool mode (ZVToolCursors).
    QCursor cursorForToolMode(PDFToolMode mode) const override;

    // ---- In-place editors of notes and free texts (ZVPDFViewInPlaceEditors.cpp) ------------------
    // The one open editor; null while nothing is edited.
    std::shared_ptr<ZVAnnotationEditor> annEditor() const { return m_annEditor; }
    // Opens the editor of the selected note or free text; nothing for other kinds.
    void editSelectedAnnotation() override;
    // End the open editing, if any; both keep what was typed.
    void commitEditing() override;
    void discardEditing() override;
    // The editor's editing ends: it is let go and the view takes the keys again.
    void annEditorWillClose(ZVAnnotationEditor* editor) override;

protected:
    bool event(QEvent* event) override;
    // The load step had no pages to fit or to return to while the document was locked.
    void documentDidUnlock() override;
    void didAddPageView(PDFPageView* pageView, const std::shared_ptr<PDFPage>& page, int index) override;
    void keyPressEvent(QKeyEvent* event) override;
    void becomeFirstResponder() override;
    QMenu* menuForEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    static void registerLiveView(ZVPDFView* view);
    static void unregisterLiveView(ZVPDFView* view);
    bool isInWindow() const;
    void viewDidMoveToWindow();
    void handOverDocument(const std::shared_ptr<PDFDocument>& outgoing);
    static bool& readsFilesInBackgroundFlag();
    // The document a view shows for the file, or one the saving service holds, taken over.
    std::shared_ptr<ZVDocument> takeOpenDocument(const QUrl& file);
    // The end of a read on the worker: the document, or null and why it cannot be read.
    void documentWasRead(std::shared_ptr<ZVDocument> read, const PDFError& error);
    // Shows the document of a read that has ended on its worker though the event loop has not
    // heard of it yet, when the read began before any window of the program showed (it is
    // starting): its first window's first frame has the document. A read that ends within
    // kLaunchReadWait is waited for. Else the event loop hands it over.
    void showDocumentReadMeanwhile();
    // The file cannot be read, for `error`: the alert, and the view keeps the name.
    void failLoading(const PDFError& error);
    // The rest of the load step once the document is there: the page asked for, the fit or
    // the last position.
    void showLoadedDocument(const std::shared_ptr<ZVDocument>& loaded);
    // Another view showing the document stays with it: this view only leaves it, handing the
    // delegate on when it was this view. False when no other view shows it.
    bool leaveSharedDocument(ZVDocument& document);
    // An annotation added, removed or changed through another view that shows the same
    // document is announced by this view too, for its overlays and sidebars.
    void onSharedAnnotationNotification(const Notification& notification);
    void observeSharedAnnotations();
    void buildOutlineMap();
    void openPDFInWindow(const QUrl& url);
    // Whether the key is one of the edit commands' keys; runs the command when `run`.
    bool performEditKey(const QKeyEvent* event, bool run);
    void showContextMenu(QPointF viewPoint);

    bool m_isLoading = false;
    QUrl m_pendingURL;
    // The read of m_pendingURL's file on a worker, while it runs.
    std::unique_ptr<ZVDocumentReader> m_reader;
    bool m_readBeganBeforeAnyWindowShowed = false;
    // The file the last load step could not read: the view keeps its name as its title.
    QUrl m_unreadableURL;
    bool m_pendingNewDocument = false;
    bool m_isPageNavigatorHidden = true;
    ZVScaleModeController* m_scaling = nullptr; // a child of the view
    QPointer<QWidget> m_window;                 // the window the view was last seen in

    std::optional<std::map<int, std::weak_ptr<PDFOutline>>> m_mapPagesToOutlines;
    int m_screenUpdateHolds = 0;
    QPointF m_lastPasteMouseLocation;
    std::shared_ptr<ZVAnnotationEditor> m_annEditor;
    QList<QPointer<PDFPrintJob>> m_printJobs;
};

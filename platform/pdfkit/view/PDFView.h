#pragma once

#include "foundation/NotificationCenter.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFKitTypes.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSelection.h"
#include "pdfkit/view/PDFLayout.h"
#include "pdfkit/view/PDFTileCache.h"
#include "pdfkit/view/PDFViewTypes.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PDFAction;
class PDFDocument;
class PDFPage;
class PDFPageView;
class PDFPasswordPanel;
class PDFTileCache;
class PDFTileRenderer;
class PDFView;
class QMenu;
class QPrinter;
class UndoManager;

// What a view's owner may be told or asked. Every member has a default that does nothing.
class PDFViewDelegate {
public:
    virtual ~PDFViewDelegate() = default;
    // The view made the child widget that shows `page` (it lives while the page is on or near
    // the screen). Put overlays on it here; they must let the pointer through
    // (Qt::WA_TransparentForMouseEvents) so the view keeps handling clicks and drags.
    virtual void pdfViewDidAddView(PDFView* view, PDFPageView* pageView, const std::shared_ptr<PDFPage>& page,
                                   int index)
    {
    }
    // A link with a URL was clicked. Answer true to take it over; with false the view opens
    // web and mail links itself and ignores other schemes.
    virtual bool PDFViewWillClickOnLink(PDFView* view, const QUrl& url) { return false; }
    // A link into another PDF file was clicked. The view does nothing else with it.
    virtual void PDFViewOpenPDF(PDFView* view, const std::shared_ptr<PDFAction>& remoteGoTo) {}
};

// A scrolling view of a PDF document: the page layout of the display modes, zoom, go-to and
// history, text selection and links, tiled rendering off the main thread, and printing.
//
// The scrollable area is virtual (a layout of rectangles, not one huge widget), so documents of
// thousands of pages cost no more than small ones. Coordinates:
//  - view space: the viewport's own coordinates (what mouse events carry), y down;
//  - document-view space: view space plus the scroll offset, the whole laid-out document;
//  - page space: PDF user space of a page, y up, origin at its media box's lower-left.
//
// Subclasses take over the pointer by overriding the mouse handlers and calling the base for
// what they do not handle; they draw over pages through drawPage().
class PDFView : public QAbstractScrollArea, private PDFTileCacheClient {
    Q_OBJECT
public:
    explicit PDFView(QWidget* parent = nullptr);
    ~PDFView() override;

    // ---- Document --------------------------------------------------------------------------
    std::shared_ptr<PDFDocument> document() const { return m_document; }
    // Shows the first page at the top and forgets the undo steps and the history of the
    // previous document; posts "PDFViewDocumentChanged" (also for null). A locked document
    // shows no pages but a password field over the view; once a password opens it, it is laid
    // out and "PDFViewDocumentChanged" is posted again, as it now has pages, outline and text.
    virtual void setDocument(const std::shared_ptr<PDFDocument>& document);
    // The password field over a locked document; null or hidden while none is needed.
    PDFPasswordPanel* passwordPanel() const { return m_passwordPanel; }

    PDFViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(PDFViewDelegate* delegate) { m_delegate = delegate; }

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);
    // Whether what is drawn over pages (overlays, strokes in progress) should be antialiased.
    bool shouldAntiAlias() const { return m_shouldAntiAlias; }

    // ---- Layout ----------------------------------------------------------------------------
    PDFDisplayMode displayMode() const { return m_layout.options().mode; }
    virtual void setDisplayMode(PDFDisplayMode mode);
    bool displaysAsBook() const { return m_layout.options().displaysAsBook; }
    virtual void setDisplaysAsBook(bool asBook);
    bool displaysPageBreaks() const { return m_layout.options().displaysPageBreaks; }
    void setDisplaysPageBreaks(bool breaks);
    PDFDisplayBox displayBox() const { return m_displayBox; }
    virtual void setDisplayBox(PDFDisplayBox box);

    // Re-reads page sizes and the page list; call after pages were inserted, removed or turned.
    void layoutDocumentView();

    // ---- Scale -----------------------------------------------------------------------------
    double scaleFactor() const { return m_scaleFactor; }
    // Clamped to [minScaleFactor, maxScaleFactor]; non-finite values are ignored. Posts
    // "PDFViewScaleChanged" when the factor changes. Turns autoScales off.
    void setScaleFactor(double scale);
    double minScaleFactor() const { return m_minScale; }
    double maxScaleFactor() const { return m_maxScale; }
    void setMaxScaleFactor(double scale);
    // The factor that fits the current row's width into the view.
    double scaleFactorForSizeToFit() const;
    bool autoScales() const { return m_autoScales; }
    void setAutoScales(bool autoScales);
    bool canZoomIn() const;
    bool canZoomOut() const;
    virtual void zoomIn();
    virtual void zoomOut();
    static const std::vector<double>& zoomSteps();
    // Width of the vertical scroll bar; fitting code subtracts it from the view's width.
    int scrollerWidth() const;

    // ---- Pages and navigation --------------------------------------------------------------
    std::shared_ptr<PDFPage> currentPage() const;
    int currentPageIndex() const { return m_currentPage; }
    // The page and page-space point at the view's top-left, with the current scale as zoom.
    std::optional<PDFDestination> currentDestination() const;
    std::vector<std::shared_ptr<PDFPage>> visiblePages() const;

    virtual void goToPage(const std::shared_ptr<PDFPage>& page);
    // Brings the destination's point to the view's top-left. An unspecified x keeps the
    // sideways position, an unspecified y means the page's top. The zoom is not applied.
    virtual void goToDestination(const PDFDestination& destination);
    // Scrolls the least needed to show the page-space rectangle.
    virtual void goToRect(const QRectF& rect, const std::shared_ptr<PDFPage>& page);
    virtual void goToSelection(const PDFSelection& selection);

    bool canGoToFirstPage() const;
    bool canGoToLastPage() const;
    bool canGoToNextPage() const;
    bool canGoToPreviousPage() const;
    void goToFirstPage();
    void goToLastPage();
    void goToNextPage();
    void goToPreviousPage();

    // Places visited by the go-to operations and links.
    bool canGoBack() const { return !m_backStack.empty(); }
    bool canGoForward() const { return !m_forwardStack.empty(); }
    void goBack();
    void goForward();

    // ---- Coordinates -----------------------------------------------------------------------
    // The page under a view point; with `nearest`, the closest page when none is under it.
    std::shared_ptr<PDFPage> pageForPoint(QPointF viewPoint, bool nearest) const;
    QPointF convertPointToPage(QPointF viewPoint, const PDFPage* page) const;
    QPointF convertPointFromPage(QPointF pagePoint, const PDFPage* page) const;
    QRectF convertRectToPage(const QRectF& viewRect, const PDFPage* page) const;
    QRectF convertRectFromPage(const QRectF& pageRect, const PDFPage* page) const;
    // Page space to view space for a page; identity when the page is not laid out.
    QTransform pageToViewTransform(const PDFPage* page) const;
    // The page's rectangle in view space (null when the page is not shown).
    QRectF pageRectInView(const PDFPage* page) const;

    // The widget pages are shown in; its coordinates are view space.
    QWidget* documentView() const;
    QSizeF documentSize() const;
    QPointF viewToDocumentView(QPointF viewPoint) const { return viewPoint + scrollOffset(); }
    QRectF documentVisibleRect() const;
    QPointF scrollOffset() const;
    void scrollToDocumentPoint(QPointF topLeft);
    // Scrolls the least needed to show a document-view rectangle; false when nothing moved.
    bool scrollRectToVisible(const QRectF& documentRect);
    // Scrolls toward a view point outside the view (during drags); false when nothing moved.
    bool autoscroll(QPoint viewPoint);

    PDFAreaOfInterest areaOfInterestForPoint(QPointF viewPoint) const;
    PDFAreaOfInterest areaOfInterestForMouse(const QMouseEvent* event) const;

    // The child widget of a page while it is on or near the screen; null otherwise.
    PDFPageView* pageViewForPage(const PDFPage* page) const;
    PDFPageView* pageViewForPageAtIndex(int index) const;

    // While frozen, resizes and relayouts keep the horizontal scroll position.
    bool isClipViewFrozen() const { return m_clipViewFrozen; }
    void setClipViewFrozen(bool frozen) { m_clipViewFrozen = frozen; }

    // ---- Selection -------------------------------------------------------------------------
    std::optional<PDFSelection> currentSelection() const { return m_selection; }
    // An empty selection clears. Posts "PDFViewSelectionChanged" when it changes.
    void setCurrentSelection(const std::optional<PDFSelection>& selection, bool animate = false);
    void clearSelection();
    void selectAll();
    // Puts the selected text on the clipboard; false when there is nothing to copy.
    bool copy();

    // ---- Annotations and drawing -----------------------------------------------------------
    // Tells the view that what `page` draws changed: its tiles are drawn again.
    virtual void annotationsChangedOnPage(const std::shared_ptr<PDFPage>& page);
    // Redraws a page-space rectangle of a page (nothing for a page not on screen).
    void setNeedsDisplayInRect(const QRectF& pageRect, const PDFPage* page);
    void setNeedsDisplayForPage(const PDFPage* page);

    // ---- Printing --------------------------------------------------------------------------
    // Prints the whole document on `printer`; landscape pages turn with autoRotate.
    bool printWithPrinter(QPrinter* printer, bool autoRotate = true, bool withAnnotations = true);
    // Shows the print panel for `printer` (a default printer when null), then prints what the
    // user chose. False when cancelled or when nothing could be printed.
    bool printWithPanel(QPrinter* printer = nullptr, bool autoRotate = true, bool withAnnotations = true);

    UndoManager* undoManager() const;

    // Rendering state, for tests and benchmarks.
    PDFTileCache* tileCache() const { return m_tileCache; }
    // The serial that keys a page's tiles in the cache (0 for a page the view does not show). A
    // page is given its serial when first asked for it, as it is drawn.
    quint64 tileSerialForPage(const PDFPage* page) const;
    // How many pages have a tile serial: those drawn, not every page laid out.
    int pagesWithTileSerials() const { return int(m_serialPages.size()); }
    PDFTileRenderer* tileRenderer() const { return m_renderer; }
    // True when every visible page shows its sharp tiles.
    bool isSharp() const;
    // Bytes of tiles the view keeps in the cache while shown: a few screens at the current size
    // and density, and the previews of the pages near the screen.
    qint64 tileBytesWanted() const override;
    // Whether only the first pages of a long document are laid out yet, the rest standing in
    // at their size: the first page shows without every page being read. The whole layout
    // follows once the pages on screen are sharp (a page gone to meanwhile is read with its
    // neighbours first), and then PDFViewPagesLaidOutNotification is posted.
    bool isLayoutProvisional() const { return m_provisionalPages > 0; }
    // Lays out every page now when the layout is provisional.
    void completeLayout();
    // Pages whose size the layout has read since the view was made (tests and benchmarks): a
    // long document laid out in steps reads each page once.
    qint64 pagesReadForLayout() const { return m_pagesReadForLayout; }
    // Rows of the layout placed since the view was made (tests and benchmarks): a step places
    // the rows of its own pages, not those of the pages read before it or still to come.
    qint64 rowsLaidOut() const { return m_layout.rowsLaidOut(); }
    // Steps provisional layouts took to become whole since the view was made (tests): a step
    // ends on a time budget, so their number depends on the machine and its load.
    qint64 layoutStepsTaken() const { return m_layoutStepsTaken; }
    // Renders everything visible now, waiting for the workers (tests and benchmarks).
    void waitForRendering();

    // Called by page views while they paint. `painter` maps page space to the page view.
    virtual void drawPage(const std::shared_ptr<PDFPage>& page, QPainter* painter);
    // Drawn after drawPage: the text selection.
    virtual void drawPagePost(const std::shared_ptr<PDFPage>& page, QPainter* painter);

protected:
    // A context menu for a right click; the default offers Copy when text is selected.
    // Return null for no menu.
    virtual QMenu* menuForEvent(QMouseEvent* event);
    // The print panel; answers whether to print. Replaced by tests and by hosts with their own.
    virtual bool runPrintPanel(QPrinter* printer);
    // Follows a link's or outline item's action.
    virtual void performAction(const std::shared_ptr<PDFAction>& action);
    // A page view was made; runs before the delegate is told.
    virtual void didAddPageView(PDFPageView* pageView, const std::shared_ptr<PDFPage>& page, int index) {}
    // The shown document was unlocked and has just been laid out with its pages; runs before
    // "PDFViewDocumentChanged" is posted again.
    virtual void documentDidUnlock() {}

    // Number of presses in quick succession at one place (1, 2 for a double click, 3, ...).
    int clickCount() const { return m_clickCount; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    // While a password is asked for, the focus the view gets goes on to the password field.
    void focusInEvent(QFocusEvent* event) override;

private:
    // Goes to the page at index as one step of the history: `scroll` puts the view where it goes.
    void jumpToPage(int index, const std::function<void()>& scroll);
    friend class PDFPageView;

    struct HistoryEntry {
        std::weak_ptr<PDFPage> page;
        QPointF point;
    };

    // With `provisionalPages`, a document of more pages lays out only that many (see
    // isLayoutProvisional), keeping the pages it has read and reading those around `around`;
    // changes of the layout's options pass the count the layout has, so they leave a
    // provisional layout provisional.
    void relayout(bool keepPosition, int provisionalPages = 0, int around = -1);
    // After the page list changed from `first` on, keeping the reader's place: a whole layout
    // reads only the pages from there, as those before it are where they were (a step of a long
    // paste at the end reads its own pages, not every page again).
    void relayoutFrom(int first);
    // Lays out the next pages of a provisional layout, and the rest on later turns of the event
    // loop, so no turn lays out a whole long document.
    void completeLayoutInSteps();
    // Reads the pages of [first, last) not read yet into a provisional layout, keeping those
    // read before; a step of the completion (`keepPosition`) stops early on its time budget.
    void readIntoLayout(int first, int last, bool keepPosition);
    // What every change of the layout ends with: clamps, scroll bars, the reader's place, the
    // page views, and the notice once a provisional layout is whole.
    // With `shownBefore`, the view is drawn again only when the pages on screen moved or changed.
    using ShownPages = std::vector<std::pair<const PDFPage*, QRect>>;
    struct KeptPlace;
    void finishLayoutChange(const KeptPlace& place, bool wasProvisional, const ShownPages* shownBefore = nullptr);
    // Reads every page from `first` on into the layout, those before it kept, and ends the change:
    // the whole layout of relayout, and relayoutFrom's.
    void layOutPagesFrom(int first, const KeptPlace& place, bool wasProvisional);
    // The pages on screen and where they show in view space (null for a page not read yet).
    ShownPages shownPages() const;
    // The queued call of the next step, which does nothing once the view shows another document.
    std::function<void()> nextLayoutStep();
    bool layoutIsStale() const;
    struct Anchor {
        std::shared_ptr<PDFPage> page;
        int index = -1; // in the current layout
        QPointF point;
    };
    Anchor topLeftAnchor() const;
    // The reader's place, kept across a change of the layout: the page at the view's top-left and
    // the point there, held weakly, with the pages after it, the first of which still here takes
    // its place if it goes. Empty unless `keep`.
    struct KeptPlace {
        std::weak_ptr<PDFPage> page;
        QPointF point;
        int index = -1; // in the layout before the change
        std::vector<std::weak_ptr<PDFPage>> followers;
    };
    KeptPlace keptPlace(bool keep) const;
    // Where the kept place is in the layout of `count` pages made since; -1 for nowhere.
    int placeAfterChange(const KeptPlace& place, int count) const;
    std::shared_ptr<PDFPage> laidOutPage(int index) const;
    void updateScrollBars();
    void paintScrollBarCorner();
    void updateGeometries();
    void syncPageViews();
    void scheduleRenderUpdate();
    // What the renderer is asked for next (PDFViewRendering.cpp).
    class RenderWishes;
    void updateRenderRequests();
    void updateCurrentPageFromScroll();
    void setCurrentPageIndex(int index);
    void setCurrentRow(int row);
    int pageIndex(const PDFPage* page) const;
    QRectF pageRectInDocument(int index) const;
    QPointF documentOrigin() const;
    double deviceScale() const;
    void paintPageView(PDFPageView* view, QPainter* painter, const QRect& exposed);
    void drawTiles(const std::shared_ptr<PDFPage>& page, QPainter* painter);
    // Whether every tile of the page's part on screen is cached at this generation and scale.
    bool isPageSharp(const PDFPage* page, quint32 generation, quint32 scaleKey) const;
    // Repaints the part of its page a tile that arrived covers.
    void tileArrived(const PDFTileKey& key);
    // Repaints the part of the page its latest changes drew on.
    void redrawChangedPart(const PDFPage* page);
    double tileDistance(const PDFTileKey& key) const override;
    qint64 screenTileBytes() const;
    std::optional<HistoryEntry> currentHistoryEntry() const;
    void pushHistory();
    // Goes to the newest entry of `from` whose page is still there, leaving the place it left on `to`.
    void stepThroughHistory(std::vector<HistoryEntry>& from, std::vector<HistoryEntry>& to);
    void postHistoryChanged();
    void jumpTo(int index, std::optional<QPointF> pagePoint);
    void scrollByPage(int direction);
    std::shared_ptr<PDFAction> linkActionAt(QPointF viewPoint) const;
    const std::vector<PDFLink>& linksOfPage(const PDFPage* page) const;
    void extendSelectionTo(const std::shared_ptr<PDFPage>& page, QPointF pagePoint);
    // Offers the selected text as the desktop's primary selection (a middle click pastes it
    // elsewhere), where the window system has one and the document allows copying.
    void publishPrimarySelection();
    void continueSelectionDrag();
    void updateCursor(QPointF viewPoint, Qt::KeyboardModifiers modifiers);
    void applyAutoScale();
    void onDocumentUnlocked();
    // Shows the password field while the document is locked, hides it otherwise.
    void updatePasswordPanel();
    void placePasswordPanel();
    void tryPassword(const QString& password);
    void setScaleFactorAnchored(double scale, QPointF viewAnchor);

    std::shared_ptr<PDFDocument> m_document;
    PDFViewDelegate* m_delegate = nullptr;
    QColor m_backgroundColor;
    PDFLayout m_layout;
    PDFDisplayBox m_displayBox = kPDFDisplayBoxCropBox;
    std::vector<const PDFPage*> m_layoutPages; // identity of the page each layout slot was made for
    int m_currentPage = -1;
    int m_currentRow = 0;
    std::vector<const PDFPage*> m_visiblePages; // as last announced
    double m_scaleFactor = 1.0;
    double m_minScale = 0.1;
    double m_maxScale = 10.0;
    bool m_autoScales = false;
    bool m_clipViewFrozen = false;
    bool m_shouldAntiAlias = true;
    bool m_inJump = false;
    double m_paintedPixelRatio = 1.0;
    bool m_relayoutQueued = false;
    int m_provisionalPages = 0; // pages laid out while the layout is provisional, else 0
    bool m_layoutCompletionQueued = false;
    qint64 m_pagesReadForLayout = 0;
    qint64 m_layoutStepsTaken = 0;

    std::vector<HistoryEntry> m_backStack;
    std::vector<HistoryEntry> m_forwardStack;

    std::optional<PDFSelection> m_selection;

    // Pointer state of the default text selection and link handling.
    enum class Drag { None, Selecting, Link };
    Drag m_drag = Drag::None;
    std::weak_ptr<PDFPage> m_anchorPage;
    QPointF m_anchorPoint;
    QPointF m_pressPoint;
    std::optional<PDFSelection> m_anchorSelection; // word or line of a multi-click, kept while extending
    int m_clickCount = 0;
    QPointF m_dragPoint;      // last pointer position of a selection drag, view space
    QTimer m_autoscrollTimer; // keeps a drag scrolling while the pointer rests outside the view
    QElapsedTimer m_lastClickTime;
    QPointF m_lastClickPoint;

    PDFTileCache* m_tileCache;
    // Tile keys name pages by serial, not address: a freed page's address may come back as
    // another page, and the cache is shared by every view. Only pages drawn have one, so these
    // grow with what has been on screen, not with the document.
    struct PageSerial {
        std::weak_ptr<PDFPage> page; // tells a page that died from a new one at its address
        quint64 serial = 0;
        int index = -1; // where the page was laid out when last seen, checked before it is used
    };
    mutable QHash<const PDFPage*, PageSerial> m_pageSerials;
    mutable QHash<quint64, const PDFPage*> m_serialPages;
    // Puts page `index` in the layout being made: its slot; a page that has a tile serial keeps
    // it while it is the same page, so its drawn tiles stay valid. Answers the page's size.
    QSizeF takeIntoLayout(int index, const std::shared_ptr<PDFPage>& page);
    // Forgets the serials of pages that are no longer laid out, once a whole layout is made.
    void forgetSerialsOfPagesGone();
    PDFTileRenderer* m_renderer = nullptr;
    QTimer m_renderTimer;
    qint64 m_previewBytesWanted = 0; // previews asked for by the last render update
    QHash<const PDFPage*, QPointer<PDFPageView>> m_pageViews;
    // Last scale each page was drawn sharp at, so a zoom shows the old tiles until the new arrive.
    QHash<const PDFPage*, std::pair<quint64, quint32>> m_lastSharp;
    UndoManager* m_undoManager = nullptr;
    // Links of pages, read once per page (hover asks on every pointer move).
    mutable QHash<const PDFPage*, std::vector<PDFLink>> m_linkCache;
    std::vector<NotificationCenter::Token> m_documentObservations;
    // Wheel travel pushed against the end of a page in the paged modes, toward turning it.
    int m_wheelAtEdge = 0;
    PDFPasswordPanel* m_passwordPanel = nullptr; // made for the first locked document
};

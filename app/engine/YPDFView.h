#pragma once

#include "edits/ZVAnnotationEdits.h"
#include "edits/ZVAnnotationPropertyEdits.h"
#include "edits/ZVAnnotationPropertyUndo.h"
#include "engine/PDFToolMode.h"
#include "engine/YPDFViewNotifications.h"
#include "support/ZVResizeHandle.h"

#include "foundation/UndoManager.h"
#include "pdfkit/view/PDFView.h"

#include <QCursor>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class PDFAnnotation;
class PDFPage;
class QMimeData;
class YPDFView;
struct YPDFViewGesture;

// The values annotation properties had before their first change in one undo group.
using YPDFViewOldProperties = ZVAnnotationOldProperties;

// The tab that owns a view's tool mode. The view asks for the mode on every event, so a
// delegate must answer toolMode; the notices have empty defaults.
class PDFViewToolModeDelegate {
public:
    virtual ~PDFViewToolModeDelegate() = default;
    virtual PDFToolMode toolMode() const = 0;
    virtual void PDFViewDidBecomeFirstResponder(YPDFView* view) {}
    virtual void PDFViewESCKeyDown(YPDFView* view) {}
    virtual void PDFViewPerformAddOutline(YPDFView* view) {}
};

// The program's interactive PDF view: tool modes, the selected annotation (whose properties it
// watches), an area selection, a freehand stroke in progress and the "kPDFView…" notifications.
// Everything kind-specific — editors, cursors, annotation classes, markup from the text
// selection, the bookmark ribbon — is left to the application's subclass through the virtuals
// below. Main thread only.
class YPDFView : public PDFView, private ZVAnnotationEditHost, private ZVAnnotationPropertyHost {
    Q_OBJECT
public:
    explicit YPDFView(QWidget* parent = nullptr);
    ~YPDFView() override;

    // Live views; the serial of the next view is one more than the last one handed out.
    static int numberOfInstances();
    int instanceId() const { return m_instanceId; }

    // ---- Tool mode ---------------------------------------------------------------------------
    // Not owned. A delegate that is also a QObject is watched: once it is destroyed the view
    // reads as having none.
    PDFViewToolModeDelegate* toolModeDelegate() const;
    void setToolModeDelegate(PDFViewToolModeDelegate* delegate);
    // The delegate's mode; Select without a delegate.
    PDFToolMode toolMode() const;
    bool isAnnToolMode() const { return isAnnToolMode(toolMode()); }
    bool isAnnMarkupToolMode() const { return PDFToolModeIsMarkupTool(toolMode()); }
    static bool isAnnToolMode(int mode) { return PDFToolModeIsAnnotationTool(mode); }

    int pasteCounter() const { return m_pasteCounter; }
    void setPasteCounter(int counter) { m_pasteCounter = counter; }

    // ---- Document and display --------------------------------------------------------------
    // The area selection is dropped. The document's annotations are left as the file has them:
    // one that was never edited shows, and is written back with, the file's own appearance.
    void setDocument(const std::shared_ptr<PDFDocument>& document) override;
    // The current page stays current; page breaks show in the one-page modes only.
    void setDisplayMode(PDFDisplayMode mode) override;
    void setDisplayBox(PDFDisplayBox box) override;
    void setDisplaysAsBook(bool asBook) override;

    // ---- Selected annotation -----------------------------------------------------------------
    virtual std::shared_ptr<PDFAnnotation> selectedAnn() const { return m_selectedAnn.lock(); }
    // Links and pop-ups are never selected. A change clears the text selection and posts
    // kPDFViewSelectedAnnotationDidChangeNotification.
    virtual void setSelectedAnn(const std::shared_ptr<PDFAnnotation>& annotation);
    // Scrolls so the annotation shows, with a margin above and left of it when it must move.
    void scrollAnnotationToVisible(const std::shared_ptr<PDFAnnotation>& annotation);

    // ---- Area selection ----------------------------------------------------------------------
    // The area selection in page space of its page; only in the select-area mode.
    QRectF currentSelectionRect() const;
    void setCurrentSelectionRect(const QRectF& rect);
    std::shared_ptr<PDFPage> currentSelectionPage() const;
    void setCurrentSelectionPage(const std::shared_ptr<PDFPage>& page);
    bool hasAreaSelection() const { return m_selectionPageIndex >= 0; }
    // The area as PDF ("application/pdf", only when the document allows printing) and as a
    // PNG image, for the copy command; null when there is no area selection or the page gives
    // neither.
    std::unique_ptr<QMimeData> areaSelectionMimeData() const;
    // Puts that data on the clipboard; false when there is none.
    bool copyAreaSelection() const;

    // ---- Pending ink stroke --------------------------------------------------------------------
    const QPainterPath& pendingInkPath() const { return m_pendingInkPath; }
    std::shared_ptr<PDFPage> pendingInkPage() const { return m_pendingInkPage.lock(); }
    void setPendingInk(const QPainterPath& path, const std::shared_ptr<PDFPage>& page, qreal lineWidth);
    void clearPendingInk();

    // ---- Coordinates -------------------------------------------------------------------------
    // Where the given box starts relative to the media box; (0, 0) without a page.
    static QPointF offsetBasedOnMediaBoxInPage(const PDFPage* page, PDFDisplayBox box);
    static QPointF repairPoint(QPointF point, const PDFPage* page, PDFDisplayBox box);
    static QRectF repairRect(const QRectF& rect, const PDFPage* page, PDFDisplayBox box);
    using PDFView::convertPointToPage;
    QPointF convertPointToPage(QPointF viewPoint, const PDFPage* page, PDFDisplayBox box) const;
    QRectF convertRectToDocumentViewFromPage(const QRectF& pageRect, const PDFPage* page) const;
    QRectF convertRectFromDocumentViewToPage(const QRectF& documentRect, const PDFPage* page) const;
    // The pointer's position in view space.
    QPointF mouseLocation() const;

    // ---- Redraw ------------------------------------------------------------------------------
    // The view rectangle of a page rectangle, grown by 50 points and rounded out to whole
    // pixels of the scale, clipped to the view (empty when off the view).
    QRect needsDisplayRectForPageRect(const QRectF& pageRect, const PDFPage* page) const;
    void setNeedsDisplayInRectOfPage(const QRectF& pageRect, const PDFPage* page);
    virtual void setNeedsDisplayForAnnotation(const std::shared_ptr<PDFAnnotation>& annotation);
    void setNeedsDisplayForAnnotation(const std::shared_ptr<PDFAnnotation>& annotation, const PDFPage* page);

    // ---- Drawing added to pages (painter in page space) --------------------------------------
    void drawSelectedAnnotation(const std::shared_ptr<PDFPage>& page, QPainter* painter);
    void drawSelectionForPage(const std::shared_ptr<PDFPage>& page, QPainter* painter);
    void drawPendingInkPath(const std::shared_ptr<PDFPage>& page, QPainter* painter);

    // ---- Files dropped on the view -----------------------------------------------------------
    // Opens exactly one dropped file; answers whether the drop was taken.
    virtual bool performDragOperation(const QMimeData* data);

    // ---- Commands ----------------------------------------------------------------------------
    // Whether the edit command ("copy:", "cut:", "paste:", "delete:", "selectAll:",
    // "deselectAll:") can run now; other commands are enabled.
    virtual bool validateMenuAction(const QString& action) const;

    // ---- Left to the application's view ----------------------------------------------------
    virtual void commitEditing() {}
    virtual void discardEditing() {}
    virtual void editSelectedAnnotation() {}
    virtual QCursor cursorForToolMode(PDFToolMode mode) const;
    // Draws the selected annotation's frame and handles; the painter is in page space.
    virtual void drawFocusRingForSelectedAnn(const std::shared_ptr<PDFPage>& page, QPainter* painter) {}
    virtual QString annTypeForToolMode(PDFToolMode mode) const { return {}; }
    virtual std::shared_ptr<PDFAnnotation> createAnnMarkupWithType(const QString& type) { return nullptr; }
    virtual bool hitBookmarkIndicatorWithPoint(QPointF pagePoint, const std::shared_ptr<PDFPage>& page)
    {
        return false;
    }
    // The clipboard formats annotations are pasted from.
    virtual QStringList pasteboardAnnTypes() const { return {}; }
    // A new annotation object of the program's class for the subtype; null for the layer's own.
    virtual std::shared_ptr<PDFAnnotation> makeAnnotationOfType(const QString& type) { return nullptr; }

    // ---- Annotation edits with undo (YPDFViewEditing.cpp) ------------------------------------
    // The annotation edits of app/edits (ZVAnnotationEdits) with this view's undo manager; the
    // view, hearing of each edit and of its undo and redo, redraws, tells annotationsChangedOnPage
    // and posts the matching notification. Missing annotations or pages make them do nothing.
    // Adds a new annotation: it takes the user's name and the current date as author and date.
    void addAnnotation(const std::shared_ptr<PDFAnnotation>& annotation, const std::shared_ptr<PDFPage>& page);
    void removeAnnotation(const std::shared_ptr<PDFAnnotation>& annotation);
    // The annotation removeAnnotation is taking off its page while it ends the editing first;
    // null otherwise. An editor that ends then must not remove that annotation itself.
    std::shared_ptr<PDFAnnotation> annotationBeingRemoved() const { return m_annotationBeingRemoved.lock(); }
    // Whether this is the note or text box the user has just made (not one an undo or redo put
    // back), asked once by the first editor that opens on it: only that editor removes it when it
    // is left without text. Asking forgets it.
    bool takeNewlyMadeAnn(const std::shared_ptr<PDFAnnotation>& annotation);
    void moveAnnotation(const std::shared_ptr<PDFAnnotation>& annotation, const std::shared_ptr<PDFPage>& page);
    // Makes and adds an annotation of the type in the user's current style: "Highlight",
    // "Underline", "StrikeOut" over the text selection, "Ink" from the pending stroke, "Line",
    // "Circle", "Square", "FreeText" and "Text" with the page-space bounds. Null for other types,
    // for markup without a text selection, for ink without a stroke, and for free text and notes
    // while the selected annotation is being edited.
    std::shared_ptr<PDFAnnotation> addAnnotationWithType(const QString& type, std::shared_ptr<PDFPage> page,
                                                         const QRectF& bounds);
    // A free text holding `contents` (at most YExtensions::kLongestPastedText characters of it)
    // hanging down from `origin`, a third of the page wide; each paste in a row lands 10 points
    // further right and down.
    std::shared_ptr<PDFAnnotation> addFreeTextWithContents(const QString& contents,
                                                           const std::shared_ptr<PDFPage>& page, QPointF origin);
    // The same box made without holding the window, as a paste makes it: the text is laid out on
    // a worker thread and the box added once that is done (its place in the row of pastes is
    // taken at once). Nothing is added when the view or the page is gone by then.
    void addFreeTextWithContentsLater(const QString& contents, const std::shared_ptr<PDFPage>& page, QPointF origin);
    // The property edits of app/edits (colours, line, font, text) with this view's undo manager:
    // what the pickers and editors change on an annotation goes through them. The view, watching
    // the selected annotation or hearing from the edits of another, redraws, tells
    // annotationsChangedOnPage and posts kPDFViewAnnotationDidChangeNotification.
    ZVAnnotationPropertyEdits propertyEdits();
    // Puts recorded values back; the undo action of property changes. Registers the values it
    // replaces as the redo.
    void setAnnotationProperties(const std::shared_ptr<YPDFViewOldProperties>& values);
    // The old values of the undo group being built; null between groups.
    std::shared_ptr<YPDFViewOldProperties> undoGroupOldPropertiesPerAnn() const { return m_propertyUndo.groupValues(); }

    // Turns a page by `degrees` (a multiple of 90): the page edit of app/edits, one undo step
    // named "Rotate Page", counted by the document.
    void rotatePageAtIndex(int index, int degrees);
    // Moves the selected movable annotation by `amount` in the direction of an arrow key
    // (YExtensions::ZVUpArrowFunctionKey...) as seen on screen, kept on its page.
    void moveSelectedAnnotationForKey(char16_t arrow, qreal amount);

    // ---- Pointer (YPDFViewMouse.cpp, YPDFViewDragging.cpp) ---------------------------------------
    // The cursor for the pointer at a view point under the current tool mode; none leaves the
    // choice to PDFView.
    std::optional<QCursor> getCursorForEvent(QPointF viewPoint, Qt::KeyboardModifiers modifiers) const;
    static std::optional<QCursor> cursorForResizeHandle(ZVResizeHandle handle, int rotation);
    // Whether a press is being followed until its release.
    bool isTrackingGesture() const;
    // Sets the cursor for where the pointer is now, as moving it there would.
    void doUpdateCursor();
    // Follows the selected annotation when it is a link: to its destination, else to its web
    // address (as a click on the link does). The view never selects a link (PDFView follows
    // links itself), so only a subclass that selects links reaches this.
    void clickLinkAnnotationWithEvent(QMouseEvent* event);

    // ---- Observation of annotations ----------------------------------------------------------
    void startObservingAnnotations(const std::vector<std::shared_ptr<PDFAnnotation>>& annotations);
    void stopObservingAnnotations(const std::vector<std::shared_ptr<PDFAnnotation>>& annotations);
    int numberOfObservedAnnotations() const { return int(m_observedAnns.size()); }

protected:
    // A watched property of an annotation changed: recorded for undo (the value before the first
    // change in the undo group), counted and announced (kPDFViewAnnotationDidChangeNotification).
    virtual void annotationDidChange(const std::shared_ptr<PDFAnnotation>& annotation, const QString& keyPath,
                                     const QVariant& oldValue, const QVariant& newValue);
    // The window or the focus came or went: the area selection and the selected annotation
    // look different then.
    void handleKeyStateChanged();

    // Focus is the platform's first responder.
    virtual void becomeFirstResponder();
    virtual void resignFirstResponder();

    void drawPagePost(const std::shared_ptr<PDFPage>& page, QPainter* painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void clearAreaSelection();

    // Editing (YPDFViewEditing.cpp).
    ZVAnnotationEdits annotationEdits();
    bool watchesAnnotation(const PDFAnnotation& annotation) const override;
    void annotationPropertyDidChange(const std::shared_ptr<PDFAnnotation>& annotation, const QString& keyPath) override;
    void annotationWillBeRemoved(const std::shared_ptr<PDFAnnotation>& annotation) override;
    void annotationWasAdded(const std::shared_ptr<PDFAnnotation>& annotation,
                            const std::shared_ptr<PDFPage>& page) override;
    void annotationWasRemoved(const std::shared_ptr<PDFAnnotation>& annotation,
                              const std::shared_ptr<PDFPage>& page) override;
    void annotationWasMoved(const std::shared_ptr<PDFAnnotation>& annotation, const std::shared_ptr<PDFPage>& from,
                            const std::shared_ptr<PDFPage>& to) override;
    std::shared_ptr<PDFAnnotation> newAnnotationOfType(const QString& type);
    // Opens the editor of a note or text box just added while it is still the selected one; while
    // a press is held (the drag that makes it), once it is released.
    void editAddedAnnotation(const std::shared_ptr<PDFAnnotation>& annotation);

    // Pointer (YPDFViewMouse.cpp).
    bool hitAnnotationWithEvent(QMouseEvent* event);
    bool finishHitAnnotation(bool isDrag);
    void continuePress(bool answeredYes);
    void decideClickOrDrag(bool isDrag);
    void beginDragToScroll();
    void beginSwallow(bool editOnRelease);
    void passPressToPDFView();
    void newPendingInkPath(QPointF viewPoint, const std::shared_ptr<PDFPage>& page);
    void handleMouseUpAfterPassThrough(QMouseEvent* event);
    void endGesture();
    // Ends a gesture whose release will not come, keeping what it did so far.
    void cancelGesture();
    void pushCursor(const QCursor& cursor);
    // Puts back the cursor pushCursor saved, if any.
    void popCursor();
    void popCursorAndUpdateLater(QPointF viewPoint, Qt::KeyboardModifiers modifiers);
    bool creationAllowedAt(const PDFPage* page, QPointF pagePoint) const;
    std::shared_ptr<PDFAnnotation> annotationAtPoint(const std::shared_ptr<PDFPage>& page, QPointF pagePoint) const;
    bool noTextNear(const PDFPage* page, QPointF pagePoint) const;

    // Gestures (YPDFViewDragging.cpp).
    void beginDragAnnotation();
    void dragAnnotationStep(QPointF viewPoint, bool periodic);
    void doMoveAnnotation(QPointF viewPoint, QPointF offset);
    void doResizeAnnotation(QPointF viewPoint, QPointF fromPoint, const QRectF& oldBounds, ZVResizeHandle handle);
    void doResizeLineAnnotation(QPointF viewPoint, QPointF fromPoint, QPointF oldStart, QPointF oldEnd,
                                ZVResizeHandle handle);
    void setSelectedAnnBounds(const QRectF& bounds);
    void beginErase();
    void eraseStep(QPointF viewPoint);
    bool beginSelectArea();
    void selectAreaStep(QPointF viewPoint, Qt::KeyboardModifiers modifiers);
    void endSelectArea();
    QFont newFreeTextFont();
    // A pasted text box, the `n`th of a row, already measured.
    std::shared_ptr<PDFAnnotation> addMeasuredFreeText(const QString& contents, const std::shared_ptr<PDFPage>& page,
                                                       QPointF origin, int n, qreal width, qreal height);

    static inline int s_liveCount = 0;
    static inline int s_serial = 0;

    int m_instanceId = 0;
    int m_pasteCounter = 0;
    PDFViewToolModeDelegate* m_toolModeDelegate = nullptr;
    QPointer<QObject> m_toolModeDelegateObject;
    bool m_toolModeDelegateIsObject = false;

    QRectF m_selectionRect;
    int m_selectionPageIndex = -1;

    QPainterPath m_pendingInkPath;
    std::weak_ptr<PDFPage> m_pendingInkPage;
    qreal m_pendingInkLineWidth = 1.0;

    std::vector<std::shared_ptr<PDFAnnotation>> m_observedAnns;
    std::weak_ptr<PDFAnnotation> m_selectedAnn;
    std::weak_ptr<PDFAnnotation> m_annotationBeingRemoved;
    std::weak_ptr<PDFAnnotation> m_newlyMadeAnn;
    std::weak_ptr<PDFAnnotation> m_annToEditAfterGesture;

    ZVAnnotationPropertyUndo m_propertyUndo;
    std::unique_ptr<YPDFViewGesture> m_gesture;
};

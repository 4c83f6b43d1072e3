#pragma once

#include "pdfkit/core/PDFKitTypes.h"

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

// The QtGui types of the members below come with this header where the program uses QtGui; a
// page is read and recorded without it (PDFDisplayList draws into plain memory).
#ifdef QT_GUI_LIB
#include <QImage>
#include <QTransform>
#endif
class QImage;
class QTransform;

class PDFAction;
class PDFAnnotation;
class PDFDisplayList;
class PDFDocument;
class PDFSelection;
class QPainter;
struct PDFPagePrivate;

// A link on a page: where it is (page space) and what it does.
struct PDFLink {
    QRectF bounds;
    std::shared_ptr<PDFAction> action;
};

// A page. Its identity is stable for as long as the object lives: the same object stays the
// page across insertions, removals and moves, also into another document.
//
// Subclasses (the application's page class) are made by the document's delegate; a page
// made with the default constructor is a blank US Letter page until it is given content.
// All members are for the main thread unless marked otherwise.
class PDFPage : public std::enable_shared_from_this<PDFPage> {
public:
    PDFPage();
    virtual ~PDFPage();
    PDFPage(const PDFPage&) = delete;
    PDFPage& operator=(const PDFPage&) = delete;

    // A page that shows `image` at its resolution (72 dpi when it has none). False, leaving
    // the page blank, when the image is null or cannot be embedded.
    bool initWithImage(const QImage& image);
    // Same, reading the image from a file (PNG, JPEG, GIF, TIFF, BMP...).
    bool initWithImageFile(const QString& path);

    // The document the page is in, or null when it is in none.
    std::shared_ptr<PDFDocument> document() const;
    // 0-based index in its document; -1 when it has none.
    int pageIndex() const;

    // The page label ("iv", "A-3", "12"); without page labels in the document, index + 1.
    // Null when the page is in no document.
    QString label() const;

    // The box in page space. Boxes a file does not give fall back as PDF prescribes
    // (Crop to Media, Bleed/Trim/Art to Crop) and are clipped to the MediaBox.
    QRectF boundsForBox(PDFDisplayBox box) const;
    void setBoundsForBox(const QRectF& bounds, PDFDisplayBox box);

    // 0, 90, 180 or 270. Setting accepts any multiple of 90 and normalises it.
    int rotation() const;
    void setRotation(int degrees);

    // Display geometry (see PDFKitTypes.h). Safe from any thread.
    QSizeF displaySize(PDFDisplayBox box) const;
    QTransform transformForBox(PDFDisplayBox box) const;

    // ---- Text -------------------------------------------------------------------------
    // The page's text, lines separated by "\n". An empty (not null) string for a page without
    // text, such as a scan; null only when the page's text cannot be read at all.
    QString string() const;
    int numberOfCharacters() const;
    // Page space; an empty rectangle when the index is out of range.
    QRectF characterBoundsAtIndex(int index) const;
    // Index of the character under `point` (page space), or -1.
    int characterIndexAtPoint(QPointF point) const;

    // Characters whose centres lie in `rect` (page space); an empty selection when none.
    PDFSelection selectionForRect(const QRectF& rect) const;
    // Text from one point to another in reading order, as a mouse drag selects it.
    PDFSelection selectionFromPointToPoint(QPointF start, QPointF end) const;
    // The word or the line under the point; empty when no text is there.
    PDFSelection selectionForWordAtPoint(QPointF point) const;
    PDFSelection selectionForLineAtPoint(QPointF point) const;
    PDFSelection selectionForRange(int location, int length) const;

    // ---- Links and annotations ------------------------------------------------------------
    std::vector<PDFLink> links() const;
    // The topmost link whose bounds hold `point`; false when there is none.
    bool linkAtPoint(QPointF point, PDFLink* link) const;

    // The annotation model of this page (filled by the annotation layer; the kinds the
    // program does not edit stay in the file and are not listed here).
    const std::vector<std::shared_ptr<PDFAnnotation>>& annotations() const;
    void addAnnotation(const std::shared_ptr<PDFAnnotation>& annotation);
    void removeAnnotation(const std::shared_ptr<PDFAnnotation>& annotation);

    // ---- Drawing ---------------------------------------------------------------------------
    // The recorded page. Safe from any thread (takes the document's lock while recording);
    // cached until the page changes. Null when the page cannot be drawn. With annotations, every
    // annotation is in it, also those whose shouldDisplay is off: this is what printing, copying
    // and thumbnails show.
    std::shared_ptr<const PDFDisplayList> displayList(bool withAnnotations = true) const;
    // The page as a view shows it under its overlays: the annotations whose shouldDisplay is off
    // are left out (the overlay draws them).
    std::shared_ptr<const PDFDisplayList> displayListForView() const;
    // Bumped whenever what the page draws changes (rotation, content, annotations).
    quint64 displayGeneration() const;
    // Call after changing what the page draws over its contents (annotation edits): drops the
    // cached display lists but the contents-only one, bumps displayGeneration and posts
    // PDFDocumentPageContentDidChangeNotification for the page's document.
    void invalidateDisplay();
    // The same for a change that draws only within `pageArea` (page space; empty when nothing
    // drawn changed): views that keep images of the page draw that part of them again.
    void invalidateDisplay(const QRectF& pageArea);
    // The part of the page (page space) whose drawing changed after `generation` (a value
    // displayGeneration gave): empty when nothing did; none when the whole page may have.
    std::optional<QRectF> displayChangeSince(quint64 generation) const;
    // What displayListForView draws within `pageArea` (page space): the contents and only the
    // annotations meeting the area, so a part of a page crowded with annotations is drawn again
    // without recording all of them. Not cached; drawn outside the area it may lack annotations.
    std::shared_ptr<const PDFDisplayList> displayListForView(const QRectF& pageArea) const;

    // The whole box at `scale` pixels per point. Null on failure.
    QImage imageForBox(PDFDisplayBox box, qreal scale, bool withAnnotations = true) const;
    // Draws the box into `painter`, whose coordinates are taken as the box's display space
    // (see PDFKitTypes.h; one unit per point). The page is rendered at the painter's scale and
    // device pixel ratio, so it stays sharp; annotations are drawn too.
    void drawWithBox(PDFDisplayBox box, QPainter* painter) const;
    // A thumbnail fitting in `size` (aspect kept). Null on failure.
    QImage thumbnailOfSize(QSize size, PDFDisplayBox box) const;

    // Keeps the page's objects loaded while its annotations are drawn one by one
    // (PDFAnnotation::drawWithBox), which otherwise loads the page and all its annotations again
    // for each. For one drawing pass: annotations attached or pages moved while it lives are not
    // seen by the annotations drawn under it.
    class AnnotationDrawingPass {
    public:
        explicit AnnotationDrawingPass(const PDFPage& page);
        ~AnnotationDrawingPass();
        AnnotationDrawingPass(const AnnotationDrawingPass&) = delete;
        AnnotationDrawingPass& operator=(const AnnotationDrawingPass&) = delete;

    private:
        std::shared_ptr<void> m_held;
    };

    // PDF bytes of a one-page document holding this page (the whole page).
    QByteArray dataRepresentation() const;
    // PDF bytes of one new document holding the pages in their order. Pages that came from one
    // document keep sharing what they shared there, their form fields included. Pages without
    // content are left out; empty when none is left or the copy fails.
    static QByteArray dataRepresentationOfPages(const std::vector<std::shared_ptr<PDFPage>>& pages);

    // Internal: the layer's private state.
    PDFPagePrivate* privateData() const { return d.get(); }

private:
    friend class PDFDocument;
    void invalidateDisplayOver(const std::optional<QRectF>& pageArea);
    std::unique_ptr<PDFPagePrivate> d;
};

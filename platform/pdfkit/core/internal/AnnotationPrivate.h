#pragma once

#include "pdfkit/core/internal/Mu.h"

#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class PDFAnnotation;
class PDFPage;

// Where an annotation lives in MuPDF's objects: the annotation dictionary and the page object
// whose /Annots held it when the model was last brought into it.
struct PDFAnnotationPrivate {
    zvmu::DocCorePtr core;
    pdf_obj* pageObj = nullptr; // kept
    pdf_obj* obj = nullptr;     // kept
    // The model has changes that are not in `obj` yet.
    bool dirty = true;
    // The appearance must be made again from the properties.
    bool regenerate = true;
    // Properties are being filled from the file: no change bookkeeping.
    bool loading = false;
    // The /F flags read from the file (the model owns only the print flag).
    int fileFlags = 0;
    // The object's appearance is the one read from the file: no appearance of ours replaced it.
    bool fileLook = false;
    // The file gave rich text (/RC); the text as read, which the rich text shows. Once the text
    // differs, /RC is dropped from the object.
    bool hasRichText = false;
    QString contentsAsRead;
    // The pop-up window that belongs to this annotation; it goes wherever the annotation goes.
    std::shared_ptr<PDFAnnotation> popup;
    // `obj` is registered as hidden from page renders.
    pdf_obj* hiddenObj = nullptr;

    PDFAnnotationPrivate() = default;
    PDFAnnotationPrivate(const PDFAnnotationPrivate&) = delete;
    PDFAnnotationPrivate& operator=(const PDFAnnotationPrivate&) = delete;
    ~PDFAnnotationPrivate();

    // Points at an object (kept) in a core; drops the previous one.
    void bind(zvmu::DocCorePtr newCore, pdf_obj* newPageObj, pdf_obj* newObj);
    void unbind() { bind(nullptr, nullptr, nullptr); }
};

// The glue between the annotation model and the page objects. Main thread.
namespace zvannot {

// Fills the page's annotation list from its page object, once.
void ensureLoaded(const PDFPage* page);
// The annotation was put on / taken off the page: its object follows. Both answer the part of
// the page it draws on (page space), empty when that cannot be told.
std::optional<QRectF> attached(PDFPage* page, PDFAnnotation* annotation);
std::optional<QRectF> detached(PDFPage* page, PDFAnnotation* annotation);
// A property changed: the object follows and, when asked, the page redraws where the annotation
// was and is.
void changed(PDFAnnotation* annotation, bool redraw = true);
// The display-only visibility changed.
void visibilityChanged(PDFAnnotation* annotation);
// How the annotation shows changed without a change of its object: the page redraws its part.
void lookChanged(PDFAnnotation* annotation);
// Brings every annotation of the page into its page object. False (with the reason) on failure.
// Main thread.
// `listed`, where given, is set to how many annotations the page tree's object for the page lists
// once the model is in it (left alone where the model was never read from it).
bool syncPage(const PDFPage* page, zvmu::MuError* e, int* listed = nullptr);

// Records a page's annotations without its contents, leaving out those hidden from display when
// asked (what a view shows under overlays that draw them). Any thread; the caller holds the
// document's lock.
fz_display_list* recordAnnotations(fz_context* ctx, pdf_document* doc, int number, bool leaveOutHidden,
                                   zvmu::MuError* e);
// The same, for the annotations meeting `area` (MuPDF's page space) alone.
fz_display_list* recordAnnotationsIn(fz_context* ctx, pdf_document* doc, int number, fz_rect area, bool leaveOutHidden,
                                     zvmu::MuError* e);

} // namespace zvannot

#pragma once

#include "pdfkit/core/internal/Mu.h"

#include <cstdint>
#include <set>

// Annotation dictionaries in plain C values: what the model writes into a PDF object and what
// it reads back. Coordinates are raw PDF user space. The caller holds the document's lock.
namespace zvannotio {

enum AnnotKind {
    KindOther = 0,
    KindHighlight,
    KindUnderline,
    KindStrikeOut,
    KindInk,
    KindLine,
    KindCircle,
    KindSquare,
    KindFreeText,
    KindText,
    KindStamp,
    KindLink,
    KindPopup,
};

AnnotKind kindForSubtype(const char* subtype);
const char* subtypeForKind(AnnotKind kind);

struct RawColor {
    int present = 0; // 0: none; 1: given (n may be 0 for the transparent colour)
    int n = 0;       // 0, 1, 3 or 4 components
    float v[4] = {0, 0, 0, 0};
};

// Everything the model keeps about an annotation. Arrays are borrowed (writing) or owned by the
// reader's buffers (reading, see RawAnnotBuffers).
struct RawAnnot {
    AnnotKind kind = KindOther;
    char subtype[32] = {0};
    fz_rect rect = {0, 0, 0, 0};
    fz_rect outerRect = {0, 0, 0, 0}; // reading: /Rect itself, around what the appearance draws
    const char* contents = nullptr;   // UTF-8; null for none
    // The rich text (/RC, XHTML, UTF-8), null for none. Writing, a free text's replaces the
    // file's; `dropRichText` is set when the text no longer is what the file's rich text shows, so
    // the file's /RC goes rather than contradict /Contents.
    const char* richText = nullptr;
    int dropRichText = 0;
    RawColor color;
    float opacity = 1;
    int hasBorder = 0;
    float borderWidth = 1;
    int borderStyle = 0; // PDFBorderStyle
    int dashCount = 0;
    float dash[16] = {0};
    const char* author = nullptr;
    int hasDate = 0;
    int64_t date = 0; // seconds since the epoch
    int flags = 0;    // /F

    // Markup: 8 numbers per quadrilateral, in file order.
    const float* quads = nullptr;
    int quadNumbers = 0;
    // Ink: strokes of x,y pairs.
    const float* inkPoints = nullptr; // all strokes, x y x y ...
    const int* inkCounts = nullptr;   // points per stroke
    int inkStrokes = 0;
    // Line.
    float line[4] = {0, 0, 0, 0};
    int lineEnding[2] = {0, 0}; // PDFLineStyle values
    // Circle, square.
    RawColor interior;
    // Free text.
    char daFont[16] = {0};
    float fontSize = 12;
    RawColor fontColor;
    int quadding = 0;
    const char* defaultStyle = nullptr; // /DS
    // The turn of a box's text (/Rotate, 0, 90, 180, 270). Written: the page's for a box that
    // follows its page, so that its look is turned against the page and reads upright, as the
    // program shows it; the box's own for one another program turned.
    int rotate = 0;
    // Text, stamp: /Name.
    const char* iconName = nullptr;
    int open = 0;
    // Link.
    const char* uri = nullptr;
    int hasAppearance = 0;
    int popupNum = 0; // object number of /Popup, 0 for none
};

// Owned storage filled by readAnnot; freed by the destructor-less release call.
struct RawAnnotBuffers {
    char* contents = nullptr;
    char* richText = nullptr;
    char* author = nullptr;
    char* defaultStyle = nullptr;
    char* iconName = nullptr;
    char* uri = nullptr;
    float* quads = nullptr;
    float* inkPoints = nullptr;
    int* inkCounts = nullptr;
};
void releaseBuffers(fz_context* ctx, RawAnnotBuffers* b);

// Reads an annotation dictionary. False on a broken object (then nothing is owned).
bool readAnnot(fz_context* ctx, pdf_obj* annot, RawAnnot* out, RawAnnotBuffers* buffers, zvmu::MuError* e);

// Makes the page's /Annots a list, as readers and MuPDF's annotation edits take it: an annotation
// dictionary standing in for the list becomes a list holding it, any other value an empty list.
// An object listed more than once stays so. The page is only changed where it needs to be. False
// on failure. The caller holds the document's lock.
bool settleAnnotList(fz_context* ctx, pdf_document* doc, pdf_obj* page, zvmu::MuError* e);

// The annotation dictionaries of a page's /Annots that are indirect dictionaries, kept
// (drop each), in order, each object once. Answers how many were stored (at most `cap`), or -1 on
// failure.
int pageAnnotObjects(fz_context* ctx, pdf_obj* page, pdf_obj** out, int cap, zvmu::MuError* e);

// Writes the model's values into the annotation object on the page (page number `number` of
// `doc`) and regenerates its appearance when `appearance` is set; for annotations whose
// appearance is kept, only the plain keys are written. With `obj` null a new annotation is
// made on the page and answered (kept); otherwise `obj` is answered (kept). Null on failure.
pdf_obj* writeAnnot(fz_context* ctx, pdf_document* doc, int number, pdf_obj* obj, const RawAnnot* a, int appearance,
                    zvmu::MuError* e);

// Puts an existing annotation object into the page's /Annots (and points its /P at the page).
bool attachAnnot(fz_context* ctx, pdf_obj* page, pdf_obj* annot, zvmu::MuError* e);
// Takes an annotation object out of the page's /Annots; the object itself stays.
bool detachAnnot(fz_context* ctx, pdf_obj* page, pdf_obj* annot, zvmu::MuError* e);
// Whether the page's /Annots holds the object.
int pageHoldsAnnot(fz_context* ctx, pdf_obj* page, pdf_obj* annot);
// The object numbers the page's /Annots lists (none where it cannot be read).
std::set<int> listedAnnotNumbers(fz_context* ctx, pdf_obj* page);
// How many entries the page's /Annots holds (-1 where it cannot be read).
int listedAnnotCount(fz_context* ctx, pdf_obj* page);
// The object at the same place among the indirect dictionaries of another page's /Annots
// (kept), or null. Used after a page was copied into another document.
pdf_obj* counterpartAnnot(fz_context* ctx, pdf_obj* oldPage, pdf_obj* annot, pdf_obj* newPage);

// Records one annotation of page `number` (shown or hidden alike) into a display list in MuPDF's
// page space; `bounds` gets the area it covers there. Null when the page does not hold it.
fz_display_list* recordAnnot(fz_context* ctx, pdf_document* doc, int number, pdf_obj* annot, fz_rect* bounds,
                             zvmu::MuError* e);

// Records the appearance MuPDF makes from `a` on page `number` of `doc`, in that page's MuPDF
// space, without touching `doc`: the annotation is made on a scratch page of the same geometry.
// For looks shown on screen only. `bounds` gets the area it covers.
fz_display_list* recordScratchAnnot(fz_context* ctx, pdf_document* doc, int number, const RawAnnot* a, fz_rect* bounds,
                                    zvmu::MuError* e);

// Makes page 1 of the PDF in `data` the annotation's normal appearance, drawn over `rect` (raw
// user space), which becomes its /Rect; `bounds` (inside `rect`) is what readAnnot answers as the
// rectangle afterwards. MuPDF is told the appearance is current, so it keeps it until the
// dictionary is written again. `addFlags` go into its /F with it. False (the annotation untouched)
// when the bytes are no PDF with a page or either rectangle is empty. A page less than a point
// wider or higher than `rect` (a writer of whole-point pages made it) stands for `rect` from its
// top-left corner, its strip past `rect` at the right and bottom left out.
bool installAppearance(fz_context* ctx, pdf_document* doc, pdf_obj* annot, const unsigned char* data, size_t size,
                       fz_rect rect, fz_rect bounds, zvmu::MuError* e, int addFlags = 0);

int hasAppearance(fz_context* ctx, pdf_obj* annot);

// Records the annotations of page `number` without its contents, leaving out the annotation
// objects for which `skip(obj, context)` answers non-zero.
fz_display_list* recordAnnotations(fz_context* ctx, pdf_document* doc, int number, int (*skip)(pdf_obj*, void*),
                                   void* context, zvmu::MuError* e);
// An annotation's /Rect (PDF user space) and its border's width (1 where it gives none); false
// when the object has no readable /Rect.
bool readDrawnBounds(fz_context* ctx, pdf_obj* annot, fz_rect* rect, double* borderWidth);
// The same for the annotations whose /Rect meets `area` (MuPDF's page space) alone.
fz_display_list* recordAnnotationsIn(fz_context* ctx, pdf_document* doc, int number, fz_rect area,
                                     int (*skip)(pdf_obj*, void*), void* context, zvmu::MuError* e);

} // namespace zvannotio

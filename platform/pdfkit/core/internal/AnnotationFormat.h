#pragma once

#include "pdfkit/core/internal/AnnotationIO.h"
#include "pdfkit/core/internal/PageGeometry.h"

#include <QByteArray>
#include <QColor>
#include <QFont>

#include <vector>

class PDFAnnotation;

// Conversion between the model's values (page space, Qt types) and the raw values of an
// annotation dictionary (PDF user space, C types).
namespace zvannotformat {

// A RawAnnot and the storage its pointers point into.
struct RawHolder {
    zvannotio::RawAnnot raw;
    QByteArray contents, author, defaultStyle, iconName, richText;
    std::vector<float> quads, inkPoints;
    std::vector<int> inkCounts;
};

// A page-space rectangle in the page's raw user space, kept within what PDF readers accept.
fz_rect toUserRect(const QRectF& r, const zvmu::PageGeometry& g);
// Whether `r` (page space) written as a /Rect reads back where it lies on the page: not so on a
// page whose box lies near the ends of what the file's numbers hold (a damaged /MediaBox at
// -2147483648), where the written corners round or are clamped to another place. True for a
// place off the page.
bool holdsInUserSpace(const QRectF& r, const zvmu::PageGeometry& g);
// The model's values, as the file gets them.
void fillRaw(const PDFAnnotation* a, const zvmu::PageGeometry& g, RawHolder* out);
// Sets the model's properties from raw values (the annotation is loading: nothing is reported).
void fillModel(PDFAnnotation* a, const zvannotio::RawAnnot& raw, const zvmu::PageGeometry& g);

// A note that keeps upright (the no-rotate flag, 16 in /F) is drawn by readers with the upper-left
// corner of its /Rect, as the unturned page has it, pinned where that corner is shown, and the
// rest upright from there. This is how far a /Rect of `size` moves on a page turned by
// `rotation` so that the upright note covers the place the page shows the unmoved one at.
QPointF uprightNoteShift(const QSizeF& size, int rotation);
inline constexpr int kNoRotateFlag = 16;

// The plain text a rich text (/RC, XHTML) shows.
QString plainTextOfRichText(const QString& xhtml);

// The standard PDF font (Helv, TiRo or Cour) that stands in for a family.
const char* standardFontFor(const QFont& font);
// The family a font resource name of a /DA stands for ("Helv" is Helvetica...).
QString familyForResourceName(const QString& name);

} // namespace zvannotformat

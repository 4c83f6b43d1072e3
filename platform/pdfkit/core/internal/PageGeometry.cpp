/*
 * Turns a page object's box and rotation entries into a PageGeometry, and builds the matrices that
 * lead from it to display space and pixels. readPageGeometry starts from letter() and replaces
 * what the page states readably; displayTransform and renderMatrix then build on those boxes and
 * on muToPage. In matrix products the left factor applies first. sharedPageGeometry keeps a small
 * process-wide list behind a mutex, so that equal geometries can share one object.
 */
#include "pdfkit/core/internal/PageGeometry.h"
#include "pdfkit/core/internal/MuTry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace zvmu {

// Rounds down to a quarter turn after bringing the angle into 0 to 359: -90 becomes 270, 450
// becomes 90, and 100 becomes 90.
int normaliseRotation(int degrees)
{
    int r = degrees % 360;
    if (r < 0)
        r += 360;
    return (r / 90) * 90;
}

namespace {

bool identicalRects(const QRectF& a, const QRectF& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

bool identicalTransforms(const Affine& a, const Affine& b)
{
    return a.m11 == b.m11 && a.m12 == b.m12 && a.m21 == b.m21 && a.m22 == b.m22 && a.dx == b.dx && a.dy == b.dy;
}

} // namespace

bool identical(const PageGeometry& a, const PageGeometry& b)
{
    if (a.rotation != b.rotation || !identicalRects(a.mediaBoxUser, b.mediaBoxUser)
        || !identicalTransforms(a.muToPage, b.muToPage))
        return false;
    for (int i = 0; i < 5; ++i)
        if (!identicalRects(a.boxes[i], b.boxes[i]))
            return false;
    return true;
}

std::shared_ptr<const PageGeometry> sharedPageGeometry(const PageGeometry& g)
{
    // The most recently handed out first. A few are enough: a document's pages mostly come in
    // runs of one size, and a geometry not found here is only kept once more.
    // Never destroyed, so a worker still reading a page at exit finds them.
    struct Recent {
        std::mutex mutex;
        std::array<std::shared_ptr<const PageGeometry>, 8> geometries;
    };
    static Recent* const kept = new Recent;
    std::lock_guard lock(kept->mutex);
    auto& recent = kept->geometries;
    auto it = std::find_if(recent.begin(), recent.end(), [&](const auto& r) { return r && identical(*r, g); });
    if (it == recent.end()) {
        // The last slot holds the geometry used longest ago. Overwriting it drops only this list's
        // reference, so pages that still hold it keep it alive.
        it = recent.end() - 1;
        *it = std::make_shared<const PageGeometry>(g);
    }
    // Moves the entry found or made to the front and shifts those before it back by one: a hit on
    // C in A B C gives C A B.
    std::rotate(recent.begin(), it, it + 1);
    return recent.front();
}

namespace {

// Reads a rectangle, normalised; false when the entry is missing or not four numbers.
bool readRect(fz_context* ctx, pdf_obj* page, pdf_obj* key, bool inheritable, fz_rect* out)
{
    int ok = 0;
    fz_var(ok);
    fz_try(ctx)
    {
        pdf_obj* value = inheritable ? pdf_dict_get_inheritable(ctx, page, key) : pdf_dict_get(ctx, page, key);
        if (pdf_is_array(ctx, value) && pdf_array_len(ctx, value) == 4) {
            float v[4];
            int numbers = 1;
            for (int i = 0; i < 4; ++i) {
                pdf_obj* n = pdf_array_get(ctx, value, i);
                numbers &= pdf_is_number(ctx, n);
                v[i] = pdf_to_real(ctx, n);
            }
            if (numbers) {
                out->x0 = fz_min(v[0], v[2]);
                out->x1 = fz_max(v[0], v[2]);
                out->y0 = fz_min(v[1], v[3]);
                out->y1 = fz_max(v[1], v[3]);
                // A box without width or height, or with a coordinate that is not finite, is
                // refused, though out has been written by then.
                ok = std::isfinite(out->x0) && std::isfinite(out->x1) && std::isfinite(out->y0)
                     && std::isfinite(out->y1) && out->x1 > out->x0 && out->y1 > out->y0;
            }
        }
    }
    fz_catch(ctx) ok = 0;
    return ok;
}

int readRotate(fz_context* ctx, pdf_obj* page)
{
    int r = 0;
    fz_var(r);
    tryMu(ctx, [&] { r = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate))); });
    return r;
}

bool objTransform(fz_context* ctx, pdf_obj* page, fz_matrix* ctm)
{
    fz_rect bounds;
    return tryMu(ctx, [&] { pdf_page_obj_transform(ctx, page, &bounds, ctm); });
}

QRectF toQ(const fz_rect& r)
{
    return QRectF(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
}

} // namespace

PageGeometry PageGeometry::letter()
{
    PageGeometry g;
    g.mediaBoxUser = QRectF(0, 0, 612, 792);
    for (auto& b : g.boxes)
        b = QRectF(0, 0, 612, 792);
    g.muToPage = Affine{1, 0, 0, -1, 0, 792};
    return g;
}

PageGeometry readPageGeometry(fz_context* ctx, pdf_obj* page)
{
    PageGeometry g = PageGeometry::letter();
    fz_rect media{0, 0, 612, 792};
    // readRect can fill media and still answer false, as for a zero-width box, so the default is
    // set again.
    if (!readRect(ctx, page, PDF_NAME(MediaBox), true, &media))
        media = fz_make_rect(0, 0, 612, 792);
    g.mediaBoxUser = toQ(media);
    const QRectF mediaQ = g.mediaBoxUser;

    auto clipped = [&](pdf_obj* key, bool inheritable, const QRectF& fallback) {
        fz_rect r;
        if (!readRect(ctx, page, key, inheritable, &r))
            return fallback;
        QRectF q = toQ(r).intersected(mediaQ);
        return q.isEmpty() ? fallback : q;
    };
    // The crop box is settled first because the bleed, trim and art boxes, which are not inherited
    // from the page tree, fall back to it.
    const QRectF crop = clipped(PDF_NAME(CropBox), true, mediaQ);
    const QRectF user[5] = {mediaQ, crop, clipped(PDF_NAME(BleedBox), false, crop),
                            clipped(PDF_NAME(TrimBox), false, crop), clipped(PDF_NAME(ArtBox), false, crop)};
    // With a MediaBox of [10 20 622 812], a CropBox of [20 30 600 800] becomes x 10, y 10, 580
    // wide and 770 high.
    for (int i = 0; i < 5; ++i)
        g.boxes[i] = user[i].translated(-mediaQ.topLeft());
    g.rotation = normaliseRotation(readRotate(ctx, page));

    // MuPDF's own matrix (user space -> MuPDF space) makes the conversion of text and link
    // coordinates agree with what MuPDF draws, whatever it does with odd boxes or UserUnit.
    fz_matrix ctm;
    if (objTransform(ctx, page, &ctm)) {
        bool invertible = false;
        // ctm takes user space to MuPDF space, so its inverse followed by the MediaBox shift takes
        // MuPDF space to page space. Without an inverse, the matrix from letter() stays.
        const Affine muToUser = Affine::fromFz(ctm).inverted(&invertible);
        if (invertible)
            g.muToPage = muToUser * Affine::fromTranslate(-mediaQ.x(), -mediaQ.y());
    }
    return g;
}

QRectF PageGeometry::box(PDFDisplayBox b) const
{
    const int i = (b >= 0 && b <= 4) ? int(b) : 1;
    return boxes[i];
}

Affine PageGeometry::displayTransform(PDFDisplayBox b) const
{
    const QRectF r = box(b);
    Affine t = Affine::fromTranslate(-r.x(), -(r.y() + r.height())) * Affine::fromScale(1, -1);
    t *= Affine::fromQuarterTurns(rotation);
    // A quarter turn about the origin swings the box into negative coordinates, so its mapped
    // corner is moved back to 0, 0.
    const QRectF mapped = t.mapRect(r);
    t *= Affine::fromTranslate(-mapped.x(), -mapped.y());
    return t;
}

QSizeF PageGeometry::displaySize(PDFDisplayBox b) const
{
    const QRectF r = box(b);
    return (rotation % 180) ? QSizeF(r.height(), r.width()) : r.size();
}

fz_matrix PageGeometry::renderMatrix(PDFDisplayBox b, qreal scale, QPointF origin) const
{
    // The origin is subtracted after scaling because it is in pixels: at scale 2 with origin (150,
    // 0), display point (100, 50) lands on pixel (50, 100).
    const Affine t = muToPage * displayTransform(b) * Affine::fromScale(scale, scale)
                     * Affine::fromTranslate(-origin.x(), -origin.y());
    return t.toFz();
}

} // namespace zvmu

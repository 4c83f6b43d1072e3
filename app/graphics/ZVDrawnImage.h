#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSizeF>
#include <QStringList>

#include <functional>
#include <optional>

class QPainter;

// An image measured in points that keeps one bitmap per device pixel ratio, so that what is drawn
// in code stays sharp on normal and double-density screens. Images are values: copies share their
// bitmaps until one of them changes.
class ZVDrawnImage {
public:
    // Where the drawing code of `draw` has its origin. The program's artwork is described with the
    // origin at the lower-left corner and y growing upwards; cursor bases are easier to think of
    // the way they are shown, from the upper-left corner down.
    enum class Origin { LowerLeft, UpperLeft };

    using Painter = std::function<void(QPainter&)>;

    ZVDrawnImage() = default;
    // Each bitmap carries its own device pixel ratio; bitmaps that do not match `size` at their
    // ratio, or are null, are dropped.
    ZVDrawnImage(const QSizeF& size, const QList<QImage>& representations);

    // Renders `paint` once for every ratio onto a transparent bitmap, the painter scaled to points
    // with antialiasing on and the origin placed as asked.
    static ZVDrawnImage draw(const QSizeF& size, const Painter& paint, Origin origin = Origin::LowerLeft,
                             const QList<qreal>& ratios = standardRatios());
    // 1 and 2: the densities every drawn image is made for.
    static const QList<qreal>& standardRatios();

    bool isNull() const { return m_representations.isEmpty(); }
    QSizeF size() const { return m_size; }
    const QList<QImage>& representations() const { return m_representations; }

    // The bitmap for a screen of the given density: the smallest one at least that dense, else
    // the densest one there is. Null for a null image.
    QImage representation(qreal ratio) const;
    QPixmap pixmap(qreal ratio) const;
    QIcon icon() const;

    // Draws the image into `rect` of a painter set up by `draw` (either origin), choosing the
    // bitmap for the painter's device density. Source-over at full opacity.
    void drawInRect(QPainter& painter, const QRectF& rect, Origin origin = Origin::LowerLeft) const;

    // A copy in which every visible pixel takes `color` and keeps its coverage (source-atop over
    // the whole image); with no colour, a plain copy.
    ZVDrawnImage imageTintedWithColor(const std::optional<QColor>& color) const;

    // The named images drawn at start-up. `makeImages` draws the note icons, then the cursor
    // images (the note cursors are made from the icons); each step leaves names that exist
    // alone, so calling them again changes nothing. Run once before any window opens.
    static void makeImages();
    static void makeNoteImages();
    static void makeCursorImages();
    static const QStringList& noteImageNames();   // "TextNote" ... "InkNote"
    static const QStringList& cursorImageNames(); // the 16 x 16 cursors and the note cursors

    // A 24 x 40 image with the arrow cursor's picture at its upper-left corner and this image at
    // (3, 0) below it.
    ZVDrawnImage copyArrowCursorImage() const;
    // A 27 x 19 image with this image centred in the left 23 points and a small pop-up-menu
    // triangle at the right.
    ZVDrawnImage copyWithMenuBadge() const;
    // A 27 x 19 image with this image centred and a white plus sign with a soft shadow at its
    // lower right.
    ZVDrawnImage copyWithAddBadge() const;
    // Draws an 11 x 11 plus sign (white, with a blue-grey outline and a faint shadow) whose lower
    // left corner is at `point`, into a painter set up with the lower-left origin.
    static void drawAddBadgeAtPoint(QPainter& painter, const QPointF& point);

private:
    QSizeF m_size;
    QList<QImage> m_representations; // ascending by device pixel ratio
};

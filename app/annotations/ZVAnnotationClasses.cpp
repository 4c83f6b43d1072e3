/*
 * Builds the program's own annotations and ties them to the shared drawing and copying helpers.
 * The create functions construct an object with its bounds and then style it from UserDefaults,
 * while makeBlank and the clipboard lookup use default constructors and read no settings. Notes
 * and free texts also supply their appearance for the file through the same drawing code the page
 * uses.
 */
#include "annotations/ZVAnnotationClasses.h"
#include "annotations/ZVAnnotationMarkup.h"

#include "annotations/ZVAnnotationCreation.h"
#include "annotations/ZVAnnotationKindDrawing.h"
#include "annotations/ZVAnnotationPasteboard.h"
#include "annotations/ZVAnnotationProperties.h"
#include "annotations/ZVDrawnAppearance.h"

#include "foundation/UserDefaults.h"

namespace {

// The overload of applyNewAnnotationStyle is picked at compile time from T's PDF-layer base class.
// The bounds go in through the constructor because the line overload computes its end points from
// them, so they must be set before styling.
template <class T>
std::shared_ptr<T> createStyled(const QRectF& bounds)
{
    auto annotation = std::make_shared<T>(bounds);
    YExtensions::applyNewAnnotationStyle(*annotation, UserDefaults::standard());
    return annotation;
}

} // namespace

std::shared_ptr<ZVAnnotationInk> ZVAnnotationInk::create(const QRectF& bounds)
{
    return createStyled<ZVAnnotationInk>(bounds);
}
std::shared_ptr<ZVAnnotationLine> ZVAnnotationLine::create(const QRectF& bounds)
{
    return createStyled<ZVAnnotationLine>(bounds);
}
std::shared_ptr<ZVAnnotationCircle> ZVAnnotationCircle::create(const QRectF& bounds)
{
    return createStyled<ZVAnnotationCircle>(bounds);
}
std::shared_ptr<ZVAnnotationSquare> ZVAnnotationSquare::create(const QRectF& bounds)
{
    return createStyled<ZVAnnotationSquare>(bounds);
}
std::shared_ptr<ZVAnnotationFreeText> ZVAnnotationFreeText::create(const QRectF& bounds)
{
    return createStyled<ZVAnnotationFreeText>(bounds);
}

std::shared_ptr<ZVAnnotationText> ZVAnnotationText::create(const QRectF& bounds)
{
    return createStyled<ZVAnnotationText>(YExtensions::newNoteBounds(bounds));
}

std::shared_ptr<PDFAnnotation> ZVAnnotationInk::makeBlank() const
{
    return std::make_shared<ZVAnnotationInk>();
}
std::shared_ptr<PDFAnnotation> ZVAnnotationLine::makeBlank() const
{
    return std::make_shared<ZVAnnotationLine>();
}
std::shared_ptr<PDFAnnotation> ZVAnnotationCircle::makeBlank() const
{
    return std::make_shared<ZVAnnotationCircle>();
}
std::shared_ptr<PDFAnnotation> ZVAnnotationSquare::makeBlank() const
{
    return std::make_shared<ZVAnnotationSquare>();
}
std::shared_ptr<PDFAnnotation> ZVAnnotationStamp::makeBlank() const
{
    return std::make_shared<ZVAnnotationStamp>();
}
std::shared_ptr<PDFAnnotation> ZVAnnotationFreeText::makeBlank() const
{
    return std::make_shared<ZVAnnotationFreeText>();
}
std::shared_ptr<PDFAnnotation> ZVAnnotationText::makeBlank() const
{
    return std::make_shared<ZVAnnotationText>();
}

// The 2 points match kNoteBoxMargin in noteBox, which keeps the hit area as large as the drawn
// box: a 24 x 24 note is hit over 28 x 28. Change both together.
std::optional<QRectF> ZVAnnotationText::enclosedBoundsOverride() const
{
    // Hit where it is drawn: a note that keeps upright on a turned page is drawn turned about a
    // corner, which for an icon that is not square lies off its bounds.
    return shownBounds().adjusted(-2, -2, 2, 2);
}

std::shared_ptr<ZVAnnotationText> ZVAnnotationText::copy() const
{
    // The cast is unchecked. It relies on clone rebuilding on makeBlank, which must go on
    // returning a ZVAnnotationText here.
    return std::static_pointer_cast<ZVAnnotationText>(YExtensions::clone(*this));
}

std::optional<PDFAnnotationAppearance> ZVAnnotationText::customAppearance() const
{
    const PDFAnnotationText& note = *this;
    // The lambda holds a reference to this note, not a copy, so it may run only while the note is
    // alive.
    return ZVDrawnAppearance(YExtensions::noteBox(note),
                             [&note](QPainter& painter) { YExtensions::draw(note, painter); });
}

std::optional<PDFAnnotationAppearance> ZVAnnotationFreeText::customAppearance() const
{
    const PDFAnnotationFreeText& box = *this;
    // Unlike draw, drawAsWritten uses the border's width and dash even when displaysBorder() is
    // false.
    return ZVDrawnAppearance(bounds(), [&box](QPainter& painter) { YExtensions::drawAsWritten(box, painter); });
}

std::shared_ptr<PDFAnnotation> ZVAnnotationForPasteboardType(const QString& type)
{
    using namespace YExtensions;
    if (type == ZVPasteboardTypeMarkup)
        return std::make_shared<ZVAnnotationMarkup>();
    if (type == ZVPasteboardTypeInk)
        return std::make_shared<ZVAnnotationInk>();
    if (type == ZVPasteboardTypeLine)
        return std::make_shared<ZVAnnotationLine>();
    if (type == ZVPasteboardTypeCircle)
        return std::make_shared<ZVAnnotationCircle>();
    if (type == ZVPasteboardTypeSquare)
        return std::make_shared<ZVAnnotationSquare>();
    if (type == ZVPasteboardTypeFreeText)
        return std::make_shared<ZVAnnotationFreeText>();
    if (type == ZVPasteboardTypeText)
        return std::make_shared<ZVAnnotationText>();
    // Types without a branch above get whatever the plain lookup returns, so callers cannot count
    // on ZVAnnotationBehaviour or on a non-null result.
    return makePlainAnnotationForPasteboardType(type);
}

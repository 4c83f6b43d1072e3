// Property plumbing of the annotation kinds: setters with change reporting and key-value access.
#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfkit/core/PDFAnnotationKeyPaths.h"
#include "pdfkit/core/PDFAnnotationInk.h"
#include "pdfkit/core/PDFAnnotationLine.h"
#include "pdfkit/core/PDFAnnotationMarkup.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFAnnotationLink.h"
#include "pdfkit/core/PDFAnnotationPopup.h"
#include "pdfkit/core/PDFAnnotationStamp.h"
#include "pdfkit/core/PDFAnnotationText.h"

#include "pdfkit/core/PDFAction.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/internal/AnnotationFormat.h"
#include "pdfkit/core/internal/AnnotationPrivate.h"
#include "pdfkit/core/internal/PageGeometry.h"

#include <cmath>

namespace {

bool finite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

template <class T>
bool holds(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<T>();
}

bool toInt(const QVariant& v, int* out)
{
    if (!v.isValid() || holds<QString>(v))
        return false;
    bool ok = false;
    *out = v.toInt(&ok);
    return ok;
}

} // namespace

// ---- markup -----------------------------------------------------------------------------------

PDFAnnotationMarkup::PDFAnnotationMarkup(const QRectF& bounds, PDFMarkupType type)
    : PDFAnnotation(PDFAnnotationSubtypeHighlight, bounds)
{
    if (type >= kPDFMarkupTypeHighlight && type <= kPDFMarkupTypeUnderline)
        m_markupType = type;
}

QString PDFAnnotationMarkup::type() const
{
    switch (m_markupType) {
    case kPDFMarkupTypeStrikeOut:
        return PDFAnnotationSubtypeStrikeOut;
    case kPDFMarkupTypeUnderline:
        return PDFAnnotationSubtypeUnderline;
    default:
        return PDFAnnotationSubtypeHighlight;
    }
}

void PDFAnnotationMarkup::setMarkupType(int type)
{
    if (type < kPDFMarkupTypeHighlight || type > kPDFMarkupTypeUnderline)
        return;
    changeProperty(PDFAnnotationMarkupTypeKeyPath, m_markupType, PDFMarkupType(type));
}

void PDFAnnotationMarkup::setQuadrilateralPoints(const QList<QPointF>& points)
{
    QList<QPointF> clean;
    for (QPointF p : points)
        if (finite(p))
            clean.push_back(p);
    changeProperty(PDFAnnotationQuadrilateralPointsKeyPath, m_quadrilateralPoints, clean);
}

QVariant PDFAnnotationMarkup::valueForKeyPath(const QString& keyPath) const
{
    if (keyPath == PDFAnnotationMarkupTypeKeyPath)
        return int(m_markupType);
    if (keyPath == PDFAnnotationQuadrilateralPointsKeyPath)
        return QVariant::fromValue(m_quadrilateralPoints);
    return PDFAnnotation::valueForKeyPath(keyPath);
}

bool PDFAnnotationMarkup::setValueForKeyPath(const QString& keyPath, const QVariant& value)
{
    if (keyPath == PDFAnnotationMarkupTypeKeyPath) {
        int t = 0;
        if (!toInt(value, &t) || t < kPDFMarkupTypeHighlight || t > kPDFMarkupTypeUnderline)
            return false;
        setMarkupType(t);
        return true;
    }
    if (keyPath == PDFAnnotationQuadrilateralPointsKeyPath) {
        if (value.isValid() && !holds<QList<QPointF>>(value))
            return false;
        setQuadrilateralPoints(value.value<QList<QPointF>>());
        return true;
    }
    return PDFAnnotation::setValueForKeyPath(keyPath, value);
}

// ---- ink --------------------------------------------------------------------------------------

PDFAnnotationInk::PDFAnnotationInk(const QRectF& bounds)
    : PDFAnnotation(PDFAnnotationSubtypeInk, bounds)
{
}

void PDFAnnotationInk::setPaths(const QList<QPainterPath>& paths)
{
    changeProperty(PDFAnnotationPathsKeyPath, m_paths, paths);
}

void PDFAnnotationInk::addBezierPath(const QPainterPath& path)
{
    auto paths = m_paths;
    paths.push_back(path);
    setPaths(paths);
}

QVariant PDFAnnotationInk::valueForKeyPath(const QString& keyPath) const
{
    if (keyPath == PDFAnnotationPathsKeyPath)
        return QVariant::fromValue(m_paths);
    return PDFAnnotation::valueForKeyPath(keyPath);
}

bool PDFAnnotationInk::setValueForKeyPath(const QString& keyPath, const QVariant& value)
{
    if (keyPath == PDFAnnotationPathsKeyPath) {
        if (value.isValid() && !holds<QList<QPainterPath>>(value))
            return false;
        setPaths(value.value<QList<QPainterPath>>());
        return true;
    }
    return PDFAnnotation::setValueForKeyPath(keyPath, value);
}

// ---- line -------------------------------------------------------------------------------------

PDFAnnotationLine::PDFAnnotationLine(const QRectF& bounds)
    : PDFAnnotation(PDFAnnotationSubtypeLine, bounds)
{
}

void PDFAnnotationLine::setStartPoint(QPointF point)
{
    if (finite(point))
        changeProperty(PDFAnnotationStartPointKeyPath, m_startPoint, point);
}

void PDFAnnotationLine::setEndPoint(QPointF point)
{
    if (finite(point))
        changeProperty(PDFAnnotationEndPointKeyPath, m_endPoint, point);
}

static PDFLineStyle lineStyle(int style)
{
    return (style >= kPDFLineStyleNone && style <= kPDFLineStyleClosedArrow) ? PDFLineStyle(style) : kPDFLineStyleNone;
}

void PDFAnnotationLine::setStartLineStyle(int style)
{
    changeProperty(PDFAnnotationStartLineStyleKeyPath, m_startLineStyle, lineStyle(style));
}

void PDFAnnotationLine::setEndLineStyle(int style)
{
    changeProperty(PDFAnnotationEndLineStyleKeyPath, m_endLineStyle, lineStyle(style));
}

QVariant PDFAnnotationLine::valueForKeyPath(const QString& keyPath) const
{
    if (keyPath == PDFAnnotationStartPointKeyPath)
        return m_startPoint;
    if (keyPath == PDFAnnotationEndPointKeyPath)
        return m_endPoint;
    if (keyPath == PDFAnnotationStartLineStyleKeyPath)
        return int(m_startLineStyle);
    if (keyPath == PDFAnnotationEndLineStyleKeyPath)
        return int(m_endLineStyle);
    return PDFAnnotation::valueForKeyPath(keyPath);
}

bool PDFAnnotationLine::setValueForKeyPath(const QString& keyPath, const QVariant& value)
{
    const bool start = keyPath == PDFAnnotationStartPointKeyPath;
    if (start || keyPath == PDFAnnotationEndPointKeyPath) {
        if (!holds<QPointF>(value) && !holds<QPoint>(value))
            return false;
        start ? setStartPoint(value.toPointF()) : setEndPoint(value.toPointF());
        return true;
    }
    const bool startStyle = keyPath == PDFAnnotationStartLineStyleKeyPath;
    if (startStyle || keyPath == PDFAnnotationEndLineStyleKeyPath) {
        int s = 0;
        if (!toInt(value, &s))
            return false;
        startStyle ? setStartLineStyle(s) : setEndLineStyle(s);
        return true;
    }
    return PDFAnnotation::setValueForKeyPath(keyPath, value);
}

// ---- circle and square ------------------------------------------------------------------------

PDFAnnotationShape::PDFAnnotationShape(const QString& type, const QRectF& bounds)
    : PDFAnnotation(type, bounds)
{
}

void PDFAnnotationShape::setInteriorColor(const QColor& color)
{
    changeProperty(PDFAnnotationInteriorColorKeyPath, m_interiorColor, color);
}

QVariant PDFAnnotationShape::valueForKeyPath(const QString& keyPath) const
{
    if (keyPath == PDFAnnotationInteriorColorKeyPath)
        return m_interiorColor.isValid() ? QVariant(m_interiorColor) : QVariant();
    return PDFAnnotation::valueForKeyPath(keyPath);
}

bool PDFAnnotationShape::setValueForKeyPath(const QString& keyPath, const QVariant& value)
{
    if (keyPath == PDFAnnotationInteriorColorKeyPath) {
        if (value.isValid() && !holds<QColor>(value))
            return false;
        setInteriorColor(value.isValid() ? value.value<QColor>() : QColor());
        return true;
    }
    return PDFAnnotation::setValueForKeyPath(keyPath, value);
}

// ---- free text --------------------------------------------------------------------------------

PDFAnnotationFreeText::PDFAnnotationFreeText(const QRectF& bounds)
    : PDFAnnotation(PDFAnnotationSubtypeFreeText, bounds)
{
    m_font = QFont(QStringLiteral("Helvetica"));
    m_font.setPointSizeF(12);
}

void PDFAnnotationFreeText::setFont(const QFont& font)
{
    changeProperty(PDFAnnotationFontKeyPath, m_font, font);
}

void PDFAnnotationFreeText::setFontColor(const QColor& color)
{
    changeProperty(PDFAnnotationFontColorKeyPath, m_fontColor, color);
}

void PDFAnnotationFreeText::setAlignment(int alignment)
{
    if (alignment < NSTextAlignmentLeft || alignment > NSTextAlignmentNatural)
        return;
    changeProperty(PDFAnnotationAlignmentKeyPath, m_alignment, NSTextAlignment(alignment));
}

void PDFAnnotationFreeText::setTextRotation(std::optional<int> degrees)
{
    if (degrees)
        degrees = zvmu::normaliseRotation(*degrees);
    if (degrees != m_textRotation)
        changeProperty(PDFAnnotationTextRotationKeyPath, m_textRotation, degrees);
}

QVariant PDFAnnotationFreeText::valueForKeyPath(const QString& keyPath) const
{
    if (keyPath == PDFAnnotationFontKeyPath)
        return m_font;
    if (keyPath == PDFAnnotationFontColorKeyPath)
        return m_fontColor.isValid() ? QVariant(m_fontColor) : QVariant();
    if (keyPath == PDFAnnotationAlignmentKeyPath)
        return int(m_alignment);
    return PDFAnnotation::valueForKeyPath(keyPath);
}

bool PDFAnnotationFreeText::setValueForKeyPath(const QString& keyPath, const QVariant& value)
{
    if (keyPath == PDFAnnotationFontKeyPath) {
        if (!holds<QFont>(value))
            return false;
        setFont(value.value<QFont>());
        return true;
    }
    if (keyPath == PDFAnnotationFontColorKeyPath) {
        if (value.isValid() && !holds<QColor>(value))
            return false;
        setFontColor(value.isValid() ? value.value<QColor>() : QColor());
        return true;
    }
    if (keyPath == PDFAnnotationAlignmentKeyPath) {
        int a = 0;
        if (!toInt(value, &a) || a < NSTextAlignmentLeft || a > NSTextAlignmentNatural)
            return false;
        setAlignment(a);
        return true;
    }
    return PDFAnnotation::setValueForKeyPath(keyPath, value);
}

// ---- note -------------------------------------------------------------------------------------

PDFAnnotationText::PDFAnnotationText(const QRectF& bounds)
    : PDFAnnotation(PDFAnnotationSubtypeText, bounds)
{
}

QTransform PDFAnnotationText::uprightTransform(const QRectF& look, int rotation)
{
    // Readers turn an upright note back about the upper-left corner of its /Rect as the unturned
    // page has it; the /Rect is moved by the shift first.
    const QPointF shift = zvannotformat::uprightNoteShift(look.size(), rotation);
    if (shift.isNull())
        return {};
    const QPointF corner = QPointF(look.left(), look.top() + look.height()) + shift;
    QTransform t;
    t.translate(corner.x(), corner.y());
    t.rotate(zvmu::normaliseRotation(rotation));
    t.translate(-corner.x(), -corner.y());
    t.translate(shift.x(), shift.y());
    return t;
}

bool PDFAnnotationText::keepsUpright() const
{
    return !showsFileAppearance() || (privateData()->fileFlags & zvannotformat::kNoRotateFlag);
}

QRectF PDFAnnotationText::shownBoundsFor(const QRectF& look) const
{
    const auto page = this->page();
    const int rotation = page ? zvmu::normaliseRotation(page->rotation()) : 0;
    if (!rotation || !keepsUpright())
        return look;
    return uprightTransform(look, rotation).mapRect(look);
}

void PDFAnnotationText::setIconType(int type)
{
    const auto t = (type >= kPDFTextAnnotationIconComment && type <= kPDFTextAnnotationIconInsert)
                       ? PDFTextAnnotationIconType(type)
                       : kPDFTextAnnotationIconNote;
    changeProperty(PDFAnnotationIconTypeKeyPath, m_iconType, t);
}

void PDFAnnotationText::setIsOpen(bool open)
{
    changeProperty(PDFAnnotationIsOpenKeyPath, m_isOpen, open);
}

QVariant PDFAnnotationText::valueForKeyPath(const QString& keyPath) const
{
    if (keyPath == PDFAnnotationIconTypeKeyPath)
        return int(m_iconType);
    if (keyPath == PDFAnnotationIsOpenKeyPath)
        return m_isOpen;
    return PDFAnnotation::valueForKeyPath(keyPath);
}

bool PDFAnnotationText::setValueForKeyPath(const QString& keyPath, const QVariant& value)
{
    if (keyPath == PDFAnnotationIconTypeKeyPath) {
        int t = 0;
        if (!toInt(value, &t))
            return false;
        setIconType(t);
        return true;
    }
    if (keyPath == PDFAnnotationIsOpenKeyPath) {
        if (!holds<bool>(value))
            return false;
        setIsOpen(value.toBool());
        return true;
    }
    return PDFAnnotation::setValueForKeyPath(keyPath, value);
}

// ---- link -------------------------------------------------------------------------------------

std::shared_ptr<PDFAction> PDFAnnotationLink::action() const
{
    auto page = this->page();
    if (!page)
        return nullptr;
    // MuPDF reads the same link dictionaries for the page's links; they are matched by place.
    const QRectF mine = bounds();
    for (const PDFLink& link : page->links()) {
        const QRectF& r = link.bounds;
        if (std::abs(r.x() - mine.x()) < 0.01 && std::abs(r.y() - mine.y()) < 0.01
            && std::abs(r.width() - mine.width()) < 0.01 && std::abs(r.height() - mine.height()) < 0.01)
            return link.action;
    }
    return nullptr;
}

std::shared_ptr<PDFDestination> PDFAnnotationLink::destination() const
{
    auto goTo = std::dynamic_pointer_cast<PDFActionGoTo>(action());
    return goTo ? goTo->destination() : nullptr;
}

// ---- stamp ------------------------------------------------------------------------------------

PDFAnnotationStamp::PDFAnnotationStamp(const QRectF& bounds)
    : PDFAnnotation(PDFAnnotationSubtypeStamp, bounds)
{
}

// A stamp from a file may be an image or a drawing of another program: its look is its own.
bool PDFAnnotationStamp::appearanceFollowsProperties() const
{
    return !m_fromFile;
}

void PDFAnnotationStamp::setName(const QString& name)
{
    // PDF names cannot be empty.
    if (name.isEmpty())
        return;
    changeProperty(PDFAnnotationStampNameKeyPath, m_name, name);
}

QVariant PDFAnnotationStamp::valueForKeyPath(const QString& keyPath) const
{
    if (keyPath == PDFAnnotationStampNameKeyPath)
        return m_name;
    return PDFAnnotation::valueForKeyPath(keyPath);
}

bool PDFAnnotationStamp::setValueForKeyPath(const QString& keyPath, const QVariant& value)
{
    if (keyPath == PDFAnnotationStampNameKeyPath) {
        if (!holds<QString>(value))
            return false;
        setName(value.toString());
        return true;
    }
    return PDFAnnotation::setValueForKeyPath(keyPath, value);
}

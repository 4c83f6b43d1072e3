/*
 * Holds the properties common to annotations and carries changes of them to the document's
 * objects, the display and observers. A setter runs propertyWillChange, stores the value and runs
 * propertyDidChange, which marks the private state dirty, decides whether the look must be made
 * again, and calls zvannot::changed before observers are told. Key-path writes go through the same
 * setters, so an undo takes the same route as a direct change. The private state steers this:
 * loading silences the whole bracket, and regenerate ends the use of the file's own look, on which
 * the shown bounds depend.
 */
#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFAnnotationKeyPaths.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/internal/AnnotationIO.h"
#include "pdfkit/core/internal/AnnotationPrivate.h"
#include "pdfkit/core/internal/PageGeometry.h"

#include <QTransform>

#include <cmath>

namespace {

const QString& kBounds = PDFAnnotationBoundsKeyPath;
const QString& kContents = PDFAnnotationContentsKeyPath;
const QString& kColor = PDFAnnotationColorKeyPath;
const QString& kBorder = PDFAnnotationBorderKeyPath;
const QString& kBorderLineWidth = PDFAnnotationBorderLineWidthKeyPath;
const QString& kBorderStyle = PDFAnnotationBorderStyleKeyPath;
const QString& kBorderDashPattern = PDFAnnotationBorderDashPatternKeyPath;
const QString& kModificationDate = PDFAnnotationModificationDateKeyPath;
const QString& kUserName = PDFAnnotationUserNameKeyPath;
const QString& kShouldPrint = PDFAnnotationShouldPrintKeyPath;

bool finiteRect(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// Numbers from a QVariant list (QList<qreal>, QVariantList of numbers).
bool toRealList(const QVariant& value, QList<qreal>* out)
{
    // A list of exactly this type is copied whole; other convertible types fall through to the
    // stricter test below.
    if (value.canConvert<QList<qreal>>() && value.metaType() == QMetaType::fromType<QList<qreal>>()) {
        *out = value.value<QList<qreal>>();
        return true;
    }
    if (value.metaType() != QMetaType::fromType<QVariantList>())
        return false;
    // Elements are appended, so the caller passes an empty list. A bad element stops the loop with
    // the earlier ones already in it, so the result is usable only when this returns true.
    for (const QVariant& v : value.toList()) {
        bool ok = false;
        const qreal r = v.toReal(&ok);
        if (!ok)
            return false;
        out->push_back(r);
    }
    return true;
}

} // namespace

PDFAnnotation::PDFAnnotation(const QString& type, const QRectF& bounds)
    : m_type(type)
    , m_bounds(finiteRect(bounds) ? bounds.normalized() : QRectF())
    , d(std::make_unique<PDFAnnotationPrivate>())
{
    // Links and pop-ups start out not printing, widgets printing; other subtypes keep the header's
    // default of true.
    if (type == PDFAnnotationSubtypeWidget || type == PDFAnnotationSubtypeLink || type == PDFAnnotationSubtypePopup)
        m_shouldPrint = type == PDFAnnotationSubtypeWidget;
}

PDFAnnotation::~PDFAnnotation()
{
    // border() hands out shared ownership, so the border may outlive the annotation and must not
    // keep pointing at it.
    if (m_border)
        m_border->m_owner = nullptr;
}

QString PDFAnnotation::type() const
{
    return m_type;
}

std::shared_ptr<PDFAnnotation> PDFAnnotation::popup() const
{
    return d->popup;
}

void PDFAnnotation::setBounds(const QRectF& bounds)
{
    // A NaN or infinite component leaves the old bounds in place, with no notification; the
    // constructor falls back to an empty rectangle instead.
    if (!finiteRect(bounds))
        return;
    changeProperty(kBounds, m_bounds, bounds.normalized());
}

void PDFAnnotation::setContents(const QString& contents)
{
    changeProperty(kContents, m_contents, contents);
}

void PDFAnnotation::setColor(const QColor& color)
{
    changeProperty(kColor, m_color, color);
}

void PDFAnnotation::setBorder(const std::shared_ptr<PDFBorder>& border)
{
    // Announced while the old border is still in place, so observers can be given the old value.
    propertyWillChange(kBorder);
    // A caller may still hold the old border; without an owner, its later edits no longer count as
    // changes to this annotation.
    if (m_border)
        m_border->m_owner = nullptr;
    m_border.reset();
    if (border) {
        // The annotation owns a copy, so the caller's border never becomes the live one and one
        // border can be given to several annotations.
        m_border = std::make_shared<PDFBorder>(*border);
        m_border->m_owner = this;
    }
    propertyDidChange(kBorder);
}

void PDFAnnotation::setBorder(const PDFBorder& border)
{
    setBorder(std::make_shared<PDFBorder>(border));
}

void PDFAnnotation::setModificationDate(const QDateTime& date)
{
    changeProperty(kModificationDate, m_modificationDate, date);
}

void PDFAnnotation::setUserName(const QString& name)
{
    changeProperty(kUserName, m_userName, name);
}

void PDFAnnotation::setShouldPrint(bool print)
{
    changeProperty(kShouldPrint, m_shouldPrint, print);
}

bool PDFAnnotation::isHiddenInFile() const
{
    return (d->fileFlags & (PDF_ANNOT_IS_HIDDEN | PDF_ANNOT_IS_NO_VIEW)) != 0;
}

QRectF PDFAnnotation::shownBoundsFor(const QRectF& b) const
{
    const auto page = this->page();
    const int rotation = page ? zvmu::normaliseRotation(page->rotation()) : 0;
    if (!rotation || !(d->fileFlags & PDF_ANNOT_IS_NO_ROTATE) || !showsFileAppearance())
        return b;
    // Page space has y up: the upper-left corner is at the top of the bounds.
    const QPointF corner(b.left(), b.bottom());
    // QTransform applies the last call first: move the corner to the origin, turn, move back. With
    // rotation 90, bounds at (10, 20) sized 100 x 50 have their corner at (10, 70) and map to (10,
    // 70) sized 50 x 100.
    QTransform t;
    t.translate(corner.x(), corner.y());
    t.rotate(rotation);
    t.translate(-corner.x(), -corner.y());
    return t.mapRect(b);
}

QRectF PDFAnnotation::boundsForShownBounds(const QRectF& shown) const
{
    // The look is only turned and moved, never stretched, and moves with the bounds: a turn a
    // quarter either way swaps the sides, and the place follows from the bounds of that size at
    // the origin.
    const QRectF probe = shownBoundsFor(QRectF(0, 0, 1, 2));
    // The probe is taller than wide, so it comes out wider only after a quarter turn. Shown (10,
    // 70) sized 50 x 100 at rotation 90 gives size 100 x 50; at the origin that shows at (0, 50),
    // so the bounds start at (10, 20).
    const QSizeF size = probe.width() > probe.height() ? shown.size().transposed() : shown.size();
    const QRectF atOrigin = shownBoundsFor(QRectF(QPointF(0, 0), size));
    return QRectF(shown.topLeft() - atOrigin.topLeft(), size);
}

void PDFAnnotation::setShouldDisplay(bool display)
{
    // Unlike the property setters, an equal value is dropped here, and no observer is told nor the
    // annotation marked dirty.
    if (display == m_shouldDisplay)
        return;
    m_shouldDisplay = display;
    zvannot::visibilityChanged(this);
}

void PDFAnnotation::setDisplaysBorder(bool display)
{
    if (display == m_displaysBorder)
        return;
    m_displaysBorder = display;
    // Only drawWithBox reads it: the objects, and so the file, keep the real look.
    if (!d->loading)
        zvannot::lookChanged(this);
}

bool PDFAnnotation::showsFileAppearance() const
{
    return d->fileLook && !d->regenerate;
}

bool PDFAnnotation::hasAppearanceStream() const
{
    if (!d->obj)
        return false;
    // The document's objects are read under its core's lock.
    std::lock_guard lock(d->core->mutex);
    return zvannotio::hasAppearance(zvmu::ctx(), d->obj);
}

void PDFAnnotation::removeAllAppearanceStreams()
{
    // Only appearances the layer can make again are dropped; anything else would lose its look
    // for good (form fields, signatures, image stamps).
    if (!appearanceFollowsProperties() || !hasAppearanceStream())
        return;
    // No property changes, so the will/did bracket is skipped and its flags are set by hand. From
    // here showsFileAppearance() answers false.
    d->dirty = true;
    d->regenerate = true;
    zvannot::changed(this);
}

void PDFAnnotation::propertyWillChange(const QString& key)
{
    // propertyDidChange tests the same flag, so loading must not flip between the two calls, or
    // observers would get half a pair.
    if (!d->loading)
        willChangeValueForKey(key);
}

void PDFAnnotation::propertyDidChange(const QString& key)
{
    if (d->loading)
        return;
    d->dirty = true;
    // Author, date and the print flag are never drawn, nor is the text of most kinds: a look from
    // another program stays.
    const bool drawn =
        key == kContents ? drawsContents() : key != kUserName && key != kModificationDate && key != kShouldPrint;
    // The flag is only ever raised here, so a later undrawn change cannot bring the file's look
    // back. New contents raise it for a free text box, a new user name does not.
    if (drawn)
        d->regenerate = d->regenerate || appearanceFollowsProperties();
    // The file and the display follow before observers hear of the change (the author and the
    // date are not drawn: the objects follow, the page need not redraw).
    zvannot::changed(this, key != kModificationDate && key != kUserName);
    didChangeValueForKey(key);
}

// Unset values come back as an invalid QVariant, which setValueForKeyPath takes as "clear", so
// undo can restore an absent value. Contents are read from the member, not contents(), so text a
// subclass derives is not recorded as stored.
QVariant PDFAnnotation::valueForKeyPath(const QString& keyPath) const
{
    if (keyPath == kBounds)
        return m_bounds;
    if (keyPath == kContents)
        return m_contents.isNull() ? QVariant() : QVariant(m_contents);
    if (keyPath == kColor)
        return m_color.isValid() ? QVariant(m_color) : QVariant();
    // A copy by value, so a saved old value does not follow later edits of the live border.
    if (keyPath == kBorder)
        return m_border ? QVariant::fromValue(PDFBorder(*m_border)) : QVariant();
    if (keyPath == kBorderLineWidth)
        return m_border ? QVariant(m_border->lineWidth()) : QVariant();
    if (keyPath == kBorderStyle)
        return m_border ? QVariant(int(m_border->style())) : QVariant();
    if (keyPath == kBorderDashPattern)
        return m_border ? QVariant::fromValue(m_border->dashPattern()) : QVariant();
    if (keyPath == kModificationDate)
        return m_modificationDate.isValid() ? QVariant(m_modificationDate) : QVariant();
    if (keyPath == kUserName)
        return m_userName.isNull() ? QVariant() : QVariant(m_userName);
    if (keyPath == kShouldPrint)
        return m_shouldPrint;
    return KeyValueObservable::valueForKeyPath(keyPath);
}

bool PDFAnnotation::setValueForKeyPath(const QString& keyPath, const QVariant& value)
{
    // An invalid value clears contents, user name, colour, border, dash pattern or date; bounds,
    // line width, style and the print flag refuse it.
    const bool none = !value.isValid();
    if (keyPath == kBounds) {
        // Types are compared exactly because QVariant would otherwise convert silently, turning an
        // unsuitable value into an empty rectangle.
        if (value.metaType() != QMetaType::fromType<QRectF>() && value.metaType() != QMetaType::fromType<QRect>())
            return false;
        setBounds(value.toRectF());
        return true;
    }
    if (keyPath == kContents || keyPath == kUserName) {
        if (!none && value.metaType() != QMetaType::fromType<QString>())
            return false;
        // An invalid variant converts to a null string, which stands for no text.
        keyPath == kContents ? setContents(value.toString()) : setUserName(value.toString());
        return true;
    }
    if (keyPath == kColor) {
        if (!none && value.metaType() != QMetaType::fromType<QColor>())
            return false;
        setColor(none ? QColor() : value.value<QColor>());
        return true;
    }
    if (keyPath == kBorder) {
        if (none) {
            setBorder(std::shared_ptr<PDFBorder>());
            return true;
        }
        if (value.metaType() != QMetaType::fromType<PDFBorder>())
            return false;
        setBorder(value.value<PDFBorder>());
        return true;
    }
    if (keyPath == kBorderLineWidth || keyPath == kBorderStyle || keyPath == kBorderDashPattern) {
        // Parts of a border can be set only on an existing one; none is created here.
        if (!m_border)
            return false;
        if (keyPath == kBorderDashPattern) {
            QList<qreal> pattern;
            if (!none && !toRealList(value, &pattern))
                return false;
            m_border->setDashPattern(pattern);
            return true;
        }
        bool ok = false;
        if (keyPath == kBorderLineWidth) {
            // Converts rather than comparing types, so an integer or a numeric string such as
            // "2.5" is accepted too.
            const qreal w = value.toReal(&ok);
            if (!ok)
                return false;
            m_border->setLineWidth(w);
        } else {
            const int s = value.toInt(&ok);
            // Refuses numbers outside the style range before they reach the border.
            if (!ok || s < kPDFBorderStyleSolid || s > kPDFBorderStyleUnderline)
                return false;
            m_border->setStyle(s);
        }
        return true;
    }
    if (keyPath == kModificationDate) {
        if (!none && value.metaType() != QMetaType::fromType<QDateTime>())
            return false;
        setModificationDate(value.toDateTime());
        return true;
    }
    if (keyPath == kShouldPrint) {
        // Only a real bool passes; an integer 1 is refused.
        if (value.metaType() != QMetaType::fromType<bool>())
            return false;
        setShouldPrint(value.toBool());
        return true;
    }
    // Keys not handled here are left to the base class, whose answer is returned.
    return KeyValueObservable::setValueForKeyPath(keyPath, value);
}

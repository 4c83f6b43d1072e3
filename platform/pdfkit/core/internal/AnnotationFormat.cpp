#include "pdfkit/core/internal/AnnotationFormat.h"
#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfkit/core/PDFAnnotationInk.h"
#include "pdfkit/core/PDFAnnotationLine.h"
#include "pdfkit/core/PDFAnnotationMarkup.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFAnnotationStamp.h"
#include "pdfkit/core/PDFAnnotationText.h"
#include "pdfkit/core/internal/AnnotationPrivate.h"
#include "pdfkit/core/internal/FreeTextStyle.h"

#include <QRegularExpression>
#include <QTextDocumentFragment>

#include <cmath>
#include <cstring>

using namespace zvannotio;

namespace zvannotformat {

namespace {

const char* const kIconNames[] = {"Comment", "Key", "Note", "Help", "NewParagraph", "Paragraph", "Insert"};

// Keeps written numbers within what PDF readers accept.
float clampCoord(qreal v)
{
    if (!std::isfinite(v))
        return 0;
    return float(std::clamp(v, -1.0e7, 1.0e7));
}

void colorToRaw(const QColor& color, RawColor* out, float* opacity)
{
    if (!color.isValid())
        return;
    out->present = 1;
    if (color.alpha() == 0) {
        out->n = 0; // the clear colour: an empty array, nothing drawn
        return;
    }
    const QColor rgb = color.toRgb();
    out->n = 3;
    out->v[0] = float(rgb.redF());
    out->v[1] = float(rgb.greenF());
    out->v[2] = float(rgb.blueF());
    if (opacity)
        *opacity = float(rgb.alphaF());
}

QColor colorFromRaw(const RawColor& c, float opacity = 1)
{
    if (!c.present)
        return QColor();
    auto unit = [](float v) { return std::isfinite(v) ? std::clamp(double(v), 0.0, 1.0) : 0.0; };
    QColor color;
    switch (c.n) {
    case 0:
        return QColor(Qt::transparent);
    case 1:
        color = QColor::fromRgbF(unit(c.v[0]), unit(c.v[0]), unit(c.v[0]));
        break;
    case 3:
        color = QColor::fromRgbF(unit(c.v[0]), unit(c.v[1]), unit(c.v[2]));
        break;
    case 4:
        color = QColor::fromCmykF(unit(c.v[0]), unit(c.v[1]), unit(c.v[2]), unit(c.v[3])).toRgb();
        break;
    default:
        return QColor();
    }
    color.setAlphaF(unit(opacity));
    return color;
}

void copyText(const QString& s, QByteArray* storage, const char** out)
{
    if (s.isNull())
        return;
    *storage = s.toUtf8();
    *out = storage->constData();
}

} // namespace

const char* standardFontFor(const QFont& font)
{
    const QString family = font.family().toLower();
    const auto hint = font.styleHint();
    if (font.fixedPitch() || hint == QFont::Monospace || hint == QFont::TypeWriter || family.contains(u"courier")
        || family.contains(u"mono") || family.contains(u"consol") || family.contains(u"menlo"))
        return "Cour";
    const bool sans = family.contains(u"sans") || family.contains(u"helvetica") || family.contains(u"arial");
    if (!sans
        && (hint == QFont::Serif || family.contains(u"times") || family.contains(u"serif")
            || family.contains(u"georgia") || family.contains(u"garamond") || family.contains(u"palatino")
            || family.contains(u"cambria") || family.contains(u"roman") || family.contains(u"book")))
        return "TiRo";
    return "Helv";
}

QString familyForResourceName(const QString& name)
{
    if (name == QLatin1String("Helv") || name.isEmpty())
        return QStringLiteral("Helvetica");
    if (name == QLatin1String("TiRo"))
        return QStringLiteral("Times");
    if (name == QLatin1String("Cour"))
        return QStringLiteral("Courier");
    return name;
}

QPointF uprightNoteShift(const QSizeF& size, int rotation)
{
    switch (zvmu::normaliseRotation(rotation)) {
    case 90:
        return {0, -size.height()};
    case 180:
        return {size.width(), -size.height()};
    case 270:
        return {size.width(), 0};
    default:
        return {};
    }
}

fz_rect toUserRect(const QRectF& r, const zvmu::PageGeometry& g)
{
    const QPointF origin = g.mediaBoxUser.topLeft();
    return fz_make_rect(clampCoord(r.x() + origin.x()), clampCoord(r.y() + origin.y()),
                        clampCoord(r.x() + r.width() + origin.x()), clampCoord(r.y() + r.height() + origin.y()));
}

bool holdsInUserSpace(const QRectF& r, const zvmu::PageGeometry& g)
{
    // One lying off the page entirely (a damaged file's /Rect of 1e30) stays off it, where the
    // clamp puts it; one larger than any page (a pop-up read with no /Rect) has no place to keep.
    const QRectF page(QPointF(0, 0), g.mediaBoxUser.size());
    const QRectF n = r.normalized();
    constexpr qreal kWidest = 2.0e7; // what clampCoord keeps
    if (!(n.left() <= page.right() && n.right() >= page.left() && n.top() <= page.bottom()
          && n.bottom() >= page.top())
        || !(n.width() <= kWidest && n.height() <= kWidest))
        return true;
    const QPointF origin = g.mediaBoxUser.topLeft();
    const fz_rect written = toUserRect(r, g);
    const qreal back[] = {qreal(written.x0) - origin.x(), qreal(written.y0) - origin.y(),
                          qreal(written.x1) - origin.x(), qreal(written.y1) - origin.y()};
    const qreal wanted[] = {r.left(), r.top(), r.right(), r.bottom()};
    constexpr qreal kTolerance = 0.5;
    for (size_t i = 0; i < std::size(back); ++i)
        if (!(std::abs(back[i] - wanted[i]) <= kTolerance))
            return false;
    return true;
}

void fillRaw(const PDFAnnotation* a, const zvmu::PageGeometry& g, RawHolder* h)
{
    RawAnnot& r = h->raw;
    const QPointF origin = g.mediaBoxUser.topLeft();
    const QPointF base = a->bounds().topLeft() + origin; // annotation space -> user space
    const QByteArray subtype = a->type().toLatin1();
    qstrncpy(r.subtype, subtype.constData(), sizeof r.subtype);
    r.kind = kindForSubtype(r.subtype);
    r.rect = toUserRect(a->bounds(), g);
    // The text the annotation holds, not what a class may answer in its place (markup answers
    // the words it covers): writing that would give the file a /Contents nobody wrote.
    const QString contents = a->PDFAnnotation::contents();
    copyText(contents, &h->contents, &r.contents);
    r.dropRichText = a->privateData()->hasRichText && contents != a->privateData()->contentsAsRead;
    colorToRaw(a->color(), &r.color, &r.opacity);
    if (auto border = a->border()) {
        r.hasBorder = 1;
        r.borderWidth = clampCoord(border->lineWidth());
        r.borderStyle = border->style();
        // A pattern the style does not draw is kept as it was given.
        const auto dash = border->style() == kPDFBorderStyleDashed ? border->drawnDashPattern() : border->dashPattern();
        for (qsizetype i = 0; i < dash.size() && i < 16; ++i)
            r.dash[r.dashCount++] = clampCoord(dash[i]);
    }
    copyText(a->userName(), &h->author, &r.author);
    if (a->modificationDate().isValid()) {
        r.hasDate = 1;
        r.date = a->modificationDate().toSecsSinceEpoch();
    }
    const int kPrint = 4;
    r.flags = (a->privateData()->fileFlags & ~kPrint) | (a->shouldPrint() ? kPrint : 0);
    if (r.kind == KindText && (r.flags & kNoRotateFlag) && g.rotation) {
        // The model has an upright note where readers show it; its /Rect is pinned elsewhere.
        const QRectF pinned = a->bounds().translated(uprightNoteShift(a->bounds().size(), g.rotation));
        r.rect = toUserRect(pinned, g);
    }

    if (auto* m = dynamic_cast<const PDFAnnotationMarkup*>(a)) {
        const auto points = m->quadrilateralPoints();
        for (qsizetype i = 0; i + 3 < points.size(); i += 4)
            for (int k = 0; k < 4; ++k) {
                h->quads.push_back(clampCoord(points[i + k].x() + base.x()));
                h->quads.push_back(clampCoord(points[i + k].y() + base.y()));
            }
        r.quads = h->quads.data();
        r.quadNumbers = int(h->quads.size());
    } else if (auto* ink = dynamic_cast<const PDFAnnotationInk*>(a)) {
        for (const QPainterPath& path : ink->paths())
            for (const QPolygonF& poly : path.toSubpathPolygons()) {
                if (poly.isEmpty())
                    continue;
                h->inkCounts.push_back(int(poly.size()));
                for (QPointF p : poly) {
                    h->inkPoints.push_back(clampCoord(p.x() + base.x()));
                    h->inkPoints.push_back(clampCoord(p.y() + base.y()));
                }
            }
        r.inkPoints = h->inkPoints.data();
        r.inkCounts = h->inkCounts.data();
        r.inkStrokes = int(h->inkCounts.size());
    } else if (auto* line = dynamic_cast<const PDFAnnotationLine*>(a)) {
        r.line[0] = clampCoord(line->startPoint().x() + base.x());
        r.line[1] = clampCoord(line->startPoint().y() + base.y());
        r.line[2] = clampCoord(line->endPoint().x() + base.x());
        r.line[3] = clampCoord(line->endPoint().y() + base.y());
        r.lineEnding[0] = line->startLineStyle();
        r.lineEnding[1] = line->endLineStyle();
    } else if (auto* shape = dynamic_cast<const PDFAnnotationShape*>(a)) {
        float ignored = 1;
        colorToRaw(shape->interiorColor(), &r.interior, &ignored);
    } else if (auto* text = dynamic_cast<const PDFAnnotationFreeText*>(a)) {
        const QFont font = text->font();
        qstrncpy(r.daFont, standardFontFor(font), sizeof r.daFont);
        r.fontSize = font.pointSizeF() > 0 ? clampCoord(font.pointSizeF()) : 12;
        float ignored = 1;
        colorToRaw(text->fontColor().isValid() ? text->fontColor() : QColor(Qt::black), &r.fontColor, &ignored);
        switch (text->alignment()) {
        case NSTextAlignmentCenter:
            r.quadding = 1;
            break;
        case NSTextAlignmentRight:
            r.quadding = 2;
            break;
        default:
            r.quadding = 0;
            break;
        }
        copyText(zvfreetext::cssFor(font, text->fontColor(), r.quadding), &h->defaultStyle, &r.defaultStyle);
        r.rotate = text->textRotation().value_or(g.rotation);
        // A box whose words another program styled in rich text keeps a rich text, which says
        // what the box shows now: readers that draw the box from it show the new words in the
        // box's style.
        if (a->privateData()->hasRichText) {
            copyText(zvfreetext::richTextFor(a->contents(), font, text->fontColor(), r.quadding), &h->richText,
                     &r.richText);
            r.dropRichText = 0;
        }
    } else if (auto* note = dynamic_cast<const PDFAnnotationText*>(a)) {
        r.iconName = kIconNames[note->iconType()];
        r.open = note->isOpen();
    } else if (auto* stamp = dynamic_cast<const PDFAnnotationStamp*>(a)) {
        // PDF names carry no spaces or delimiters.
        QByteArray name = stamp->name().toLatin1();
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        h->iconName = name;
        r.iconName = h->iconName.constData();
    }
}

void fillModel(PDFAnnotation* a, const RawAnnot& r, const zvmu::PageGeometry& g)
{
    const QPointF origin = g.mediaBoxUser.topLeft();
    QRectF bounds(QPointF(r.rect.x0, r.rect.y0) - origin, QPointF(r.rect.x1, r.rect.y1) - origin);
    if (r.kind == KindText && (r.flags & kNoRotateFlag) && g.rotation) {
        // Where readers show it, upright.
        const QSizeF outer(r.outerRect.x1 - r.outerRect.x0, r.outerRect.y1 - r.outerRect.y0);
        bounds.translate(-uprightNoteShift(outer, g.rotation));
    }
    const QPointF base = bounds.topLeft() + origin;
    a->setBounds(bounds);
    // Several programs write a note's text only as rich text (with no or an empty /Contents):
    // its plain text is the text then.
    if (r.contents && *r.contents)
        a->setContents(QString::fromUtf8(r.contents));
    else if (r.richText)
        a->setContents(plainTextOfRichText(QString::fromUtf8(r.richText)));
    else
        a->setContents(r.contents ? QString::fromUtf8(r.contents) : QString());
    a->privateData()->hasRichText = r.richText != nullptr;
    a->privateData()->contentsAsRead = a->PDFAnnotation::contents();
    a->setColor(colorFromRaw(r.color, r.opacity));
    if (r.hasBorder) {
        QList<qreal> dash;
        for (int i = 0; i < r.dashCount; ++i)
            dash.push_back(r.dash[i]);
        a->setBorder(PDFBorder(r.borderWidth, PDFBorderStyle(std::clamp(r.borderStyle, 0, 4)), dash));
    } else if (r.kind == KindInk || r.kind == KindLine || r.kind == KindSquare || r.kind == KindCircle
               || (r.kind == KindFreeText && !r.hasAppearance)) {
        // A missing border is the default one: solid, one point wide. Readers frame a text box
        // that has no look of its own with it; one that has a look shows that look instead.
        a->setBorder(PDFBorder(1, kPDFBorderStyleSolid));
    }
    // A zero width means "no border" in this model for the kinds that draw one.
    if (a->border() && r.hasBorder && r.borderWidth <= 0 && r.kind == KindFreeText)
        a->setBorder(std::shared_ptr<PDFBorder>());
    a->setUserName(r.author ? QString::fromUtf8(r.author) : QString());
    a->setModificationDate(r.hasDate ? QDateTime::fromSecsSinceEpoch(r.date, Qt::UTC) : QDateTime());
    a->privateData()->fileFlags = r.flags;
    a->setShouldPrint(r.flags & 4);

    if (auto* m = dynamic_cast<PDFAnnotationMarkup*>(a)) {
        m->setMarkupType(r.kind == KindUnderline   ? kPDFMarkupTypeUnderline
                         : r.kind == KindStrikeOut ? kPDFMarkupTypeStrikeOut
                                                   : kPDFMarkupTypeHighlight);
        QList<QPointF> points;
        for (int i = 0; i + 1 < r.quadNumbers; i += 2)
            points.push_back(QPointF(r.quads[i], r.quads[i + 1]) - base);
        m->setQuadrilateralPoints(points);
    } else if (auto* ink = dynamic_cast<PDFAnnotationInk*>(a)) {
        QList<QPainterPath> paths;
        const float* p = r.inkPoints;
        for (int s = 0; s < r.inkStrokes; ++s) {
            QPainterPath path;
            for (int i = 0; i < r.inkCounts[s]; ++i, p += 2) {
                const QPointF pt = QPointF(p[0], p[1]) - base;
                i == 0 ? path.moveTo(pt) : path.lineTo(pt);
            }
            if (!path.isEmpty())
                paths.push_back(path);
        }
        ink->setPaths(paths);
    } else if (auto* line = dynamic_cast<PDFAnnotationLine*>(a)) {
        line->setStartPoint(QPointF(r.line[0], r.line[1]) - base);
        line->setEndPoint(QPointF(r.line[2], r.line[3]) - base);
        line->setStartLineStyle(r.lineEnding[0]);
        line->setEndLineStyle(r.lineEnding[1]);
    } else if (auto* shape = dynamic_cast<PDFAnnotationShape*>(a)) {
        shape->setInteriorColor(colorFromRaw(r.interior));
    } else if (auto* text = dynamic_cast<PDFAnnotationFreeText*>(a)) {
        // Programs style the words in /DA, in the default style and in the rich text, each
        // later one more complete than the one before.
        zvfreetext::TextStyle style;
        style.family = familyForResourceName(QString::fromLatin1(r.daFont));
        style.size = r.fontSize;
        if (r.fontColor.present)
            style.color = colorFromRaw(r.fontColor);
        style.quadding = r.quadding;
        if (r.defaultStyle)
            zvfreetext::readCss(QString::fromUtf8(r.defaultStyle), &style);
        if (r.richText)
            zvfreetext::readRichText(QString::fromUtf8(r.richText), &style);
        QFont font(style.family);
        font.setPointSizeF(style.size > 0 ? style.size : 12);
        font.setBold(style.bold.value_or(false));
        font.setItalic(style.italic.value_or(false));
        text->setFont(font);
        text->setFontColor(style.color.isValid() ? style.color : QColor(Qt::black));
        text->setAlignment(style.quadding == 1   ? NSTextAlignmentCenter
                           : style.quadding == 2 ? NSTextAlignmentRight
                                                 : NSTextAlignmentLeft);
        // A box turned as its page is follows the page, as the program's own boxes do; one turned
        // otherwise keeps its own turn.
        const int turn = zvmu::normaliseRotation(r.rotate);
        text->setTextRotation(turn == g.rotation ? std::nullopt : std::optional<int>(turn));
    } else if (auto* note = dynamic_cast<PDFAnnotationText*>(a)) {
        int icon = kPDFTextAnnotationIconNote;
        for (int i = 0; r.iconName && i < 7; ++i)
            if (!strcmp(r.iconName, kIconNames[i]))
                icon = i;
        note->setIconType(icon);
        note->setIsOpen(r.open);
    } else if (auto* stamp = dynamic_cast<PDFAnnotationStamp*>(a)) {
        if (r.iconName && *r.iconName)
            stamp->setName(QString::fromLatin1(r.iconName));
    }
}

QString plainTextOfRichText(const QString& xhtml)
{
    // The XML declaration is no HTML; the fragment would show it as text.
    QString html = xhtml;
    static const QRegularExpression declaration(QStringLiteral("^\\s*<\\?xml[^>]*\\?>"));
    html.remove(declaration);
    return QTextDocumentFragment::fromHtml(html).toPlainText();
}

} // namespace zvannotformat

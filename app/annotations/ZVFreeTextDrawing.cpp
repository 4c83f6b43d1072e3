#include "ZVFreeTextDrawing.h"

#include "ZVUprightPainting.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QTextOption>
#include <QFontMetricsF>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kMinimumSide = 5.0;
constexpr qreal kClickWidth = 100.0;
constexpr qreal kClickInset = 5.0;
constexpr qreal kLineExtra = 6.0;
constexpr qreal kDefaultPointSize = 12.0;
// Where readers that draw a box from its properties put its first baseline, below the top of its
// text: 0.8 of the font's size (MuPDF; Poppler within a point of it).
constexpr qreal kFirstBaseline = 0.8;
// Room kept past a width the layout measured, for its rounding.
constexpr qreal kWidthSlack = 0.5;
// Tab stops every 28 points, as text fields place them by default.
constexpr qreal kTabStopDistance = 28.0;

bool paints(const QColor& c)
{
    return c.isValid() && c.alpha() > 0;
}

qreal pagePointSize(const QFont& font)
{
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return kDefaultPointSize;
}

// Qt turns point sizes into pixels by the device's resolution; the painter's transform already
// maps points to pixels, so the font must come out one unit per point.
QFont fontForPageSpace(const QFont& font, const QPaintDevice* device)
{
    QFont f(font);
    const qreal dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 72.0;
    f.setPointSizeF(pagePointSize(font) * 72.0 / dpi);
    // Unhinted glyphs and design metrics keep the line breaks the same at every zoom.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

} // namespace

qreal ZVFreeTextFirstLineLift(qreal ascent, qreal fontSize, qreal padding)
{
    return std::clamp(ascent - kFirstBaseline * fontSize, 0.0, std::max(0.0, padding));
}

QRectF ZVFreeTextTextRect(const QRectF& bounds, qreal borderWidth)
{
    const qreal border = std::isfinite(borderWidth) && borderWidth > 0 ? borderWidth : 0.0;
    const qreal inset = border + ZVFreeTextPadding;
    return bounds.adjusted(inset, inset, -inset, -inset);
}

void ZVDrawFreeText(QPainter& painter, const QRectF& bounds, const QString& text, const ZVFreeTextStyle& style)
{
    if (!(bounds.width() > 0) || !(bounds.height() > 0))
        return;
    const qreal borderWidth = paints(style.border.color) && style.border.lineWidth > 0 ? style.border.lineWidth : 0.0;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(bounds, Qt::IntersectClip);
    if (paints(style.background))
        painter.fillRect(bounds, style.background);
    if (borderWidth > 0) {
        const qreal half = std::min({borderWidth / 2, bounds.width() / 2, bounds.height() / 2});
        painter.setPen(ZVStrokePen(style.border, Qt::FlatCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(bounds.adjusted(half, half, -half, -half));
    }

    const QRectF textRect = ZVFreeTextTextRect(bounds, borderWidth);
    if (!text.isEmpty() && textRect.width() > 0 && textRect.height() > 0) {
        // Only page space (y up) knows of the text's turn.
        const int turn = painter.worldTransform().determinant() < 0 ? style.textRotation : 0;
        ZVEnterUprightFrame(painter, bounds, turn);
        const QSizeF shown = ZVShownSize(textRect.size(), turn);
        const qreal inset = ZVFreeTextPadding + borderWidth;
        const QFont font = fontForPageSpace(style.font, painter.device());
        const qreal lift = ZVFreeTextFirstLineLift(QFontMetricsF(font, painter.device()).ascent(),
                                                   pagePointSize(style.font), ZVFreeTextPadding);
        const QRectF local(inset, inset - lift, shown.width(), shown.height() + lift);
        QTextOption option(style.alignment | Qt::AlignTop);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setUseDesignMetrics(true);
        option.setTabStopDistance(kTabStopDistance);
        painter.setFont(font);
        painter.setPen(style.fontColor.isValid() ? style.fontColor : QColor(Qt::black));
        painter.drawText(local, text, option);
    }
    painter.restore();
}

qreal ZVFreeTextNeededHeight(qreal width, const QString& text, const ZVFreeTextStyle& style)
{
    const qreal borderWidth = paints(style.border.color) && style.border.lineWidth > 0 ? style.border.lineWidth : 0.0;
    const qreal inset = borderWidth + ZVFreeTextPadding;
    const qreal textWidth = width - 2 * inset;
    if (!(textWidth > 0))
        return 0;
    // Laid out on a device of one pixel per point, as the drawing's page space has it.
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    device.setDotsPerMeterX(qRound(72 / 0.0254));
    device.setDotsPerMeterY(qRound(72 / 0.0254));
    QPainter painter(&device);
    painter.setFont(fontForPageSpace(style.font, &device));
    QTextOption option(style.alignment | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    option.setTabStopDistance(kTabStopDistance);
    // An empty box (or one ending in a line end) still holds a line for the caret.
    QString shown = text.isEmpty() || text.endsWith(QLatin1Char('\n')) ? text + QLatin1Char(' ') : text;
    const QRectF used = painter.boundingRect(QRectF(0, 0, textWidth, 1e6), shown, option);
    const qreal lift = ZVFreeTextFirstLineLift(QFontMetricsF(painter.font(), &device).ascent(),
                                               pagePointSize(style.font), ZVFreeTextPadding);
    return std::ceil(used.height() + 2 * inset - lift);
}

namespace {

// Lays text out as the drawing does, on a device of one pixel per point (the drawing's page
// space).
class PageSpaceLayout {
public:
    explicit PageSpaceLayout(const ZVFreeTextStyle& style)
        : m_device(1, 1, QImage::Format_ARGB32_Premultiplied)
    {
        m_device.setDotsPerMeterX(qRound(72 / 0.0254));
        m_device.setDotsPerMeterY(qRound(72 / 0.0254));
        m_painter.begin(&m_device);
        m_painter.setFont(fontForPageSpace(style.font, &m_device));
        m_option = QTextOption(style.alignment | Qt::AlignTop);
        m_option.setUseDesignMetrics(true);
        m_option.setTabStopDistance(kTabStopDistance);
    }

    QSizeF size(const QString& text, qreal width, QTextOption::WrapMode wrap)
    {
        m_option.setWrapMode(wrap);
        return m_painter.boundingRect(QRectF(0, 0, width, 1e6), text, m_option).size();
    }

private:
    QImage m_device;
    QPainter m_painter;
    QTextOption m_option;
};

qreal textInset(const ZVFreeTextStyle& style)
{
    const qreal borderWidth = paints(style.border.color) && style.border.lineWidth > 0 ? style.border.lineWidth : 0.0;
    return borderWidth + ZVFreeTextPadding;
}

// The width the box needs so that no word of `text` is broken: its widest word, border and
// padding included.
qreal widestWordWidth(const QString& text, const ZVFreeTextStyle& style, PageSpaceLayout& layout)
{
    qreal widest = 0;
    QString longest;
    const QFontMetricsF metrics(fontForPageSpace(style.font, nullptr));
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        const qreal advance = metrics.horizontalAdvance(word);
        if (advance > widest) {
            widest = advance;
            longest = word;
        }
    }
    if (longest.isEmpty())
        return 0;
    // Measured again as the drawing lays it out, which may differ from the font's own advances.
    return layout.size(longest, 1e6, QTextOption::NoWrap).width() + 2 * textInset(style);
}

// The width `text` takes with none of its lines wrapped.
qreal unwrappedWidth(const QString& text, const ZVFreeTextStyle& style, PageSpaceLayout& layout)
{
    return layout.size(text, 1e6, QTextOption::NoWrap).width() + 2 * textInset(style);
}

// [start, end] made `length` long, where `room` (from roomStart to roomEnd) allows: towards its
// end first, then towards its start. Never shorter than it was, and never moved past `room`
// where it was not already.
void lengthen(qreal& start, qreal& end, qreal length, qreal roomStart, qreal roomEnd)
{
    if (!(length > end - start))
        return;
    end = std::max(end, std::min(roomEnd, start + length));
    start = std::min(start, std::max(roomStart, end - length));
}

// `rect` with the edges that lie on `limit`'s but for the rounding of turning it exactly on
// them, so a box grown to its page's edge ends there and not a hair past it.
QRectF snappedTo(const QRectF& rect, const QRectF& limit)
{
    const auto snap = [](qreal v, qreal edge) { return std::abs(v - edge) < 1e-6 ? edge : v; };
    return QRectF(QPointF(snap(rect.left(), limit.left()), snap(rect.top(), limit.top())),
                  QPointF(snap(rect.right(), limit.right()), snap(rect.bottom(), limit.bottom())));
}

// The room a growing box has between its neighbours, in its own frame: along its lines for the
// band of its lines' height, across them for the band of its width. A neighbour the box already
// overlaps is no bar to it (it could not grow at all).
class NeighbourBars {
public:
    NeighbourBars(const std::vector<QRectF>& neighbours, const QTransform& toFrame, const QRectF& box)
    {
        for (const QRectF& neighbour : neighbours) {
            const QRectF bar = toFrame.mapRect(neighbour);
            if (!overlap(bar.top(), bar.bottom(), box.top(), box.bottom())
                || !overlap(bar.left(), bar.right(), box.left(), box.right()))
                m_bars.push_back(bar);
        }
    }

    // [start, end] of `room` along the lines, for lines from `top` to `bottom` of a box now from
    // `left` to `right`.
    std::pair<qreal, qreal> along(const QRectF& room, qreal top, qreal bottom, qreal left, qreal right) const
    {
        return roomBetween(room.left(), room.right(), top, bottom, left, right, &QRectF::left, &QRectF::right,
                           &QRectF::top, &QRectF::bottom);
    }

    // [start, end] of `room` across the lines, for a box from `left` to `right` now from `top`
    // to `bottom`.
    std::pair<qreal, qreal> across(const QRectF& room, qreal left, qreal right, qreal top, qreal bottom) const
    {
        return roomBetween(room.top(), room.bottom(), left, right, top, bottom, &QRectF::top, &QRectF::bottom,
                           &QRectF::left, &QRectF::right);
    }

private:
    // Boxes that only touch do not overlap.
    static constexpr qreal kTouch = 0.01;
    static bool overlap(qreal a0, qreal a1, qreal b0, qreal b1) { return a0 < b1 - kTouch && b0 < a1 - kTouch; }

    using Edge = qreal (QRectF::*)() const;

    // The room from `roomStart` to `roomEnd` on one axis (its edges `start` and `end` of a bar)
    // for a box from `from` to `to` on it, cut by the bars that meet the band from `bandStart` to
    // `bandEnd` on the other axis (their edges `bandLow` and `bandHigh`).
    std::pair<qreal, qreal> roomBetween(qreal roomStart, qreal roomEnd, qreal bandStart, qreal bandEnd, qreal from,
                                        qreal to, Edge start, Edge end, Edge bandLow, Edge bandHigh) const
    {
        for (const QRectF& bar : m_bars) {
            if (!overlap((bar.*bandLow)(), (bar.*bandHigh)(), bandStart, bandEnd))
                continue;
            if ((bar.*end)() <= from + kTouch)
                roomStart = std::max(roomStart, (bar.*end)());
            else if ((bar.*start)() >= to - kTouch)
                roomEnd = std::min(roomEnd, (bar.*start)());
        }
        return {std::min(roomStart, from), std::max(roomEnd, to)};
    }

    std::vector<QRectF> m_bars;
};

} // namespace

QRectF ZVFreeTextGrownBounds(const QRectF& bounds, const QString& text, const ZVFreeTextStyle& style,
                             const QRectF& limit, const std::vector<QRectF>& neighbours)
{
    const int rotation = style.textRotation;
    const QTransform frame = ZVUprightFrame(bounds, rotation);
    const QSizeF shown = ZVShownSize(bounds.size(), rotation);
    // The box's own frame: its text reads to the right and its lines go down.
    const QRectF room = frame.inverted().mapRect(limit);
    qreal left = 0;
    qreal right = shown.width();
    qreal top = 0;
    qreal bottom = shown.height();
    PageSpaceLayout layout(style);
    const NeighbourBars bars(neighbours, frame.inverted(), QRectF(left, top, right - left, bottom - top));
    const auto lengthenAlong = [&](qreal length) {
        const auto [start, end] = bars.along(room, top, bottom, left, right);
        lengthen(left, right, length, start, end);
    };
    const auto lengthenAcross = [&](qreal length) {
        const auto [start, end] = bars.across(room, left, right, top, bottom);
        lengthen(top, bottom, length, start, end);
    };

    // A box too narrow for a word of its text (another program's box sized tightly around its
    // first letters) would break every word into letters, and a box of one line narrower than a
    // new one is a label: either grows along its lines first, to hold the whole text on one line
    // up to the width of a new box, and at least its widest word; short of a neighbour.
    const qreal word = widestWordWidth(text, style, layout);
    const bool oneLineHigh = shown.height() < ZVFreeTextNeededHeight(1e6, QStringLiteral("X\nX"), style);
    if (word > shown.width() || (oneLineHigh && shown.width() < kClickWidth)) {
        const qreal wanted =
            std::max(word, std::min(unwrappedWidth(text, style, layout), std::max(shown.width(), kClickWidth)));
        // Whole points, with room for the rounding of the layout's widths.
        lengthenAlong(std::ceil(wanted + kWidthSlack));
    }

    // Then downwards as its text reads, upwards where the page or a neighbour ends it there.
    qreal needed = ZVFreeTextNeededHeight(right - left, text, style);
    lengthenAcross(needed);

    // That height is not enough: as much wider as it takes, as far as the page and the
    // neighbours beside it go.
    const auto [alongStart, alongEnd] = bars.along(room, top, bottom, left, right);
    if (needed > bottom - top && alongEnd - alongStart > right - left) {
        const auto [acrossStart, acrossEnd] = bars.across(room, left, right, top, bottom);
        const qreal height = acrossEnd - acrossStart;
        qreal narrow = right - left;
        qreal wide = alongEnd - alongStart;
        if (ZVFreeTextNeededHeight(wide, text, style) <= height) {
            while (wide - narrow > 1) {
                const qreal middle = (narrow + wide) / 2;
                (ZVFreeTextNeededHeight(middle, text, style) <= height ? wide : narrow) = middle;
            }
        }
        lengthenAlong(std::ceil(wide));
        needed = ZVFreeTextNeededHeight(right - left, text, style);
        lengthenAcross(needed);
    }

    if (left == 0 && top == 0 && right == shown.width() && bottom == shown.height())
        return bounds;
    return snappedTo(
        ZVPageRectForShownRect(QRectF(left, top, right - left, bottom - top), frame.map(QPointF(0, 0)), rotation),
        limit);
}

QRectF ZVFreeTextAdjustedBounds(const QRectF& bounds, qreal pointSize, qreal pixelsPerInch, int pageRotation)
{
    if (bounds.width() >= kMinimumSide && bounds.height() >= kMinimumSide)
        return bounds;
    const qreal h = pointSize * pixelsPerInch / 72.0 + kLineExtra;
    // Around the click, in the frame the page shows: 5 points to its left, half the line above.
    const QRectF around(-kClickInset, -h / 2, kClickWidth, h);
    return ZVPageRectForShownRect(around, bounds.topLeft(), pageRotation);
}

/*
 * Clears images and finds the box around what stands out from the background. The search makes two
 * passes over the inside of the image: the first marks differing pixels and sums them up, the
 * second keeps the marked pixels with enough marked neighbours and widens the box to hold them.
 */
#include "ZVBitmapHelpers.h"

#include <QList>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kBorder = 2;
constexpr int kRadius = 5;
constexpr int kThreshold = 3;
constexpr int kMinNeighbours = 9; // "more than 8"

bool differs(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) >= kThreshold || std::abs(qGreen(a) - qGreen(b)) >= kThreshold
           || std::abs(qBlue(a) - qBlue(b)) >= kThreshold || std::abs(qAlpha(a) - qAlpha(b)) >= kThreshold;
}

} // namespace

namespace YExtensions {

// bits() detaches first, so other QImage copies sharing the data keep their pixels.
void clear(QImage& image)
{
    if (image.isNull())
        return;
    std::memset(image.bits(), 0, size_t(image.sizeInBytes()));
}

QRect foregroundRect(const QImage& source)
{
    const int w = source.width(), h = source.height();
    // A side of 4 pixels is all border; 5 leaves an inside one pixel wide.
    if (w <= 2 * kBorder || h <= 2 * kBorder)
        return {};
    // In this format each scan line can be read as an array of QRgb.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const QRgb background = image.pixel(kBorder, kBorder);

    // Summed-area table of the "differs" mask over the inside, so each neighbourhood count is
    // four look-ups rather than 121.
    const int iw = w - 2 * kBorder, ih = h - 2 * kBorder;
    // The extra first row and column stay 0, so windows touching the top or left edge need no
    // special case.
    QList<int> sum(qsizetype(iw + 1) * (ih + 1), 0);
    QList<char> mask(qsizetype(iw) * ih, 0);
    const auto at = [&](int x, int y) -> int& { return sum[qsizetype(y) * (iw + 1) + x]; };
    for (int y = 0; y < ih; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y + kBorder));
        for (int x = 0; x < iw; ++x) {
            const bool d = differs(line[x + kBorder], background);
            mask[qsizetype(y) * iw + x] = d;
            at(x + 1, y + 1) = at(x, y + 1) + at(x + 1, y) - at(x, y) + (d ? 1 : 0);
        }
    }

    // Starting values are inside out, so the first kept pixel sets all four; maxX still at -1
    // means none was kept.
    int minX = iw, minY = ih, maxX = -1, maxY = -1;
    for (int y = 0; y < ih; ++y) {
        for (int x = 0; x < iw; ++x) {
            if (!mask[qsizetype(y) * iw + x])
                continue;
            // The window is half open and clipped to the inside: x = 2 with iw = 20 gives columns
            // 0 to 7.
            const int x0 = std::max(0, x - kRadius), x1 = std::min(iw, x + kRadius + 1);
            const int y0 = std::max(0, y - kRadius), y1 = std::min(ih, y + kRadius + 1);
            // The 1 taken off is the pixel itself. A lone 3 by 3 block has 8 neighbours at most
            // and is dropped, while in a 2 by 5 block each pixel has 9 and counts.
            const int neighbours = at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0) - 1;
            if (neighbours < kMinNeighbours)
                continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0)
        return {};
    // Both corners are inclusive: inside columns 0 to 9 become 2 to 11, a width of 10.
    return QRect(QPoint(minX + kBorder, minY + kBorder), QPoint(maxX + kBorder, maxY + kBorder));
}

} // namespace YExtensions

/*
 * Gives drawing code a soft shadow: the drawing goes onto an offscreen layer, a copy of that layer
 * becomes a tinted, blurred silhouette, and both are laid on the target, silhouette first. The
 * blur runs a one-dimensional Gaussian kernel along the rows and then along the columns of a float
 * copy of the pixels. Shadow sizes come in as points, and the device's pixel ratio turns the blur
 * radius into device pixels. Nothing is kept between calls.
 */
#include "graphics/ZVImageShadow.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The weights reach three standard deviations to each side, at least one pixel, and are divided by
// their sum so that a flat area keeps its level. Sigma 1 gives radius 3 and 7 weights.
std::vector<float> gaussianKernel(qreal sigma)
{
    const int radius = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<float> kernel(size_t(2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const float w = float(std::exp(-(i * i) / (2 * sigma * sigma)));
        kernel[size_t(i + radius)] = w;
        sum += w;
    }
    for (float& w : kernel)
        w /= sum;
    return kernel;
}

// Premultiplied channels as floats, so the two passes do not round twice.
struct Channels {
    float a = 0, r = 0, g = 0, b = 0;
    void add(const Channels& c, float w)
    {
        a += w * c.a;
        r += w * c.r;
        g += w * c.g;
        b += w * c.b;
    }
};

// One pass along rows (horizontal) or columns; samples beyond the edge are clear.
std::vector<Channels> blurPass(const std::vector<Channels>& source, int width, int height,
                               const std::vector<float>& kernel, bool horizontal)
{
    const int radius = int(kernel.size() / 2);
    std::vector<Channels> target(source.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Channels sum;
            for (int k = -radius; k <= radius; ++k) {
                const int sx = horizontal ? x + k : x;
                const int sy = horizontal ? y : y + k;
                // A skipped sample adds nothing and the other weights are not raised to make up
                // for it, which is what fades the image near its edges.
                if (sx < 0 || sy < 0 || sx >= width || sy >= height)
                    continue;
                sum.add(source[size_t(sy * width + sx)], kernel[size_t(k + radius)]);
            }
            target[size_t(y * width + x)] = sum;
        }
    }
    return target;
}

} // namespace

void ZVBlurImage(QImage& image, qreal sigma)
{
    if (image.isNull() || !(sigma > 0) || !std::isfinite(sigma))
        return;
    const qreal ratio = image.devicePixelRatio();
    // The loops below read and write scan lines as 32-bit QRgb, and averaging premultiplied
    // channels keeps clear pixels from tinting their neighbours.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = image.width();
    const int height = image.height();
    std::vector<Channels> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            pixels[size_t(y * width + x)] = {float(qAlpha(line[x])), float(qRed(line[x])), float(qGreen(line[x])),
                                             float(qBlue(line[x]))};
    }
    const std::vector<float> kernel = gaussianKernel(sigma);
    pixels = blurPass(blurPass(pixels, width, height, kernel, true), width, height, kernel, false);
    auto toByte = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 255.0f))); };
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const Channels& c = pixels[size_t(y * width + x)];
            // Premultiplied colour never exceeds its alpha.
            const int a = toByte(c.a);
            line[x] = qRgba(std::min(toByte(c.r), a), std::min(toByte(c.g), a), std::min(toByte(c.b), a), a);
        }
    }
    image.setDevicePixelRatio(ratio);
}

void ZVDrawWithShadow(QPainter& painter, const ZVImageShadow& shadow, const std::function<void(QPainter&)>& draw)
{
    auto* device = dynamic_cast<QImage*>(painter.device());
    // On a device that is not a QImage the drawing still appears, but without a shadow.
    if (!device) {
        draw(painter);
        return;
    }
    const qreal ratio = device->devicePixelRatio();

    QImage layer(device->size(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        // The layer takes over the transform, so `draw` uses the caller's coordinates. Clip and
        // opacity are not copied; they act on the target painter when the layer goes down. The
        // block ends this painter before the layer is copied.
        QPainter layerPainter(&layer);
        layerPainter.setRenderHints(painter.renderHints());
        layerPainter.setWorldTransform(painter.worldTransform());
        layerPainter.setPen(painter.pen());
        layerPainter.setBrush(painter.brush());
        draw(layerPainter);
    }

    // The silhouette: the layer's coverage in the shadow colour. A shadow's blur radius, as
    // drawing toolkits use the term, is about twice the Gaussian's standard deviation.
    QImage silhouette = layer;
    {
        QPainter tint(&silhouette);
        // SourceIn multiplies the fill by the coverage already there: a shadow of alpha 0.5 over
        // coverage 0.5 gives 0.25.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(QRectF(QPointF(0, 0), silhouette.deviceIndependentSize()), shadow.color);
    }
    // A radius of 2 points at ratio 2 gives a sigma of 2 device pixels; radius 0 leaves the
    // silhouette sharp.
    ZVBlurImage(silhouette, shadow.blurRadius * ratio / 2);

    painter.save();
    // The layer already has the transform in it, so keeping it here would apply it twice. After
    // the reset y grows downwards, hence the negated y offset below.
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QPointF(shadow.offset.x(), -shadow.offset.y()), silhouette);
    painter.drawImage(QPointF(0, 0), layer);
    painter.restore();
}

#include "engine/ZVImageShadow.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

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

// One pass along rows (horizontal) or columns; samples beyond the edge are clear.
void blurPass(const QImage& source, QImage& target, const std::vector<float>& kernel, bool horizontal)
{
    const int radius = int(kernel.size() / 2);
    const int width = source.width();
    const int height = source.height();
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(y));
        for (int x = 0; x < width; ++x) {
            float channels[4] = {0, 0, 0, 0};
            for (int k = -radius; k <= radius; ++k) {
                const int sx = horizontal ? x + k : x;
                const int sy = horizontal ? y : y + k;
                if (sx < 0 || sy < 0 || sx >= width || sy >= height)
                    continue;
                const QRgb p = reinterpret_cast<const QRgb*>(source.constScanLine(sy))[sx];
                const float w = kernel[size_t(k + radius)];
                channels[0] += w * float(qAlpha(p));
                channels[1] += w * float(qRed(p));
                channels[2] += w * float(qGreen(p));
                channels[3] += w * float(qBlue(p));
            }
            auto clampByte = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 255.0f))); };
            out[x] = qRgba(clampByte(channels[1]), clampByte(channels[2]), clampByte(channels[3]),
                clampByte(channels[0]));
        }
    }
}

} // namespace

void ZVBlurImage(QImage& image, qreal sigma)
{
    if (image.isNull() || !(sigma > 0) || !std::isfinite(sigma))
        return;
    const qreal ratio = image.devicePixelRatio();
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::vector<float> kernel = gaussianKernel(sigma);
    QImage pass(image.size(), QImage::Format_ARGB32_Premultiplied);
    blurPass(image, pass, kernel, true);
    blurPass(pass, image, kernel, false);
    image.setDevicePixelRatio(ratio);
}

void ZVDrawWithShadow(QPainter& painter, const ZVImageShadow& shadow, const std::function<void(QPainter&)>& draw)
{
    auto* device = dynamic_cast<QImage*>(painter.device());
    if (!device) {
        draw(painter);
        return;
    }
    const qreal ratio = device->devicePixelRatio();

    QImage layer(device->size(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        layerPainter.setRenderHints(painter.renderHints());
        layerPainter.setWorldTransform(painter.worldTransform());
        layerPainter.setPen(painter.pen());
        layerPainter.setBrush(painter.brush());
        draw(layerPainter);
    }

    // The silhouette: the layer's coverage in the shadow colour. AppKit's blur radius is about
    // twice the Gaussian's standard deviation.
    QImage silhouette = layer;
    {
        QPainter tint(&silhouette);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(QRectF(QPointF(0, 0), silhouette.deviceIndependentSize()), shadow.color);
    }
    ZVBlurImage(silhouette, shadow.blurRadius * ratio / 2);

    painter.save();
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QPointF(shadow.offset.x(), -shadow.offset.y()), silhouette);
    painter.drawImage(QPointF(0, 0), layer);
    painter.restore();
}

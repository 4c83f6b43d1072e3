/*
 * Allocates 32-bit images, giving those of at least kOwnMappingBytes a mapping of their own that
 * is released with the last QImage sharing it, and leaving smaller ones to QImage.
 */
#include "pdfkit/core/internal/PageImageMemory.h"
#include "pdfkit/core/internal/PixelMemory.h"

#include <limits>

namespace zvimage {

namespace {

void giveBack(void* info)
{
    auto* memory = static_cast<PixelMemory*>(info);
    releasePixels(*memory);
    delete memory;
}

} // namespace

QImage newImage(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return {};
    const qsizetype stride = qsizetype(size.width()) * 4;
    // Dividing here keeps stride * height from overflowing below.
    if (size.height() > std::numeric_limits<qsizetype>::max() / stride)
        return {};
    const qsizetype bytes = stride * size.height();
    if (std::size_t(bytes) < kOwnMappingBytes)
        return QImage(size, format);
    const PixelMemory memory = allocatePixels(std::size_t(bytes));
    if (!memory.start || memory.mappedLength == 0) {
        releasePixels(memory);
        return QImage(size, format);
    }
    auto* info = new PixelMemory(memory);
    QImage image(static_cast<uchar*>(memory.start), size.width(), size.height(), stride, format, giveBack, info);
    // A null image has not taken over the memory, so it is given back here.
    if (image.isNull()) {
        giveBack(info);
        return {};
    }
    return image;
}

} // namespace zvimage

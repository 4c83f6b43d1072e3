#include "desktop/ImageFormatsWarmUp.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

ImageFormatsWarmUp::ImageFormatsWarmUp()
    : m_thread([] {
        // Bytes no format claims: finding that out asks every plugin, which loads them all, as
        // a read by a name Qt does not recognise on its own would.
        QByteArray bytes(16, '\0');
        QBuffer unknown(&bytes);
        unknown.open(QIODevice::ReadOnly);
        QImageReader(&unknown).format();
    })
{
}

void ImageFormatsWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

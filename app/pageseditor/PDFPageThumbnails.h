#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>

#include <memory>

class PDFPage;

// Thumbnails of pages, drawn on the thread pool from each page's recorded display list so that a
// grid of thousands of pages scrolls without waiting for MuPDF. A thumbnail is asked for only
// when its item is drawn; until it arrives the caller shows a blank page. Each is kept for the
// page's current drawing (a rotation or annotation edit asks for a new one); the most recently
// drawn few hundred are kept. Main thread only, apart from the drawing itself.
class PDFPageThumbnails : public QObject {
    Q_OBJECT
public:
    explicit PDFPageThumbnails(QSize size, QObject* parent = nullptr);
    ~PDFPageThumbnails() override;

    // The thumbnail when it is ready; otherwise the drawing is started, and the page's last
    // thumbnail (from before its drawing changed) or a null image stands in.
    QImage thumbnailFor(const std::shared_ptr<PDFPage>& page);

signals:
    // A thumbnail asked for is ready.
    void thumbnailReady(PDFPage* page);

private:
    struct Entry {
        std::weak_ptr<PDFPage> page;
        quint64 generation = 0;
        QImage image;
    };
    QSize m_size;
    QCache<const PDFPage*, Entry> m_cache;
    QHash<const PDFPage*, quint64> m_pending;
    std::shared_ptr<bool> m_alive;
};

#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

// Writes small PDFs with exactly the geometry, text and links a view test needs: offset and
// rotated boxes, words at known places (Helvetica), URI and go-to links.
namespace pdfviewtest {

struct TextRun {
    QPointF origin; // baseline start, page space
    QString text;   // plain ASCII
    double size = 24;
};

struct Link {
    QRectF rect; // page space, y up
    QString uri; // a URI link when set
    int targetPage = -1;
    double targetTop = 0;
};

struct Page {
    QRectF mediaBox{0, 0, 612, 792};
    std::optional<QRectF> cropBox;
    int rotate = 0;
    std::vector<TextRun> text;
    std::vector<Link> links;
};

QByteArray writePDF(const std::vector<Page>& pages);
// Writes into `folder` and answers the file's path (empty on failure).
QString writePDFFile(const std::vector<Page>& pages, const QString& folder, const QString& name);

} // namespace pdfviewtest

/*
 * Builds a complete PDF in memory as a list of object bodies, which zvtest::assemblePDF then turns
 * into the bytes of the file. A first pass over the pages only hands out object numbers, so that
 * the page tree and go-to links can point at pages whose bodies are written later. A second pass
 * writes each page with its links and content stream. writePDFFile puts the same bytes on disk for
 * tests that open a document by path.
 */
#include "TestSupport.h"
#include "TestPDFWriter.h"

#include <QFile>

namespace pdfviewtest {

namespace {

QByteArray number(double v)
{
    return QByteArray::number(v, 'f', 3);
}

// PDF wants two corners, not a corner and a size. After normalizing, top() is the smaller y, which
// is the lower edge when y points up: the default media box gives [0.000 0.000 612.000 792.000].
QByteArray rect(const QRectF& r)
{
    const QRectF n = r.normalized();
    return "[" + number(n.left()) + " " + number(n.top()) + " " + number(n.right()) + " " + number(n.bottom()) + "]";
}

} // namespace

QByteArray writePDF(const std::vector<Page>& pages)
{
    // Object numbers: 1 catalog, 2 page tree, 3 font, then per page: page, contents, links.
    std::vector<QByteArray> objects(3);
    std::vector<int> pageObjects;
    // A page with two links takes objects 4 to 7, so the page after it starts at 8.
    int next = 4;
    for (const Page& page : pages) {
        pageObjects.push_back(next);
        next += 2 + int(page.links.size());
    }
    // next is one past the last number used, and object n is stored at index n - 1.
    objects.resize(next - 1);

    QByteArray kids;
    for (int id : pageObjects)
        kids += QByteArray::number(id) + " 0 R ";
    objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(int(pages.size())) + " >>";
    objects[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

    for (size_t i = 0; i < pages.size(); ++i) {
        const Page& page = pages[i];
        const int id = pageObjects[i];
        QByteArray content;
        for (const TextRun& run : page.text) {
            content += "BT /F1 " + number(run.size) + " Tf " + number(run.origin.x()) + " " + number(run.origin.y())
                       + " Td (" + zvtest::escapedPdfString(run.text) + ") Tj ET\n";
        }
        QByteArray annots;
        for (size_t l = 0; l < page.links.size(); ++l) {
            const Link& link = page.links[l];
            const int linkId = id + 2 + int(l);
            annots += QByteArray::number(linkId) + " 0 R ";
            QByteArray body = "<< /Type /Annot /Subtype /Link /Rect " + rect(link.rect) + " /Border [0 0 0] ";
            // A link without a URI needs a valid zero-based targetPage. The default of -1 makes
            // at() throw instead of writing a broken reference.
            if (!link.uri.isEmpty())
                body += "/A << /S /URI /URI (" + zvtest::escapedPdfString(link.uri) + ") >> ";
            else
                body += "/Dest [" + QByteArray::number(pageObjects.at(link.targetPage)) + " 0 R /XYZ 0 "
                        + number(link.targetTop) + " null] ";
            objects[linkId - 1] = body + ">>";
        }
        QByteArray dict = "<< /Type /Page /Parent 2 0 R /MediaBox " + rect(page.mediaBox);
        if (page.cropBox)
            dict += " /CropBox " + rect(*page.cropBox);
        if (page.rotate)
            dict += " /Rotate " + QByteArray::number(page.rotate);
        dict += " /Resources << /Font << /F1 3 0 R >> >> /Contents " + QByteArray::number(id + 1) + " 0 R";
        if (!annots.isEmpty())
            dict += " /Annots [" + annots + "]";
        objects[id - 1] = dict + " >>";
        // Index id holds object id + 1, the contents. Length leaves out the newline before
        // endstream.
        objects[id] = "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
    }

    return zvtest::assemblePDF(objects);
}

QString writePDFFile(const std::vector<Page>& pages, const QString& folder, const QString& name)
{
    const QString path = folder + "/" + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(writePDF(pages)) < 0)
        return {};
    return path;
}

} // namespace pdfviewtest

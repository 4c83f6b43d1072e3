#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <vector>

// A PDF file of the given objects, numbered from 1 in order (object 1 is the catalog), with a
// cross-reference table: for fixtures a test builds to show one exact layout, and for the
// benchmarks' generated documents. Header only, so that the benchmarks need no test library.
namespace zvtest {

inline QByteArray assemblePDF(const std::vector<QByteArray>& objects)
{
    QByteArray file = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    std::vector<qsizetype> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(file.size());
        file += QByteArray::number(qsizetype(i) + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = file.size();
    const QByteArray size = QByteArray::number(qsizetype(objects.size()) + 1);
    file += "xref\n0 " + size + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        file += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    file += "trailer\n<< /Size " + size + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return file;
}

// `text` as the inside of a PDF literal string: Latin-1, with (, ) and \ escaped.
inline QByteArray escapedPdfString(const QString& text)
{
    QByteArray out;
    for (char c : text.toLatin1()) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// A page of a text PDF: its size in points, its turn and its content stream, which draws with
// Helvetica as /F1.
struct TextPdfPage {
    QSizeF size{612, 792};
    int rotate = 0;
    QByteArray content;
};

// A PDF of such pages: 1 catalog, 2 page tree, 3 the font, then each page and its content.
inline QByteArray assembleTextPDF(const std::vector<TextPdfPage>& pages)
{
    std::vector<QByteArray> objects;
    QByteArray kids;
    for (size_t i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(4 + 2 * int(i)) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(int(pages.size())) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (size_t i = 0; i < pages.size(); ++i) {
        const TextPdfPage& page = pages[i];
        const QByteArray rotate = page.rotate ? " /Rotate " + QByteArray::number(page.rotate) : QByteArray();
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(page.size.width()) + " "
                          + QByteArray::number(page.size.height()) + "]" + rotate
                          + " /Resources << /Font << /F1 3 0 R >> >> /Contents " + QByteArray::number(5 + 2 * int(i))
                          + " 0 R >>");
        objects.push_back("<< /Length " + QByteArray::number(page.content.size()) + " >>\nstream\n" + page.content
                          + "endstream");
    }
    return assemblePDF(objects);
}

} // namespace zvtest

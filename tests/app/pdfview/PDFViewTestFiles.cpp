#include "TestSupport.h"
#include "PDFViewTestFiles.h"

#include <QFile>
#include <QUrl>

namespace pdfviewapptest {

namespace {

QByteArray escaped(const QString& text)
{
    QByteArray out;
    for (char c : text.toLatin1()) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace

QString writeTextPDF(const QString& path, const std::vector<TextPage>& pages)
{
    // Objects: 1 catalog, 2 page tree, 3 font, then a page and its content per page.
    std::vector<QByteArray> objects;
    QByteArray kids;
    for (size_t i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(4 + 2 * int(i)) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(int(pages.size())) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (size_t i = 0; i < pages.size(); ++i) {
        const TextPage& page = pages[i];
        QByteArray content = "BT /F1 12 Tf 14 TL 36 " + QByteArray::number(page.size.height() - 48) + " Td\n";
        for (const QString& line : page.lines)
            content += "(" + escaped(line) + ") Tj T*\n";
        content += "ET\n";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(page.size.width()) + " "
                          + QByteArray::number(page.size.height())
                          + "] /Resources << /Font << /F1 3 0 R >> >> /Contents " + QByteArray::number(5 + 2 * int(i))
                          + " 0 R >>");
        objects.push_back("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream");
    }
    const QByteArray file = zvtest::assemblePDF(objects);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
        return {};
    return path;
}

std::shared_ptr<ZVDocument> openDocument(const QString& path, PDFDocumentDelegate* delegate)
{
    return ZVDocument::documentWithURL(QUrl::fromLocalFile(path), delegate);
}

} // namespace pdfviewapptest

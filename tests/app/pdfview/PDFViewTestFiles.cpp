#include "TestSupport.h"
#include "PDFViewTestFiles.h"

#include <QFile>
#include <QUrl>

namespace pdfviewapptest {

QString writeTextPDF(const QString& path, const std::vector<TextPage>& pages)
{
    std::vector<zvtest::TextPdfPage> textPages;
    for (const TextPage& page : pages) {
        QByteArray content = "BT /F1 12 Tf 14 TL 36 " + QByteArray::number(page.size.height() - 48) + " Td\n";
        for (const QString& line : page.lines)
            content += "(" + zvtest::escapedPdfString(line) + ") Tj T*\n";
        content += "ET\n";
        textPages.push_back({page.size, 0, content});
    }
    const QByteArray file = zvtest::assembleTextPDF(textPages);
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

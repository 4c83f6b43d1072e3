#include "PdfTestSupport.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>

namespace pdftest {

QString corpusDir()
{
    return zvtest::corpusFolder();
}

std::shared_ptr<PDFDocument> openFixture(const QString& name)
{
    return PDFDocument::documentWithFile(zvtest::fixturePath(name));
}

QString qpdfProblems(const QString& path, const QString& password)
{
    QStringList args;
    if (!password.isEmpty())
        args << QStringLiteral("--password=%1").arg(password);
    args << QStringLiteral("--check") << path;
    QString output;
    const int code = zvtest::runTool(QStringLiteral("qpdf"), args, &output);
    // 0: clean; 3: warnings only (qpdf's own convention). Errors are 2.
    return (code == 0 || code == 3) ? QString() : QStringLiteral("qpdf exit %1: %2").arg(code).arg(output);
}

std::unique_ptr<QTemporaryDir> tempDir()
{
    auto dir = std::make_unique<QTemporaryDir>(zvtest::xattrCapableTempRoot() + QStringLiteral("/pdfkit-XXXXXX"));
    return dir;
}

} // namespace pdftest

/*
 * Builds small PDFs for the saving tests and inspects the results, partly through PDFKit-style
 * objects in memory and partly by running the external qpdf tool on the written file. The helpers
 * share no state and report failure through false or an empty result, so the calling test has to
 * assert on what they return.
 */
#include "SavingTestSupport.h"

#include "TestSupport.h"

#include "pdfkit/core/PDFOutline.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace savetest {

bool isFlagged(const std::shared_ptr<PDFPage>& page)
{
    auto* flagged = dynamic_cast<FlaggedPage*>(page.get());
    return flagged && flagged->isBookmarked();
}

bool writePdfWithPages(const QString& path, int pages)
{
    std::vector<zvtest::TextPdfPage> texts(pages);
    for (int i = 0; i < pages; ++i)
        texts[i].content = "BT /F1 24 Tf 72 700 Td (Page " + QByteArray::number(i + 1) + ") Tj ET\n";
    const QByteArray out = zvtest::assembleTextPDF(texts);
    QFile file(path);
    // A short write counts as failure, because the byte count must equal the whole buffer.
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

QJsonArray qpdfOutlines(const QString& path)
{
    // Warnings go to stderr: only stdout is JSON. qpdf takes a minute over the 100,000-item outline
    // on a busy machine.
    QProcess qpdf;
    qpdf.start("qpdf", {"--json", "--json-key=outlines", path});
    // A nonzero exit code is accepted here; only a timeout after five minutes, a failed start or a
    // crash gives up.
    if (!qpdf.waitForFinished(300000) || qpdf.exitStatus() != QProcess::NormalExit)
        return {};
    // Output that doesn't parse falls through as an empty array.
    return QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object().value("outlines").toArray();
}

bool qpdfChecksClean(const QString& path, QString* output)
{
    return zvtest::runTool("qpdf", {"--check", path}, output) == 0;
}

bool waitUntilIdle(PDFSavingService& service, int timeoutMs)
{
    return documenttest::waitFor([&] { return service.numberOfTasks() == 0; }, timeoutMs);
}

QStringList childLabels(const std::shared_ptr<PDFOutline>& root)
{
    QStringList labels;
    if (!root)
        return labels;
    for (int i = 0; i < root->numberOfChildren(); ++i)
        labels << root->childAtIndex(i)->label();
    return labels;
}

} // namespace savetest

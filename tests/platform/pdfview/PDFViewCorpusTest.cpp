// Every real-world file of the corpus (tests/corpus) through the view: shown, drawn, paged to the
// end and selected whole, with nothing crashing or hanging. Damaged files may fail to open (the
// core's own test checks that); those that open must be viewable.

#include "ViewFixture.h"

#include <QFile>

namespace pdfviewtest {
namespace {

// The files tests/corpus/MANIFEST.tsv lists, in its order.
QStringList manifestFiles()
{
    QFile manifest(zvtest::corpusFolder() + QStringLiteral("/MANIFEST.tsv"));
    if (!manifest.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    const QStringList lines = QString::fromUtf8(manifest.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i)
        files << lines[i].section(QLatin1Char('\t'), 0, 0);
    return files;
}

class PDFViewCorpusSweep : public ::testing::TestWithParam<QString> {};

TEST_P(PDFViewCorpusSweep, AFileThatOpensCanBeViewed)
{
    const QString name = GetParam();
    auto document = PDFDocument::documentWithFile(zvtest::corpusPath(name));
    if (!document)
        return;
    if (document->isLocked()) {
        // The corpus names its passwords: "U=view" or "O=master".
        const QString password = name.contains("U=") ? "view" : "master";
        document->unlockWithPassword(password);
    }
    PDFView view;
    view.resize(640, 480);
    view.show();
    view.setDocument(document);
    view.waitForRendering();
    view.goToLastPage();
    view.setScaleFactor(2.0);
    view.waitForRendering();
    view.selectAll();
    view.viewport()->grab();
    view.setScaleFactor(1.0);
    if (document->pageCount() > 0)
        EXPECT_FALSE(view.canGoToNextPage()) << "the last page was reached";
    else
        EXPECT_EQ(view.currentPage(), nullptr);
    view.setDocument(nullptr);
}

// Without its manifest the sweep has no instances, which gtest reports as a failure of its own.
INSTANTIATE_TEST_SUITE_P(Files, PDFViewCorpusSweep, ::testing::ValuesIn(manifestFiles()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             return zvtest::testNameForFile(qPrintable(info.param));
                         });

} // namespace
} // namespace pdfviewtest

// Every real-world file of the shared corpus through the view: shown, drawn, paged to the end
// and selected whole, with nothing crashing or hanging. Damaged files may fail to open (the
// core's own test checks that); those that open must be viewable.

#include "ViewFixture.h"

#include <QDir>

namespace pdfviewtest {
namespace {

TEST(PDFViewCorpusSweep, EveryFileThatOpensCanBeViewed)
{
    const QStringList files = QDir(zvtest::corpusFolder()).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        GTEST_SKIP() << "corpus missing";
    PDFView view;
    view.resize(640, 480);
    view.show();
    int viewed = 0;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        auto document = PDFDocument::documentWithFile(zvtest::corpusFolder() + "/" + name);
        if (!document)
            continue;
        if (document->isLocked()) {
            // The corpus names its passwords: "U=view" or "O=master".
            const QString password = name.contains("U=") ? "view" : "master";
            document->unlockWithPassword(password);
        }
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
        ++viewed;
    }
    view.setDocument(nullptr);
    EXPECT_GT(viewed, files.size() / 2) << viewed << " of " << files.size() << " viewed";
}

} // namespace
} // namespace pdfviewtest

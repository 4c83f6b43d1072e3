#include "ShellTestSupport.h"

#include "TestSupport.h"
#include "app/RecordingSaver.h"
#include "document/PDFSavingService.h"
#include "shell/FileChangeWatch.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "pdfkit/core/PDFFileDigest.h"
#include "tabwin/TabStripModel.h"

#include "document/ZVPage.h"
#include "pdfview/VQOverlayView.h"
#include "pdfview/ZVPDFView.h"

#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

using namespace shelltest;

namespace {

class FileChangeWatchTest : public ShellTest {
protected:
    // Another program saves a version of `pages` pages the way most do: a new file renamed over
    // the old one.
    void replaceByRename(const QString& path, int pages)
    {
        QFile fresh(path + ".fresh");
        ASSERT_TRUE(fresh.open(QIODevice::WriteOnly));
        fresh.write(pdfOfPages(pages));
        fresh.close();
        ASSERT_EQ(std::rename(QFile::encodeName(fresh.fileName()).constData(), QFile::encodeName(path).constData()), 0);
    }
    // Another program writes its version into the file itself (cp, a truncating editor).
    void rewriteInPlace(const QString& path, int pages)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(file.write(pdfOfPages(pages)) > 0);
    }
    static QByteArray pdfOfPages(int pages)
    {
        std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
        QByteArray kids;
        for (int i = 0; i < pages; ++i)
            kids += QByteArray::number(i + 3) + " 0 R ";
        objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
        for (int i = 0; i < pages; ++i)
            objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>");
        return zvtest::assemblePDF(objects);
    }
};

TEST_F(FileChangeWatchTest, AWindowComingForwardAsksOncePerChangeAndReloadShowsTheOtherVersion)
{
    FileChangeWatch::install();
    PDFWindowController* window = newWindow();
    PDFContents* contents = window->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true);
    drainEvents();
    const auto opened = contents->primaryPDFView()->zvDocument();
    ASSERT_TRUE(opened);
    ScriptedAlerts alerts;

    // Nothing changed: nothing is asked.
    FileChangeWatch::checkDocumentsOf(window);
    drainEvents();
    EXPECT_TRUE(alerts.shown.empty());

    replaceByRename(pdfFile("a.pdf"), 4);
    alerts.answers = {3}; // Cancel
    FileChangeWatch::checkDocumentsOf(window);
    drainEvents();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].buttons, (QStringList{"Reload", "Save As\u2026", "Overwrite", "Cancel"}));
    EXPECT_TRUE(alerts.shown[0].messageText.contains("a.pdf"));
    // The same change is not asked about again.
    FileChangeWatch::checkDocumentsOf(window);
    drainEvents();
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(contents->primaryPDFView()->zvDocument(), opened);

    // A new change is; Reload (with no changes here, nothing to confirm) shows the new version.
    replaceByRename(pdfFile("a.pdf"), 5);
    alerts.answers = {0};
    FileChangeWatch::checkDocumentsOf(window);
    drainEvents();
    ASSERT_EQ(alerts.shown.size(), 2u);
    const auto reloaded = contents->primaryPDFView()->zvDocument();
    ASSERT_TRUE(reloaded);
    EXPECT_NE(reloaded, opened);
    EXPECT_EQ(reloaded->pageCount(), 5);
    EXPECT_EQ(reloaded->fileChange(), ZVFileChange::none);
}

TEST_F(FileChangeWatchTest, ReloadOfAChangedDocumentIsConfirmedAndSaveAsUsesTheSavePanel)
{
    FileChangeWatch::install();
    PDFWindowController* window = newWindow();
    PDFContents* contents = window->openPDFDocumentWithURL(pdfURL("b.pdf"), true, true);
    drainEvents();
    const auto document = contents->primaryPDFView()->zvDocument();
    ASSERT_TRUE(document);
    contents->setNumberOfChanges(PDFContents::Pane::primary, 2);
    replaceByRename(pdfFile("b.pdf"), 2);

    ScriptedAlerts alerts;
    ScriptedPanels panels;
    alerts.answers = {0, 1}; // Reload, then Cancel at the confirmation
    FileChangeWatch::checkDocumentsOf(window);
    drainEvents();
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_EQ(alerts.shown[1].buttons, (QStringList{"Reload", "Cancel"}));
    EXPECT_EQ(contents->primaryPDFView()->zvDocument(), document);
    EXPECT_EQ(document->numberOfChanges(), 2);

    // Asked again only for a new change; this time: Save As…
    replaceByRename(pdfFile("b.pdf"), 3);
    const QUrl mine = QUrl::fromLocalFile(folder() + "/mine.pdf");
    panels.answers = {mine};
    alerts.answers = {1};
    FileChangeWatch::checkDocumentsOf(window);
    drainEvents();
    ASSERT_EQ(panels.saveRequests.size(), 1u);
    EXPECT_EQ(panels.saveRequests[0].allowedFileTypes, (QStringList{"pdf", "PDF"}));
    // The chosen file is the document's once it has been written.
    EXPECT_TRUE(QTest::qWaitFor([&] { return document->fileURL() == mine; }, 20000));
    EXPECT_TRUE(QFileInfo(mine.toLocalFile()).isFile());
}

struct ClosingCase {
    const char* name;
    // The answer to the question before closing, and to the save panel it may open.
    int answer;
    const char* chosenFile;
    bool closes;
    // Where the changes go: nowhere (empty), the document's file or the chosen one.
    const char* savedInto;
    // The other program writes into the file itself rather than renaming its own over it.
    bool inPlace = false;
};

class ClosingAChangedFile : public FileChangeWatchTest, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(ClosingAChangedFile, IsAskedAboutWhileTheTabCanStillStay)
{
    const ClosingCase& c = GetParam();
    FileChangeWatch::install();
    zvtest::RecordingSaver saves(zvtest::RecordingSaver::Mode::takesEverySave);
    std::vector<ZVFileChange> changesAtHandOver;
    saves.onHandOver = [&](const zvtest::RecordingSaver::Task& task) {
        changesAtHandOver.push_back(task.intoAnotherFile ? ZVFileChange::none : task.document->fileChange());
    };
    PDFWindowController* window = newWindow();
    PDFContents* contents = window->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true);
    drainEvents();
    const auto document = contents->primaryPDFView()->zvDocument();
    ASSERT_TRUE(document);
    contents->setNumberOfChanges(PDFContents::Pane::primary, 2);
    if (c.inPlace) {
        // The document with changes reads a copy of its bytes from here on: every answer can
        // still write it.
        ASSERT_TRUE(PDFFileDigest::readsKeptFileBytes(*document));
        rewriteInPlace(pdfFile("a.pdf"), 4);
    } else {
        replaceByRename(pdfFile("a.pdf"), 4);
    }
    // Saved without a prompt otherwise, this one asks.
    EXPECT_TRUE(contents->hasChangesToPromptUser());

    ScriptedAlerts alerts;
    ScriptedPanels panels;
    alerts.answers = {c.answer};
    if (c.chosenFile)
        panels.answers = {*c.chosenFile ? QUrl::fromLocalFile(folder() + "/" + c.chosenFile) : QUrl()};
    QPointer<PDFContents> tab(contents);
    EXPECT_EQ(window->tabStripModel()->closeTabContentsAtIndex(0), c.closes);
    drainEvents();

    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].buttons, (QStringList{"Save As\u2026", "Overwrite", "Don't Save", "Cancel"}));
    EXPECT_TRUE(alerts.shown[0].messageText.contains("a.pdf"));
    if (!c.closes) {
        ASSERT_TRUE(tab);
        EXPECT_EQ(window->tabStripModel()->count(), 1);
        EXPECT_EQ(contents->primaryPDFView()->zvDocument(), document);
        EXPECT_EQ(document->numberOfChanges(), 2);
        EXPECT_EQ(contents->title(), QStringLiteral("* a"));
        // The window coming forward after the question does not ask about the same change.
        FileChangeWatch::checkDocumentsOf(window);
        drainEvents();
        EXPECT_EQ(alerts.shown.size(), 1u);
    }
    if (!*c.savedInto) {
        EXPECT_TRUE(saves.tasks.empty());
        return;
    }
    ASSERT_EQ(saves.tasks.size(), 1u);
    EXPECT_EQ(saves.tasks[0].document, document);
    EXPECT_EQ(saves.tasks[0].url, QUrl::fromLocalFile(folder() + "/" + c.savedInto));
    // Written without asking again.
    EXPECT_EQ(changesAtHandOver[0], ZVFileChange::none);
}

INSTANTIATE_TEST_SUITE_P(
    PDFContents, ClosingAChangedFile,
    ::testing::Values(ClosingCase{"Cancel", 3, nullptr, false, ""}, ClosingCase{"DontSave", 2, nullptr, true, ""},
                      ClosingCase{"Overwrite", 1, nullptr, true, "a.pdf"},
                      ClosingCase{"SaveAs", 0, "mine.pdf", true, "mine.pdf"},
                      ClosingCase{"SaveAsCancelledInThePanel", 0, "", false, ""},
                      ClosingCase{"OverwriteARewriteInPlace", 1, nullptr, true, "a.pdf", true},
                      ClosingCase{"SaveAsAfterARewriteInPlace", 0, "mine.pdf", true, "mine.pdf", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileChangeWatchTest, AClickOnTheRibbonBookmarksAPageOfTheReloadedDocument)
{
    FileChangeWatch::install();
    PDFWindowController* window = newWindow();
    PDFContents* contents = window->openPDFDocumentWithURL(pdfURL("c.pdf"), true, true);
    drainEvents();
    ZVPDFView* view = contents->primaryPDFView();
    const auto opened = view->zvDocument();
    ASSERT_TRUE(opened);
    const auto clickRibbon = [view](const std::shared_ptr<PDFPage>& page) {
        view->goToPage(page);
        drainEvents();
        const QSizeF size = page->boundsForBox(view->displayBox()).size();
        const QPointF onRibbon = view->convertPointFromPage(QPointF(size.width() - 20, size.height() - 8), page.get());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onRibbon.toPoint());
        drainEvents();
    };
    // A bookmark made before the other program's change.
    clickRibbon(opened->pageAtIndex(1));
    ASSERT_TRUE(opened->bookmarkFor(opened->pageAtIndex(1)));

    // The other program's version is the same text, written anew (with a byte of its own: the
    // very same bytes would be no change).
    const QString path = pdfFile("c.pdf");
    ASSERT_FALSE(zvtest::copyFixture(QStringLiteral("text.pdf"), path + ".fresh").isEmpty());
    {
        QFile fresh(path + ".fresh");
        ASSERT_TRUE(fresh.open(QIODevice::Append));
        fresh.write("\n% written anew\n");
    }
    ASSERT_EQ(std::rename(QFile::encodeName(path + ".fresh").constData(), QFile::encodeName(path).constData()), 0);
    ScriptedAlerts alerts;
    alerts.answers = {0, 0}; // Reload, and drop the changes made here
    FileChangeWatch::checkDocumentsOf(window);
    drainEvents();
    ASSERT_GE(alerts.shown.size(), 1u);
    const auto reloaded = view->zvDocument();
    ASSERT_TRUE(reloaded);
    ASSERT_NE(reloaded, opened);

    const auto page = reloaded->pageAtIndex(0);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    clickRibbon(page);
    EXPECT_TRUE(reloaded->bookmarkFor(page));
    EXPECT_TRUE(dynamic_cast<ZVPage&>(*page).isBookmarked());
    EXPECT_FALSE(opened->bookmarkFor(opened->pageAtIndex(0)));
    // The ribbon shown over the page is the reloaded page's.
    VQOverlayView* overlay = view->overlayForPage(page.get());
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->page(), page);
    EXPECT_EQ(reloaded->pdfView(), view);
}

} // namespace

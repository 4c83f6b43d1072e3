#pragma once

#include "../shell/ShellTestSupport.h"

#include "pageseditor/PagesEditorPanels.h"

#include <QStringList>

#include <vector>

class PDFCollectionView;
class PDFContents;
class PDFPagesEditor;
class PDFWindowController;
class ZVPDFView;

namespace pagestest {

// A document window whose tab shows a corpus file in the pages editor, with its dialogs answered
// from a script.
class PagesEditorTest : public shelltest::ShellTest {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    QString testFolder() const { return folder(); }
    // What the dialogs were asked and will answer.
    int confirmations = 0;
    bool confirmAnswer = true;
    QStringList reports;
    QList<QUrl> filesToChoose;
    QUrl saveURL;
    QString proposedName;
    QString proposedFolder;
    QList<QUrl> revealed;

protected:
    // A corpus file copied into the test's folder.
    QString corpusCopy(const QString& corpusName, const QString& name);
    // Opens `path` in a new tab of the window and enters the pages editor from the toolbar.
    PDFContents* openInEditor(const QString& path);
    PDFPagesEditor* editor() const;
    PDFCollectionView* primaryGrid() const;
    PDFCollectionView* secondaryGrid() const;
    // Shows `path` in the tab's second view, beside the first.
    void showSecond(const QString& path);

    // The first line of each page's text and its rotation, as the document holds them now.
    static QStringList pageTitles(ZVPDFView* view);
    static std::vector<int> rotations(ZVPDFView* view);
    // The same read back from a file by pdftotext and qpdf.
    static QStringList pageTitlesOfFile(const QString& path);
    static std::vector<int> rotationsOfFile(const QString& path);
    static int annotationCountOfFile(const QString& path, int page);
    static bool qpdfChecks(const QString& path);
    // Saves the view's document through the program's saver and waits for the write.
    static bool saveAndWait(ZVPDFView* view);

    PDFWindowController* window = nullptr;
    PDFContents* contents = nullptr;

private:
    PagesEditorPanels m_previousPanels;
};

} // namespace pagestest

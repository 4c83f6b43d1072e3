/*
 * Drives the pages editor through a real document window and checks what comes out. The editor's
 * dialogs are replaced by hooks that answer from the fixture's fields and record what they were
 * asked. openInEditor sets `contents`, on which the editor, its grids and showSecond all depend,
 * so it has to come first in a test. Results can be read twice: from the live document, and from
 * the written file through pdfinfo, pdftotext and qpdf, which share no state with the program.
 */
#include "PagesEditorTestSupport.h"

#include "QpdfObjects.h"
#include "TestSupport.h"
#include "document/PDFSavingService.h"
#include "document/ZVDocument.h"
#include "pageseditor/PDFPagesEditor.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfview/ZVPDFView.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "shell/bars/PDFContentsConainer.h"
#include "shell/bars/PDFMainToolbar.h"

#include <QAbstractButton>
#include <QMainWindow>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace shelltest;

namespace pagestest {

void PagesEditorTest::SetUp()
{
    ShellTest::SetUp();
    // A reference to the shared hooks, so the copy has to be taken before they are overwritten.
    // The new ones capture this fixture and must not outlive it; TearDown puts the old ones back.
    PagesEditorPanels& panels = PagesEditorPanels::current();
    m_previousPanels = panels;
    panels.confirm = [this](const QString&, const QString&, const QString&) {
        ++confirmations;
        return confirmAnswer;
    };
    panels.report = [this](const QString& message, const QString&) { reports.append(message); };
    panels.chooseFiles = [this](const QString&, const QString&) { return filesToChoose; };
    // The suggested path is kept as name and folder, so a test can check either alone.
    panels.chooseSaveURL = [this](const QString& suggestedPath) {
        proposedName = QFileInfo(suggestedPath).fileName();
        proposedFolder = QFileInfo(suggestedPath).absolutePath();
        return saveURL;
    };
    panels.reveal = [this](const QUrl& url) { revealed.append(url); };
    window = newWindow();
    window->window()->resize(1300, 950);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
}

void PagesEditorTest::TearDown()
{
    PagesEditorPanels::current() = m_previousPanels;
    ShellTest::TearDown();
}

QString PagesEditorTest::corpusCopy(const QString& corpusName, const QString& name)
{
    const QString path = QDir(folder()).filePath(name);
    EXPECT_FALSE(zvtest::copyFixture(zvtest::corpusPath(corpusName), path).isEmpty()) << qPrintable(corpusName);
    // Adds owner write permission to whatever the copy has, since tests save over it.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
    return path;
}

PDFContents* PagesEditorTest::openInEditor(const QString& path)
{
    contents = window->openPDFDocumentWithURL(QUrl::fromLocalFile(path), true, true);
    EXPECT_TRUE(contents);
    // An ASSERT cannot be used in a function that returns a value, hence the expectation and the
    // explicit return.
    if (!contents)
        return nullptr;
    drainEvents();
    QAbstractButton* button = contents->contentsContainer()->mainToolbar()->pagesEditorButton();
    QTest::mouseClick(button, Qt::LeftButton);
    drainEvents();
    return contents;
}

PDFPagesEditor* PagesEditorTest::editor() const
{
    // Null before openInEditor and after a test has cleared `contents`, as one that closes its tab
    // does; the grids are then null too.
    return contents ? contents->contentsContainer()->pagesEditor() : nullptr;
}

PDFCollectionView* PagesEditorTest::primaryGrid() const
{
    return editor() ? editor()->primaryCollectionView() : nullptr;
}

PDFCollectionView* PagesEditorTest::secondaryGrid() const
{
    return editor() ? editor()->secondaryCollectionView() : nullptr;
}

void PagesEditorTest::showSecond(const QString& path)
{
    // `contents` is used unchecked, so openInEditor must have succeeded.
    contents->setSplitMode(PDFSplitViewMode::horizontal);
    contents->secondaryPDFView()->loadDocument(QUrl::fromLocalFile(path));
    drainEvents();
}

QStringList PagesEditorTest::pageTitles(ZVPDFView* view)
{
    QStringList titles;
    auto document = view->document();
    // A view with no document gives an empty list. A page with no text still adds an empty title,
    // which keeps list positions equal to page indexes.
    for (int i = 0; document && i < document->pageCount(); ++i)
        titles.append(document->pageAtIndex(i)->string().section(QLatin1Char('\n'), 0, 0).trimmed());
    return titles;
}

std::vector<int> PagesEditorTest::rotations(ZVPDFView* view)
{
    std::vector<int> result;
    auto document = view->document();
    for (int i = 0; document && i < document->pageCount(); ++i)
        result.push_back(document->pageAtIndex(i)->rotation());
    return result;
}

QStringList PagesEditorTest::pageTitlesOfFile(const QString& path)
{
    QStringList titles;
    QString info;
    zvtest::runTool(QStringLiteral("pdfinfo"), {path}, &info);
    // From "Pages:   9" and the lines after it, this takes what follows the label, trims it and
    // keeps the first line: 9. Without the label the count is 0 and the list stays empty.
    const int pages = info.section(QStringLiteral("Pages:"), 1).trimmed().section(QLatin1Char('\n'), 0, 0).toInt();
    for (int i = 1; i <= pages; ++i) {
        QString text;
        zvtest::runTool(QStringLiteral("pdftotext"),
                        {QStringLiteral("-f"), QString::number(i), QStringLiteral("-l"), QString::number(i), path,
                         QStringLiteral("-")},
                        &text);
        // Trimming before the split drops blank lines at the top and the form feed that ends a
        // page.
        titles.append(text.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed());
    }
    return titles;
}

namespace {

QJsonObject qpdfJson(const QString& path)
{
    QProcess qpdf;
    // Warnings on standard error would break the JSON if the channels were merged.
    qpdf.setProcessChannelMode(QProcess::SeparateChannels);
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--json"), path});
    qpdf.waitForFinished(60000);
    return QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object();
}

QJsonObject objectOf(const QJsonObject& json, const QString& ref)
{
    // The second element of the "qpdf" array maps keys to objects: reference "3 0 R" is found
    // under "obj:3 0 R". A missing step gives an empty object.
    const QJsonObject objects = json.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
    return objects.value(QStringLiteral("obj:") + ref).toObject().value(QStringLiteral("value")).toObject();
}

} // namespace

std::vector<int> PagesEditorTest::rotationsOfFile(const QString& path)
{
    std::vector<int> result;
    const QJsonObject json = qpdfJson(path);
    for (const QJsonValue& page : json.value(QStringLiteral("pages")).toArray()) {
        const QJsonObject dict = objectOf(json, page.toObject().value(QStringLiteral("object")).toString());
        // Only the page's own dictionary is read; without /Rotate there the page counts as 0.
        result.push_back(dict.value(QStringLiteral("/Rotate")).toInt(0));
    }
    return result;
}

int PagesEditorTest::annotationCountOfFile(const QString& path, int page)
{
    const annottest::QpdfObjects objects(path);
    int count = 0;
    // Popups are left out, so a note with its popup window counts once.
    for (const QJsonObject& annotation : objects.annotations(page))
        if (annotation.value(QStringLiteral("/Subtype")).toString() != QStringLiteral("/Popup"))
            ++count;
    return count;
}

bool PagesEditorTest::qpdfChecks(const QString& path)
{
    QString out;
    const int status = zvtest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &out);
    // qpdf exits with 0 for a sound file and 3 when it has only warnings; errors give 2.
    return status == 0 || status == 3;
}

bool PagesEditorTest::saveAndWait(ZVPDFView* view)
{
    auto document = view->zvDocument();
    if (!document)
        return false;
    PDFSavingService& saver = PDFSavingService::shared();
    // Connected before save() starts, so the first recorded signal is the first finish after it.
    // Its second argument carries the outcome. A save that does not start, or takes over 60
    // seconds, counts as failed too.
    QSignalSpy finished(&saver, &PDFSavingService::taskDidFinish);
    if (!document->save())
        return false;
    if (!finished.wait(60000))
        return false;
    return !finished.first().at(1).value<ZVSaveFailure>().isFailure();
}

} // namespace pagestest

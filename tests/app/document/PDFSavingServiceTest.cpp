/*
 * Tests background saving from the moment a document is handed over until its file is replaced,
 * and then the atomic file write by itself. The fixture installs its own service as the save
 * handler, so ZVDocument::save() becomes a task there; a test edits a document, waits until the
 * service is idle, and judges the collected finish signals, the document's change counts and the
 * file as qpdf, pdftotext or a second document reads it. Where a write has to be under way at a
 * known moment, WriteGate holds it through the service's write hook. The AtomicFileWrite tests use
 * no service and call ZVWriteFileAtomically directly.
 */
#include "SavingTestSupport.h"

#include "document/ZVAtomicFileWrite.h"
#include "document/ZVDocumentNotifications.h"
#include "support/ZVXAttr.h"

#include "TestSupport.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFAnnotationText.h"
#include "pdfkit/core/PDFOutline.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSemaphore>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include "QtPrinters.h"

using namespace documenttest;
using namespace savetest;

namespace {

// Handed to a save through setXattrItemsToSave() and read back from the file with ZVGetXAttr(), so
// both sides have to use the same name.
const QString kLastPosition = QStringLiteral("com.Morvantide.PDFView.LastPosition");

// A service of the test's own, receiving ZVDocument::save() while the test runs.
class SavingServiceTest : public ::testing::Test {
protected:
    // Installing the service is what makes save() on a document reach it; the connection is made
    // before a test can add a task, so no result is missed.
    void SetUp() override
    {
        service = std::make_unique<PDFSavingService>();
        service->installAsSaveHandler();
        QObject::connect(service.get(), &PDFSavingService::taskDidFinish,
                         [this](const QUrl& url, const ZVSaveFailure& failure) {
                             // A success is recorded with an empty text and a failure with its
                             // reason, which is how finishedFor() tells them apart.
                             finished.push_back({url, failure.text()});
                         });
    }
    // Runs also after an ASSERT has ended a test early, when saves may still be under way: the
    // service is destroyed only after the wait, while the folder, the view and the list of results
    // still exist.
    void TearDown() override
    {
        EXPECT_TRUE(waitUntilIdle(*service));
        service.reset();
    }

    // The expectation records a failed opening but does not stop the test, and the null pointer is
    // returned, so a test that cannot go on without the document asserts it again.
    std::shared_ptr<ZVDocument> open(const QString& path)
    {
        auto document = ZVDocument::documentWithURL(QUrl::fromLocalFile(path), &view);
        EXPECT_TRUE(document) << path.toStdString();
        return document;
    }
    // Counts attempts and not documents: a save that is tried three times and fails each time
    // gives 3 with failed set to true. The comparison with failed keeps empty texts when it is
    // false and non-empty ones when it is true.
    int finishedFor(const QString& path, bool failed = false) const
    {
        int n = 0;
        for (const auto& [url, error] : finished)
            n += url.toLocalFile() == path && error.isEmpty() != failed;
        return n;
    }

    std::unique_ptr<QTemporaryDir> dir = makeTempDir();
    FlaggedView view;
    // No other saver while the test's service is at work; the one before is back after it.
    zvtest::ScopedSaveHandler noOtherSaver{nullptr};
    std::unique_ptr<PDFSavingService> service;
    std::vector<std::pair<QUrl, QString>> finished;
};

// Changes of several kinds go into one save: bookmarks, a rotation and an extended attribute. An
// attribute set by another program beforehand has to outlive the replacement of the file.
TEST_F(SavingServiceTest, SavesBookmarksRotationAndAttributesInTheBackground)
{
    const QString path = copyFixture("outline.pdf", dir->path(), "book.pdf");
    ASSERT_TRUE(ZVSetXAttr(QUrl::fromLocalFile(path), "org.example.other-program", "keep me").ok());
    auto document = open(path);
    const QStringList visibleOutline = childLabels(document->outlineRoot());
    // Added against page order, index 3 before index 0. The saved folder is expected in page
    // order, so First with page position 1 comes before Last with position 4.
    document->addBookmarkWith(document->pageAtIndex(3), "Last");
    document->addBookmarkWith(document->pageAtIndex(0), "First");
    document->pageAtIndex(1)->setRotation(90);
    document->setNumberOfAnnotationChanges(2);
    document->setXattrItemsToSave({{kLastPosition, "position bytes"}});
    const qint64 changes = document->numberOfChanges();
    ASSERT_GT(changes, 0);

    EXPECT_TRUE(document->save());
    // The count moved into the task; the document is held until the write is over.
    EXPECT_EQ(document->numberOfChanges(), 0);
    // Looked at before the test waits for anything, while the service still has the task and can
    // find the document by its address.
    EXPECT_EQ(service->numberOfTasks(), 1);
    EXPECT_EQ(service->getDocumentByURL(QUrl::fromLocalFile(path)), document);
    EXPECT_EQ(childLabels(document->outlineRoot()), visibleOutline);
    ASSERT_TRUE(waitUntilIdle(*service));
    EXPECT_EQ(finishedFor(path), 1);
    EXPECT_EQ(service->getDocumentByURL(QUrl::fromLocalFile(path)), nullptr);
    EXPECT_EQ(document->numberOfChanges(), 0);
    EXPECT_EQ(childLabels(document->outlineRoot()), visibleOutline);

    QString check;
    EXPECT_TRUE(qpdfChecksClean(path, &check)) << check.toStdString();
    const QJsonArray outlines = qpdfOutlines(path);
    // The file has one top-level item more than the document shows: the bookmarks folder comes
    // first in the file and is left out of outlineRoot(). The first visible item is therefore at
    // index 1 here.
    ASSERT_EQ(outlines.size(), visibleOutline.size() + 1);
    const QJsonObject folder = outlines.first().toObject();
    EXPECT_EQ(folder.value("title").toString(), ZVBookmarksFolderLabel);
    const QJsonArray kids = folder.value("kids").toArray();
    ASSERT_EQ(kids.size(), 2);
    EXPECT_EQ(kids[0].toObject().value("title").toString(), "First");
    EXPECT_EQ(kids[0].toObject().value("destpageposfrom1").toInt(), 1);
    EXPECT_EQ(kids[1].toObject().value("title").toString(), "Last");
    EXPECT_EQ(kids[1].toObject().value("destpageposfrom1").toInt(), 4);
    EXPECT_EQ(outlines[1].toObject().value("title").toString(), visibleOutline.first());

    // Both attributes are read from the new file: one the save was asked to write, the other had
    // to be carried over from the file it replaced.
    EXPECT_EQ(ZVGetXAttr(QUrl::fromLocalFile(path), kLastPosition), QByteArray("position bytes"));
    EXPECT_EQ(ZVGetXAttr(QUrl::fromLocalFile(path), "org.example.other-program"), QByteArray("keep me"));

    // Read back by a new document, as the next session would.
    FlaggedView otherView;
    auto reopened = ZVDocument::documentWithURL(QUrl::fromLocalFile(path), &otherView);
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->bookmarks()->size(), 2u);
    EXPECT_EQ(reopened->bookmarks()->at(0)->title(), QString("First"));
    EXPECT_EQ(reopened->bookmarks()->at(1)->page()->pageIndex(), 3);
    EXPECT_TRUE(isFlagged(reopened->pageAtIndex(3)));
    EXPECT_EQ(reopened->pageAtIndex(1)->rotation(), 90);
    EXPECT_EQ(childLabels(reopened->outlineRoot()), visibleOutline);
}

// Putting the written file in place and writing the reading position into its attributes move its
// status-change time: the document still knows the file as the one it wrote, so the next save
// tells it unchanged from its status alone, without reading all of it on the main thread, and
// another program's change is still noticed.
TEST_F(SavingServiceTest, TheFileAsTheSaveLeftItIsTheOneTheDocumentKnows)
{
    const QString path = copyFixture("outline.pdf", dir->path(), "book.pdf");
    auto document = open(path);
    document->addBookmarkWith(document->pageAtIndex(1), "Mark");
    document->setXattrItemsToSave({{kLastPosition, "position bytes"}});
    ASSERT_TRUE(document->save());
    ASSERT_TRUE(waitUntilIdle(*service));
    ASSERT_EQ(finishedFor(path), 1);
    ASSERT_EQ(ZVGetXAttr(QUrl::fromLocalFile(path), kLastPosition), QByteArray("position bytes"));
    // Compares what the document remembers with a fresh look at the path. An identity taken before
    // the last step that touches the file would differ here.
    EXPECT_EQ(document->knownFileIdentity(), ZVFileIdentity::ofPath(path));
    EXPECT_EQ(document->fileChange(), ZVFileChange::none);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("% another program was here\n");
    file.close();
    EXPECT_EQ(document->fileChange(), ZVFileChange::replaced);
}

// A file whose page tree is damaged: a square added to its first page is saved into the file, or
// the save fails with a reason, the file keeps its bytes and the change stays to be saved.
TEST_F(SavingServiceTest, ADamagedPageTreeIsSavedWithTheSquareOrKeptAsItWas)
{
    // The objects are numbered from 1 in the order of the list: the catalog is 1, the page tree 2
    // and the two pages 3 and 4, which is what the references in these strings rely on.
    const QByteArray catalog = "<< /Type /Catalog /Pages 2 0 R >>";
    const QByteArray pages = "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>";
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";
    // In the first case the page that gets the square names the catalog as its parent. In the
    // second the square goes to a sound page, while the other page's dictionary ends in a wrong
    // bracket; the flag says whether the save is expected to succeed.
    const struct {
        const char* name;
        std::vector<QByteArray> objects;
        bool saved;
    } cases[] = {
        {"parent is the catalog",
         {catalog, pages, "<< /Type /Page /Parent 1 0 R /MediaBox [0 0 200 200] >>", page},
         true},
        {"page dictionary with a flipped byte",
         {catalog, pages, page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >)"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir->filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        const QByteArray bytes = zvtest::assemblePDF(c.objects);
        {
            // The block ends the QFile's life, which writes out its buffer and closes it before
            // the document opens the same path.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        auto document = open(path);
        ASSERT_TRUE(document);
        document->pageAtIndex(0)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(60, 60, 80, 50)));
        document->setNumberOfAnnotationChanges(1);
        ASSERT_TRUE(document->save());
        ASSERT_TRUE(waitUntilIdle(*service));
        QString output;
        zvtest::runTool("qpdf", {"--json", path}, &output);
        if (c.saved) {
            EXPECT_EQ(finishedFor(path), 1)
                << (finished.empty() ? std::string() : finished.back().second.toStdString());
            EXPECT_TRUE(output.contains("\"/Square\"")) << output.toStdString();
        } else {
            EXPECT_GE(finishedFor(path, true), 1); // the service tries again before giving up
            ASSERT_FALSE(finished.empty());
            EXPECT_FALSE(finished.back().second.isEmpty());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), bytes);
            // Handing over had set the count to 0; after the failure the change is back with the
            // document.
            EXPECT_EQ(document->numberOfChanges(), 1);
        }
        // Without this, the checks on finished.back() and on an empty list could be met by a
        // result of the case before.
        finished.clear();
    }
}

// A page whose /Type a flipped bit made /Type0 /Page: MuPDF shows it, but no file written from the
// document read back while the page was not named a page, so every save was refused and the
// changes could go nowhere. The document is written whole, as it was shown, and a second reader
// finds every page, its text and the new square.
TEST_F(SavingServiceTest, ADamagedFileIsWrittenWholeAsItWasShown)
{
    const QString path = dir->filePath(QStringLiteral("damaged.pdf"));
    ASSERT_FALSE(zvtest::copyFixture("../fuzz/regressions/page-flip.684213370.qpdf-leading-junk.pdf", path).isEmpty());
    // Whatever mode the copy came with, its owner can read and write it from here on.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    auto document = open(path);
    ASSERT_TRUE(document);
    const int pages = document->pageCount();
    ASSERT_EQ(pages, 30);
    QStringList shown;
    // Taken before the edit, as the text to compare with the saved file. Both sides are trimmed,
    // since pdftotext ends each page with a form feed that the document's own text need not have.
    for (int i = 0; i < pages; ++i)
        shown << document->pageAtIndex(i)->string().trimmed();
    document->pageAtIndex(0)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(60, 60, 80, 50)));
    document->setNumberOfAnnotationChanges(1);
    ASSERT_TRUE(document->save());
    ASSERT_TRUE(waitUntilIdle(*service));
    ASSERT_EQ(finishedFor(path), 1) << (finished.empty() ? std::string() : finished.back().second.toStdString());
    EXPECT_EQ(document->numberOfChanges(), 0);

    QString check;
    EXPECT_TRUE(qpdfChecksClean(path, &check)) << check.toStdString();
    QString json;
    zvtest::runTool("qpdf", {"--json", path}, &json);
    // Exactly one: writing the whole document must neither lose the new square nor write it twice.
    EXPECT_EQ(json.count(QStringLiteral("\"/Square\"")), 1);
    for (int i = 0; i < pages; ++i) {
        QString text;
        // Page numbers on the pdftotext command line start at 1, so index 0 is asked for as page
        // 1, and the same number as first and last page limits the output to that page.
        const QString page = QString::number(i + 1);
        EXPECT_EQ(zvtest::runTool("pdftotext", {"-q", "-f", page, "-l", page, path, "-"}, &text), 0);
        EXPECT_EQ(text.trimmed(), shown[i]) << "page " << i + 1;
    }
}

// Each case unlocks a copy, adds one bookmark and saves, then checks from outside that the file
// still needs a password and that its user password opens it.
TEST_F(SavingServiceTest, AFileOpenedWithItsPasswordIsSavedStillEncrypted)
{
    const struct {
        const char* file;
        // This is the password the saved file is tested with, whichever one was typed. In the last
        // case the document is opened with master, and view must still open the result.
        const char* userPassword;
        const char* passwordTyped;
    } cases[] = {
        {"qpdf-enc-R2_V1_U=view_O=master.pdf", "view", "view"},
        {"qpdf-enc-R3_V2_U=view_O=master.pdf", "view", "view"},
        {"qpdf-c-r4.pdf", "user2", "user2"},
        {"qpdf-enc-XI-R6_V5_U=view_O=master.pdf", "view", "view"},
        {"qpdf-enc-XI-R6_V5_U=view_O=master.pdf", "view", "master"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " opened with " + c.passwordTyped);
        const QString source = zvtest::corpusPath(c.file);
        const QString path = dir->path() + "/locked.pdf";
        ASSERT_FALSE(zvtest::copyFixture(source, path).isEmpty());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

        auto document = open(path);
        ASSERT_TRUE(document);
        ASSERT_TRUE(document->isLocked());
        EXPECT_TRUE(document->bookmarks() && document->bookmarks()->empty());
        // A wrong password has to leave the document locked but usable, as the right one is tried
        // on the same object next.
        EXPECT_FALSE(document->unlockWithPassword("not it"));
        ASSERT_TRUE(document->unlockWithPassword(c.passwordTyped));
        ASSERT_EQ(document->pageCount(), 30);
        // The outline became readable with the pages: the bookmarks are read from it then.
        EXPECT_TRUE(document->bookmarks() && document->bookmarks()->empty());
        ASSERT_TRUE(document->addBookmarkWith(document->pageAtIndex(4), "Five"));
        ASSERT_TRUE(document->save());
        ASSERT_TRUE(waitUntilIdle(*service));
        ASSERT_EQ(finishedFor(path), 1) << (finished.empty() ? std::string() : finished.back().second.toStdString());
        // All cases use the same path, so a result left in the list would make finishedFor()
        // return 2 in the second case.
        finished.clear();

        QString output;
        // qpdf ends this query with 0 when the file needs a password that was not given, and with
        // another status when the file is not encrypted.
        EXPECT_EQ(zvtest::runTool("qpdf", {"--requires-password", path}, &output), 0) << "still encrypted";
        EXPECT_EQ(
            zvtest::runTool("qpdf", {"--password=" + QString::fromLatin1(c.userPassword), "--check", path}, &output), 0)
            << output.toStdString();
        EXPECT_TRUE(output.contains("No syntax or stream encoding errors")) << output.toStdString();
        // The counterpart of the check above: a file that any password opened would pass that one
        // too.
        EXPECT_NE(zvtest::runTool("qpdf", {"--password=wrong", "--check", path}, &output), 0);

        FlaggedView otherView;
        auto reopened = ZVDocument::documentWithURL(QUrl::fromLocalFile(path), &otherView);
        ASSERT_TRUE(reopened);
        ASSERT_TRUE(reopened->isLocked());
        ASSERT_TRUE(reopened->unlockWithPassword(c.userPassword));
        ASSERT_EQ(reopened->bookmarks()->size(), 1u);
        EXPECT_EQ(reopened->bookmarks()->at(0)->title(), QString("Five"));
        EXPECT_TRUE(isFlagged(reopened->pageAtIndex(4)));
        // For a document without visible outline items value(0) gives an empty string, so the
        // comparison holds there as well.
        EXPECT_FALSE(ZVBookmarksFolderLabel == childLabels(reopened->outlineRoot()).value(0))
            << "the folder left the visible outline when it was read";
    }
}

// While it is set, every whole write of an encrypted document is encrypted anew.
struct FreshEncryption {
    // The switch is static in PDFDocument and so affects all documents. The destructor turns it
    // off also when an ASSERT leaves the test early; it does not restore an earlier state, so two
    // of these must not overlap.
    FreshEncryption() { PDFDocument::setFreshEncryptionForTesting(true); }
    ~FreshEncryption() { PDFDocument::setFreshEncryptionForTesting(false); }
};

// A save that has to encrypt the file anew cannot keep the author's owner password: the user is
// told, once however often the document is saved, and the file still opens with its password. A
// save that keeps the file's encryption tells nothing.
TEST_F(SavingServiceTest, AnOwnerPasswordThatCannotBeKeptIsToldOnce)
{
    const struct {
        const char* name;
        bool encryptedAnew;
    } cases[] = {{"kept", false}, {"encrypted anew", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = copyFixture("encrypted.pdf", dir->path(), c.encryptedAnew ? "anew.pdf" : "kept.pdf");
        auto document = open(path);
        ASSERT_TRUE(document);
        ASSERT_TRUE(document->unlockWithPassword("user"));
        // Filled only for the second case. Being local to the loop body, it turns the switch off
        // again at the end of that case.
        std::optional<FreshEncryption> fresh;
        if (c.encryptedAnew)
            fresh.emplace();
        // A new one for each case, so that the alerts counted below belong to this file alone.
        ScriptedAlerts alerts;
        // Two edits and two saves of one document: a warning shown at each save would give two
        // alerts, where exactly one is expected.
        for (const int page : {1, 2}) {
            ASSERT_TRUE(
                document->addBookmarkWith(document->pageAtIndex(page), QStringLiteral("Page %1").arg(page + 1)));
            ASSERT_TRUE(document->save());
            ASSERT_TRUE(waitUntilIdle(*service));
        }
        ASSERT_EQ(finishedFor(path), 2) << (finished.empty() ? std::string() : finished.back().second.toStdString());
        finished.clear();

        QString output;
        EXPECT_EQ(zvtest::runTool("qpdf", {"--requires-password", path}, &output), 0) << "still encrypted";
        zvtest::runTool("qpdf", {"--password=user", "--show-encryption", path}, &output);
        EXPECT_TRUE(output.contains("Supplied password is user password")) << output.toStdString();
        zvtest::runTool("qpdf", {"--password=owner", "--show-encryption", path}, &output);
        // The old owner password must still be recognised when the encryption was kept, and must
        // not be when the file was encrypted anew.
        EXPECT_EQ(output.contains("Supplied password is owner password"), !c.encryptedAnew) << output.toStdString();
        FlaggedView otherView;
        auto reopened = ZVDocument::documentWithURL(QUrl::fromLocalFile(path), &otherView);
        ASSERT_TRUE(reopened);
        ASSERT_TRUE(reopened->unlockWithPassword("user"));
        EXPECT_EQ(reopened->bookmarks()->size(), 2u);

        if (!c.encryptedAnew) {
            EXPECT_TRUE(alerts.shown.empty());
            continue;
        }
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].style, ZVAlert::Style::warning);
        EXPECT_TRUE(alerts.shown[0].messageText.contains("anew.pdf")) << alerts.shown[0].messageText.toStdString();
        EXPECT_TRUE(alerts.shown[0].informativeText.contains("owner password"))
            << alerts.shown[0].informativeText.toStdString();
    }
}

// New annotations are added to a page that already has links, and the page is read back through a
// new document to see that old and new ones are both there.
TEST_F(SavingServiceTest, SavesAnnotationsBesideThoseTheFileHad)
{
    const QString path = copyFixture("links.pdf", dir->path(), "annotated.pdf");
    auto document = open(path);
    const auto page = document->pageAtIndex(0);
    QStringList typesBefore;
    for (const auto& annotation : page->annotations())
        typesBefore << annotation->type();
    ASSERT_TRUE(typesBefore.contains("Link"));

    auto square = std::make_shared<PDFAnnotationSquare>(QRectF(100, 100, 80, 40));
    square->setColor(Qt::red);
    page->addAnnotation(square);
    auto note = std::make_shared<PDFAnnotationText>(QRectF(300, 300, 24, 24));
    // The check mark lies outside Latin-1, so the text comes back unchanged only if the save
    // stores the contents in a Unicode form.
    note->setContents(QString::fromUtf8("Saved in the background ✓"));
    page->addAnnotation(note);
    document->addBookmarkWith(page, "Only page");
    document->setNumberOfAnnotationChanges(2);
    ASSERT_TRUE(document->save());
    ASSERT_TRUE(waitUntilIdle(*service));
    EXPECT_EQ(finishedFor(path), 1);

    QString check;
    EXPECT_TRUE(qpdfChecksClean(path, &check)) << check.toStdString();
    auto reopened = open(path);
    QStringList typesAfter;
    QString noteText;
    for (const auto& annotation : reopened->pageAtIndex(0)->annotations()) {
        typesAfter << annotation->type();
        if (annotation->type() == "Text")
            noteText = annotation->contents();
    }
    // Looks for the presence of each earlier type and not for its number; the new square, in
    // contrast, has to be there exactly once.
    for (const QString& type : typesBefore)
        EXPECT_TRUE(typesAfter.contains(type)) << type.toStdString();
    EXPECT_EQ(typesAfter.count("Square"), 1);
    EXPECT_EQ(noteText, QString::fromUtf8("Saved in the background ✓"));
    ASSERT_EQ(reopened->bookmarks()->size(), 1u);
}

// The document is marked as changed but has no bookmark. The save still writes the folder, with no
// children, and the reopened document shows neither a bookmark nor an outline item.
TEST_F(SavingServiceTest, AnEmptyListStillWritesTheFolderAndAFileWithNoOutlineGainsOne)
{
    const QString path = dir->path() + "/plain.pdf";
    ASSERT_TRUE(writePdfWithPages(path, 2));
    auto document = open(path);
    EXPECT_EQ(document->outlineRoot(), nullptr);
    document->setNumberOfOtherChanges(1);
    // Goes to the service directly instead of through save(); the result says whether the task was
    // accepted.
    ASSERT_TRUE(service->addTask(document));
    ASSERT_TRUE(waitUntilIdle(*service));

    const QJsonArray outlines = qpdfOutlines(path);
    ASSERT_EQ(outlines.size(), 1);
    EXPECT_EQ(outlines[0].toObject().value("title").toString(), ZVBookmarksFolderLabel);
    EXPECT_TRUE(outlines[0].toObject().value("kids").toArray().isEmpty());
    auto reopened = open(path);
    EXPECT_TRUE(reopened->bookmarks()->empty());
    EXPECT_EQ(childLabels(reopened->outlineRoot()), QStringList());
}

// Handing a document over clears its counts, and says so to whatever shows it as changed; the
// news of a page change (which has the sidebars read the whole page list again) only where pages
// changed.
TEST_F(SavingServiceTest, HandingOverTellsOfPageChangesOnlyWherePagesChanged)
{
    const struct {
        const char* name;
        qint64 annotations, pages, others;
        // The notifications expected from addTask(), in order. A change of the outline alone is
        // announced with the same name as a change of annotations.
        QStringList posted;
    } cases[] = {
        {"annotations", 2, 0, 0, {PDFView_DocumentAnnDidChange}},
        {"the outline", 0, 0, 1, {PDFView_DocumentAnnDidChange}},
        {"pages and annotations", 1, 1, 0, {PDFView_DocumentPageDidChange, PDFView_DocumentAnnDidChange}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = copyFixture("text.pdf", dir->path(), QStringLiteral("%1.pdf").arg(c.name));
        auto document = open(path);
        ASSERT_TRUE(document);
        document->setNumberOfAnnotationChanges(c.annotations);
        document->setNumberOfPageChanges(c.pages);
        document->setNumberOfOtherChanges(c.others);
        // Starts only after the counts are set, so that the log holds what addTask() posts and not
        // what the setters may have posted.
        NotificationLog log(kDocumentNotifications);
        ASSERT_TRUE(service->addTask(document));
        QStringList heard;
        for (const auto& entry : log.entries)
            if (entry.name == PDFView_DocumentAnnDidChange || entry.name == PDFView_DocumentPageDidChange)
                heard << entry.name;
        // Joining the names compares their number and order at once, and a failure prints readable
        // text.
        EXPECT_EQ(heard.join(' ').toStdString(), c.posted.join(' ').toStdString());
        EXPECT_EQ(document->numberOfChanges(), 0);
        ASSERT_TRUE(waitUntilIdle(*service));
        EXPECT_EQ(finishedFor(path), 1);
    }
}

// An empty address makes the document untitled. Both ways of saving must return false and leave
// the count at 3, since there is no task that could take the changes over.
TEST_F(SavingServiceTest, AnUntitledDocumentIsRefusedAndKeepsItsChanges)
{
    auto untitled = ZVDocument::documentWithURL(QUrl(), &view);
    untitled->setNumberOfAnnotationChanges(3);
    EXPECT_FALSE(service->addTask(untitled));
    EXPECT_FALSE(untitled->save());
    EXPECT_EQ(untitled->numberOfChanges(), 3);
    EXPECT_EQ(service->numberOfTasks(), 0);
}

// Tries both sides of the limit: 1000 pages still go to the fast executor, 1001 to the slow one.
// No change is counted on these documents, and addTask() accepts them all the same.
TEST_F(SavingServiceTest, PageCountChoosesTheExecutor)
{
    for (const int pages : {1000, 1001}) {
        const QString path = dir->path() + QString("/pages-%1.pdf").arg(pages);
        ASSERT_TRUE(writePdfWithPages(path, pages));
        auto document = open(path);
        ASSERT_TRUE(service->addTask(document));
        const bool slow = pages > 1000;
        EXPECT_EQ(service->slowExcutor().numberOfTasks(), slow ? 1 : 0) << pages;
        EXPECT_EQ(service->fastExcutor().numberOfTasks(), slow ? 0 : 1) << pages;
        EXPECT_EQ(document->isBigFile(), slow);
        ASSERT_TRUE(waitUntilIdle(*service));
    }
    EXPECT_EQ(service->fastExcutor().concurrency(), 3);
    EXPECT_EQ(service->slowExcutor().concurrency(), 1);
    // The thread pool behind each executor has to be as wide as the concurrency the executor
    // states, 3 and 1.
    EXPECT_EQ(service->fastExcutor().queue().maxThreadCount(), 3);
    EXPECT_EQ(service->slowExcutor().queue().maxThreadCount(), 1);
    EXPECT_EQ(service->fastExcutor().queue().objectName(), "ZV.SmallFileQueue");
    EXPECT_EQ(service->slowExcutor().queue().objectName(), "ZV.BigFileQueue");
}

// Holds the workers of chosen files until released, and watches how many write one file at once.
class WriteGate {
public:
    // The hook keeps a pointer to this gate and is not taken out again, so the service must be
    // idle before the gate is destroyed.
    explicit WriteGate(PDFSavingService& service)
    {
        service.setWriteHookForTesting([this](const QString& path) {
            {
                // Locked only while the counters change. A worker that waited below with the mutex
                // still held would stop all other workers at this point, and the test's own calls
                // to arrivals() and hold() too.
                std::lock_guard lock(m_mutex);
                ++m_writing[path];
                // Keeps the highest count seen for one path: three workers on three files give 1,
                // two workers on the same file give 2.
                m_most = std::max(m_most, m_writing[path]);
                m_arrived.push_back(path);
            }
            bool held = false;
            {
                std::lock_guard lock(m_mutex);
                // The answer is copied under the lock and used after it is released, because the
                // wait itself must not hold the mutex.
                held = m_held.count(path) > 0;
            }
            if (held)
                m_release.acquire();
            std::lock_guard lock(m_mutex);
            // A path counts as being written for as long as its worker is in the hook, so an
            // overlap is seen when a second worker arrives while the first is still held.
            --m_writing[path];
        });
    }
    // Call this before the file's task is added, as a worker looks here once, on arrival. The path
    // stays in the set, so a later write of the same file is held too and needs a permit of its
    // own.
    void hold(const QString& path)
    {
        std::lock_guard lock(m_mutex);
        m_held.insert(path);
    }
    // Adds n permits, one for each held write. The semaphore keeps those not taken yet, so a
    // permit may be given before its worker arrives.
    void releaseAll(int n) { m_release.release(n); }
    // Counts the writes that have reached the hook, including those held there, so a test can wait
    // until a write has really begun.
    int arrivals(const QString& path)
    {
        std::lock_guard lock(m_mutex);
        return int(std::count(m_arrived.begin(), m_arrived.end(), path));
    }
    int mostAtOnce()
    {
        std::lock_guard lock(m_mutex);
        return m_most;
    }

private:
    std::mutex m_mutex;
    std::set<QString> m_held;
    std::map<QString, int> m_writing;
    std::vector<QString> m_arrived;
    int m_most = 0;
    QSemaphore m_release;
};

// Three held files fill the three places of the fast executor, so a fourth document has to wait in
// the queue, where a second save of it can take the place of the first.
TEST_F(SavingServiceTest, ANewerSaveReplacesTheWaitingOneAndTakesOverItsChanges)
{
    WriteGate gate(*service);
    std::vector<std::shared_ptr<ZVDocument>> busy;
    for (int i = 0; i < 3; ++i) {
        const QString path = copyFixture("text.pdf", dir->path(), QString("busy-%1.pdf").arg(i));
        gate.hold(path);
        busy.push_back(open(path));
        ASSERT_TRUE(service->addTask(busy.back()));
    }
    // All three must be running before the fourth is added, or that one could get a free worker
    // and would no longer be waiting when it is saved again.
    ASSERT_TRUE(waitFor([&] { return service->fastExcutor().runningTasks().count() == 3; }, 5000));

    const QString path = copyFixture("text.pdf", dir->path(), "twice.pdf");
    auto document = open(path);
    document->setNumberOfAnnotationChanges(2);
    ASSERT_TRUE(service->addTask(document));
    document->addBookmarkWith(document->pageAtIndex(2), "later");
    ASSERT_TRUE(service->addTask(document));
    ASSERT_EQ(service->fastExcutor().pendingTasks().count(), 1);
    // The replaced task had taken over 2 annotation changes and the new bookmark adds 1, so the
    // task left in the queue stands for all 3.
    EXPECT_EQ((*service->fastExcutor().pendingTasks().first())->numberOfChanges, 3);
    // Three held tasks and one waiting: the second call for the same document added none.
    EXPECT_EQ(service->numberOfTasks(), 4);

    gate.releaseAll(3);
    ASSERT_TRUE(waitUntilIdle(*service));
    // Handed over twice and written once, with the bookmark that came second in the file.
    EXPECT_EQ(gate.arrivals(path), 1);
    EXPECT_EQ(finishedFor(path), 1);
    auto reopened = open(path);
    EXPECT_EQ(reopened->bookmarks()->size(), 1u);
}

TEST_F(SavingServiceTest, OneFileIsNeverWrittenTwiceAtOnceEvenAcrossExecutors)
{
    WriteGate gate(*service);
    // At 1000 pages the first save still belongs to the fast executor; the page added below moves
    // the next one to the slow executor.
    const QString path = dir->path() + "/growing.pdf";
    ASSERT_TRUE(writePdfWithPages(path, 1000));
    gate.hold(path);
    auto document = open(path);
    ASSERT_TRUE(service->addTask(document));
    ASSERT_TRUE(waitFor([&] { return gate.arrivals(path) == 1; }, 10000));

    // One more page: the next save belongs to the slow executor, and must wait for the first.
    auto extra = PDFDocument::documentWithFile(zvtest::fixturePath("text.pdf"));
    // Index 1000 puts the page behind the last one and makes 1001 pages.
    ASSERT_TRUE(document->insertPage(extra->pageAtIndex(0), 1000));
    ASSERT_TRUE(service->addTask(document));
    EXPECT_EQ(service->slowExcutor().pendingTasks().count(), 1);
    // And a file behind it in the same executor waits in order.
    const QString otherPath = dir->path() + "/big-other.pdf";
    ASSERT_TRUE(writePdfWithPages(otherPath, 1001));
    auto other = open(otherPath);
    ASSERT_TRUE(service->addTask(other));
    // That something does not start can only be watched for a while: the slow executor's one place
    // is free, and in these 100 ms it must not be taken.
    QTest::qWait(100);
    EXPECT_EQ(service->slowExcutor().runningTasks().count(), 0);
    // The save of the growing file and the one behind it: the second does not overtake, although
    // nothing else writes its file.
    EXPECT_EQ(service->slowExcutor().pendingTasks().count(), 2);
    EXPECT_EQ(service->getDocumentByURL(QUrl::fromLocalFile(path)), document);

    // One permit for the write held now, and one for the second write of the same path, which will
    // stop at the gate as well.
    gate.releaseAll(2);
    ASSERT_TRUE(waitUntilIdle(*service, 60000));
    // Both saves are written, because the first was already running when the second came; only a
    // waiting task is replaced by a newer one.
    EXPECT_EQ(gate.arrivals(path), 2);
    EXPECT_EQ(gate.mostAtOnce(), 1);
    EXPECT_EQ(open(path)->pageCount(), 1001);
}

// Edits go on while the save is held and after it is released. The file must hold the state at the
// moment of addTask(), and the document must keep count of what came later.
TEST_F(SavingServiceTest, TheDocumentStaysEditableWhileItsSaveRunsAndLaterEditsStayCounted)
{
    WriteGate gate(*service);
    const QString path = copyFixture("outline.pdf", dir->path(), "busy.pdf");
    gate.hold(path);
    auto document = open(path);
    document->addBookmarkWith(document->pageAtIndex(0), "early");
    ASSERT_TRUE(service->addTask(document));
    ASSERT_TRUE(waitFor([&] { return gate.arrivals(path) == 1; }, 5000));

    // Edits while the write waits and while it runs: they are not in this file, and the
    // document still counts them.
    document->addBookmarkWith(document->pageAtIndex(2), "late");
    gate.releaseAll(1);
    int turns = 0;
    // Turns a page between rounds of event handling for as long as the task exists. The limit of
    // 20,000 turns ends the loop if the save does not, and the wait after it then reports that.
    while (service->numberOfTasks() > 0 && turns < 20000) {
        const auto page = document->pageAtIndex(3);
        page->setRotation((page->rotation() + 90) % 360);
        QCoreApplication::processEvents();
        ++turns;
    }
    ASSERT_TRUE(waitUntilIdle(*service));
    EXPECT_GT(document->numberOfChanges(), 0);

    QString check;
    EXPECT_TRUE(qpdfChecksClean(path, &check)) << check.toStdString();
    auto reopened = open(path);
    // Only the bookmark from before the handing over is in the file; the late one is among the
    // changes still counted.
    ASSERT_EQ(reopened->bookmarks()->size(), 1u);
    EXPECT_EQ(reopened->bookmarks()->at(0)->title(), QString("early"));
}

TEST_F(SavingServiceTest, AFileThatCannotBeWrittenIsTriedThreeTimesThenTheUserIsToldOnce)
{
    // Not even root can make a file below a regular file.
    const QString blocker = copyFixture("text.pdf", dir->path(), "blocker");
    // A path that goes through a regular file as if it were a folder fails in the system with
    // ENOTDIR, whatever rights the user has.
    const QString path = blocker + "/doc.pdf";
    auto document = open(copyFixture("text.pdf", dir->path(), "source.pdf"));
    // Counted while the file is still a writable one, so that no permission warning is due.
    document->setNumberOfAnnotationChanges(4);
    document->setFileURL(QUrl::fromLocalFile(path));
    ScriptedAlerts alerts;
    NotificationLog changes(kDocumentNotifications);
    std::vector<qint64> countsAfterFailures;
    QString lastFailure;
    std::vector<PDFErrorKind> kinds;
    // The count is read inside the signal, so it shows what the document has at the moment each
    // failure is announced, and not just at the end.
    QObject::connect(service.get(), &PDFSavingService::taskDidFinish, [&](const QUrl&, const ZVSaveFailure& failure) {
        if (failure) {
            countsAfterFailures.push_back(document->numberOfChanges());
            kinds.push_back(failure.error.kind);
            lastFailure = failure.text();
        }
    });

    // The 4 changes move into the task and the document is back at 0. The page change set below
    // makes 1, and the failure returns the 4, which gives the 5 expected after each attempt.
    ASSERT_TRUE(service->addTask(document));
    // A change made while the first attempt runs.
    document->setNumberOfPageChanges(1);
    // Drops what the handing over and the new change posted, so that the notifications counted
    // later come from the failures.
    changes.clear();
    ASSERT_TRUE(waitUntilIdle(*service));

    EXPECT_EQ(finishedFor(path, true), 3);
    EXPECT_EQ(countsAfterFailures, (std::vector<qint64>{5, 5, 5}));
    // Still 5 after three attempts: a retry must not add the returned changes a second time.
    EXPECT_EQ(document->numberOfChanges(), 5);
    // Each failure tells the views that the document is changed again.
    EXPECT_GE(changes.names().count(PDFView_DocumentAnnDidChange), 3);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].style, ZVAlert::Style::critical);
    EXPECT_TRUE(alerts.shown[0].messageText.contains("doc.pdf")) << alerts.shown[0].messageText.toStdString();
    // The file system's failure reaches the alert as such, in the file system's words.
    EXPECT_EQ(kinds, std::vector<PDFErrorKind>(3, PDFErrorKind::FileSystem));
    EXPECT_TRUE(lastFailure.contains("Not a directory")) << lastFailure.toStdString();
    EXPECT_EQ(alerts.shown[0].informativeText, lastFailure);
    // After the last attempt the service no longer holds the document.
    EXPECT_EQ(service->getDocumentByURL(QUrl::fromLocalFile(path)), nullptr);
    EXPECT_TRUE(QFileInfo(blocker).isFile());
}

// Save As names the file the document is to become: a save that writes nothing there leaves the
// document with its own file, title and changes, so the next save goes where it always went.
TEST_F(SavingServiceTest, SaveAsThatWritesNothingLeavesTheDocumentItsFile)
{
    const QString source = copyFixture("text.pdf", dir->path(), "source.pdf");
    const QString blocker = copyFixture("text.pdf", dir->path(), "blocker");
    auto document = open(source);
    const QUrl own = document->fileURL();
    const auto page = document->pageAtIndex(0);
    page->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(72, 72, 144, 90)));
    document->setNumberOfAnnotationChanges(1);
    ScriptedAlerts alerts;
    NotificationLog log(kDocumentNotifications);

    // Not even root can make a file below a regular file.
    ASSERT_TRUE(document->saveAs(QUrl::fromLocalFile(blocker + "/copy-elsewhere.pdf")));
    EXPECT_EQ(document->fileURL(), own) << "renamed before anything was written";
    ASSERT_TRUE(waitUntilIdle(*service));
    ASSERT_EQ(alerts.shown.size(), 1u);
    // Compared again after the wait: the attempts themselves must not have moved the document to
    // the address it could not write.
    EXPECT_EQ(document->fileURL(), own);
    EXPECT_EQ(document->title(), "source");
    EXPECT_EQ(document->numberOfChanges(), 1);
    EXPECT_FALSE(log.names().contains(PDFView_URLDidChange));
    EXPECT_TRUE(QFileInfo(blocker).isFile());

    // Written, the chosen file is the document's, and holds the square.
    const QString elsewhere = dir->filePath("copy-elsewhere.pdf");
    // The same document is saved again with the change the failed attempts gave back; this time
    // the address, the title and the count have to follow.
    ASSERT_TRUE(document->saveAs(QUrl::fromLocalFile(elsewhere)));
    ASSERT_TRUE(waitUntilIdle(*service));
    // Still the one alert from the failed attempt, so the successful one showed none.
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(document->fileURL(), QUrl::fromLocalFile(elsewhere));
    EXPECT_EQ(document->title(), "copy-elsewhere");
    EXPECT_EQ(document->numberOfChanges(), 0);
    EXPECT_TRUE(log.names().contains(PDFView_URLDidChange));
    QString check;
    EXPECT_TRUE(qpdfChecksClean(elsewhere, &check)) << check.toStdString();
    QString json;
    ASSERT_EQ(zvtest::runTool("qpdf", {"--json", elsewhere}, &json), 0);
    // One square, although the page went through a failed save before the successful one.
    EXPECT_EQ(json.count(QStringLiteral("\"/Subtype\": \"/Square\"")), 1);
}

// A document that cannot give its data keeps the reason it gave to the alert: a locked file is
// not called damaged, and it is left as it was.
TEST_F(SavingServiceTest, ADocumentStillLockedFailsAsLockedNotAsDamaged)
{
    const QString path = copyFixture("encrypted.pdf", dir->path(), "locked.pdf");
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    auto document = open(path);
    // The document is not unlocked anywhere in this test, so it has no readable content to give
    // when the service asks for its data.
    ASSERT_TRUE(document->isLocked());
    document->setNumberOfOtherChanges(1);
    ScriptedAlerts alerts;
    std::vector<PDFErrorKind> kinds;
    QObject::connect(service.get(), &PDFSavingService::taskDidFinish, [&](const QUrl&, const ZVSaveFailure& failure) {
        if (failure)
            kinds.push_back(failure.error.kind);
    });

    ASSERT_TRUE(service->addTask(document));
    ASSERT_TRUE(waitUntilIdle(*service));

    // Comes first because the comparison below takes its length from the list itself and would
    // hold for an empty one. The number of attempts is left open; what counts is that each failed
    // with the same kind.
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds, std::vector<PDFErrorKind>(kinds.size(), PDFErrorKind::Locked));
    ASSERT_EQ(alerts.shown.size(), 1u);
    // The escape is the typographic apostrophe, so the text is matched exactly as the alert shows
    // it.
    EXPECT_TRUE(alerts.shown[0].messageText.contains(QStringLiteral("can\u2019t be saved with the changes made here")))
        << alerts.shown[0].messageText.toStdString();
    EXPECT_FALSE(alerts.shown[0].messageText.contains(QStringLiteral("damaged")))
        << alerts.shown[0].messageText.toStdString();
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);
}

// First replaces a file through a symbolic link and checks what must carry over to the new one,
// then makes the replacement fail because of the folder and checks that nothing changed.
TEST(AtomicFileWrite, ReplacesWholeFilesKeepsLinksModesAndAttributesAndFailsCleanly)
{
    auto dir = makeTempDir();
    const QString target = dir->path() + "/target.pdf";
    const QString link = dir->path() + "/link.pdf";
    ASSERT_TRUE(writePdfWithPages(target, 1));
    // A mode of 0640 and an attribute of its own mark the old file, so that a new file that did
    // not take them over would be noticed.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    ASSERT_TRUE(ZVSetXAttr(QUrl::fromLocalFile(target), "org.example.tag", "tag").ok());
    ASSERT_TRUE(QFile::link(target, link));
    const QFile::Permissions modes = QFileInfo(target).permissions();

    QString error;
    // The path given is the link. A rename onto that name would put a regular file in the link's
    // place and leave the target with its old content, which the checks below rule out.
    ASSERT_TRUE(ZVWriteFileAtomically(link, "new bytes", &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("new bytes"));
    EXPECT_EQ(QFileInfo(target).permissions(), modes);
    EXPECT_EQ(ZVGetXAttr(QUrl::fromLocalFile(target), "org.example.tag"), QByteArray("tag"));

    // A folder this user may not write: the old file stays as it was, and nothing is left over.
    const QString locked = dir->path() + "/locked";
    ASSERT_TRUE(QDir().mkdir(locked));
    const QString inLocked = locked + "/file.pdf";
    ASSERT_TRUE(writePdfWithPages(inLocked, 1));
    QFile original(inLocked);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    QFile::setPermissions(inLocked, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    // The file itself may be written by others, but its folder may not, so the refusal comes from
    // the folder, where a replacement would have to be created.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    {
        // Folder modes do not hold root back, so the call is made as an ordinary user; the block
        // limits this to the one write.
        AsOrdinaryUser ordinary;
        EXPECT_FALSE(ZVWriteFileAtomically(inLocked, "never", &error));
    }
    EXPECT_FALSE(error.isEmpty());
    QFile again(inLocked);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), before);
    EXPECT_EQ(QDir(locked).entryList(QDir::Files), QStringList{"file.pdf"});
    // Without write permission on this folder the file in it could not be removed when the
    // temporary folder is cleaned up.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The file a write replaces is held open across the rename and let go of afterwards: nothing of
// it stays open, however many writes replace one another.
TEST(AtomicFileWrite, TheReplacedFilesAreLetGo)
{
    auto dir = makeTempDir();
    const QString target = dir->path() + "/target.pdf";
    ASSERT_TRUE(writePdfWithPages(target, 1));
    // Counts the process's open descriptors. The listing has to open that folder itself, but does
    // so in both counts alike, so the difference is not affected.
    auto openFiles = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System).size(); };
    const qsizetype before = openFiles();
    // Five writes of 1 MiB, filled with a, b, c, d and e in turn; each but the first replaces a
    // file that the write before it made.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(ZVWriteFileAtomically(target, QByteArray(1 << 20, char('a' + i))));
    // Polled for up to five seconds, because the replaced file may be let go of a little after the
    // write has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return openFiles() == before; }, 5000))
        << openFiles() << " open, " << before << " before";
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray(1 << 20, 'e'));
}

// A quit that does not wait for its saves stops a large write between its parts and before its
// flush: the target keeps its bytes and nothing is left beside it.
TEST(AtomicFileWrite, AStoppedWriteKeepsTheTargetAndLeavesNothingBeside)
{
    auto dir = makeTempDir();
    const QString target = dir->path() + "/target.pdf";
    ASSERT_TRUE(writePdfWithPages(target, 1));
    QFile original(target);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    // 40 MiB, large enough for the write to ask more than once; with 5 below it has to ask at
    // least six times.
    const QByteArray large(40 << 20, 'x');

    for (const int askedBeforeStopping : {0, 1, 4, 5}) {
        SCOPED_TRACE(askedBeforeStopping);
        int asked = 0;
        ZVAtomicWriteChecks checks;
        // Answers no as often as askedBeforeStopping says and yes from then on: with 0 the first
        // question stops the write, with 4 the fifth does.
        checks.stop = [&] { return asked++ >= askedBeforeStopping; };
        bool verified = false;
        // The assignment also yields the return value, so the check would pass if it were ever
        // called; the test only wants to know whether it was.
        checks.verify = [&](const QString&, QString*) { return verified = true; };
        QString error;
        EXPECT_EQ(ZVWriteFileAtomically(target, large, &error, checks), ZVAtomicWriteResult::stopped);
        EXPECT_FALSE(verified) << "a stopped write is not checked or flushed";
        EXPECT_FALSE(error.isEmpty());
        QFile kept(target);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), before);
        // Hidden files are listed too, so a temporary file whose name starts with a dot would show
        // up here.
        EXPECT_EQ(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"target.pdf"});
    }
    // Never stopped, the same write goes through.
    ZVAtomicWriteChecks checks;
    checks.stop = [] { return false; };
    EXPECT_EQ(ZVWriteFileAtomically(target, large, nullptr, checks), ZVAtomicWriteResult::written);
    EXPECT_EQ(QFileInfo(target).size(), large.size());
}

// Whether the file system of `folder` shares blocks between files (Btrfs, XFS).
bool sharesBlocks(const QString& folder)
{
    // Leaves its two files in the folder, so a test that compares the folder's content has to do
    // that before calling this.
    QFile a(folder + "/share-a"), b(folder + "/share-b");
    if (!a.open(QIODevice::ReadWrite) || !b.open(QIODevice::ReadWrite) || a.write(QByteArray(8192, 's')) != 8192
        || !a.flush())
        return false;
    // FICLONE asks the file system to let the second file share the blocks of the first, and
    // returns 0 only if it did. The flush above is needed because the call works on the descriptor
    // and sees nothing of QFile's buffer.
    return ::ioctl(b.handle(), FICLONE, a.handle()) == 0;
}

// Whether the first block of the file at `path` is shared with another file.
bool firstBlockShared(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The query and the one extent answered, in one block.
    alignas(fiemap) char buffer[sizeof(fiemap) + sizeof(fiemap_extent)] = {};
    auto* query = reinterpret_cast<fiemap*>(buffer);
    // The start offset stays 0 from the zeroed buffer, so the query covers the first 4096 bytes of
    // the file.
    query->fm_length = 4096;
    query->fm_extent_count = 1;
    // Has the file's data written out first, as blocks not yet allocated on disk could not be
    // reported properly.
    query->fm_flags = FIEMAP_FLAG_SYNC;
    // The number of extents is tested before the extent is read: an answer with none would leave
    // the entry zeroed and say nothing about sharing.
    return ::ioctl(file.handle(), FS_IOC_FIEMAP, query) == 0 && query->fm_mapped_extents == 1
           && (query->fm_extents[0].fe_flags & FIEMAP_EXTENT_SHARED);
}

// A write whose first bytes another file holds takes them from that file where the file system
// shares blocks, and is whole and exact whatever that file holds past them or whether it can.
TEST(AtomicFileWrite, AWriteTakesItsFirstBytesFromAFileThatHoldsThem)
{
    auto dir = makeTempDir();
    const QString target = dir->path() + "/target.pdf";
    ASSERT_TRUE(writePdfWithPages(target, 1));
    QByteArray bytes(3 << 20, '\0');
    // The pattern repeats every 23 bytes, which does not divide a block: 4096 leaves a remainder
    // of 2, so neighbouring blocks differ and a block copied to the wrong place shows in the
    // comparison.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char('a' + i % 23);
    const qint64 opened = 2 << 20;
    QFile source(dir->path() + "/source");
    ASSERT_TRUE(source.open(QIODevice::ReadWrite));
    // Past the shared bytes the other file holds something else, and more than the write has.
    ASSERT_EQ(source.write(bytes.left(opened) + QByteArray(2 << 20, 'z')), opened + (2 << 20));
    // The write is given only the descriptor, so the bytes have to leave QFile's buffer before it
    // reads them.
    ASSERT_TRUE(source.flush());
    QFile whole(dir->path() + "/whole");
    ASSERT_TRUE(whole.open(QIODevice::ReadWrite));
    ASSERT_EQ(whole.write(bytes), bytes.size());
    ASSERT_TRUE(whole.flush());

    // Each case gives a descriptor and how many leading bytes it is said to hold. A length beyond
    // the write, a length of 0, the descriptor -1 and a number that is not expected to be open
    // must all still lead to a complete file.
    const struct {
        const char* name;
        int fd;
        qint64 length;
    } cases[] = {
        {"shared", source.handle(), opened},
        {"all of it", whole.handle(), bytes.size()},
        {"longer than the write", whole.handle(), bytes.size() + 1},
        {"nothing", source.handle(), 0},
        {"no file", -1, opened},
        {"not a file", 12345, opened},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        ASSERT_EQ(ZVWriteFileAtomically(target, bytes, &error, {}, nullptr, ZVSharedPrefix{c.fd, c.length}),
                  ZVAtomicWriteResult::written)
            << error.toStdString();
        QFile written(target);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // Compared inside EXPECT_TRUE, so that a failure does not print 3 MiB from each side.
        EXPECT_TRUE(written.readAll() == bytes);
    }
    EXPECT_EQ(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"source", "target.pdf", "whole"}));

    // Asked only now, because the probe puts two more files into the folder that was just
    // compared. The checks above hold with or without shared blocks; the one below needs them.
    if (!sharesBlocks(dir->path()))
        GTEST_SKIP() << "the temporary folder's file system shares no blocks";
    // Written once more with a usable source, since the last case of the loop had none and its
    // target may share nothing.
    ASSERT_TRUE(ZVWriteFileAtomically(target, bytes, nullptr, {}, nullptr, ZVSharedPrefix{source.handle(), opened})
                == ZVAtomicWriteResult::written);
    EXPECT_TRUE(firstBlockShared(target));
}

} // namespace

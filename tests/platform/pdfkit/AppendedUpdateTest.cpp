// Saving appends the changes to the file the document was read from where that is sound, and
// rewrites the whole file where it is not (something removed, a repaired file, a grown update).
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFPage.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// "An Introduction to R" (tests/corpus): 113 pages, a deep outline and hundreds of links.
const QString kManual = QStringLiteral("R-intro.pdf");

// The file written starts with every byte of the source: the changes were appended.
bool isAppendedTo(const QByteArray& written, const QByteArray& source)
{
    return written.size() > source.size() && written.startsWith(source);
}

QString runTool(const QString& tool, const QStringList& args)
{
    QProcess process;
    process.start(tool, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Every object in the file's cross-reference tables, referenced or not, as qpdf lists them.
QJsonObject allObjects(const QString& path)
{
    const QJsonDocument json =
        QJsonDocument::fromJson(runTool(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), path}).toUtf8());
    QJsonObject objects;
    for (const auto& section : json.object().value(QStringLiteral("qpdf")).toArray()) {
        const QJsonObject part = section.toObject();
        for (auto it = part.begin(); it != part.end(); ++it)
            objects.insert(it.key(), it.value());
    }
    return objects;
}

int objectsWithSubtype(const QString& path, const QString& subtype)
{
    int count = 0;
    const QJsonObject objects = allObjects(path);
    for (const auto& value : objects)
        if (value.toObject().value(QStringLiteral("value")).toObject().value(QStringLiteral("/Subtype")).toString()
            == subtype)
            ++count;
    return count;
}

int trailerSize(const QString& path)
{
    return allObjects(path)
        .value(QStringLiteral("trailer"))
        .toObject()
        .value(QStringLiteral("value"))
        .toObject()
        .value(QStringLiteral("/Size"))
        .toInt();
}

std::shared_ptr<PDFAnnotationSquare> square(const QString& contents)
{
    auto a = std::make_shared<PDFAnnotationSquare>(QRectF(60, 60, 120, 80));
    a->setContents(contents);
    return a;
}

class AppendedUpdate : public ::testing::Test {
protected:
    void SetUp() override { m_dir = pdftest::tempDir(); }
    // A copy of a file in the test's folder, so nothing outside it is ever written.
    QString copy(const QString& source, const QString& name)
    {
        const QString path = file(name);
        zvtest::copyFixture(source, path);
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }
    QString corpus(const QString& name) { return copy(zvtest::corpusPath(name), name); }
    QString file(const QString& name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

TEST_F(AppendedUpdate, OneEditIsAppendedSmallAndReadableByOtherTools)
{
    const QString source = copy(zvtest::corpusPath(kManual), QStringLiteral("manual.pdf"));
    const QByteArray original = zvtest::fileBytes(source);
    auto document = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(document);
    // The program reads the outline at once; an outline it did not change must not be written.
    ASSERT_TRUE(document->outlineRoot());
    document->pageAtIndex(2)->addAnnotation(square(QStringLiteral("appended note")));

    const QString written = file(QStringLiteral("written.pdf"));
    ASSERT_TRUE(document->writeToFile(written));
    const QByteArray bytes = zvtest::fileBytes(written);
    EXPECT_TRUE(isAppendedTo(bytes, original));
    EXPECT_LE(double(bytes.size()), 1.05 * double(original.size()));
    EXPECT_EQ(pdftest::qpdfProblems(written), QString());
    EXPECT_TRUE(
        runTool(QStringLiteral("pdfinfo"), {written}).contains(QRegularExpression(QStringLiteral("Pages: +113\n"))));
    EXPECT_FALSE(
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-l"), QStringLiteral("3"), written, QStringLiteral("-")})
            .isEmpty());
    EXPECT_EQ(objectsWithSubtype(written, QStringLiteral("/Square")), 1);

    auto reopened = PDFDocument::documentWithFile(written);
    ASSERT_TRUE(reopened);
    bool found = false;
    for (const auto& a : reopened->pageAtIndex(2)->annotations())
        found = found || a->contents() == QStringLiteral("appended note");
    EXPECT_TRUE(found);
    ASSERT_TRUE(reopened->outlineRoot());
    EXPECT_EQ(reopened->outlineRoot()->numberOfChildren(), document->outlineRoot()->numberOfChildren());
}

// A hybrid file (a cross-reference table whose /XRefStm names a stream too) that every reader
// reads soundly takes an update like any other: another program's annotations keep their numbers.
TEST_F(AppendedUpdate, AHybridFileTakesAnUpdate)
{
    const QString source = corpus(QStringLiteral("pdfjs-annotation-border-styles.pdf"));
    const QByteArray original = zvtest::fileBytes(source);
    const QJsonObject before = allObjects(source);
    auto document = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(document);
    const PDFDocument::WrittenFileCheck check = document->writtenFileCheck();
    document->pageAtIndex(0)->addAnnotation(square(QStringLiteral("appended to a hybrid file")));
    const QString written = file(QStringLiteral("written.pdf"));
    ASSERT_TRUE(document->writeToFile(written)) << document->error().message.toStdString();
    PDFError error;
    EXPECT_TRUE(check(written, &error)) << error.message.toStdString();
    EXPECT_TRUE(isAppendedTo(zvtest::fileBytes(written), original));
    EXPECT_EQ(pdftest::qpdfProblems(written), QString());
    const QJsonObject after = allObjects(written);
    int annotations = 0;
    for (auto it = before.begin(); it != before.end(); ++it) {
        const QJsonValue subtype =
            it.value().toObject().value(QStringLiteral("value")).toObject().value(QStringLiteral("/Subtype"));
        if (it.value().toObject().value(QStringLiteral("value")).toObject().value(QStringLiteral("/Type"))
            != QJsonValue(QStringLiteral("/Annot")))
            continue;
        ++annotations;
        EXPECT_EQ(after.value(it.key())
                      .toObject()
                      .value(QStringLiteral("value"))
                      .toObject()
                      .value(QStringLiteral("/Subtype")),
                  subtype)
            << it.key().toStdString();
    }
    EXPECT_GT(annotations, 0);
    EXPECT_EQ(objectsWithSubtype(written, QStringLiteral("/Square")),
              objectsWithSubtype(source, QStringLiteral("/Square")) + 1);
}

TEST_F(AppendedUpdate, RepeatedSavesChainOntoTheOpenedFileWithoutGrowing)
{
    const QString source = copy(zvtest::corpusPath(kManual), QStringLiteral("manual.pdf"));
    const QByteArray original = zvtest::fileBytes(source);
    auto document = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->outlineRoot());
    auto note = square(QStringLiteral("edit 0"));
    document->pageAtIndex(0)->addAnnotation(note);
    ASSERT_TRUE(document->writeToFile(source));
    const int firstSize = trailerSize(source);
    const qint64 firstBytes = QFileInfo(source).size();
    for (int i = 1; i <= 5; ++i) {
        note->setContents(QStringLiteral("edit %1").arg(i));
        ASSERT_TRUE(document->writeToFile(source)) << document->error().message.toStdString();
    }
    const QByteArray last = zvtest::fileBytes(source);
    // Each update holds every change since opening and chains onto the file as it was opened,
    // not onto the updates before it.
    EXPECT_TRUE(isAppendedTo(last, original));
    EXPECT_LT(qint64(last.size()) - firstBytes, 4096);
    EXPECT_LE(trailerSize(source) - firstSize, 5);
    EXPECT_EQ(pdftest::qpdfProblems(source), QString());
    auto reopened = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->pageAtIndex(0)->annotations().size(), 1u);
    EXPECT_EQ(reopened->pageAtIndex(0)->annotations().front()->contents(), QStringLiteral("edit 5"));
}

TEST_F(AppendedUpdate, AnOutlineChangedAfterASaveIsWritten)
{
    const QString source = copy(zvtest::corpusPath(kManual), QStringLiteral("manual.pdf"));
    auto document = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(document);
    auto root = document->outlineRoot();
    ASSERT_TRUE(root && root->numberOfChildren() > 1);
    document->pageAtIndex(0)->addAnnotation(square(QStringLiteral("first")));
    ASSERT_TRUE(document->writeToFile(file(QStringLiteral("first.pdf"))));
    root->childAtIndex(1)->setLabel(QStringLiteral("Renamed chapter"));
    ASSERT_TRUE(document->writeToFile(file(QStringLiteral("second.pdf"))));

    auto reopened = PDFDocument::documentWithFile(file(QStringLiteral("second.pdf")));
    ASSERT_TRUE(reopened && reopened->outlineRoot());
    EXPECT_EQ(reopened->outlineRoot()->childAtIndex(1)->label(), QStringLiteral("Renamed chapter"));
    EXPECT_EQ(reopened->outlineRoot()->numberOfChildren(), root->numberOfChildren());
    EXPECT_EQ(pdftest::qpdfProblems(file(QStringLiteral("second.pdf"))), QString());
}

// A save with nothing to append writes the file as it was read, not a whole new file; after a
// change the next save appends it to those same bytes.
TEST_F(AppendedUpdate, ASaveWithoutChangesWritesTheSourceAsItIs)
{
    const QString source = corpus(QStringLiteral("pdfjs-annotation-highlight.pdf"));
    const QByteArray original = zvtest::fileBytes(source);
    auto document = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(document);

    const QString unchanged = file(QStringLiteral("unchanged.pdf"));
    ASSERT_TRUE(document->writeToFile(unchanged)) << document->error().message.toStdString();
    EXPECT_EQ(zvtest::fileBytes(unchanged), original);

    document->pageAtIndex(0)->addAnnotation(square(QStringLiteral("note")));
    const QString changed = file(QStringLiteral("changed.pdf"));
    ASSERT_TRUE(document->writeToFile(changed)) << document->error().message.toStdString();
    EXPECT_TRUE(isAppendedTo(zvtest::fileBytes(changed), original));
    EXPECT_EQ(pdftest::qpdfProblems(changed), QString());
    EXPECT_EQ(objectsWithSubtype(changed, QStringLiteral("/Square")), 1);
}

// Whatever now lies at the path, the update chains onto the bytes the document was read from.
TEST_F(AppendedUpdate, AFileReplacedMeanwhileDoesNotBecomeTheBase)
{
    const QString source = corpus(QStringLiteral("pdfjs-annotation-highlight.pdf"));
    const QByteArray original = zvtest::fileBytes(source);
    auto document = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(document);
    const QString other = corpus(QStringLiteral("pdfjs-annotation-line.pdf"));
    // Another program replaces the file.
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(source).constData()), 0);
    document->pageAtIndex(0)->addAnnotation(square(QStringLiteral("note")));

    const QString written = file(QStringLiteral("written.pdf"));
    ASSERT_TRUE(document->writeToFile(written));
    EXPECT_TRUE(isAppendedTo(zvtest::fileBytes(written), original));
    EXPECT_EQ(pdftest::qpdfProblems(written), QString());
}

struct RewriteCase {
    const char* name;
    const char* fixture;
    const char* password;
    // What the user did; true when the file must be rewritten whole.
    std::function<bool(PDFDocument&)> edit;
    // What must be gone from the written file: objects of this /Subtype ("" for none).
    const char* goneSubtype;
};

class WholeOrAppended : public AppendedUpdate, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(WholeOrAppended, WritesAValidFileOfTheRightKind)
{
    const RewriteCase& c = GetParam();
    const QString source = corpus(QString::fromLatin1(c.fixture));
    const QByteArray original = zvtest::fileBytes(source);
    auto document = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(document);
    if (*c.password) {
        ASSERT_TRUE(document->unlockWithPassword(QString::fromLatin1(c.password)));
    }
    const int pages = document->pageCount();
    const bool whole = c.edit(*document);

    const QString written = file(QStringLiteral("written.pdf"));
    ASSERT_TRUE(document->writeToFile(written)) << document->error().message.toStdString();
    EXPECT_EQ(isAppendedTo(zvtest::fileBytes(written), original), !whole);
    EXPECT_EQ(pdftest::qpdfProblems(written, QString::fromLatin1(c.password)), QString());
    if (*c.goneSubtype) {
        EXPECT_EQ(objectsWithSubtype(written, QString::fromLatin1(c.goneSubtype)), 0);
    }
    auto reopened = PDFDocument::documentWithFile(written);
    ASSERT_TRUE(reopened);
    if (*c.password) {
        ASSERT_TRUE(reopened->unlockWithPassword(QString::fromLatin1(c.password)));
    }
    EXPECT_EQ(reopened->pageCount(), document->pageCount());
    EXPECT_LE(reopened->pageCount(), pages);
}

bool addNote(PDFDocument& document)
{
    document.pageAtIndex(0)->addAnnotation(square(QStringLiteral("note")));
    return false;
}

bool removeFirstAnnotation(PDFDocument& document)
{
    auto page = document.pageAtIndex(0);
    // Passed as the page holds it: its popup goes too, and nothing refers to it any more.
    page->removeAnnotation(page->annotations().front());
    return true;
}

INSTANTIATE_TEST_SUITE_P(
    Saving, WholeOrAppended,
    ::testing::Values(
        RewriteCase{"AnnotationAdded", "pdfjs-annotation-highlight.pdf", "", &addNote, ""},
        RewriteCase{"EncryptedAnnotationAdded", "pdfjs-bug1782186.pdf", "Hello", &addNote, ""},
        RewriteCase{"AnnotationRemoved", "pdfjs-annotation-highlight.pdf", "", &removeFirstAnnotation, "/Highlight"},
        RewriteCase{"PageRemoved", "pdfjs-extract_link.pdf", "", [](PDFDocument& d) { return d.removePageAtIndex(1); },
                    ""},
        RewriteCase{"RepairedAtOpening", "pdfjs-bug1606566.pdf", "", [](PDFDocument& d) { return !addNote(d); }, ""},
        // Sixty notes' appearances on a 5 KB file are more than a quarter of it, and more than
        // the few kilobytes appended to a file of any size.
        RewriteCase{"UpdateLargerThanItsShare", "pdf20ex-Simple_PDF_2.0_file.pdf", "",
                    [](PDFDocument& d) {
                        for (int i = 0; i < 60; ++i)
                            addNote(d);
                        return true;
                    },
                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

QString referenceIn(const QJsonObject& objects, const QString& ref, const QString& key)
{
    return objects.value(QStringLiteral("obj:") + ref)
        .toObject()
        .value(QStringLiteral("value"))
        .toObject()
        .value(key)
        .toString();
}

// The references of the outline's top-level items, first to last, as the file links them.
QStringList outlineChain(const QString& path)
{
    const QJsonObject objects = allObjects(path);
    const QString root = objects.value(QStringLiteral("trailer"))
                             .toObject()
                             .value(QStringLiteral("value"))
                             .toObject()
                             .value(QStringLiteral("/Root"))
                             .toString();
    const QString outlines = referenceIn(objects, root, QStringLiteral("/Outlines"));
    QStringList chain;
    for (QString item = referenceIn(objects, outlines, QStringLiteral("/First")); !item.isEmpty() && chain.size() < 100;
         item = referenceIn(objects, item, QStringLiteral("/Next")))
        chain.append(item);
    return chain;
}

} // namespace

// A save puts the bookmarks folder first in the outline each time: that item alone is written, and
// the file's other items stay the objects they were, save after save, instead of the whole outline
// being added to the file again.
TEST_F(AppendedUpdate, ANewFirstOutlineItemIsWrittenAlone)
{
    const QString source = copy(zvtest::fixturePath(QStringLiteral("outline.pdf")), QStringLiteral("outline.pdf"));
    const QStringList original = outlineChain(source);
    ASSERT_EQ(original.size(), 5);
    auto document = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(document);
    auto root = document->outlineRoot();
    ASSERT_TRUE(root);

    struct Save {
        QString folder;
        int bookmarks;
        bool outlineWritten;
    };
    const Save saves[] = {
        {QStringLiteral("Folder"), 1, true},  // added before the file's first item
        {QStringLiteral("Folder"), 1, false}, // made anew but the same: nothing to write
        {QStringLiteral("Folder"), 2, true},  // a bookmark more: put in the place of the last one
        {QStringLiteral("Renamed"), 0, true},
    };
    QStringList previous = original;
    for (size_t i = 0; i < std::size(saves); ++i) {
        const Save& save = saves[i];
        SCOPED_TRACE(i);
        auto folder = PDFOutline::create();
        folder->setLabel(save.folder);
        for (int b = 0; b < save.bookmarks; ++b) {
            auto bookmark = PDFOutline::create();
            bookmark->setLabel(QStringLiteral("Bookmark %1").arg(b + 1));
            bookmark->setDestination(std::make_shared<PDFDestination>(document->pageAtIndex(b), QPointF(0, 0)));
            folder->insertChild(bookmark, b);
        }
        root->insertChild(folder, 0);
        const QString written = file(QStringLiteral("save%1.pdf").arg(i));
        ASSERT_TRUE(document->writeToFile(written)) << document->error().message.toStdString();
        folder->removeFromParent();

        EXPECT_EQ(pdftest::qpdfProblems(written), QString());
        const QStringList chain = outlineChain(written);
        ASSERT_EQ(chain.size(), original.size() + 1);
        EXPECT_EQ(chain.mid(1), original) << "the file's own items are left as they were";
        EXPECT_EQ(chain.front() != previous.front(), save.outlineWritten);
        previous = chain;

        auto reopened = PDFDocument::documentWithFile(written);
        ASSERT_TRUE(reopened && reopened->outlineRoot());
        const auto first = reopened->outlineRoot()->childAtIndex(0);
        EXPECT_EQ(first->label(), save.folder);
        ASSERT_EQ(first->numberOfChildren(), save.bookmarks);
        if (save.bookmarks > 0) {
            EXPECT_EQ(first->childAtIndex(save.bookmarks - 1)->destination()->page()->pageIndex(), save.bookmarks - 1);
        }
        EXPECT_EQ(reopened->outlineRoot()->childAtIndex(1)->label(), QStringLiteral("Chapter 1"));
        EXPECT_EQ(reopened->outlineRoot()->childAtIndex(2)->childAtIndex(1)->childAtIndex(0)->label(),
                  QStringLiteral("Deep (nested)"));
    }

    // Any other change writes the outline whole, as before.
    root->childAtIndex(0)->setLabel(QStringLiteral("Chapter One"));
    const QString whole = file(QStringLiteral("whole.pdf"));
    ASSERT_TRUE(document->writeToFile(whole));
    EXPECT_EQ(pdftest::qpdfProblems(whole), QString());
    const QStringList chain = outlineChain(whole);
    ASSERT_EQ(chain.size(), original.size());
    EXPECT_NE(chain.mid(1), original.mid(1));
    auto reopened = PDFDocument::documentWithFile(whole);
    EXPECT_EQ(reopened->outlineRoot()->childAtIndex(0)->label(), QStringLiteral("Chapter One"));
}

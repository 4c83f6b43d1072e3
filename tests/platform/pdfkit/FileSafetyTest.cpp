// Writing never takes the program down, never writes from a file that changed under the
// document, and a written file can be checked before it replaces anything.
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFFileDigest.h"
#include "pdfkit/core/PDFPage.h"

#include <QFile>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

using pdftest::readAhead;

namespace {

// Long enough that marking it takes several times the small stack the writes below are given,
// and no longer: each link costs a few allocations, which the sanitized run traces one by one.
constexpr int kChainLength = 60000;
constexpr size_t kSmallStack = size_t(2) << 20;

QByteArray pageObject(const QByteArray& extra = {})
{
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] " + extra + ">>";
}

// Objects 1-3 are the catalog, the page tree and its page; object 4 is used by nobody, so a file
// written with garbage collection leaves it out; the chain starts at object 5.
QByteArray outlineChainPDF(int length)
{
    std::vector<QByteArray> objects;
    objects.reserve(size_t(length) + 4);
    const QByteArray last = QByteArray::number(length + 4) + " 0 R";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    objects.push_back(pageObject());
    objects.push_back("(UNUSED-MARKER)");
    objects.push_back("<< /Type /Outlines /First 6 0 R /Last " + last + " /Count " + QByteArray::number(length - 1)
                      + " >>");
    // Object 5 is the outline root; items are 6...length+4.
    for (int i = 6; i <= length + 4; ++i) {
        QByteArray item = "<< /Title (Item " + QByteArray::number(i) + ") /Parent 5 0 R /Dest [3 0 R /Fit]";
        if (i > 6)
            item += " /Prev " + QByteArray::number(i - 1) + " 0 R";
        if (i < length + 4)
            item += " /Next " + QByteArray::number(i + 1) + " 0 R";
        objects.push_back(item + " >>");
    }
    return zvtest::assemblePDF(objects);
}

// A key of the page points at a long list of dictionaries.
QByteArray pageKeyChainPDF(int length)
{
    std::vector<QByteArray> objects;
    objects.reserve(size_t(length) + 4);
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    objects.push_back(pageObject("/PieceInfo 5 0 R "));
    objects.push_back("(UNUSED-MARKER)");
    for (int i = 5; i < length + 5; ++i)
        objects.push_back(i + 1 < length + 5 ? "<< /Next " + QByteArray::number(i + 1) + " 0 R >>"
                                             : QByteArray("<< >>"));
    return zvtest::assemblePDF(objects);
}

// Runs `work` on a thread with the given stack size and waits for it.
void runOnThread(size_t stackBytes, const std::function<void()>& work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->setStackSize(uint(stackBytes));
    thread->start();
    thread->wait();
}

struct ChainCase {
    const char* name;
    QByteArray (*make)(int);
};

class LongChains : public ::testing::TestWithParam<ChainCase> {};

TEST_P(LongChains, WriteOnAnyStackAndReadBack)
{
    auto document = PDFDocument::documentWithData(GetParam().make(kChainLength));
    ASSERT_TRUE(document);

    // A small stack is too small for MuPDF's collection: the file is written without it, and
    // packing it then leaves the unused object out all the same.
    QByteArray onSmallStack;
    const PDFDocument::Serialiser serialise = document->prepareDataRepresentation();
    ASSERT_TRUE(serialise);
    runOnThread(kSmallStack, [&] { onSmallStack = serialise(nullptr, nullptr); });
    ASSERT_FALSE(onSmallStack.isEmpty());
    auto reread = PDFDocument::documentWithData(onSmallStack);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->pageCount(), 1);

    // A thread with room for the chain collects: the unused object is left out.
    QByteArray onBigStack;
    runOnThread(size_t(256) << 20, [&] { onBigStack = serialise(nullptr, nullptr); });
    ASSERT_FALSE(onBigStack.isEmpty());
    EXPECT_FALSE(pdftest::everyByteInflated(onBigStack).contains("UNUSED-MARKER"));
    EXPECT_FALSE(pdftest::everyByteInflated(onSmallStack).contains("UNUSED-MARKER"));
}

INSTANTIATE_TEST_SUITE_P(PDFDocumentWrite, LongChains,
                         ::testing::Values(ChainCase{"Outline", &outlineChainPDF},
                                           ChainCase{"PageKey", &pageKeyChainPDF}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PDFDocumentWrite, OutlineOfALongChainLoadsWithoutCrashing)
{
    // Read on the main thread, so longer than its stack would hold were the reading to recurse.
    auto document = PDFDocument::documentWithData(outlineChainPDF(200000));
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->outlineRoot());
}

TEST(PDFDocumentFile, RewrittenInPlaceIsNotWrittenFromButReplacedByRenameIs)
{
    auto dir = pdftest::tempDir();
    const QByteArray original =
        zvtest::assemblePDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                             pageObject(), pageObject()});
    const QByteArray other = zvtest::assemblePDF(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", pageObject("/Rotate 90 ")});

    // Replaced by rename: the document keeps reading the file it opened, and writes it whole.
    const QString renamed = dir->filePath(QStringLiteral("renamed.pdf"));
    ASSERT_TRUE(zvtest::writeFile(renamed, original));
    auto document = PDFDocument::documentWithFile(renamed);
    ASSERT_TRUE(document);
    const QString replacement = dir->filePath(QStringLiteral("replacement.pdf"));
    ASSERT_TRUE(zvtest::writeFile(replacement, other));
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(renamed).constData()), 0);
    EXPECT_FALSE(document->isFileRewrittenSinceOpening());
    const QByteArray bytes = document->dataRepresentation();
    ASSERT_FALSE(bytes.isEmpty()) << document->error().message.toStdString();
    auto copy = PDFDocument::documentWithData(bytes);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->pageCount(), 2);

    // Rewritten in place (as cp does): nothing more is written from it.
    const QString inPlace = dir->filePath(QStringLiteral("in-place.pdf"));
    ASSERT_TRUE(zvtest::writeFile(inPlace, original));
    auto document2 = PDFDocument::documentWithFile(inPlace);
    ASSERT_TRUE(document2);
    EXPECT_FALSE(document2->isFileRewrittenSinceOpening());
    ASSERT_TRUE(zvtest::writeFile(inPlace, other));
    EXPECT_TRUE(document2->isFileRewrittenSinceOpening());
    EXPECT_TRUE(document2->dataRepresentation().isEmpty());
    EXPECT_EQ(document2->error().kind, PDFErrorKind::FileRewritten) << document2->error().message.toStdString();
}

// What another program does to the opened file, in place: whether the document can still read
// and write from it once the opened bytes are digested, and before.
struct InPlaceCase {
    const char* name;
    void (*change)(const QString& path);
    bool rewrittenWithDigest;
    // Without the digest a change that left size and time as they were goes unseen (the
    // status-change time alone also moves for a rename or new permissions).
    bool rewrittenWithoutDigest;
    // What the status alone tells where the digest is there: only a shorter file is surely
    // rewritten; the rest is left to the bytes. (Without the digest the status is all there is.)
    bool rewrittenByStatusWithDigest;
};

void setModificationTime(const QString& path, const timespec& time)
{
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    const timespec times[2] = {st.st_atim, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

timespec modificationTime(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

class InPlaceChanges : public ::testing::TestWithParam<InPlaceCase> {};

TEST_P(InPlaceChanges, OnlyChangedBytesStopTheDocumentFromWriting)
{
    const InPlaceCase& c = GetParam();
    // Large enough that an annotation's update is appended rather than the file written whole.
    const QByteArray padding(64 * 1024, 'x');
    const QByteArray original = zvtest::assemblePDF(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", pageObject(),
         pageObject(), "<< /Length " + QByteArray::number(padding.size()) + " >>\nstream\n" + padding + "\nendstream"});
    for (const bool digested : {true, false}) {
        SCOPED_TRACE(digested ? "with the digest" : "without the digest");
        auto dir = pdftest::tempDir();
        const QString path = dir->filePath(QStringLiteral("doc.pdf"));
        ASSERT_TRUE(zvtest::writeFile(path, original));
        auto document = PDFDocument::documentWithFile(path);
        ASSERT_TRUE(document);
        if (digested) {
            PDFFileDigest::startOpenedFileDigest(*document);
            ASSERT_EQ(PDFFileDigest::openedFileDigestSource(*document)(), PDFFileDigest::ofBytes(original));
        }
        c.change(path);
        const bool rewritten = digested ? c.rewrittenWithDigest : c.rewrittenWithoutDigest;
        EXPECT_EQ(PDFFileDigest::isOpenedFileRewrittenByStatus(*document),
                  digested ? c.rewrittenByStatusWithDigest : c.rewrittenWithoutDigest);
        EXPECT_EQ(document->isFileRewrittenSinceOpening(), rewritten);
        if (rewritten) {
            // Refused by the serialiser itself, whatever the status said.
            EXPECT_TRUE(document->dataRepresentation().isEmpty());
            EXPECT_EQ(document->error().kind, PDFErrorKind::FileRewritten) << document->error().message.toStdString();
        }
        if (rewritten || c.rewrittenWithDigest)
            continue;
        // The update goes onto the opened bytes, whatever follows them now.
        document->pageAtIndex(1)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(10, 10, 50, 50)));
        const QString written = dir->filePath(QStringLiteral("written.pdf"));
        ASSERT_TRUE(document->writeToFile(written)) << document->error().message.toStdString();
        EXPECT_TRUE(zvtest::fileBytes(written).startsWith(original));
        EXPECT_EQ(pdftest::qpdfProblems(written), QString());
    }
}

INSTANTIATE_TEST_SUITE_P(
    PDFDocumentFile, InPlaceChanges,
    ::testing::Values(InPlaceCase{"Touched",
                                  [](const QString& path) {
                                      timespec later = modificationTime(path);
                                      later.tv_sec += 1;
                                      setModificationTime(path, later);
                                  },
                                  false, true, false},
                      InPlaceCase{"AppendedTo",
                                  [](const QString& path) {
                                      QFile file(path);
                                      ASSERT_TRUE(file.open(QIODevice::Append));
                                      file.write("% another program's comment\n");
                                  },
                                  false, true, false},
                      // Only the status-change time tells, and only the digest can say what changed.
                      InPlaceCase{"ByteChangedWithTheTimeSetBack",
                                  [](const QString& path) {
                                      const timespec before = modificationTime(path);
                                      QFile file(path);
                                      ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                                      ASSERT_TRUE(file.seek(file.size() / 2));
                                      const char byte = file.peek(1).at(0);
                                      file.write(QByteArray(1, char(byte ^ 0x20)));
                                      file.close();
                                      setModificationTime(path, before);
                                  },
                                  true, false, false},
                      InPlaceCase{"CutShort",
                                  [](const QString& path) {
                                      QFile file(path);
                                      ASSERT_TRUE(file.resize(file.size() - 100));
                                  },
                                  true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PDFDocumentFile, WrittenFileCheckAcceptsOnlyAWholeCopy)
{
    auto dir = pdftest::tempDir();
    const QByteArray twoPages =
        zvtest::assemblePDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                             pageObject(), pageObject()});
    auto document = PDFDocument::documentWithData(twoPages);
    ASSERT_TRUE(document);
    const PDFDocument::WrittenFileCheck check = document->writtenFileCheck();
    const QByteArray written = document->dataRepresentation();

    QByteArray shifted = written;
    shifted.insert(shifted.indexOf('\n') + 1, "          "); // offsets no longer hold: repair
    const QByteArray onePage = zvtest::assemblePDF(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", pageObject()});
    struct Case {
        const char* name;
        QByteArray bytes;
        bool passes;
    };
    const Case cases[] = {
        {"whole copy", written, true},
        {"truncated", written.left(written.size() / 2), false},
        {"needs repair", shifted, false},
        {"other page count", onePage, false},
        {"a page written as null",
         zvtest::assemblePDF(
             {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R null] /Count 2 >>", pageObject()}),
         false},
        {"a page that is no page dictionary",
         zvtest::assemblePDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                              pageObject(), "[0 0 200 200]"}),
         false},
        {"contents that do not decode",
         zvtest::assemblePDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                              pageObject(), "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R >>",
                              "<< /Length 12 /Filter /ASCIIHexDecode >>\nstream\n3020 zz 6d qq\nendstream"}),
         false},
        {"no PDF (172 bytes)", QByteArray(172, 'x'), false},
        {"empty", QByteArray(), false},
    };
    for (const Case& c : cases) {
        const QString path = dir->filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(zvtest::writeFile(path, c.bytes));
        PDFError error;
        EXPECT_EQ(check(path, &error), c.passes) << c.name << ": " << error.message.toStdString();
        EXPECT_EQ(error.isError(), !c.passes) << c.name;
        EXPECT_EQ(error.message.isEmpty(), c.passes) << c.name;
    }
}

// After an update was appended, the check parses the update's objects (not the whole file's
// again): a damaged object in the update fails it, as does a damaged chain to the file before.
TEST(PDFDocumentFile, WrittenFileCheckParsesAnAppendedUpdate)
{
    auto dir = pdftest::tempDir();
    const QString source = dir->filePath(QStringLiteral("source.pdf"));
    ASSERT_FALSE(
        zvtest::copyFixture(zvtest::corpusPath(QStringLiteral("pdfjs-annotation-highlight.pdf")), source).isEmpty());
    QFile sourceFile(source);
    ASSERT_TRUE(sourceFile.open(QIODevice::ReadOnly));
    const QByteArray original = sourceFile.readAll();
    auto document = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(document);
    document->pageAtIndex(0)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(60, 60, 100, 80)));
    const PDFDocument::WrittenFileCheck check = document->writtenFileCheck();
    const QByteArray written = document->dataRepresentation();
    ASSERT_TRUE(written.size() > original.size() && written.startsWith(original));

    // The update's first object, its header made unreadable in place: nothing else moves, so
    // only parsing that object shows it.
    QByteArray badObject = written;
    const qsizetype header = badObject.indexOf(" obj", original.size());
    ASSERT_GT(header, 0);
    badObject.replace(header, 4, " xyz");
    // The update's link to the cross-reference section before it, pointing elsewhere (same length).
    QByteArray badChain = written;
    const qsizetype prev = badChain.indexOf("/Prev ", original.size());
    ASSERT_GT(prev, 0);
    badChain[prev + 6] = badChain[prev + 6] == '1' ? '2' : '1';
    struct Case {
        const char* name;
        QByteArray bytes;
        bool passes;
    };
    const Case cases[] = {
        {"appended", written, true},
        {"damaged object in the update", badObject, false},
        {"damaged chain to the file before", badChain, false},
    };
    for (const Case& c : cases) {
        const QString path = dir->filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(zvtest::writeFile(path, c.bytes));
        PDFError error;
        EXPECT_EQ(check(path, &error), c.passes) << c.name << ": " << error.message.toStdString();
    }
}

// `bytes` with the first `from` after `at` put as `to` (as long), or empty where it is not there.
QByteArray replacedAfter(QByteArray bytes, qsizetype at, const QByteArray& from, const QByteArray& to)
{
    const qsizetype found = bytes.indexOf(from, at);
    if (found < 0 || from.size() != to.size())
        return {};
    return bytes.replace(found, from.size(), to);
}

// Where the document has mapped every page of its file, an update appended to the file is
// checked for what it changed, not page by page of the whole file: the nodes of the page tree it
// holds must list the document's pages in the document's order and count them, and the pages it
// changed must be pages holding what the document shows on them.
TEST(PDFDocumentFile, WrittenFileCheckOfAnAppendedUpdateLooksAtWhatItChanged)
{
    auto dir = pdftest::tempDir();
    const QString source = dir->filePath(QStringLiteral("source.pdf"));
    const QByteArray original = zvtest::assemblePDF({"<< /Type /Catalog /Pages 2 0 R >>",
                                                     "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                                                     pageObject(), pageObject(), pageObject()});
    ASSERT_TRUE(zvtest::writeFile(source, original));
    auto document = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(document);
    ASSERT_TRUE(readAhead(*document));
    ASSERT_TRUE(document->exchangePageAtIndex(0, 2));
    document->pageAtIndex(1)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(60, 60, 100, 80)));
    const PDFDocument::WrittenFileCheck check = document->writtenFileCheck();
    const QByteArray written = document->dataRepresentation();
    ASSERT_TRUE(written.size() > original.size() && written.startsWith(original));
    const qsizetype update = original.size();

    const QByteArray otherOrder = replacedAfter(written, update, "5 0 R 4 0 R 3 0 R", "4 0 R 5 0 R 3 0 R");
    const QByteArray catalogAsKid = replacedAfter(written, update, "5 0 R 4 0 R 3 0 R", "5 0 R 1 0 R 3 0 R");
    const QByteArray countedShort = replacedAfter(written, update, "/Count 3", "/Count 2");
    const qsizetype annots = written.indexOf("/Annots[", update);
    ASSERT_GT(annots, 0);
    const QByteArray list = written.mid(annots, written.indexOf(']', annots) - annots + 1);
    const QByteArray squareLost = replacedAfter(written, update, list, "/Annots[]" + QByteArray(list.size() - 9, ' '));
    struct Case {
        const char* name;
        QByteArray bytes;
        PDFErrorKind refusal;
    };
    const Case cases[] = {
        {"as written", written, PDFErrorKind::None},
        {"pages in another order", otherOrder, PDFErrorKind::WrittenPageTreeDiffers},
        {"the catalog among the pages", catalogAsKid, PDFErrorKind::WrittenPageTreeDiffers},
        {"a page counted short", countedShort, PDFErrorKind::WrittenPageCountDiffers},
        {"the changed page without its square", squareLost, PDFErrorKind::WrittenAnnotationsDiffer},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name << ": not found in " << written.mid(update).toStdString();
        const auto [passed, error] = pdftest::checkWrittenBytes(check, *dir, QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(passed, c.refusal == PDFErrorKind::None) << c.name;
        EXPECT_EQ(error.kind, c.refusal) << c.name << ": " << error.message.toStdString();
    }
}

// A document with nothing changed writes the bytes it was opened from, with no update after them:
// once it has mapped every page (a search, the read-ahead), that is still its file whole, as Save
// As of an unread document is. A document that did change is not its opened bytes alone.
TEST(PDFDocumentFile, WrittenFileCheckAcceptsTheOpenedBytesOnlyWhereNothingChanged)
{
    auto dir = pdftest::tempDir();
    const QString source = dir->filePath(QStringLiteral("source.pdf"));
    const QByteArray original = zvtest::assemblePDF({"<< /Type /Catalog /Pages 2 0 R >>",
                                                     "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                                     pageObject(), pageObject()});
    ASSERT_TRUE(zvtest::writeFile(source, original));
    const QString copy = dir->filePath(QStringLiteral("copy.pdf"));
    for (const bool changed : {false, true}) {
        auto document = PDFDocument::documentWithFile(source);
        ASSERT_TRUE(document);
        ASSERT_TRUE(readAhead(*document));
        if (changed)
            document->pageAtIndex(1)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(60, 60, 100, 80)));
        const PDFDocument::WrittenFileCheck check = document->writtenFileCheck();
        const QByteArray written = document->dataRepresentation();
        EXPECT_EQ(written == original, !changed);
        ASSERT_TRUE(zvtest::writeFile(copy, written));
        PDFError error;
        EXPECT_TRUE(check(copy, &error)) << "changed " << changed << ": " << error.message.toStdString();
        ASSERT_TRUE(zvtest::writeFile(copy, original));
        EXPECT_EQ(check(copy, &error), !changed) << "changed " << changed;
    }
}

} // namespace

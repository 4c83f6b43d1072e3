// A document with changes keeps the bytes it was opened from: another program rewriting the file
// in place takes nothing from it, and it is still written whole, over the other program's file or
// into another one. A copy that cannot be vouched for is not used.
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFFileDigest.h"
#include "pdfkit/core/PDFPage.h"

#include "foundation/WorkerPool.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <future>
#include <memory>
#include <thread>

namespace {

QByteArray textPage(int contents)
{
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 7 0 R >> >> /Contents "
           + QByteArray::number(contents) + " 0 R >>";
}

QByteArray textStream(const QByteArray& text)
{
    const QByteArray ops = "BT /F1 18 Tf 20 100 Td (" + text + ") Tj ET";
    return "<< /Length " + QByteArray::number(ops.size()) + " >>\nstream\n" + ops + "\nendstream";
}

// Two pages of known words; nothing but the page tree is read before a page's text is asked for.
QByteArray twoPagePDF(const QByteArray& first, const QByteArray& second, int paddingBytes = 0)
{
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                       textPage(5),
                                       textPage(6),
                                       textStream(first),
                                       textStream(second),
                                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    if (paddingBytes > 0)
        objects.push_back("<< /Length " + QByteArray::number(paddingBytes) + " >>\nstream\n"
                          + QByteArray(paddingBytes, 'x') + "\nendstream");
    return zvtest::assemblePDF(objects);
}

QByteArray ours()
{
    return twoPagePDF("Ours page one", "Ours page two");
}

// `ours()` written to doc.pdf in a fresh folder, and the document opened from there; no document
// when either failed.
struct OpenedOurs {
    std::unique_ptr<QTemporaryDir> dir = pdftest::tempDir();
    QString path = dir->filePath(QStringLiteral("doc.pdf"));
    std::shared_ptr<PDFDocument> document =
        zvtest::rewriteInPlace(path, ours()) ? PDFDocument::documentWithFile(path) : nullptr;
};

void shiftModificationTime(const QString& path, long long seconds)
{
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += seconds;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

QString pdftotext(const QString& path)
{
    QString text;
    return zvtest::runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}, &text) == 0 ? text : QString();
}

// What another program does to the file in place.
struct Rewrite {
    const char* name;
    void (*change)(const QString& path);
};

const Rewrite kRewrites[] = {
    {"ByALongerFile",
     [](const QString& path) { ASSERT_TRUE(zvtest::rewriteInPlace(path, twoPagePDF("Theirs one", "Theirs two", 64 * 1024))); }},
    {"ByAShorterFile",
     [](const QString& path) {
         ASSERT_TRUE(zvtest::rewriteInPlace(
             path, zvtest::assemblePDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"})));
     }},
    // Only the bytes tell: the same size, the modification time set back.
    {"ByTheSameSizeWithTheTimeSetBack",
     [](const QString& path) {
         struct stat st {};
         ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
         QByteArray bytes = zvtest::fileBytes(path);
         bytes.replace("Ours", "Them");
         ASSERT_TRUE(zvtest::rewriteInPlace(path, bytes));
         const timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
     }},
};

class KeptBytes : public ::testing::TestWithParam<Rewrite> {};

TEST_P(KeptBytes, OutliveARewriteInPlaceAndAreWrittenOverItAndElsewhere)
{
    const OpenedOurs opened;
    ASSERT_TRUE(opened.document);
    const QString& path = opened.path;
    const auto& document = opened.document;
    PDFFileDigest::startOpenedFileDigest(*document);
    PDFFileDigest::keepOpenedFileBytes(*document);
    ASSERT_TRUE(PDFFileDigest::readsKeptFileBytes(*document));
    document->pageAtIndex(0)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(10, 10, 50, 50)));

    GetParam().change(path);
    const QByteArray theirs = zvtest::fileBytes(path);
    ASSERT_NE(theirs, ours());

    EXPECT_FALSE(document->isFileRewrittenSinceOpening());
    EXPECT_FALSE(PDFFileDigest::isOpenedFileRewrittenByStatus(*document));
    // A page never read before the rewrite reads as it was opened.
    EXPECT_EQ(document->pageAtIndex(1)->string().trimmed(), QStringLiteral("Ours page two"));

    // Into another file, and over the other program's: each holds this document with its change,
    // the change appended to the bytes it was opened from.
    const QString elsewhere = opened.dir->filePath(QStringLiteral("copy.pdf"));
    for (const QString& target : {elsewhere, path}) {
        SCOPED_TRACE(target.toStdString());
        ASSERT_TRUE(document->writeToFile(target)) << document->error().message.toStdString();
        EXPECT_TRUE(zvtest::fileBytes(target).startsWith(ours()));
        EXPECT_EQ(pdftest::qpdfProblems(target), QString());
        const QString text = pdftotext(target);
        EXPECT_TRUE(text.contains(QStringLiteral("Ours page one")) && text.contains(QStringLiteral("Ours page two")))
            << text.toStdString();
        auto written = PDFDocument::documentWithFile(target);
        ASSERT_TRUE(written);
        ASSERT_EQ(written->pageCount(), 2);
        EXPECT_EQ(written->pageAtIndex(0)->annotations().size(), 1u);
    }
    EXPECT_EQ(zvtest::fileBytes(elsewhere), zvtest::fileBytes(path));
}

INSTANTIATE_TEST_SUITE_P(PDFDocumentFile, KeptBytes, ::testing::ValuesIn(kRewrites),
                         [](const auto& info) { return std::string(info.param.name); });

// What happened to the file before its bytes were copied: the copy is used only where the file
// still holds the opened bytes, as the document judges a file without a copy.
struct BeforeTheCopy {
    const char* name;
    void (*change)(const QString& path);
    bool digested;
    bool kept;
};

class ChangedBeforeTheCopy : public ::testing::TestWithParam<BeforeTheCopy> {};

TEST_P(ChangedBeforeTheCopy, KeepsOnlyTheOpenedBytes)
{
    const BeforeTheCopy& c = GetParam();
    const OpenedOurs opened;
    ASSERT_TRUE(opened.document);
    const QString& path = opened.path;
    const auto& document = opened.document;
    if (c.digested) {
        PDFFileDigest::startOpenedFileDigest(*document);
        ASSERT_FALSE(PDFFileDigest::openedFileDigestSource(*document)().isEmpty());
    }
    c.change(path);
    PDFFileDigest::keepOpenedFileBytes(*document);
    EXPECT_EQ(PDFFileDigest::readsKeptFileBytes(*document), c.kept);
    // Then rewritten for good: only a document that kept its bytes can still be written.
    ASSERT_TRUE(zvtest::rewriteInPlace(path, twoPagePDF("Theirs one", "Theirs two", 4096)));
    EXPECT_EQ(document->isFileRewrittenSinceOpening(), !c.kept);
    const QByteArray bytes = document->dataRepresentation();
    if (!c.kept) {
        EXPECT_TRUE(bytes.isEmpty());
        EXPECT_EQ(document->error().kind, PDFErrorKind::FileRewritten) << document->error().message.toStdString();
        return;
    }
    EXPECT_TRUE(bytes.startsWith(ours()));
    EXPECT_EQ(document->pageAtIndex(1)->string().trimmed(), QStringLiteral("Ours page two"));
}

INSTANTIATE_TEST_SUITE_P(
    PDFDocumentFile, ChangedBeforeTheCopy,
    ::testing::Values(
        BeforeTheCopy{"Rewritten", [](const QString& path) { ASSERT_TRUE(zvtest::rewriteInPlace(path, twoPagePDF("A", "B"))); },
                      true, false},
        // The digest tells that a touched file holds the opened bytes still.
        BeforeTheCopy{"TouchedWithTheDigest", [](const QString& path) { shiftModificationTime(path, 1); }, true, true},
        BeforeTheCopy{"TouchedWithoutTheDigest", [](const QString& path) { shiftModificationTime(path, 1); }, false,
                      false},
        BeforeTheCopy{"AppendedToWithTheDigest",
                      [](const QString& path) {
                          QFile file(path);
                          ASSERT_TRUE(file.open(QIODevice::Append));
                          file.write("% another program's comment\n");
                      },
                      true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// As the program ends its pools drop the jobs not begun; a digest dropped so answers none, for
// a copy of the opened bytes under way waits for it (before, that wait never ended).
TEST(PDFDocumentFile, ADigestDroppedUnrunAnswersNone)
{
    const OpenedOurs opened;
    ASSERT_TRUE(opened.document);
    const auto& document = opened.document;
    QThreadPool* digests = WorkerPool::named(QStringLiteral("ZV.FileDigest"), 1);
    std::promise<void> release;
    digests->start([gate = release.get_future().share()] { gate.wait(); });
    PDFFileDigest::startOpenedFileDigest(*document);
    digests->clear();
    // Asked on a thread of its own, left behind should it never answer.
    auto answer = std::make_shared<std::promise<QByteArray>>();
    std::future<QByteArray> digest = answer->get_future();
    std::thread([source = PDFFileDigest::openedFileDigestSource(*document), answer] { answer->set_value(source()); })
        .detach();
    const bool answered = digest.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release.set_value();
    digests->waitForDone();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(digest.get().isEmpty());
}

TEST(PDFDocumentFile, ADocumentFromDataHasNoBytesToKeep)
{
    auto document = PDFDocument::documentWithData(ours());
    ASSERT_TRUE(document);
    PDFFileDigest::keepOpenedFileBytes(*document);
    EXPECT_FALSE(PDFFileDigest::readsKeptFileBytes(*document));
    EXPECT_FALSE(document->isFileRewrittenSinceOpening());
}

} // namespace

// What a save puts in the file: only the objects the saved document reaches (nothing the user
// erased, moved away from or deleted can be read back out of it), appended where nothing of the
// file's own was removed, and packed as tightly as the file was where it is written whole.
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFPage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

namespace {

QString tool(const QString& name, const QStringList& args, int* code = nullptr)
{
    QString output;
    const int exit = zvtest::runTool(name, args, &output);
    if (code)
        *code = exit;
    return output;
}

// Every object the file's cross-reference tables hold, as qpdf lists them ("obj:12 0 R", and
// "trailer").
QJsonObject objectsOf(const QString& path, const QString& password)
{
    QStringList args{QStringLiteral("--json=2")};
    if (!password.isEmpty())
        args << QStringLiteral("--password=%1").arg(password);
    args << path;
    const QJsonDocument json = QJsonDocument::fromJson(tool(QStringLiteral("qpdf"), args).toUtf8());
    QJsonObject objects;
    for (const auto& section : json.object().value(QStringLiteral("qpdf")).toArray()) {
        const QJsonObject part = section.toObject();
        for (auto it = part.begin(); it != part.end(); ++it)
            objects.insert(it.key(), it.value());
    }
    return objects;
}

QJsonObject dictionaryOf(const QJsonValue& object)
{
    const QJsonObject o = object.toObject();
    return o.contains(QStringLiteral("stream"))
               ? o.value(QStringLiteral("stream")).toObject().value(QStringLiteral("dict")).toObject()
               : o.value(QStringLiteral("value")).toObject();
}

void collectReferences(const QJsonValue& value, QStringList* out)
{
    static const QRegularExpression reference(QStringLiteral("^\\d+ \\d+ R$"));
    if (value.isString() && reference.match(value.toString()).hasMatch())
        out->append(QStringLiteral("obj:") + value.toString());
    else if (value.isArray())
        for (const auto& v : value.toArray())
            collectReferences(v, out);
    else if (value.isObject())
        for (const auto& v : value.toObject())
            collectReferences(v, out);
}

// The objects in the file that nothing reached from the trailer refers to (object streams and
// cross-reference streams, which hold the others, aside).
QStringList unreferencedObjects(const QJsonObject& objects)
{
    QSet<QString> reached;
    QStringList pending;
    collectReferences(objects.value(QStringLiteral("trailer")), &pending);
    while (!pending.isEmpty()) {
        const QString key = pending.takeLast();
        if (reached.contains(key))
            continue;
        reached.insert(key);
        collectReferences(objects.value(key), &pending);
    }
    QStringList unreferenced;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const QString type = dictionaryOf(it.value()).value(QStringLiteral("/Type")).toString();
        if (it.key().startsWith(QStringLiteral("obj:")) && !reached.contains(it.key())
            && type != QStringLiteral("/ObjStm") && type != QStringLiteral("/XRef"))
            unreferenced.append(it.key());
    }
    return unreferenced;
}

bool hasObjectStreams(const QJsonObject& objects)
{
    for (const auto& value : objects)
        if (dictionaryOf(value).value(QStringLiteral("/Type")).toString() == QStringLiteral("/ObjStm"))
            return true;
    return false;
}

// Typed a character at a time, erased the same way, and typed again, as the in-place editor
// hands each keystroke to the annotation.
void typeAndErase(PDFDocument& document)
{
    auto box = std::make_shared<PDFAnnotationFreeText>(QRectF(72, 72, 240, 40));
    document.pageAtIndex(0)->addAnnotation(box);
    const QString secret = QStringLiteral("SECRET123");
    for (int n = 1; n <= secret.size(); ++n)
        box->setContents(secret.left(n));
    for (int n = secret.size() - 1; n >= 0; --n)
        box->setContents(secret.left(n));
    const QString shown = QStringLiteral("public");
    for (int n = 1; n <= shown.size(); ++n)
        box->setContents(shown.left(n));
}

void dragSquare(PDFDocument& document)
{
    auto square = std::make_shared<PDFAnnotationSquare>(QRectF(60, 60, 120, 80));
    document.pageAtIndex(0)->addAnnotation(square);
    for (int step = 1; step <= 24; ++step)
        square->setBounds(QRectF(60 + 5 * step, 60 + 3 * step, 120, 80));
}

// As the pages editor moves a page: out of the tree and back in at its new place.
void movePage(PDFDocument& document)
{
    auto page = document.pageAtIndex(2);
    ASSERT_TRUE(document.removePageAtIndex(2));
    ASSERT_TRUE(document.insertPage(page, 7));
}

struct SaveCase {
    const char* name;
    const char* fixture;
    const char* password;
    std::function<void(PDFDocument&)> edit;
    // Appended to the file's bytes, or the file written whole.
    bool appended;
    // The pages are the file's own (moved, turned or fewer): the file may not grow past 1.05x.
    bool sameContent;
    // Bytes that must be nowhere in the file, raw or inflated ("" for none).
    const char* gone;
    // Page (1-based) and the text pdftotext must find on it (0 for none).
    int page;
    const char* pageText;
};

class SavedObjects : public ::testing::TestWithParam<SaveCase> {
protected:
    void SetUp() override { m_dir = pdftest::tempDir(); }
    QString file(const QString& name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

TEST_P(SavedObjects, TheFileHoldsOnlyWhatTheDocumentReaches)
{
    const SaveCase& c = GetParam();
    const QString password = QString::fromLatin1(c.password);
    const QString source = file(QStringLiteral("source.pdf"));
    ASSERT_FALSE(zvtest::copyFixture(QString::fromLatin1(c.fixture), source).isEmpty());
    const QByteArray original = zvtest::fileBytes(source);
    auto document = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(document);
    if (!password.isEmpty()) {
        ASSERT_TRUE(document->unlockWithPassword(password));
    }
    c.edit(*document);
    if (::testing::Test::HasFatalFailure())
        return;

    const QString written = file(QStringLiteral("written.pdf"));
    ASSERT_TRUE(document->writeToFile(written)) << document->error().message.toStdString();
    const QByteArray bytes = zvtest::fileBytes(written);
    EXPECT_EQ(bytes.startsWith(original) && bytes.size() > original.size(), c.appended);
    if (c.sameContent) {
        EXPECT_LE(double(bytes.size()), 1.05 * double(original.size()));
    }

    QStringList check{QStringLiteral("--check"), written};
    if (!password.isEmpty())
        check.prepend(QStringLiteral("--password=%1").arg(password));
    int code = -1;
    const QString report = tool(QStringLiteral("qpdf"), check, &code);
    EXPECT_EQ(code, 0) << report.toStdString();

    const QJsonObject objects = objectsOf(written, password);
    ASSERT_FALSE(objects.isEmpty());
    EXPECT_EQ(unreferencedObjects(objects), QStringList());
    EXPECT_TRUE(hasObjectStreams(objects));
    if (*c.gone && password.isEmpty()) {
        EXPECT_FALSE(pdftest::everyByteInflated(bytes).contains(c.gone));
    }

    auto reopened = PDFDocument::documentWithFile(written);
    ASSERT_TRUE(reopened);
    if (!password.isEmpty()) {
        ASSERT_TRUE(reopened->unlockWithPassword(password));
        // The same encryption, passwords and permissions as the file had.
        auto encryption = [&](const QString& path) {
            return tool(QStringLiteral("qpdf"),
                        {QStringLiteral("--show-encryption"), QStringLiteral("--password=owner"), path});
        };
        EXPECT_EQ(encryption(written), encryption(source));
        EXPECT_FALSE(encryption(written).isEmpty());
    }
    EXPECT_EQ(reopened->pageCount(), document->pageCount());
    if (c.page > 0) {
        QStringList args;
        if (!password.isEmpty())
            args << QStringLiteral("-upw") << password;
        args << QStringLiteral("-f") << QString::number(c.page) << QStringLiteral("-l") << QString::number(c.page)
             << written << QStringLiteral("-");
        EXPECT_TRUE(tool(QStringLiteral("pdftotext"), args).contains(QString::fromLatin1(c.pageText)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Saving, SavedObjects,
    ::testing::Values(SaveCase{"TextTypedAndErased", "packed.pdf", "", &typeAndErase, true, false, "SECR", 0, ""},
                      SaveCase{"SquareDragged", "packed.pdf", "", &dragSquare, true, false, "", 0, ""},
                      SaveCase{"PageMoved", "packed.pdf", "", &movePage, true, true, "", 8, "Chapter 3\n"},
                      SaveCase{"PageTurned", "packed.pdf", "",
                               [](PDFDocument& d) { d.pageAtIndex(4)->setRotation(90); }, true, true, "", 5,
                               "Chapter 5\n"},
                      SaveCase{"PageDeleted", "packed.pdf", "",
                               [](PDFDocument& d) { ASSERT_TRUE(d.removePageAtIndex(1)); }, false, true, "(marker-2)",
                               2, "Chapter 3\n"},
                      SaveCase{"EncryptedPageDeleted", "encrypted.pdf", "user",
                               [](PDFDocument& d) { ASSERT_TRUE(d.removePageAtIndex(0)); }, false, true, "", 1,
                               "Zelvado fixture page 2"},
                      SaveCase{"Rc4EncryptedPageDeleted", "encrypted-rc4.pdf", "user",
                               [](PDFDocument& d) { ASSERT_TRUE(d.removePageAtIndex(0)); }, false, true, "", 1,
                               "Zelvado fixture page 2"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// An encrypted file MuPDF has to repair (its startxref 7 bytes off) and qpdf cannot read at all:
// MuPDF's writer copied its streams' encrypted bytes into a file without encryption, so every
// reader found undecodable streams. It is written encrypted again, with its permissions and a user
// password that still opens it, and reads as it did.
TEST(SavedEncryption, ARepairedEncryptedFileStaysEncryptedAndReadable)
{
    auto dir = pdftest::tempDir();
    const QString source = dir->filePath(QStringLiteral("damaged.pdf"));
    ASSERT_FALSE(
        zvtest::copyFixture(QStringLiteral("../fuzz/regressions/startxref.23.qpdf-enc-XI-R6_V5_O=master.pdf"), source)
            .isEmpty());
    auto document = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(document);
    ASSERT_FALSE(document->isLocked());
    document->pageAtIndex(0)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(20, 20, 40, 30)));
    const QString written = dir->filePath(QStringLiteral("written.pdf"));
    ASSERT_TRUE(document->writeToFile(written)) << document->error().message.toStdString();

    const QString encryption = tool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), written});
    EXPECT_TRUE(encryption.contains(QStringLiteral("R = 6"))) << encryption.toStdString();
    EXPECT_TRUE(encryption.contains(QStringLiteral("P = -2368"))) << encryption.toStdString();
    int code = -1;
    const QString report = tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), written}, &code);
    EXPECT_EQ(code, 0) << report.toStdString();
    EXPECT_TRUE(
        tool(QStringLiteral("pdftotext"), {QStringLiteral("-l"), QStringLiteral("1"), written, QStringLiteral("-")})
            .contains(QStringLiteral("Potato 0")));
}

} // namespace

namespace {

// Damaged encrypted files whose streams decode far enough to show but whose stored bytes do not
// decrypt whole (a flipped byte upsets the last block's padding; a lost "endstream" makes the
// stream run into the next object). The writer copied nothing of such a stream, so the page
// saved blank. It keeps its text, which other readers read too.
struct DamagedEncryptedCase {
    const char* name;
    const char* file;
    int page; // zero-based
    const char* text;
};

class DamagedEncryptedSave : public ::testing::TestWithParam<DamagedEncryptedCase> {};

TEST_P(DamagedEncryptedSave, KeepsTheTextThatShowed)
{
    const DamagedEncryptedCase& c = GetParam();
    auto dir = pdftest::tempDir();
    const QString source = dir->filePath(QStringLiteral("damaged.pdf"));
    ASSERT_FALSE(
        zvtest::copyFixture(QStringLiteral("../fuzz/regressions/") + QString::fromUtf8(c.file), source).isEmpty());
    auto document = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(document);
    ASSERT_FALSE(document->isLocked());
    // Every page read, as a search does: reading may make MuPDF repair the file.
    for (int i = 0; i < document->pageCount(); ++i)
        (void)document->pageAtIndex(i)->string();
    ASSERT_TRUE(document->pageAtIndex(c.page)->string().contains(QString::fromUtf8(c.text)));
    document->pageAtIndex(0)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(20, 20, 40, 30)));
    const QString written = dir->filePath(QStringLiteral("written.pdf"));
    ASSERT_NO_FATAL_FAILURE(pdftest::writeChecked(*document, written));

    const QString page = QString::number(c.page + 1);
    EXPECT_TRUE(tool(QStringLiteral("pdftotext"),
                     {QStringLiteral("-f"), page, QStringLiteral("-l"), page, written, QStringLiteral("-")})
                    .contains(QString::fromUtf8(c.text)));
    auto back = PDFDocument::documentWithFile(written);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->pageAtIndex(c.page)->string().contains(QString::fromUtf8(c.text)));
}

INSTANTIATE_TEST_SUITE_P(
    SavedEncryption, DamagedEncryptedSave,
    ::testing::Values(DamagedEncryptedCase{"Aes128PaddingBroken", "flip.690409358.qpdf-V4-aes.pdf", 10, "Potato 10"},
                      DamagedEncryptedCase{"Aes256StreamRunsOn", "flip.59.qpdf-enc-XI-R6_V5_O=master.pdf", 11,
                                           "Potato 11"}),
    [](const auto& info) { return std::string(info.param.name); });

// Damaged files whose pages, written again, no longer read as they showed: MuPDF repairs them
// only after their pages were shown and the repair loses what a page showed, or it repaired them
// as they opened and the whole rewrite reads a font otherwise. No save can keep what was shown, so
// the save is refused with the page named, and the file keeps its bytes.
struct LateRepairCase {
    const char* name;
    const char* file;
    int page;             // zero-based
    const char* text;     // shown before the repair
    PDFErrorKind refusal; // the written-file check's
};

class LateRepairLoss : public ::testing::TestWithParam<LateRepairCase> {};

TEST_P(LateRepairLoss, RefusesTheSave)
{
    const LateRepairCase& c = GetParam();
    auto dir = pdftest::tempDir();
    const QString source = dir->filePath(QStringLiteral("damaged.pdf"));
    ASSERT_FALSE(
        zvtest::copyFixture(QStringLiteral("../fuzz/regressions/") + QString::fromUtf8(c.file), source).isEmpty());
    const QByteArray before = zvtest::fileBytes(source);
    auto document = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(document);
    // Each page's text, then its annotations and its picture, as the window shows a page: drawing
    // an annotation's appearance is what makes MuPDF repair the second file.
    for (int i = 0; i < document->pageCount(); ++i) {
        (void)document->pageAtIndex(i)->string();
        (void)document->pageAtIndex(i)->annotations();
        (void)document->pageAtIndex(i)->thumbnailOfSize(QSize(48, 48), kPDFDisplayBoxCropBox);
    }
    ASSERT_TRUE(document->pageAtIndex(c.page)->string().contains(QString::fromUtf8(c.text)));
    document->pageAtIndex(0)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(20, 20, 40, 30)));

    const PDFDocument::WrittenFileCheck check = document->writtenFileCheck();
    const QByteArray bytes = document->dataRepresentation();
    ASSERT_FALSE(bytes.isEmpty()) << document->error().message.toStdString();
    const QString written = dir->filePath(QStringLiteral("written.pdf"));
    QFile out(written);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    PDFError error;
    EXPECT_FALSE(check(written, &error));
    EXPECT_EQ(error.kind, c.refusal) << error.message.toStdString();
    EXPECT_EQ(error.pageIndex, c.page) << error.message.toStdString();
    // The user is told which page, counted from one.
    EXPECT_TRUE(error.message.contains(QStringLiteral("Page %1 ").arg(c.page + 1))) << error.message.toStdString();
    EXPECT_EQ(zvtest::fileBytes(source), before);
}

// The encrypted file's repair loses page 6's content stream (the stream before it has no end);
// the other's loses page 1's font, whose object stream a broken stream before it swallows, so its
// words would be written as other characters. The last two are repaired as they open, and their
// whole rewrite reads otherwise than what was shown: a font whose object number no cross-reference
// section can hold is left out (the Japanese words come back as single bytes), and widths cut
// short by the file's end are written whole (the spacing of the words changes). In the last, the
// rewrite places the Japanese words on the line of "ABC", where they showed on a line of their
// own: the same characters, read otherwise.
INSTANTIATE_TEST_SUITE_P(
    SavedObjects, LateRepairLoss,
    ::testing::Values(LateRepairCase{"EncryptedContentLost", "flip.48.qpdf-enc-XI-R6_V5_O=master.pdf", 5, "Potato 5",
                                     PDFErrorKind::WrittenContentLost},
                      LateRepairCase{"FontLost", "flip.375468212.pdfjs-quadpoints.pdf", 0, "Lorem ipsum",
                                     PDFErrorKind::WrittenTextDiffers},
                      LateRepairCase{"FontOutOfReachRepairedAtOpening", "number.756174791.pdfjs-noembed-eucjp.pdf", 0,
                                     "\u3042\u3044\u3046\u3048\u304a", PDFErrorKind::WrittenTextDiffers},
                      LateRepairCase{"WidthsCutShort", "truncate.307000631.pdf20ex-Simple_PDF_2.0_file.pdf", 0, "Helo",
                                     PDFErrorKind::WrittenTextDiffers},
                      LateRepairCase{"WordsOnOtherLines", "number.851912402.pdfjs-noembed-identity.pdf", 0, "ABC",
                                     PDFErrorKind::WrittenTextDiffers}),
    [](const auto& info) { return std::string(info.param.name); });

// A damaged page's /Contents array naming what is no stream (here the catalog, or the page
// itself) was written as it was read, and qpdf's check of the saved file complained about it
// where the page is written again: on page 1, which takes the new square, in an update appended
// to the file, and on every page of a file written whole. In the third file the table gives the
// contents stream generation 10 where the object says 0: MuPDF finds it, qpdf does not. Nothing
// drawn changes.
struct ContentsJunkCase {
    const char* name;
    const char* file;
};

class ContentsJunk : public ::testing::TestWithParam<ContentsJunkCase> {};

TEST_P(ContentsJunk, PagesWrittenAgainHoldOnlyStreams)
{
    auto dir = pdftest::tempDir();
    const QString source = dir->filePath(QStringLiteral("damaged.pdf"));
    ASSERT_FALSE(
        zvtest::copyFixture(QStringLiteral("../fuzz/regressions/") + QString::fromUtf8(GetParam().file), source)
            .isEmpty());
    ASSERT_TRUE(tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), source})
                    .contains(QStringLiteral("non-stream in an array of streams")));
    auto document = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(document);
    QStringList texts;
    for (int i = 0; i < document->pageCount(); ++i)
        texts << document->pageAtIndex(i)->string();
    document->pageAtIndex(0)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(20, 20, 40, 30)));
    const QString written = dir->filePath(QStringLiteral("written.pdf"));
    ASSERT_NO_FATAL_FAILURE(pdftest::writeChecked(*document, written));

    int code = -1;
    const QString verdict = tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), written}, &code);
    EXPECT_FALSE(verdict.contains(QStringLiteral("non-stream"))) << verdict.toStdString();
    EXPECT_NE(code, 2) << verdict.toStdString();
    auto back = PDFDocument::documentWithFile(written);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->pageCount(), texts.size());
    for (int i = 0; i < back->pageCount(); ++i)
        EXPECT_EQ(back->pageAtIndex(i)->string(), texts[i]) << "page " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(
    SavedObjects, ContentsJunk,
    ::testing::Values(ContentsJunkCase{"AppendedUpdate", "contents-junk.3.pdf20ex-Simple_PDF_2.0_file.pdf"},
                      ContentsJunkCase{"WholeFile", "contents-junk.4.qpdf-boxes.pdf"},
                      ContentsJunkCase{"StreamUnderAnotherGeneration", "flip.621591808.pdfjs-noembed-identity.pdf"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A stream the file never decoded (page 2's second content stream is no JPEG) is copied as it
// was: the written-file check lets it through as broken before. A whole rewrite numbers the
// objects anew, so the check must find the stream under its number in the document, not under
// the written one, which there is another object (a stream that decodes, or none).
TEST(SavedStreams, AStreamBrokenBeforeIsKnownAfterTheObjectsAreNumberedAnew)
{
    auto dir = pdftest::tempDir();
    const QString source = dir->filePath(QStringLiteral("broken.pdf"));
    ASSERT_FALSE(zvtest::copyFixture(QStringLiteral("broken-stream.pdf"), source).isEmpty());
    auto document = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(document);
    // A page gone makes the save write the whole file, packed and numbered anew.
    ASSERT_TRUE(document->removePageAtIndex(2));
    const QString written = dir->filePath(QStringLiteral("written.pdf"));
    ASSERT_NO_FATAL_FAILURE(pdftest::writeChecked(*document, written));
    // Numbered anew indeed: the written file has fewer objects than the broken stream's number.
    EXPECT_FALSE(objectsOf(written, QString()).contains(QStringLiteral("obj:19 0 R")));
    EXPECT_TRUE(
        tool(QStringLiteral("pdftotext"), {written, QStringLiteral("-")}).contains(QStringLiteral("fixture page 2")));
}

} // namespace

namespace {

// A damaged encrypted file that only MuPDF reads (qpdf cannot, so it cannot lend its encryption
// to the rewrite) keeps the author's encryption all the same: its scheme, its permissions and its
// owner password, which a new random one used to replace without a word.
struct KeptEncryptionCase {
    const char* name;
    const char* file;
    const char* owner;       // the file's owner password, where the test knows it
    const char* scheme;      // as qpdf shows it
    const char* permissions; // the file's, as qpdf shows them
};

class DamagedEncryptionKept : public ::testing::TestWithParam<KeptEncryptionCase> {};

TEST_P(DamagedEncryptionKept, TheAuthorsEncryptionIsKept)
{
    const KeptEncryptionCase& c = GetParam();
    auto dir = pdftest::tempDir();
    const QString source = dir->filePath(QStringLiteral("damaged.pdf"));
    ASSERT_FALSE(
        zvtest::copyFixture(QStringLiteral("../fuzz/regressions/") + QString::fromUtf8(c.file), source).isEmpty());
    auto document = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(document);
    ASSERT_FALSE(document->isLocked());
    document->pageAtIndex(0)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(20, 20, 40, 30)));
    const QString written = dir->filePath(QStringLiteral("written.pdf"));
    ASSERT_TRUE(document->writeToFile(written)) << document->error().message.toStdString();

    QStringList args{QStringLiteral("--show-encryption")};
    if (*c.owner)
        args << QStringLiteral("--password=%1").arg(QString::fromUtf8(c.owner));
    const QString after = tool(QStringLiteral("qpdf"), args << written);
    EXPECT_TRUE(after.contains(QString::fromUtf8(c.scheme))) << after.toStdString();
    EXPECT_TRUE(after.contains(QString::fromUtf8(c.permissions))) << after.toStdString();
    if (*c.owner) {
        EXPECT_TRUE(after.contains(QStringLiteral("Supplied password is owner password"))) << after.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    SavedEncryption, DamagedEncryptionKept,
    ::testing::Values(KeptEncryptionCase{"Aes256OwnerPassword", "startxref.23.qpdf-enc-XI-R6_V5_O=master.pdf", "master",
                                         "R = 6", "P = -2368"},
                      KeptEncryptionCase{"Aes128", "flip.690409358.qpdf-V4-aes.pdf", "", "R = 4", "P = -4"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// Every file of the real-world corpus (tests/corpus) opens (or fails with a reason), reads, draws
// and writes without crashing, and agrees with the facts recorded about it by other tools.
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFPage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct CorpusFile {
    QString name;
    QString password;    // the user password when the file needs one
    QString owner;       // the owner password when known
    int mupdfPages = -1; // -1: MuPDF cannot open it
    bool qpdfClean = false;
    QString facts;
    qint64 bytes = 0;
    QByteArray sha256; // hex
};

QString field(const QString& facts, const QString& key)
{
    const QRegularExpression re(QStringLiteral("(?:^|; )%1=([^;]*)").arg(QRegularExpression::escape(key)));
    const auto m = re.match(facts);
    return m.hasMatch() ? m.captured(1) : QString();
}

std::vector<CorpusFile> loadManifest()
{
    std::vector<CorpusFile> files;
    QFile manifest(zvtest::corpusFolder() + "/MANIFEST.tsv");
    if (!manifest.open(QIODevice::ReadOnly))
        return files;
    const QStringList lines = QString::fromUtf8(manifest.readAll()).split('\n', Qt::SkipEmptyParts);
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList cols = lines[i].split('\t');
        if (cols.size() < 9)
            continue;
        CorpusFile f;
        f.name = cols[0];
        f.bytes = cols[4].toLongLong();
        f.sha256 = cols[5].toLatin1();
        const QString passwords = cols[6];
        f.password = QRegularExpression("user=([^;]*)").match(passwords).captured(1).trimmed();
        f.owner = QRegularExpression("owner=([^;]*)").match(passwords).captured(1).trimmed();
        f.facts = cols[8];
        const QString pages = field(f.facts, "mupdf_pages");
        f.mupdfPages = pages.startsWith("none") ? -1 : pages.section(' ', 0, 0).toInt();
        f.qpdfClean = field(f.facts, "qpdf_check") == "ok";
        files.push_back(f);
    }
    return files;
}

// Expected labels from the manifest's "index:style"prefix"@start" entries.
std::vector<std::pair<int, QString>> expectedLabels(const QString& facts)
{
    std::vector<std::pair<int, QString>> out;
    const QString list = QRegularExpression("labels=\\[([^\\]]*)\\]").match(facts).captured(1);
    const QRegularExpression entry("(\\d+):([-DRrAa])(?:\"([^\"]*)\")?(?:@(\\d+))?");
    auto it = entry.globalMatch(list);
    while (it.hasNext()) {
        const auto m = it.next();
        const int index = m.captured(1).toInt();
        const QChar style = m.captured(2)[0];
        const QString prefix = m.captured(3);
        const int start = m.captured(4).isEmpty() ? 1 : m.captured(4).toInt();
        static const char* upperRoman[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X"};
        QString number;
        if (style == 'D')
            number = QString::number(start);
        else if ((style == 'R' || style == 'r') && start <= 10)
            number = style == 'R' ? upperRoman[start] : QString(upperRoman[start]).toLower();
        else if ((style == 'A' || style == 'a') && start <= 26)
            number = QChar((style == 'A' ? 'A' : 'a') + start - 1);
        else if (style != '-')
            continue; // large roman or letter numbers are covered by the fixture tests
        out.emplace_back(index, prefix + number);
    }
    return out;
}

int countItems(const PDFOutline& item)
{
    int n = 0;
    for (int i = 0; i < item.numberOfChildren(); ++i)
        n += 1 + countItems(*item.childAtIndex(i));
    return n;
}

QString squeeze(QString s)
{
    s.remove(QRegularExpression("\\s"));
    return s;
}

// Where an RGB32 image is not fully opaque, as "x,y alpha"; empty when every pixel is.
QString firstSeeThroughPixel(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return QStringLiteral("%1,%2 alpha %3").arg(x).arg(y).arg(qAlpha(row[x]));
    }
    return {};
}

class Corpus : public ::testing::TestWithParam<CorpusFile> {};

} // namespace

// The folder holds what the manifest lists, byte for byte, and every file in it has its source
// and licence written down in its README.
TEST(CorpusFolder, HoldsEveryListedFileAndListsEveryFileItHolds)
{
    const std::vector<CorpusFile> listed = loadManifest();
    ASSERT_FALSE(listed.empty()) << "tests/corpus/MANIFEST.tsv is missing or empty";
    QFile readme(zvtest::corpusFolder() + "/README.md");
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString readmeText = QString::fromUtf8(readme.readAll());
    for (const CorpusFile& f : listed) {
        SCOPED_TRACE(f.name.toStdString());
        QFile file(zvtest::corpusFolder() + "/" + f.name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "listed in MANIFEST.tsv but missing";
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(bytes.size(), f.bytes);
        EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(), f.sha256);
    }
    for (const QString& name : QDir(zvtest::corpusFolder()).entryList({"*.pdf"}, QDir::Files)) {
        EXPECT_TRUE(readmeText.contains("| `" + name + "` |"))
            << name.toStdString() << " has no row (source, licence) in tests/corpus/README.md";
    }
}

TEST_P(Corpus, OpensReadsDrawsAndWrites)
{
    const CorpusFile& f = GetParam();
    const QString path = zvtest::corpusPath(f.name);
    auto doc = std::make_shared<PDFDocument>();
    const bool opened = doc->initWithFile(path);
    if (f.mupdfPages <= 0) {
        EXPECT_FALSE(opened);
        EXPECT_FALSE(doc->error().message.isEmpty());
        return;
    }
    ASSERT_TRUE(opened) << doc->error().message.toStdString();
    if (!f.password.isEmpty()) {
        EXPECT_TRUE(doc->isLocked());
        EXPECT_FALSE(doc->unlockWithPassword(f.password + "-wrong"));
        ASSERT_TRUE(doc->unlockWithPassword(f.password));
    }
    ASSERT_FALSE(doc->isLocked());
    EXPECT_EQ(doc->pageCount(), f.mupdfPages);

    for (auto [index, label] : expectedLabels(f.facts)) {
        if (index < doc->pageCount()) {
            EXPECT_EQ(doc->pageAtIndex(index)->label(), label) << "page index " << index;
        }
    }

    auto first = doc->pageAtIndex(0);
    ASSERT_TRUE(first);
    for (int box = 0; box <= 4; ++box) {
        const QRectF r = first->boundsForBox(PDFDisplayBox(box));
        EXPECT_GT(r.width(), 0);
        EXPECT_GT(r.height(), 0);
    }
    // The recorded text came with annotations drawn; page text is the content's only.
    const QString expectedText = field(f.facts, "text_p1").remove('"');
    if (!expectedText.isEmpty() && !field(f.facts, "annots").contains("FreeText")) {
        EXPECT_TRUE(squeeze(first->string()).startsWith(squeeze(expectedText).left(12)))
            << first->string().left(80).toStdString() << " vs " << expectedText.toStdString();
    }
    EXPECT_FALSE(first->imageForBox(kPDFDisplayBoxCropBox, 0.2).isNull());
    // Over opaque paper every pixel comes out opaque, whatever the page composites: the render
    // makes the alpha whole again only for pages that draw through layers.
    if (const auto list = first->displayList()) {
        PDFRenderRequest request;
        request.scale = 0.5;
        const QImage image = list->render(request);
        ASSERT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_EQ(firstSeeThroughPixel(image), QString());
    }

    const QString outlines = field(f.facts, "outlines");
    if (!outlines.isEmpty()) {
        auto root = doc->outlineRoot();
        ASSERT_TRUE(root);
        EXPECT_EQ(countItems(*root), outlines.section(' ', 0, 0).toInt());
    }

    auto dir = pdftest::tempDir();
    const QString out = dir->filePath("copy.pdf");
    ASSERT_TRUE(doc->writeToFile(out)) << doc->error().message.toStdString();
    if (f.qpdfClean) {
        EXPECT_EQ(pdftest::qpdfProblems(out, f.password), QString());
    }
    auto back = PDFDocument::documentWithFile(out);
    ASSERT_TRUE(back);
    if (!f.password.isEmpty()) {
        ASSERT_TRUE(back->unlockWithPassword(f.password));
    }
    EXPECT_FALSE(back->isLocked());
    EXPECT_EQ(back->pageCount(), doc->pageCount());
    if (!outlines.isEmpty()) {
        ASSERT_TRUE(back->outlineRoot());
        EXPECT_EQ(countItems(*back->outlineRoot()), outlines.section(' ', 0, 0).toInt());
    }
}

// Without its manifest the suite has no instances, which gtest reports as a failure of its own.
INSTANTIATE_TEST_SUITE_P(Files, Corpus, ::testing::ValuesIn(loadManifest()),
                         [](const ::testing::TestParamInfo<CorpusFile>& info) {
                             return zvtest::testNameForFile(qPrintable(info.param.name));
                         });

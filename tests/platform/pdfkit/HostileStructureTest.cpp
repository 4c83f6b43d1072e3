// Files whose structure lies (lengths, counts, lists that are no lists): they open with what they
// really hold, take new annotations and save, or fail to save with a reason; never a crash.
#include "PdfTestSupport.h"
#include "LoggedWarnings.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

const QByteArray kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";

QByteArray page(const QByteArray& extra = {})
{
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] " + extra + ">>";
}

QByteArray square(int x)
{
    return "<< /Type /Annot /Subtype /Square /Rect [" + QByteArray::number(x) + " 10 " + QByteArray::number(x + 40)
           + " 50] /C [1 0 0] >>";
}

std::shared_ptr<PDFAnnotation> addSquare(PDFPage& page)
{
    auto added = std::make_shared<PDFAnnotationSquare>(QRectF(120, 120, 50, 40));
    page.addAnnotation(added);
    return added;
}

// Writes the document to a temporary file, checks it as the saver does and opens it again.
std::shared_ptr<PDFDocument> savedAndReopened(PDFDocument& document, const QTemporaryDir& dir, const char* name)
{
    const QString path = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".pdf"));
    const PDFDocument::WrittenFileCheck check = document.writtenFileCheck();
    if (!document.writeToFile(path)) {
        ADD_FAILURE() << name << ": not written: " << document.error().message.toStdString();
        return nullptr;
    }
    PDFError error;
    EXPECT_TRUE(check(path, &error)) << name << ": " << error.message.toStdString();
    EXPECT_EQ(pdftest::qpdfProblems(path), QString()) << name;
    auto reopened = PDFDocument::documentWithFile(path, &error);
    EXPECT_TRUE(reopened) << name << ": " << error.message.toStdString();
    return reopened;
}

// Every stream's /Length is negative, and the contents are larger than a page of memory: MuPDF
// reads a stream by its length, taken as a size, when the whole file is written.
TEST(PDFDocumentHostile, NegativeStreamLengthsSaveOrFailWithAReason)
{
    QByteArray contents;
    for (int i = 0; i < 3000; ++i)
        contents += QByteArray::number(i % 200) + " 10 m " + QByteArray::number(i % 190) + " 190 l S\n";
    const QByteArray bytes =
        zvtest::assemblePDF({kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page("/Contents 4 0 R "),
                             "<< /Length -5 >>\nstream\n" + contents + "\nendstream"});
    // Opened from memory, it has no file an update could be appended to: the whole file is written.
    auto document = PDFDocument::documentWithData(bytes);
    ASSERT_TRUE(document);
    addSquare(*document->pageAtIndex(0));
    const QByteArray written = document->dataRepresentation();
    if (written.isEmpty()) {
        EXPECT_FALSE(document->error().message.isEmpty());
        return;
    }
    auto reopened = PDFDocument::documentWithData(written);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->pageAtIndex(0)->annotations().size(), 1u);
}

using zvtest::LoggedWarnings;

// A stream whose /Length lies (-5, taken as a size) makes MuPDF ask for 16 exabytes when it writes
// the whole file. The save is refused with what that means to the user, not MuPDF's words; those
// go to the log.
TEST(PDFDocumentHostile, ALyingLengthRefusesTheSaveSayingTheFileIsDamaged)
{
    auto dir = pdftest::tempDir();
    const QString source = dir->filePath(QStringLiteral("lying.pdf"));
    ASSERT_FALSE(
        zvtest::copyFixture(QStringLiteral("../fuzz/regressions/length-neg.1.pdfjs-bug900822.pdf"), source).isEmpty());
    auto document = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(document);
    addSquare(*document->pageAtIndex(0));
    const LoggedWarnings log;
    EXPECT_TRUE(document->dataRepresentation().isEmpty());
    EXPECT_EQ(document->error().kind, PDFErrorKind::WriteFailed);
    const QString message = document->error().message;
    EXPECT_TRUE(message.contains(QStringLiteral("the file is damaged"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("malloc"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("bytes"))) << message.toStdString();
    EXPECT_TRUE(log.text().contains(QStringLiteral("malloc of 18446744073709551612 bytes failed")))
        << log.text().toStdString();
}

// /Annots that is no list: an annotation dictionary is read as the one annotation, anything else
// as none; either way a new annotation is added beside it and the document saves.
TEST(PDFDocumentHostile, AnnotsThatIsNoListTakesNewAnnotations)
{
    struct Case {
        const char* name;
        QByteArray pageExtra;
        size_t read;
    };
    const Case cases[] = {
        {"reference to an annotation", "/Annots 4 0 R ", 1},
        {"annotation written in the page", "/Annots " + square(30) + " ", 1},
        {"dictionary of no annotation", "/Annots << /Foo 1 >> ", 0},
        {"number", "/Annots 7 ", 0},
    };
    auto dir = pdftest::tempDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = PDFDocument::documentWithData(zvtest::assemblePDF(
            {kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page(c.pageExtra), square(10)}));
        ASSERT_TRUE(document);
        auto first = document->pageAtIndex(0);
        EXPECT_EQ(first->annotations().size(), c.read);
        addSquare(*first);
        auto reopened = savedAndReopened(*document, *dir, c.name);
        ASSERT_TRUE(reopened);
        const auto& annotations = reopened->pageAtIndex(0)->annotations();
        ASSERT_EQ(annotations.size(), c.read + 1);
        EXPECT_EQ(annotations.back()->bounds(), QRectF(120, 120, 50, 40));
    }
}

// The page tree's /Count says more (or less) than the tree holds: the pages shown are the ones in
// the tree, and the saved file says so, so it reads back as what was shown.
TEST(PDFDocumentHostile, PageCountIsWhatTheTreeHolds)
{
    struct Case {
        const char* name;
        std::vector<QByteArray> objects; // catalog, root node, ...
        int pages;
    };
    const Case cases[] = {
        {"largest count over one page", {kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 2147483647 >>", page()}, 1},
        {"count over a last node that lies too",
         {kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 9 >>", page(),
          "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 8 >>",
          "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 200 200] >>",
          "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 200 200] >>"},
         3},
        {"negative count", {kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count -3 >>", page(), page()}, 2},
        {"count too low", {kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 1 >>", page(), page()}, 2},
    };
    auto dir = pdftest::tempDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = PDFDocument::documentWithData(zvtest::assemblePDF(c.objects));
        ASSERT_TRUE(document);
        ASSERT_EQ(document->pageCount(), c.pages);
        for (int i = 0; i < c.pages; ++i)
            EXPECT_GT(document->pageAtIndex(i)->boundsForBox(kPDFDisplayBoxMediaBox).width(), 0) << i;
        addSquare(*document->pageAtIndex(c.pages - 1));
        auto reopened = savedAndReopened(*document, *dir, c.name);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->pageCount(), c.pages);
        EXPECT_EQ(reopened->pageAtIndex(c.pages - 1)->annotations().size(), 1u);
    }
}

// One annotation listed 100,000 times is one annotation, and one added after it is read back.
TEST(PDFDocumentHostile, AnAnnotationListedAgainIsReadOnce)
{
    QByteArray annots = "/Annots [";
    for (int i = 0; i < 100000; ++i)
        annots += "4 0 R ";
    annots += "] ";
    auto document = PDFDocument::documentWithData(
        zvtest::assemblePDF({kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page(annots), square(10)}));
    ASSERT_TRUE(document);
    auto first = document->pageAtIndex(0);
    ASSERT_EQ(first->annotations().size(), 1u);
    addSquare(*first);
    auto dir = pdftest::tempDir();
    auto reopened = savedAndReopened(*document, *dir, "repeated");
    ASSERT_TRUE(reopened);
    const auto& annotations = reopened->pageAtIndex(0)->annotations();
    ASSERT_EQ(annotations.size(), 2u);
    EXPECT_EQ(annotations[0]->bounds(), QRectF(10, 10, 40, 40));
    EXPECT_EQ(annotations[1]->bounds(), QRectF(120, 120, 50, 40));
}

// What qpdf reads in a written file: how many pages, how many of them are page dictionaries, and
// how many square annotations they list.
struct QpdfView {
    int pages = -1;
    int pageDictionaries = 0;
    int squares = 0;
};

QpdfView qpdfView(const QString& path)
{
    QString output;
    QpdfView view;
    const int code = zvtest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), path}, &output);
    if (code != 0 && code != 3)
        return view;
    const QJsonObject root = QJsonDocument::fromJson(output.toUtf8()).object();
    const QJsonObject objects = root.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
    auto value = [&objects](const QString& ref) {
        return objects.value(QStringLiteral("obj:") + ref).toObject().value(QStringLiteral("value"));
    };
    const QJsonArray pages = root.value(QStringLiteral("pages")).toArray();
    view.pages = int(pages.size());
    for (const QJsonValue& entry : pages) {
        const QJsonObject dict = value(entry.toObject().value(QStringLiteral("object")).toString()).toObject();
        if (dict.value(QStringLiteral("/Type")).toString() == QStringLiteral("/Page"))
            ++view.pageDictionaries;
        QJsonValue annots = dict.value(QStringLiteral("/Annots"));
        if (annots.isString())
            annots = value(annots.toString());
        for (const QJsonValue& a : annots.toArray()) {
            const QJsonValue annot = a.isString() ? value(a.toString()) : a;
            if (annot.toObject().value(QStringLiteral("/Subtype")).toString() == QStringLiteral("/Square"))
                ++view.squares;
        }
    }
    return view;
}

// A page tree that points the wrong way (a page whose parent is the catalog or the page itself,
// a page nested deeper than MuPDF follows, a page dictionary damaged by one byte): a square added
// to the first page is in the written file with every page still a page, or the written file is
// refused with a reason. Saved both as an appended update and as a whole file.
TEST(PDFDocumentHostile, AWrongPageTreeKeepsTheNewSquareOrRefusesTheFile)
{
    QByteArray deepNodes;
    std::vector<QByteArray> deep = {kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", page()};
    const int depth = 120;
    for (int i = 0; i < depth; ++i) {
        const int self = 4 + i;
        const int parent = i == 0 ? 2 : self - 1;
        deep.push_back("<< /Type /Pages /Parent " + QByteArray::number(parent) + " 0 R /Kids ["
                       + QByteArray::number(self + 1) + " 0 R] /Count 1 >>");
    }
    deep.push_back("<< /Type /Page /Parent " + QByteArray::number(3 + depth) + " 0 R /MediaBox [0 0 200 200] >>");
    struct Case {
        const char* name;
        std::vector<QByteArray> objects;
    };
    const Case cases[] = {
        {"parent is the catalog",
         {kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
          "<< /Type /Page /Parent 1 0 R /MediaBox [0 0 200 200] >>", page()}},
        {"parent is the page itself",
         {kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
          "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 200 200] >>", page()}},
        {"nested too deep", deep},
        {"page dictionary with a flipped byte",
         {kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", page(),
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >)"}},
    };
    auto dir = pdftest::tempDir();
    for (const Case& c : cases) {
        for (const bool fromFile : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (fromFile ? ", appended" : ", whole file"));
            const QByteArray bytes = zvtest::assemblePDF(c.objects);
            const QString base = QString::fromLatin1(c.name) + (fromFile ? QStringLiteral("-a") : QStringLiteral("-w"));
            const QString source = dir->filePath(base + QStringLiteral("-source.pdf"));
            QFile sourceFile(source);
            ASSERT_TRUE(sourceFile.open(QIODevice::WriteOnly));
            sourceFile.write(bytes);
            sourceFile.close();
            PDFError error;
            auto document =
                fromFile ? PDFDocument::documentWithFile(source, &error) : PDFDocument::documentWithData(bytes);
            ASSERT_TRUE(document) << error.message.toStdString();
            ASSERT_GT(document->pageCount(), 0);
            addSquare(*document->pageAtIndex(0));
            const PDFDocument::WrittenFileCheck check = document->writtenFileCheck();
            const QString path = dir->filePath(base + QStringLiteral(".pdf"));
            if (!document->writeToFile(path)) {
                EXPECT_FALSE(document->error().message.isEmpty());
                continue;
            }
            if (!check(path, &error)) {
                EXPECT_TRUE(error.isError());
                EXPECT_FALSE(error.message.isEmpty());
                continue;
            }
            const QpdfView view = qpdfView(path);
            EXPECT_EQ(view.pages, document->pageCount());
            EXPECT_EQ(view.pageDictionaries, view.pages);
            EXPECT_EQ(view.squares, 1);
        }
    }
}

} // namespace

namespace {

// What a document shows of each page: its text, or that it has no page object.
QStringList pagesOf(const QString& path)
{
    QStringList pages;
    auto document = PDFDocument::documentWithFile(path);
    if (!document || document->isLocked())
        return {QStringLiteral("not opened")};
    for (int i = 0; i < document->pageCount(); ++i) {
        auto page = document->pageAtIndex(i);
        pages << (page ? page->string() : QStringLiteral("no page %1").arg(i + 1));
    }
    return pages;
}

// Frees small blocks holding the numbers of the /Pages nodes deep in the file's tree, as earlier
// work in the process leaves numbers in the memory MuPDF's next small blocks come from.
void leaveNodeNumbersBehind(const QByteArray& file)
{
    std::vector<int> nodes;
    const QRegularExpression node(QStringLiteral("(\\d+) 0 obj\\s*<< /Type /Pages /Parent"));
    for (auto it = node.globalMatch(QString::fromLatin1(file)); it.hasNext();)
        nodes.push_back(it.next().captured(1).toInt());
    if (nodes.size() > 12)
        nodes.erase(nodes.begin(), nodes.end() - 12);
    if (nodes.empty())
        return;
    std::vector<int*> blocks;
    for (int b = 0; b < 512; ++b) {
        auto* block = static_cast<int*>(std::malloc(16 * sizeof(int)));
        for (int i = 0; i < 16; ++i)
            block[i] = nodes[size_t(i + b) % nodes.size()];
        blocks.push_back(block);
    }
    for (int* block : blocks)
        std::free(block);
}

// Page trees reaching their pages through 40 to 130 single-kid /Pages nodes show every page, the
// same whatever the process opened before: MuPDF's walk down such a tree compared with memory it
// had not written, and found a page or not by what earlier work left there.
TEST(PDFDocumentHostile, ADeepPageTreeShowsTheSamePagesWhateverWasOpenedBefore)
{
    const QStringList names{
        QStringLiteral("nest-deep.1.pdfjs-PDFBOX-4352-0.pdf"),
        QStringLiteral("nest-deep.1.pdfjs-bug1538111.pdf"),
        QStringLiteral("nest-deep.1.pdfjs-noembed-eucjp.pdf"),
        QStringLiteral("nest-deep.1.pdfjs-xref_command_missing.pdf"),
        QStringLiteral("nest-deep.2.pdf20ex-Simple_PDF_2.0_file.pdf"),
        QStringLiteral("nest-deep.2.qpdf-V4-aes.pdf"),
    };
    std::map<QString, QStringList> first;
    for (const QString& name : names)
        first[name] = pagesOf(zvtest::fixturePath(QStringLiteral("../fuzz/regressions/") + name));
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        const QString path = zvtest::fixturePath(QStringLiteral("../fuzz/regressions/") + *it);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        leaveNodeNumbersBehind(file.readAll());
        const QStringList again = pagesOf(path);
        EXPECT_EQ(again, first[*it]) << it->toStdString();
        for (const QString& page : again)
            EXPECT_FALSE(page.startsWith(QStringLiteral("no page"))) << it->toStdString() << ": " << page.toStdString();
    }
}

} // namespace

namespace {

// A page's text in a content stream, in a font its node of the tree gives it.
QByteArray textContent(const char* text)
{
    const QByteArray body = QByteArray("BT /F1 24 Tf 20 300 Td (") + text + ") Tj ET";
    return "<< /Length " + QByteArray::number(body.size()) + " >>\nstream\n" + body + "\nendstream";
}

const QByteArray kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// What pdftotext reads of a file, page by page.
QStringList pdftotextPages(const QString& path)
{
    QString text;
    if (zvtest::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-q"), path, QStringLiteral("-")}, &text) != 0)
        return {QStringLiteral("pdftotext failed: ") + text};
    QStringList pages = text.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (QString& page : pages)
        page = page.trimmed();
    return pages;
}

QStringList textsOf(PDFDocument& document)
{
    QStringList pages;
    for (int i = 0; i < document.pageCount(); ++i) {
        auto page = document.pageAtIndex(i);
        pages << (page ? page->string().trimmed() : QStringLiteral("no page %1").arg(i + 1));
    }
    return pages;
}

// A page tree whose /Parent links lead round in a circle, or end short of the root, while its
// /Kids lead to every page: MuPDF climbs /Parent for what a page inherits (its media box, its
// resources) and refused the pages of a circle, showing them empty, and took a page whose chain
// ends for page 1 (it counts the pages before it on the way up), where pdftotext and qpdf read
// them. They open with their text and size, the file untouched until it is saved; saved, the tree
// is whole and the pages the same.
TEST(PDFDocumentHostile, AParentChainThatLoopsOrEndsShortIsMendedWhereOtherReadersReadIt)
{
    struct Case {
        const char* name;
        std::vector<QByteArray> objects;
    };
    // The media box is inherited, the font is the page's own (as other readers want it).
    const QByteArray box = "/MediaBox [0 0 300 400]";
    const QByteArray one = "/Contents 5 0 R /Resources << /Font << /F1 7 0 R >> >> >>";
    const QByteArray two = "/Contents 6 0 R /Resources << /Font << /F1 7 0 R >> >> >>";
    const Case cases[] = {
        {"the root names itself",
         {kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Parent 2 0 R " + box + " >>",
          "<< /Type /Page /Parent 2 0 R " + one, "<< /Type /Page /Parent 2 0 R " + two, textContent("Page one"),
          textContent("Page two"), kFont}},
        {"a page names itself",
         {kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 " + box + " >>",
          "<< /Type /Page /Parent 3 0 R " + one, "<< /Type /Page /Parent 2 0 R " + two, textContent("Page one"),
          textContent("Page two"), kFont}},
        {"a node names its page",
         {kCatalog, "<< /Type /Pages /Kids [8 0 R] /Count 2 " + box + " >>", "<< /Type /Page /Parent 8 0 R " + one,
          "<< /Type /Page /Parent 8 0 R " + two, textContent("Page one"), textContent("Page two"), kFont,
          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Parent 3 0 R >>"}},
        // A number past what an object number holds is read as object 0, the free one.
        {"the second page's parent is past every object number",
         {kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 " + box + " >>", "<< /Type /Page /Parent 2 0 R " + one,
          "<< /Type /Page /Parent 4294967296 0 R " + two, textContent("Page one"), textContent("Page two"), kFont}},
        {"the second page's parent is missing",
         {kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 " + box + " >>", "<< /Type /Page /Parent 2 0 R " + one,
          "<< /Type /Page /Parent 99 0 R " + two, textContent("Page one"), textContent("Page two"), kFont}},
    };
    auto dir = pdftest::tempDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = zvtest::assemblePDF(c.objects);
        const QString source = dir->filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        QFile sourceFile(source);
        ASSERT_TRUE(sourceFile.open(QIODevice::WriteOnly));
        sourceFile.write(bytes);
        sourceFile.close();
        const QStringList expected{QStringLiteral("Page one"), QStringLiteral("Page two")};
        ASSERT_EQ(pdftotextPages(source), expected) << "what another reader shows";

        PDFError error;
        auto document = PDFDocument::documentWithFile(source, &error);
        ASSERT_TRUE(document) << error.message.toStdString();
        EXPECT_EQ(textsOf(*document), expected);
        for (int i = 0; i < document->pageCount(); ++i)
            EXPECT_EQ(document->pageAtIndex(i)->boundsForBox(kPDFDisplayBoxMediaBox), QRectF(0, 0, 300, 400))
                << "page " << i + 1;
        QFile read(source);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        EXPECT_EQ(read.readAll(), bytes) << "the file is only read";

        const QString saved = dir->filePath(QString::fromLatin1(c.name) + QStringLiteral("-saved.pdf"));
        ASSERT_TRUE(document->writeToFile(saved)) << document->error().message.toStdString();
        EXPECT_EQ(pdftest::qpdfProblems(saved), QString());
        EXPECT_EQ(pdftotextPages(saved), expected);
        auto reopened = PDFDocument::documentWithFile(saved, &error);
        ASSERT_TRUE(reopened) << error.message.toStdString();
        EXPECT_EQ(textsOf(*reopened), expected);
    }
}

// A page that names itself as its parent draws with the font its tree node gives: its text reads
// the same whether it is read before the page is drawn or after, also once the pages were read
// ahead (page lookups then go through MuPDF's page maps), and in the file saved from it.
TEST(PDFDocumentHostile, APageThatIsItsOwnParentReadsTheSameTextFirstOrDrawnFirst)
{
    const int pages = 20;
    const int looped = pages - 1;
    std::vector<QByteArray> objects{kCatalog, {}, kFont};
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        const int num = 4 + 2 * i;
        kids += QByteArray::number(num) + " 0 R ";
        const QByteArray parent = i == looped ? QByteArray::number(num) : QByteArray("2");
        objects.push_back("<< /Type /Page /Parent " + parent + " 0 R /Contents " + QByteArray::number(num + 1)
                          + " 0 R >>");
        objects.push_back(textContent(QByteArray("Page " + QByteArray::number(i + 1)).constData()));
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages)
                 + " /MediaBox [0 0 300 400] /Resources << /Font << /F1 3 0 R >> >> >>";
    const QByteArray bytes = zvtest::assemblePDF(objects);
    const QString expected = QStringLiteral("Page %1").arg(pages);

    auto textFirst = PDFDocument::documentWithData(bytes);
    ASSERT_TRUE(textFirst);
    ASSERT_TRUE(pdftest::readAhead(*textFirst));
    EXPECT_EQ(textFirst->pageAtIndex(looped)->string().trimmed(), expected);

    auto drawnFirst = PDFDocument::documentWithData(bytes);
    ASSERT_TRUE(drawnFirst);
    EXPECT_FALSE(drawnFirst->pageAtIndex(looped)->thumbnailOfSize(QSize(48, 48), kPDFDisplayBoxCropBox).isNull());
    EXPECT_EQ(drawnFirst->pageAtIndex(looped)->string().trimmed(), expected);

    auto dir = pdftest::tempDir();
    auto reopened = savedAndReopened(*textFirst, *dir, "own-parent");
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->pageAtIndex(looped)->string().trimmed(), expected);
}

// A damaged page tree lists the pages' shared font as its first kid, its /Count left as it was:
// MuPDF and Poppler show the font as a blank first page and the pages after it, the last one
// past the count unseen (qpdf shows that too, the font taken for a page). The document shows what
// they show; with a square on the second page (an update appended) or its third page deleted (a
// whole write) it saves, every reader reading the saved file as the document, and the font stays
// a font: nothing made it a page or hung it in the tree. A square on the font's place, which no
// page can take, refuses the save.
TEST(PDFDocumentHostile, AFontListedFirstAmongThePageKidsStaysAFontAndTheFileSaves)
{
    const QByteArray box = "/MediaBox [0 0 300 400]";
    const QByteArray bytes = zvtest::assemblePDF({
        kCatalog,
        "<< /Type /Pages /Kids [9 0 R 3 0 R 4 0 R 5 0 R] /Count 3 " + box + " /Resources << /Font << /F1 9 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>",
        textContent("Page one"),
        textContent("Page two"),
        textContent("Page three"),
        kFont,
    });
    struct Case {
        const char* name;
        std::function<void(PDFDocument&)> edit;
        QStringList shown; // empty: the save is refused
    };
    const Case cases[] = {
        {"square-on-page-2", [](PDFDocument& d) { addSquare(*d.pageAtIndex(1)); },
         {QString(), QStringLiteral("Page one"), QStringLiteral("Page two")}},
        {"page-3-deleted", [](PDFDocument& d) { ASSERT_TRUE(d.removePageAtIndex(2)); },
         {QString(), QStringLiteral("Page one")}},
        {"square-on-the-font", [](PDFDocument& d) { addSquare(*d.pageAtIndex(0)); }, {}},
    };
    auto dir = pdftest::tempDir();
    const QString source = dir->filePath(QStringLiteral("font-first.pdf"));
    QFile sourceFile(source);
    ASSERT_TRUE(sourceFile.open(QIODevice::WriteOnly));
    sourceFile.write(bytes);
    sourceFile.close();
    const QStringList shown{QString(), QStringLiteral("Page one"), QStringLiteral("Page two")};
    ASSERT_EQ(pdftotextPages(source), shown) << "what another reader shows";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PDFError error;
        auto document = PDFDocument::documentWithFile(source, &error);
        ASSERT_TRUE(document) << error.message.toStdString();
        EXPECT_EQ(textsOf(*document), shown);
        c.edit(*document);
        const QString saved = dir->filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        if (c.shown.isEmpty()) {
            const PDFDocument::WrittenFileCheck check = document->writtenFileCheck();
            EXPECT_FALSE(document->writeToFile(saved) && check(saved, &error)) << "the square has no page to go to";
            continue;
        }
        auto reopened = savedAndReopened(*document, *dir, c.name);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(textsOf(*reopened), c.shown);
        EXPECT_EQ(pdftotextPages(saved), c.shown);
        // The font is still the one the tree's root gives its pages, as it was.
        QString font;
        ASSERT_EQ(zvtest::runTool(QStringLiteral("mutool"),
                                  {QStringLiteral("show"), saved, QStringLiteral("trailer/Root/Pages/Resources/Font/F1")},
                                  &font),
                  0);
        EXPECT_TRUE(font.contains(QStringLiteral("/Type /Font"))) << font.toStdString();
        EXPECT_TRUE(font.contains(QStringLiteral("/BaseFont /Helvetica"))) << font.toStdString();
        for (const char* key : {"/Parent", "/Annots", "/MediaBox", "/Contents"})
            EXPECT_FALSE(font.contains(QString::fromLatin1(key))) << key << ": " << font.toStdString();
    }
}

} // namespace

/*
 * The tests make markup annotations from a text selection in the view, or meet them in existing
 * files, and follow them through saving and reopening. What was written is judged twice: from
 * outside the program with qpdf and pdftotext, and by loading the file into a new view.
 * createAnnMarkupWithType works from the view's current selection and only builds the annotation,
 * so a test selects first and calls addAnnotation before writeToFile if the markup is to reach the
 * file. The views are children of the fixture's window and work on files in its temporary
 * directory, with settings kept there too.
 */
#include "pdfview/ZVPDFView.h"

#include "PDFViewTestFiles.h"
#include "ZVPDFViewTestSupport.h"

#include "annotations/ZVAnnotationMarkup.h"
#include "document/ZVDefaults.h"
#include "annotations/ZVAnnotationKinds.h"
#include "support/ZVColorDefaults.h"
#include "annotations/ZVSettingsKeys.h"

#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace zvpdfviewtest;

namespace {

// The annotation dictionaries of a file as qpdf reads them, by subtype ("/Highlight", ...).
std::vector<QJsonObject> annotationsInFile(const QString& path, const QString& subtype)
{
    // A failed run gives an empty list, the same as a file without such annotations, so callers
    // assert the size before they index the result.
    QString json;
    if (zvtest::runTool("qpdf", {"--json", "--json-key=qpdf", path}, &json) != 0)
        return {};
    const QJsonArray qpdf = QJsonDocument::fromJson(json.toUtf8()).object().value("qpdf").toArray();
    std::vector<QJsonObject> found;
    // In qpdf's JSON, element 0 of this array describes the file and element 1 maps each object to
    // its content.
    const QJsonObject objects = qpdf.at(1).toObject();
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        // A stream object has no "value" entry. The lookup then gives an empty object with an
        // empty subtype, which matches none of the subtypes asked for.
        const QJsonObject value = it.value().toObject().value("value").toObject();
        if (value.value("/Subtype").toString() == subtype)
            found.push_back(value);
    }
    return found;
}

// A missing key or a value that is no array gives an empty list, which expectNear then reports as
// a difference in size.
QList<qreal> numbers(const QJsonValue& value)
{
    QList<qreal> out;
    for (const QJsonValue& v : value.toArray())
        out.push_back(v.toDouble());
    return out;
}

// The quadrilateral points of a markup in PDF user space (the pages here have their media box
// at the origin), as the file must hold them.
QList<qreal> userSpaceQuadPoints(const PDFAnnotationMarkup& markup)
{
    QList<qreal> out;
    // A markup holds its points relative to the corner of its bounds. With bounds at (72, 700),
    // the point (0, 12) becomes (72, 712), the form in which /QuadPoints stores it.
    for (const QPointF& p : markup.quadrilateralPoints())
        out += {p.x() + markup.bounds().x(), p.y() + markup.bounds().y()};
    return out;
}

// The sizes are compared first because the loop indexes both lists by the length of one. A failed
// ASSERT leaves only this helper, and the calling test goes on.
void expectNear(const QList<qreal>& actual, const QList<qreal>& expected, qreal tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "number " << i;
}

// Base class pointers are returned, so a caller's cast to ZVAnnotationMarkup is itself a check of
// the class that reading the file produced.
std::vector<std::shared_ptr<PDFAnnotation>> markupOn(const PDFPage& page)
{
    std::vector<std::shared_ptr<PDFAnnotation>> out;
    for (const auto& annotation : page.annotations())
        if (YExtensions::isMarkup(*annotation))
            out.push_back(annotation);
    return out;
}

// Members are destroyed in reverse order: the window, with any views still in it, goes before the
// delegate those views point to and before the directory that holds their files.
class ZVPDFViewMarkupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The storage folder is set before any default is registered or stored, so the colours
        // below go into this test's own directory. A failed assertion here keeps the test body
        // from running.
        UserDefaults::standard().setStorageFolder(dir.filePath("settings"));
        ZVDefaults::registerDefaults();
        YExtensions::setColor(UserDefaults::standard(), highlightColor, ZVAnnHighlightColorKey);
        YExtensions::setColor(UserDefaults::standard(), underlineColor, ZVAnnUnderlineColorKey);
        YExtensions::setColor(UserDefaults::standard(), strikeOutColor, ZVAnnStrikeOutColorKey);
        window.resize(800, 900);
    }

    // A view showing a file of its own (a view hands a changed document to the saving service).
    ZVPDFView* viewShowing(const QString& path)
    {
        auto* view = new ZVPDFView(&window);
        view->resize(600, 800);
        view->setToolModeDelegate(&delegate);
        view->loadDocument(QUrl::fromLocalFile(path));
        // An ASSERT can't be used in a function that returns a value, so a failed load is recorded
        // and the view is returned all the same.
        EXPECT_TRUE(view->document()) << path.toStdString();
        return view;
    }

    // Writes a single page with one string per line. A name used twice in a test would mean the
    // same path, so loops build the name from their own variable.
    QString textFile(const QString& name, const QStringList& lines)
    {
        return pdfviewapptest::writeTextPDF(dir.filePath(name), {pdfviewapptest::TextPage{lines}});
    }

    QString copyOf(const QString& source)
    {
        const QString copy = dir.filePath(QFileInfo(source).fileName());
        EXPECT_FALSE(zvtest::copyFixture(source, copy).isEmpty());
        // The owner gets read and write access explicitly, so the copy can be changed even if its
        // source is read-only.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        return copy;
    }

    // QTemporaryDir replaces the XXXXXX with random characters, so runs don't share files, and it
    // removes the directory when the fixture ends.
    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/viewmarkup-XXXXXX"};
    TestDelegate delegate;
    QWidget window;
    // The three colours differ, so reading the wrong key would show. This one is also partly
    // transparent, which makes the comparison cover the alpha value.
    const QColor highlightColor = QColor(255, 220, 0, 140);
    const QColor underlineColor = QColor(0, 120, 255);
    const QColor strikeOutColor = QColor(230, 0, 40);
};

TEST_F(ZVPDFViewMarkupTest, MarkupOverTheSelectionByKind)
{
    ZVPDFView* view = viewShowing(textFile("two.pdf", {"The first line of text", "and a second line"}));
    const auto page = view->document()->pageAtIndex(0);
    // The range takes in both lines of the page, which the number of points checked below depends
    // on.
    view->setCurrentSelection(page->selectionForRange(0, page->numberOfCharacters()));

    struct Row {
        const char* type;
        PDFMarkupType markupType;
        QColor color;
    };
    const Row rows[] = {
        {"Highlight", kPDFMarkupTypeHighlight, highlightColor},
        {"Underline", kPDFMarkupTypeUnderline, underlineColor},
        {"StrikeOut", kPDFMarkupTypeStrikeOut, strikeOutColor},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        // The cast fails both for a null result and for an annotation of another class, so one
        // assertion covers the two.
        const auto markup = std::dynamic_pointer_cast<ZVAnnotationMarkup>(view->createAnnMarkupWithType(row.type));
        ASSERT_TRUE(markup);
        EXPECT_EQ(markup->markupType(), row.markupType);
        EXPECT_EQ(markup->type(), row.type);
        // Each selected line gives four corners, so two lines make 2 * 4 = 8 points.
        EXPECT_EQ(markup->quadrilateralPoints().size(), 8);
        EXPECT_EQ(markup->color(), row.color);
        EXPECT_EQ(markup->contents(), view->currentSelection()->string());
        EXPECT_FALSE(markup->page()) << "the caller adds it";
    }
    // The type name must match exactly: other capitalisation, kinds this method doesn't make and
    // an empty name all give null, although there is a selection.
    for (const char* other : {"highlight", "UNDERLINE", "Strikeout", "Ink", "Stamp", "Squiggly", ""})
        EXPECT_FALSE(view->createAnnMarkupWithType(other)) << other;
    EXPECT_TRUE(page->annotations().empty()) << "making one adds nothing";

    // Without a selection even the three accepted names give null.
    view->setCurrentSelection(std::nullopt);
    for (const Row& row : rows)
        EXPECT_FALSE(view->createAnnMarkupWithType(row.type)) << row.type;
}

TEST_F(ZVPDFViewMarkupTest, ASelectionOfWhiteSpaceMakesNoMarkup)
{
    ZVPDFView* view = viewShowing(textFile("blank.pdf", {"          ", "word"}));
    const auto page = view->document()->pageAtIndex(0);
    // The index equals the number of characters before the word. It is 0 if the text layer dropped
    // the blanks and -1 if the word was not found, and in both cases there is nothing to select.
    const int blank = page->string().indexOf("word");
    if (blank <= 0)
        GTEST_SKIP() << "the text layer keeps no white space before the word";
    view->setCurrentSelection(page->selectionForRange(0, blank));
    // This shows that the selection isn't empty, so the null below comes from its characters being
    // white space.
    ASSERT_TRUE(view->currentSelection()->hasCharacters());
    EXPECT_FALSE(view->createAnnMarkupWithType("Highlight"));
}

TEST_F(ZVPDFViewMarkupTest, MarkupReadFromFilesIsTheProgramsClass)
{
    // programKinds is compared as a whole, including order and repeats. otherKinds lists only
    // kinds that must be present, and more may occur.
    struct Row {
        const char* file;
        QStringList programKinds;
        QStringList otherKinds;
    };
    const Row rows[] = {
        {"pdfjs-bug1538111.pdf", {"Highlight", "Underline", "StrikeOut"}, {"Squiggly"}},
        {"pdfjs-annotation-highlight.pdf", {"Highlight"}, {"Popup"}},
        {"pdfjs-annotation-strikeout.pdf", {"StrikeOut"}, {"Popup"}},
        {"pdfjs-annotation-underline.pdf", {"Underline"}, {"Popup"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const QString source = zvtest::corpusPath(row.file);
        ZVPDFView* view = viewShowing(copyOf(source));
        ASSERT_TRUE(view->document());
        QStringList program, other;
        for (const auto& annotation : view->document()->pageAtIndex(0)->annotations()) {
            // An annotation that isn't the program's class gives null here. Its type goes into the
            // other list, and the geometry checks are skipped for it.
            const auto markup = std::dynamic_pointer_cast<ZVAnnotationMarkup>(annotation);
            (markup ? program : other).push_back(annotation->type());
            if (!markup)
                continue;
            const QList<QRectF> rects = markup->rectsInPageCoordinate();
            ASSERT_FALSE(rects.isEmpty());
            EXPECT_TRUE(YExtensions::hitTest(*markup, rects.first().center()));
            // topLeft of a QRectF is the corner with the smallest x and y, so taking 5 from both
            // gives a point outside the bounds on either axis.
            EXPECT_FALSE(YExtensions::hitTest(*markup, markup->bounds().topLeft() - QPointF(5, 5)));
        }
        EXPECT_EQ(program, row.programKinds);
        for (const QString& kind : row.otherKinds)
            EXPECT_TRUE(other.contains(kind)) << kind.toStdString();
        delete view;
    }
}

TEST_F(ZVPDFViewMarkupTest, SavedMarkupKeepsItsQuadrilateralsOnTurnedPages)
{
    for (int rotation : {0, 90, 180, 270}) {
        SCOPED_TRACE(rotation);
        ZVPDFView* view =
            viewShowing(textFile(QString("turned-%1.pdf").arg(rotation), {"Marked up across", "two lines of text"}));
        const auto page = view->document()->pageAtIndex(0);
        // The page is turned before the selection is made, so the markup is built on a page that
        // already has its rotation. The points in the file must not depend on that rotation.
        page->setRotation(rotation);
        view->setCurrentSelection(page->selectionForRange(0, page->numberOfCharacters()));
        const auto made = view->createAnnMarkupWithType("Underline");
        const auto markup = std::dynamic_pointer_cast<ZVAnnotationMarkup>(made);
        ASSERT_TRUE(markup);
        page->addAnnotation(markup);

        const QString saved = dir.filePath(QString("saved-%1.pdf").arg(rotation));
        ASSERT_TRUE(view->document()->writeToFile(saved));
        QString output;
        // qpdf returns 0 only when it finds neither errors nor warnings, so a file it merely warns
        // about fails too.
        EXPECT_EQ(zvtest::runTool("qpdf", {"--check", saved}, &output), 0) << output.toStdString();
        EXPECT_EQ(zvtest::runTool("pdftotext", {saved, "-"}, &output), 0);
        EXPECT_TRUE(output.contains("two lines of text")) << output.toStdString();

        const auto written = annotationsInFile(saved, "/Underline");
        ASSERT_EQ(written.size(), 1u);
        // The tolerance leaves room for the rounding of coordinates when they are written as
        // decimal text.
        expectNear(numbers(written[0].value("/QuadPoints")), userSpaceQuadPoints(*markup), 0.01);
        EXPECT_TRUE(written[0].value("/Contents").toString().contains("Marked up across"));

        ZVPDFView* reopened = viewShowing(saved);
        const auto again = markupOn(*reopened->document()->pageAtIndex(0));
        ASSERT_EQ(again.size(), 1u);
        const auto read = std::dynamic_pointer_cast<ZVAnnotationMarkup>(again[0]);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->type(), "Underline");
        expectNear(userSpaceQuadPoints(*read), userSpaceQuadPoints(*markup), 0.01);
        // One rectangle for each of the two lines. The hit test uses the second, so a markup that
        // kept only its first line would fail.
        ASSERT_EQ(read->rectsInPageCoordinate().size(), 2);
        EXPECT_TRUE(read->hitTest(read->rectsInPageCoordinate().at(1).center()));
        delete reopened;
        delete view;
    }
}

TEST_F(ZVPDFViewMarkupTest, MarkupWithoutContentsAnswersTheTextItCoversWithoutWritingIt)
{
    // A file whose highlight has no /Contents, as other programs write them.
    const QString plain = textFile("plain.pdf", {"Nothing here", "The covered words", "Nothing there"});
    {
        // The inner scope releases this document before the view opens the file written from it.
        const auto document = PDFDocument::documentWithFile(plain);
        ASSERT_TRUE(document);
        const auto page = document->pageAtIndex(0);
        const auto lines = page->selectionForRange(0, page->numberOfCharacters()).selectionsByLine();
        ASSERT_EQ(lines.size(), 3u);
        const QRectF r = lines[1].boundsForPage(page.get());
        // The base class is used on purpose: it is given no contents here, and the file must have
        // none.
        auto highlight = std::make_shared<PDFAnnotationMarkup>(r, kPDFMarkupTypeHighlight);
        highlight->setQuadrilateralPoints(
            {QPointF(0, r.height()), QPointF(r.width(), r.height()), QPointF(0, 0), QPointF(r.width(), 0)});
        highlight->setColor(Qt::yellow);
        page->addAnnotation(highlight);
        ASSERT_TRUE(document->writeToFile(dir.filePath("nocontents.pdf")));
    }
    const QString file = dir.filePath("nocontents.pdf");
    ASSERT_EQ(annotationsInFile(file, "/Highlight").size(), 1u);
    EXPECT_FALSE(annotationsInFile(file, "/Highlight")[0].contains("/Contents"));

    ZVPDFView* view = viewShowing(file);
    const auto found = markupOn(*view->document()->pageAtIndex(0));
    ASSERT_EQ(found.size(), 1u);
    const auto markup = std::dynamic_pointer_cast<ZVAnnotationMarkup>(found[0]);
    ASSERT_TRUE(markup);
    // The lines above and below hold other words, so an exact match shows that only the covered
    // line is taken. Trimming drops white space at the ends, such as a line break.
    EXPECT_EQ(markup->contents().trimmed(), "The covered words");
    EXPECT_EQ(view->zvDocument()->numberOfAnnotationChanges(), 0) << "reading is no change";

    // Written again (recoloured), the file still gives it no text of its own: the covered words
    // are the page's, and the answer stays the same when the file is read back.
    markup->setColor(Qt::green);
    const QString saved = dir.filePath("recoloured.pdf");
    ASSERT_TRUE(view->document()->writeToFile(saved));
    QString output;
    EXPECT_EQ(zvtest::runTool("qpdf", {"--check", saved}, &output), 0) << output.toStdString();
    const auto written = annotationsInFile(saved, "/Highlight");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_FALSE(written[0].contains("/Contents"));
    delete view;
    ZVPDFView* reread = viewShowing(saved);
    const auto again = markupOn(*reread->document()->pageAtIndex(0));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]->contents().trimmed(), "The covered words");
    delete reread;
}

TEST_F(ZVPDFViewMarkupTest, MarkupOverTheTextOfARealFile)
{
    const QString source = zvtest::corpusPath("pdfjs-annotation-highlight.pdf");
    ZVPDFView* view = viewShowing(copyOf(source));
    const auto page = view->document()->pageAtIndex(0);
    const int start = page->string().indexOf("Lorem");
    ASSERT_GE(start, 0) << page->string().toStdString();
    view->setCurrentSelection(page->selectionForRange(start, int(QString("Lorem ipsum").size())));

    const auto markup = std::dynamic_pointer_cast<ZVAnnotationMarkup>(view->createAnnMarkupWithType("StrikeOut"));
    ASSERT_TRUE(markup);
    EXPECT_EQ(markup->contents(), "Lorem ipsum");
    // The eleven selected characters stand on one line, so there is one rectangle.
    ASSERT_EQ(markup->rectsInPageCoordinate().size(), 1);
    const QRectF line = markup->rectsInPageCoordinate().first();
    EXPECT_TRUE(page->boundsForBox(kPDFDisplayBoxMediaBox).contains(line));
    page->addAnnotation(markup);
    EXPECT_TRUE(YExtensions::hitTest(*markup, line.center()));
    // This is asked after addAnnotation, because a markup has no page of its own before that.
    EXPECT_EQ(markup->selection()->string(), "Lorem ipsum") << "the words under its line";

    const QString saved = dir.filePath("real-saved.pdf");
    ASSERT_TRUE(view->document()->writeToFile(saved));
    QString output;
    EXPECT_EQ(zvtest::runTool("qpdf", {"--check", saved}, &output), 0) << output.toStdString();
    EXPECT_EQ(zvtest::runTool("pdftotext", {saved, "-"}, &output), 0);
    EXPECT_TRUE(output.contains("Lorem ipsum dolor sit amet"));
    const auto struck = annotationsInFile(saved, "/StrikeOut");
    ASSERT_EQ(struck.size(), 1u);
    // These are plain numbers, not points: one line has four corners with two coordinates each, so
    // 4 * 2 = 8.
    EXPECT_EQ(numbers(struck[0].value("/QuadPoints")).size(), 8);
    EXPECT_EQ(annotationsInFile(saved, "/Highlight").size(), 1u) << "the file's own highlight stays";
    delete view;
}

} // namespace

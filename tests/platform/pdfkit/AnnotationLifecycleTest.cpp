// Annotations keep their identity through removal, moves between pages and documents; the
// delegate chooses their classes; display-only state never reaches the file; damaged
// annotation dictionaries are read without harm.
#include "AnnotationTestSupport.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFAnnotations.h"
#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfkit/core/PDFAnnotationMarkup.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFAnnotationLink.h"
#include "pdfkit/core/PDFAnnotationPopup.h"
#include "pdfkit/core/PDFAnnotationStamp.h"
#include "pdfkit/core/PDFAction.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>

#include <cmath>
#include <thread>

#include <gtest/gtest.h>

using namespace annottest;

namespace {

// Builds small documents with annotations, or opens prepared and deliberately damaged ones, edits
// them, saves them and checks what the save produced. Results are looked at from two sides:
// through the PDFDocument API, often after reopening, and through QpdfObjects, which exposes the
// written dictionaries and streams, so a mistake shared by reader and writer still shows. The
// fixture gives its tests a temporary directory, and file() turns a short name into a path there.
// The usual order is to add the annotation to a page, change it, write the document, and then
// inspect the file by page index. The last test touches no file and checks the class made for a
// subtype name.
std::shared_ptr<PDFAnnotationSquare> redSquare()
{
    auto a = std::make_shared<PDFAnnotationSquare>(QRectF(50, 50, 100, 100));
    a->setColor(Qt::red);
    a->setBorder(PDFBorder(2, kPDFBorderStyleSolid));
    return a;
}

class AnnotationLifecycle : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so a name such as "moved.pdf" cannot
    // collide with a file from another test.
    void SetUp() override { dir = pdftest::tempDir(); }
    QString file(const char* name) const { return dir->filePath(QLatin1String(name)); }
    // Owns the directory. QTemporaryDir deletes its folder on destruction by default, so the files
    // last until the test's fixture is destroyed, and paths from file() must not be used beyond
    // that.
    std::unique_ptr<QTemporaryDir> dir;
};

// Three saves follow one annotation object through add, remove and add again. The local shared_ptr
// keeps the square alive while no page holds it, which is how an undo step would hold it.
TEST_F(AnnotationLifecycle, RemovedAnnotationsLeaveTheFileAndComeBackWhenAddedAgain)
{
    auto doc = blankDocument();
    auto page = doc->pageAtIndex(0);
    auto square = redSquare();
    page->addAnnotation(square);
    ASSERT_TRUE(doc->writeToFile(file("with.pdf")));
    page->removeAnnotation(square);
    ASSERT_TRUE(doc->writeToFile(file("without.pdf")));
    EXPECT_TRUE(QpdfObjects(file("without.pdf")).annotations(0).empty());
    // Edited while it belongs to no page, so the change can reach the last file only if adding the
    // annotation again writes its current state and not the one saved in with.pdf.
    square->setContents(QStringLiteral("changed while removed"));
    page->addAnnotation(square); // undo of the removal
    auto reopened = saveAndReopen(doc, file("again.pdf"));
    ASSERT_TRUE(reopened);
    // Asserted rather than expected, because front() on an empty list in the next line would be
    // undefined behaviour.
    ASSERT_EQ(reopened->pageAtIndex(0)->annotations().size(), 1u);
    EXPECT_EQ(reopened->pageAtIndex(0)->annotations().front()->contents(), QStringLiteral("changed while removed"));
    EXPECT_EQ(QpdfObjects(file("again.pdf")).annotations(0).size(), 1u);
}

// No explicit removal is made: the second addAnnotation has to detach the square from page 0
// itself, or the annotation would be listed on both pages.
TEST_F(AnnotationLifecycle, MovingBetweenPagesTakesTheAnnotationAlong)
{
    auto doc = blankDocument(2);
    auto square = redSquare();
    doc->pageAtIndex(0)->addAnnotation(square);
    doc->pageAtIndex(1)->addAnnotation(square); // adding to another page moves it
    EXPECT_EQ(square->page(), doc->pageAtIndex(1));
    EXPECT_TRUE(doc->pageAtIndex(0)->annotations().empty());
    // Changed after the move, so the written rectangle shows that edits are saved through the new
    // page. The first number of /Rect is the left edge: 200 here, where the square started at 50.
    square->setBounds(QRectF(200, 200, 50, 50));
    ASSERT_TRUE(doc->writeToFile(file("moved.pdf")));
    const QpdfObjects pdf(file("moved.pdf"));
    EXPECT_TRUE(pdf.annotations(0).empty());
    ASSERT_EQ(pdf.annotations(1).size(), 1u);
    EXPECT_EQ(pdf.annotations(1).front().value("/Rect").toArray().at(0).toDouble(), 200);
}

// The page object taken from the source stays in use after the insertion. Edits, additions and
// removals made through it must then land in the target.
TEST_F(AnnotationLifecycle, AnnotationsFollowTheirPageIntoAnotherDocumentWithoutDuplicates)
{
    auto source = blankDocument(2);
    auto page = source->pageAtIndex(1);
    auto square = redSquare();
    page->addAnnotation(square);
    auto target = blankDocument(1);
    // The target has one page, index 0, so inserting at 1 appends. That is why the checks on
    // target.pdf read the annotations of page 1.
    ASSERT_TRUE(target->insertPage(page, 1));
    square->setColor(Qt::blue); // edited after the move
    // Adding and removing a second square after the move exercises both operations on the page in
    // its new document; a leftover would make the count below 2 instead of 1.
    auto extra = redSquare();
    page->addAnnotation(extra);
    page->removeAnnotation(extra);
    ASSERT_TRUE(target->writeToFile(file("target.pdf")));
    const QpdfObjects pdf(file("target.pdf"));
    const auto annots = pdf.annotations(1);
    ASSERT_EQ(annots.size(), 1u);
    // /C holds red, green and blue from 0 to 1. Blue is [0 0 1], so index 2 reads 1; the original
    // red, [1 0 0], would give 0 there.
    const QJsonArray c = annots.front().value("/C").toArray();
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c.at(2).toDouble(), 1.0) << "the edit reached the moved page";
    ASSERT_TRUE(source->writeToFile(file("source.pdf")));
    // The source is written after the target, and its page index 1 must not list the square any
    // longer, or the annotation would exist in both files.
    EXPECT_EQ(QpdfObjects(file("source.pdf")).annotations(1).size(), 0u);
}

// Writes one square, one underline and one circle, then reads them back with a delegate that
// answers rightly for the first two and wrongly for the third.
TEST_F(AnnotationLifecycle, TheDelegateChoosesTheClassOfEachKind)
{
    struct AppSquare : PDFAnnotationSquare {};
    struct AppMarkup : PDFAnnotationMarkup {};
    struct Delegate : PDFDocumentDelegate {
        // Records the subtypes in the order they are asked for, so the test can check the names
        // passed as well as the classes that result.
        QStringList asked;
        std::shared_ptr<PDFAnnotation> makeAnnotation(const QString& subtype) override
        {
            asked << subtype;
            if (subtype == PDFAnnotationSubtypeSquare)
                return std::make_shared<AppSquare>();
            if (subtype == PDFAnnotationSubtypeUnderline)
                return std::make_shared<AppMarkup>();
            if (subtype == PDFAnnotationSubtypeCircle)
                return std::make_shared<AppSquare>(); // the wrong kind: not taken
            // Null means the delegate has no class of its own for this subtype. The three kinds in
            // this test are all answered above, so this branch is not reached here.
            return nullptr;
        }
    } delegate;
    auto doc = blankDocument();
    auto page = doc->pageAtIndex(0);
    page->addAnnotation(redSquare());
    auto underline = std::make_shared<PDFAnnotationMarkup>(QRectF(10, 10, 100, 10), kPDFMarkupTypeUnderline);
    // The corners run upper left, upper right, lower left, lower right. They are measured from the
    // origin of the bounds: x goes from 0 to 100 and y from 0 to 10, although the rectangle itself
    // starts at (10, 10).
    underline->setQuadrilateralPoints({{0, 10}, {100, 10}, {0, 0}, {100, 0}});
    page->addAnnotation(underline);
    page->addAnnotation(std::make_shared<PDFAnnotationCircle>(QRectF(300, 300, 20, 20)));
    ASSERT_TRUE(doc->writeToFile(file("kinds.pdf")));

    auto reopened = std::make_shared<PDFDocument>();
    // Set before the file is opened, so the delegate is in place whenever the annotations come to
    // be read.
    reopened->setDelegate(&delegate);
    ASSERT_TRUE(reopened->initWithFile(file("kinds.pdf")));
    const auto& annotations = reopened->pageAtIndex(0)->annotations();
    ASSERT_EQ(annotations.size(), 3u);
    EXPECT_TRUE(dynamic_cast<AppSquare*>(annotations[0].get()));
    EXPECT_TRUE(dynamic_cast<AppMarkup*>(annotations[1].get()));
    // AppMarkup is default-constructed, without a markup type, so the underline subtype must have
    // been filled in from the file afterwards.
    EXPECT_EQ(annotations[1]->type(), PDFAnnotationSubtypeUnderline);
    // typeid compares the exact class, where dynamic_cast would also accept a subclass. The
    // AppSquare offered for the circle must have been dropped in favour of the plain circle class.
    EXPECT_EQ(typeid(*annotations[2]), typeid(PDFAnnotationCircle));
    // The names carry no leading slash, and each annotation leads to one question. The circle was
    // asked about as well, even though the answer was not used.
    EXPECT_EQ(delegate.asked, (QStringList{"Square", "Underline", "Circle"}));
    // The delegate lives on this function's stack. Clearing the pointer makes sure the document
    // cannot reach it once the function has returned.
    reopened->setDelegate(nullptr);
}

// Two switches that affect the screen, shouldDisplay and displaysBorder, are turned off before
// saving. The file must look as if neither had been touched.
TEST_F(AnnotationLifecycle, DisplayOnlyStateNeverReachesTheFile)
{
    auto doc = blankDocument();
    auto page = doc->pageAtIndex(0);
    auto hidden = redSquare();
    page->addAnnotation(hidden);
    hidden->setShouldDisplay(false);
    auto text = std::make_shared<PDFAnnotationFreeText>(QRectF(100, 400, 200, 50));
    text->setContents(QStringLiteral("framed"));
    text->setColor(QColor(Qt::transparent));
    text->setBorder(PDFBorder(3, kPDFBorderStyleSolid));
    page->addAnnotation(text);
    text->setDisplaysBorder(false);
    EXPECT_TRUE(text->border()) << "the border itself stays";

    ASSERT_TRUE(doc->writeToFile(file("display.pdf")));
    const QpdfObjects pdf(file("display.pdf"));
    const auto squares = pdf.annotations(0, QStringLiteral("/Square"));
    ASSERT_EQ(squares.size(), 1u);
    // In the PDF annotation flags the value 2 is Hidden and 4 is Print. Exactly 4 therefore means
    // Print alone; hiding through the flags would have added 2 and given 6.
    EXPECT_EQ(squares.front().value("/F").toInt(), 4) << "printable, not hidden";
    const auto texts = pdf.annotations(0, QStringLiteral("/FreeText"));
    ASSERT_EQ(texts.size(), 1u);
    // /BS may be stored directly or as a reference to another object, so it goes through resolve()
    // before its width is read.
    EXPECT_EQ(pdf.resolve(texts.front().value("/BS")).toObject().value("/W").toDouble(), 3);
    // /AP /N is the normal appearance that viewers draw. Its content must set the line width with
    // "3 w", so the border hidden on screen is still drawn in the saved appearance.
    const QByteArray ap = pdf.streamData(pdf.resolve(texts.front().value("/AP")).toObject().value("/N"));
    EXPECT_TRUE(ap.contains("3 w")) << ap.toStdString();

    // After the save the display goes back to its own state; the next save is the same.
    QCoreApplication::processEvents();
    EXPECT_FALSE(text->displaysBorder());
    // Saving a second time catches a save that works once but leaves the display state mixed into
    // the annotation's own values.
    ASSERT_TRUE(doc->writeToFile(file("display2.pdf")));
    const QpdfObjects again(file("display2.pdf"));
    EXPECT_EQ(again.resolve(again.annotations(0, "/FreeText").front().value("/BS")).toObject().value("/W").toDouble(),
              3);
}

// The saving service writes on its own threads: the file still gets the real values.
TEST_F(AnnotationLifecycle, WritingOffTheMainThreadWritesTheFilesValues)
{
    auto doc = blankDocument();
    auto text = std::make_shared<PDFAnnotationFreeText>(QRectF(100, 400, 200, 50));
    // Width and dash pattern are chosen to be recognisable in the appearance stream: "2 w" for the
    // width and "[5 1] 0 d" for the dashes.
    text->setBorder(PDFBorder(2, kPDFBorderStyleDashed, {5, 1}));
    doc->pageAtIndex(0)->addAnnotation(text);
    text->setDisplaysBorder(false);
    text->setUserName(QStringLiteral("Grace")); // not drawn, but written all the same
    QByteArray bytes;
    // The lambda writes to bytes by reference. The join that follows directly keeps the main
    // thread from touching the document or the buffer while the saver is running.
    std::thread saver([&] { bytes = doc->dataRepresentation(); });
    saver.join();
    // Runs whatever the save may have queued for the main thread before the file is examined.
    QCoreApplication::processEvents();
    ASSERT_FALSE(bytes.isEmpty());
    QFile out(file("thread.pdf"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    const QpdfObjects pdf(file("thread.pdf"));
    const auto texts = pdf.annotations(0, QStringLiteral("/FreeText"));
    ASSERT_EQ(texts.size(), 1u);
    const QByteArray ap = pdf.streamData(pdf.resolve(texts.front().value("/AP")).toObject().value("/N"));
    // startsWith demands that the dash pattern comes first in the stream, ahead of any drawing
    // that has to use it.
    EXPECT_TRUE(ap.startsWith("[5 1] 0 d")) << ap.toStdString();
    EXPECT_TRUE(ap.contains("2 w")) << ap.toStdString();
    // The user name is stored under /T. The "u:" in front is how qpdf's JSON form marks a text
    // string and is not part of the name in the file.
    EXPECT_EQ(texts.front().value("/T").toString(), QStringLiteral("u:Grace"));
}

// Opening, closing or hiding a pop-up on screen is not an edit: its dictionary after the save must
// equal the one in the source file.
TEST_F(AnnotationLifecycle, PopupsOpenedForDisplayStayAsTheFileHasThem)
{
    const QString source = zvtest::corpusPath(QStringLiteral("pdfjs-annotation-highlight.pdf"));
    auto doc = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(doc);
    std::shared_ptr<PDFAnnotationPopup> popup;
    for (const auto& a : doc->pageAtIndex(0)->annotations())
        if (auto p = std::dynamic_pointer_cast<PDFAnnotationPopup>(a))
            popup = p;
    ASSERT_TRUE(popup);
    // Flipping whatever state the file has guarantees a real change, so a written /Open value
    // would differ from the original.
    const bool wasOpen = popup->isOpen();
    popup->setIsOpen(!wasOpen);
    popup->setShouldDisplay(false);
    ASSERT_TRUE(doc->writeToFile(file("popup.pdf")));
    const QpdfObjects before(source), after(file("popup.pdf"));
    // Compares the canonical forms of both dictionaries rather than bytes of the files, so the
    // check covers the pop-up's content and not its place in the file.
    EXPECT_EQ(after.canonical(after.annotations(0, "/Popup").front()),
              before.canonical(before.annotations(0, "/Popup").front()));
}

// Only the highlight is passed to removeAnnotation and addAnnotation. The pop-up has to follow it
// both times, without a call of its own.
TEST_F(AnnotationLifecycle, PopupsGoWhereTheirAnnotationGoes)
{
    const QString source = zvtest::corpusPath(QStringLiteral("pdfjs-annotation-highlight.pdf"));
    auto doc = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(doc);
    auto page = doc->pageAtIndex(0);
    std::shared_ptr<PDFAnnotation> highlight;
    for (const auto& a : page->annotations())
        if (a->type() == PDFAnnotationSubtypeHighlight)
            highlight = a;
    ASSERT_TRUE(highlight);
    auto popup = highlight->popup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->type(), PDFAnnotationSubtypePopup);
    EXPECT_EQ(popup->page(), page);

    page->removeAnnotation(highlight);
    EXPECT_TRUE(page->annotations().empty()) << "no orphaned pop-up is left behind";
    ASSERT_TRUE(doc->writeToFile(file("removed.pdf")));
    EXPECT_TRUE(QpdfObjects(file("removed.pdf")).annotations(0).empty());

    // One call brings back two annotations, the highlight and its pop-up.
    page->addAnnotation(highlight);
    EXPECT_EQ(page->annotations().size(), 2u);
    EXPECT_EQ(popup->page(), page);
    ASSERT_TRUE(doc->writeToFile(file("restored.pdf")));
    const QpdfObjects pdf(file("restored.pdf"));
    const auto popups = pdf.annotations(0, QStringLiteral("/Popup"));
    ASSERT_EQ(popups.size(), 1u);
    // The restored pop-up must point back to its highlight. /Parent is a reference, so it is
    // resolved first; names from the raw file keep their slash, unlike the subtypes the API
    // reports.
    EXPECT_EQ(pdf.resolve(popups.front().value("/Parent")).toObject().value("/Subtype").toString(),
              QStringLiteral("/Highlight"));
}

// Covers the two kinds of link: one leading to a place in the same document and one leading to a
// web address.
TEST_F(AnnotationLifecycle, LinksAnswerTheirTargets)
{
    auto doc = pdftest::openFixture(QStringLiteral("links.pdf"));
    ASSERT_TRUE(doc);
    const auto& annotations = doc->pageAtIndex(0)->annotations();
    ASSERT_EQ(annotations.size(), 2u);
    auto* goTo = dynamic_cast<PDFAnnotationLink*>(annotations[0].get());
    auto* web = dynamic_cast<PDFAnnotationLink*>(annotations[1].get());
    // Both casts give null for another class, and the pointers are dereferenced below, so the test
    // has to stop here if either fails.
    ASSERT_TRUE(goTo && web);
    EXPECT_FALSE(goTo->appearanceFollowsProperties());
    ASSERT_TRUE(goTo->destination());
    EXPECT_EQ(goTo->destination()->page(), doc->pageAtIndex(1));
    EXPECT_NEAR(goTo->destination()->point().y(), 420, 0.5);
    EXPECT_EQ(web->url(), QUrl(QStringLiteral("https://example.org/")));
    auto action = std::dynamic_pointer_cast<PDFActionURL>(web->action());
    // The address is reachable in two ways, directly from the link and through its URL action, and
    // both must agree.
    ASSERT_TRUE(action);
    EXPECT_EQ(action->url(), QUrl(QStringLiteral("https://example.org/")));
    EXPECT_FALSE(web->destination());
}

// A file whose annotation dictionaries are damaged in many ways opens, edits and saves.
TEST_F(AnnotationLifecycle, DamagedAnnotationDictionariesAreReadWithoutHarm)
{
    // There is no cross-reference table, so the objects must be found by scanning. Objects 4 to 11
    // are annotations with wrong lengths, types or ranges: a two-number /Rect, three /QuadPoints,
    // a negative width, a font size of NaN, coordinates of 1e30 and a pop-up that is its own
    // parent, which would trap code following /Parent without a limit. /Annots also lists a
    // number, a string and a reference to object 99, which is not defined.
    const QByteArray pdf =
        "%PDF-1.7\n"
        "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
        "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]"
        " /Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 42 (text) 11 0 R 99 0 R] >> endobj\n"
        "4 0 obj << /Type /Annot /Subtype /Ink /Rect [1 2] /InkList 5 /C [1 0] >> endobj\n"
        "5 0 obj << /Type /Annot /Subtype /Highlight /Rect [10 10 50 50] /QuadPoints [1 2 3]"
        " /BS << /W -5 /S /D /D [-1 2] >> >> endobj\n"
        "6 0 obj << /Type /Annot /Subtype /FreeText /Rect [10 10 100 50] /DA (garbage Tf Tf rg) /DS (font: NaNpt)"
        " /Q 99 >> endobj\n"
        "7 0 obj << /Type /Annot /Subtype /Line /Rect [0 0 10 10] /L [1 2] /LE /Bogus >> endobj\n"
        "8 0 obj << /Type /Annot /Subtype /Text /Rect [1e30 -1e30 1e30 1e30] /Name /NoSuchIcon /M (D:garbage) >> "
        "endobj\n"
        "9 0 obj << /Type /Annot /Subtype /Ink /Rect [0 0 100 100] /InkList [[1 2 3] (x) [5 6 7 8]] >> endobj\n"
        "10 0 obj << /Type /Annot /Subtype /Square /Rect [0 0 10 10] /IC [2 -1 0.5] /C (red)"
        " /Border [0 0 2 [3 -3]] >> endobj\n"
        "11 0 obj << /Type /Annot /Subtype /Popup /Parent 11 0 R /Open true >> endobj\n"
        "trailer << /Root 1 0 R >>\n%%EOF\n";
    QFile out(file("damaged.pdf"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(pdf);
    out.close();

    auto doc = PDFDocument::documentWithFile(file("damaged.pdf"));
    ASSERT_TRUE(doc);
    auto page = doc->pageAtIndex(0);
    // A copy of the list, so the loop does not depend on the page's own list staying unchanged
    // during the edits.
    const auto annotations = page->annotations();
    // Of the eleven entries in /Annots, the 42, the (text) and the undefined object 99 are
    // dropped, which leaves eight.
    EXPECT_EQ(annotations.size(), 8u);
    for (const auto& a : annotations) {
        a->setColor(Qt::darkGreen); // forces each one to be written (and drawn, for our kinds)
        a->removeAllAppearanceStreams();
        // Infinity or NaN taken over from a broken rectangle would spread into later drawing
        // arithmetic.
        EXPECT_TRUE(std::isfinite(a->bounds().width()));
    }
    // Draws the page with the edited annotations, so bad values that survived reading also pass
    // through the drawing code.
    EXPECT_FALSE(page->imageForBox(kPDFDisplayBoxMediaBox, 0.5).isNull());
    auto reopened = saveAndReopen(doc, file("repaired.pdf"));
    ASSERT_TRUE(reopened) << doc->error().message.toStdString();
    // An empty string means qpdf has nothing to report: the saved file must be well formed
    // although its source was not.
    EXPECT_EQ(pdftest::qpdfProblems(file("repaired.pdf")), QString());
    EXPECT_EQ(reopened->pageAtIndex(0)->annotations().size(), 8u);
}

// New annotations of the layer's own classes, as creation and paste make them when the program
// gives none of its own.
TEST(AnnotationLayerClasses, EachSubtypeGetsItsClassAndOthersNone)
{
    // Pairs a subtype name with a test for its class. The lambdas capture nothing, so they convert
    // to plain function pointers.
    const struct {
        const char* subtype;
        bool (*isClass)(const PDFAnnotation*);
    } cases[] = {
        {"Highlight", [](const PDFAnnotation* a) { return dynamic_cast<const PDFAnnotationMarkup*>(a) != nullptr; }},
        {"StrikeOut", [](const PDFAnnotation* a) { return dynamic_cast<const PDFAnnotationMarkup*>(a) != nullptr; }},
        {"Ink", [](const PDFAnnotation* a) { return dynamic_cast<const PDFAnnotationInk*>(a) != nullptr; }},
        {"Line", [](const PDFAnnotation* a) { return dynamic_cast<const PDFAnnotationLine*>(a) != nullptr; }},
        {"Circle", [](const PDFAnnotation* a) { return dynamic_cast<const PDFAnnotationCircle*>(a) != nullptr; }},
        {"Square", [](const PDFAnnotation* a) { return dynamic_cast<const PDFAnnotationSquare*>(a) != nullptr; }},
        {"FreeText", [](const PDFAnnotation* a) { return dynamic_cast<const PDFAnnotationFreeText*>(a) != nullptr; }},
        {"Text", [](const PDFAnnotation* a) { return dynamic_cast<const PDFAnnotationText*>(a) != nullptr; }},
        {"Stamp", [](const PDFAnnotation* a) { return dynamic_cast<const PDFAnnotationStamp*>(a) != nullptr; }},
    };
    for (const auto& c : cases) {
        const auto made = PDFAnnotationOfLayerClass(QString::fromLatin1(c.subtype));
        ASSERT_TRUE(made) << c.subtype;
        EXPECT_TRUE(c.isClass(made.get())) << c.subtype;
        // The new annotation belongs to no page yet; placing it is left to the caller.
        EXPECT_FALSE(made->page()) << c.subtype;
    }
    // Names without a class give null. "ink" fails where "Ink" succeeds, so the match is
    // case-sensitive, and callers must check the result before using it.
    for (const char* other : {"Squiggly", "FileAttachment", "", "ink"})
        EXPECT_FALSE(PDFAnnotationOfLayerClass(QString::fromLatin1(other))) << other;
}

} // namespace

// What is saved, printed and shown is what the file holds: annotations from other programs keep
// their dictionaries and looks until they are edited, looks shown on screen only never reach the
// file, and renders for printing, copying and thumbnails show every annotation the user sees.
#include "OverlayTestSupport.h"
#include "app/SaveThroughService.h"
#include "QpdfObjects.h"

#include "annotations/ZVAnnotationClasses.h"
#include "document/ZVDocument.h"
#include "engine/PDFToolMode.h"
#include "annotations/ZVAnnotationKinds.h"
#include "engine/ZVPageHelpers.h"
#include "graphics/ZVStartupImages.h"
#include "theme/ZVThemeProvider.h"

#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfkit/core/PDFAnnotationInk.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QPrinter>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

using namespace overlaytest;
using annottest::QpdfObjects;

namespace {

class FileLookTest : public testing::Test {
protected:
    void SetUp() override
    {
        ZVRegisterStartupImages();
        ZVThemeProvider::setCurrent(ZVThemeProvider::blue());
    }
};

// The first annotation the program edits and moves (an ink stroke when there is one).
std::shared_ptr<PDFAnnotation> annotationToMove(PDFDocument& document, int* pageIndex)
{
    std::shared_ptr<PDFAnnotation> found;
    for (int i = 0; i < document.pageCount(); ++i) {
        for (const auto& a : document.pageAtIndex(i)->annotations()) {
            if (!a->appearanceFollowsProperties() || !YExtensions::isMovable(*a))
                continue;
            if (!found || (YExtensions::isInk(*a) && !YExtensions::isInk(*found))) {
                found = a;
                *pageIndex = i;
            }
        }
    }
    return found;
}

// The canonical form of every annotation of every page, in order.
std::vector<std::vector<QJsonValue>> annotationsOf(const QpdfObjects& pdf, int pages)
{
    std::vector<std::vector<QJsonValue>> out;
    out.resize(size_t(pages));
    for (int i = 0; i < pages; ++i)
        for (const QJsonObject& a : pdf.annotations(i))
            out[size_t(i)].push_back(pdf.canonical(a));
    return out;
}

// Whether two canonical values agree. MuPDF keeps reals as floats, so a rewritten file says
// 764.6667 where the original said 764.6666666666666: numbers agree to float precision.
bool sameJson(const QJsonValue& a, const QJsonValue& b)
{
    if (a.isDouble() && b.isDouble())
        return std::abs(a.toDouble() - b.toDouble()) <= 1e-5 * std::max(1.0, std::abs(a.toDouble()));
    if (a.isArray() && b.isArray()) {
        const QJsonArray x = a.toArray(), y = b.toArray();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!sameJson(x.at(i), y.at(i)))
                return false;
        return true;
    }
    if (a.isObject() && b.isObject()) {
        const QJsonObject x = a.toObject(), y = b.toObject();
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.begin(); it != x.end(); ++it)
            if (!sameJson(it.value(), y.value(it.key())))
                return false;
        return true;
    }
    return a == b;
}

std::string shortJson(const QJsonValue& v)
{
    return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact).left(1500).toStdString();
}

// Untouched objects keep their bytes: a flaw of the source may stay in the written file, but no
// new one comes (qpdf --check warns only of the source's own).
void expectNoFlawTheSourceLacks(const QString& written, const QString& source)
{
    QString check;
    const int checked = zvtest::runTool("qpdf", {"--check", written}, &check);
    QString sourceCheck;
    zvtest::runTool("qpdf", {"--check", source}, &sourceCheck);
    const QString warning = "WARNING: " + written;
    for (const QString& line : check.split('\n')) {
        if (line.startsWith(warning)) {
            EXPECT_TRUE(sourceCheck.contains(line.mid(warning.size()))) << check.toStdString();
        }
    }
    EXPECT_TRUE(checked == 0 || checked == 3) << check.toStdString();
}

// Opens a file in the view, moves one annotation as a user would, saves through the service and
// answers what changed: only the moved annotation may differ in the written file.
void expectOnlyTheEditedAnnotationChanges(const QString& source)
{
    ShownCopy shown(source);
    ASSERT_TRUE(shown.view->document());
    const int pages = shown.view->document()->pageCount();
    const QpdfObjects before(shown.path);
    ASSERT_TRUE(before.valid());
    const auto was = annotationsOf(before, pages);

    int editedPage = 0;
    auto edited = annotationToMove(*shown.view->document(), &editedPage);
    int editedIndex = -1;
    if (edited) {
        const auto& list = shown.page(editedPage)->annotations();
        editedIndex = int(std::find(list.begin(), list.end(), edited) - list.begin());
        edited->setBounds(edited->bounds().translated(12, -9));
    } else {
        // Nothing of ours to move (form fields only): a new square is the edit.
        auto square = std::make_shared<ZVAnnotationSquare>();
        square->setBounds(QRectF(20, 20, 40, 40));
        square->setColor(Qt::red);
        shown.add(square);
    }
    shown.settle();
    ASSERT_TRUE(zvtest::saveThroughService(shown.view->zvDocument()));

    expectNoFlawTheSourceLacks(shown.path, source);
    const QpdfObjects after(shown.path);
    ASSERT_TRUE(after.valid());
    const auto now = annotationsOf(after, pages);
    for (int i = 0; i < pages; ++i) {
        const auto& w = was[size_t(i)];
        const auto& n = now[size_t(i)];
        ASSERT_EQ(n.size(), w.size() + (!edited && i == 0 ? 1 : 0)) << "page " << i;
        for (size_t k = 0; k < w.size(); ++k) {
            if (i == editedPage && int(k) == editedIndex) {
                EXPECT_FALSE(sameJson(n[k], w[k])) << "the moved annotation is written anew";
                continue;
            }
            EXPECT_TRUE(sameJson(n[k], w[k])) << "page " << i << " annotation " << k << "\nbefore: " << shortJson(w[k])
                                              << "\nafter:  " << shortJson(n[k]);
        }
    }
}

class ForeignFiles : public FileLookTest, public testing::WithParamInterface<const char*> {};

TEST_P(ForeignFiles, OnlyTheAnnotationTheUserEditedChangesInTheFile)
{
    const QString source = zvtest::corpusPath(QString::fromLatin1(GetParam()));
    expectOnlyTheEditedAnnotationChanges(source);
}

INSTANTIATE_TEST_SUITE_P(Corpus, ForeignFiles,
                         testing::Values("pdfjs-issue14438.pdf", "pdfjs-comments.pdf", "pdfjs-inks.pdf",
                                         "pdfjs-freetexts.pdf", "pdfjs-annotation-square-circle.pdf",
                                         "pdfjs-annotation-stamp.pdf", "pdfjs-annotation-text-widget.pdf",
                                         "pdfjs-highlight.pdf", "pdfjs-annotation-ink-without-appearance.pdf"),
                         [](const auto& info) { return zvtest::testNameForFile(info.param); });

// A free text draws its text: a new text alone must give the file a new look, or other readers
// would go on showing the old words.
TEST_F(FileLookTest, ANewTextForAForeignFreeTextReachesItsLookInTheFile)
{
    const QString source = zvtest::corpusPath("pdfjs-freetexts.pdf");
    ShownCopy shown(source);
    ASSERT_TRUE(shown.view->document());
    std::shared_ptr<PDFAnnotation> freeText;
    for (const auto& a : shown.page(0)->annotations())
        if (std::dynamic_pointer_cast<PDFAnnotationFreeText>(a)) {
            freeText = a;
            break;
        }
    ASSERT_TRUE(freeText);
    freeText->setContents("Quokka words");
    shown.settle();
    ASSERT_TRUE(zvtest::saveThroughService(shown.view->zvDocument()));

    QString text;
    ASSERT_EQ(zvtest::runTool("mutool", {"draw", "-q", "-F", "txt", "-o", "-", shown.path, "1"}, &text), 0);
    EXPECT_TRUE(text.contains("Quokka words")) << text.toStdString();
}

// ---- A look shown on screen only never reaches the file -----------------------------------------

// A page with a free text framed 3 points wide, written by the layer.
QString framedFreeTextFile(const QString& folder)
{
    auto document = PDFDocument::documentWithFile(zvtest::fixturePath("text.pdf"));
    auto text = std::make_shared<PDFAnnotationFreeText>(QRectF(100, 300, 220, 80));
    text->setContents(QStringLiteral("x"));
    text->setFont(QFont(QStringLiteral("Helvetica"), 12));
    text->setFontColor(Qt::black);
    text->setColor(QColor(255, 255, 255, 0));
    text->setBorder(PDFBorder(3, kPDFBorderStyleSolid));
    document->pageAtIndex(0)->addAnnotation(text);
    const QString path = folder + QStringLiteral("/framed.pdf");
    return document->writeToFile(path) ? path : QString();
}

// Dark pixels down the middle of the free text's left edge in pdftoppm's render (72 dpi).
int darkPixelsOnLeftEdge(const QString& pdf)
{
    const QString prefix = pdf + QStringLiteral(".page");
    if (zvtest::runTool("pdftoppm", {"-r", "72", "-png", "-singlefile", pdf, prefix}) != 0)
        return -1;
    const QImage image(prefix + QStringLiteral(".png"));
    if (image.isNull())
        return -1;
    // The box spans x 100..320 and y 300..380 in page space; the page is 792 high.
    int dark = 0;
    for (int y = 792 - 360; y < 792 - 310; ++y)
        dark += qGray(image.pixel(101, y)) < 128;
    return dark;
}

TEST_F(FileLookTest, AFreeTextShownWithoutItsBorderIsSavedWithItWhenTheWorkerStartsLate)
{
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "worker starts late" : "worker starts at once");
        QTemporaryDir dir(zvtest::xattrCapableTempRoot() + QStringLiteral("/framedXXXXXX"));
        const QString source = framedFreeTextFile(dir.path());
        ASSERT_FALSE(source.isEmpty());
        ShownCopy shown(source);
        ASSERT_TRUE(shown.overlay(0));
        std::shared_ptr<PDFAnnotation> text;
        for (const auto& a : shown.page(0)->annotations())
            if (YExtensions::isFreeText(*a))
                text = a;
        ASSERT_TRUE(text);
        EXPECT_FALSE(text->displaysBorder()) << "the view shows it without its border";
        // An edit, so the program draws its look again.
        text->setColor(QColor(255, 255, 200));
        shown.settle();
        // The screen shows the box without its frame: its left edge has the fill's colour.
        const QImage screen = shown.shownPage(0);
        const QPoint edge =
            shown.overlay(0)->pageTransform().map(QPointF(101, 340)).toPoint() * shown.view->devicePixelRatioF();
        EXPECT_TRUE(near(screen.pixel(edge), qRgb(255, 255, 200), 40)) << std::hex << screen.pixel(edge);
        ASSERT_TRUE(zvtest::saveThroughService(shown.view->zvDocument(), late));

        const QpdfObjects pdf(shown.path);
        const auto texts = pdf.annotations(0, QStringLiteral("/FreeText"));
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(pdf.resolve(texts.front().value("/BS")).toObject().value("/W").toDouble(), 3);
        const QByteArray ap = pdf.streamData(pdf.resolve(texts.front().value("/AP")).toObject().value("/N"));
        EXPECT_TRUE(ap.contains("3 w")) << ap.toStdString();
        EXPECT_GT(darkPixelsOnLeftEdge(shown.path), 40) << "the border shows in another reader";
        EXPECT_FALSE(text->displaysBorder());
    }
}

// ---- The file's own look is what the screen shows ----------------------------------------------

// A page with a black band under a red square from another program, drawn at 30 % opacity.
QByteArray translucentSquarePdf()
{
    const QByteArray look = "/G0 gs 1 0 0 rg 0 0 1 RG 4 w 42 82 196 116 re b";
    return zvtest::assemblePDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R /Annots [5 0 R] >>",
        "<< /Length 27 >>\nstream\n0 0 0 rg 20 120 360 40 re f\nendstream",
        "<< /Type /Annot /Subtype /Square /Rect [40 80 240 200] /C [0 0 1] /IC [1 0 0] /CA 0.3 "
        "/BS << /W 4 /S /S >> /F 4 /AP << /N 6 0 R >> >>",
        "<< /Type /XObject /Subtype /Form /BBox [40 80 240 200] /Resources << /ExtGState << /G0 << /CA 0.3 "
        "/ca 0.3 >> >> >> /Length "
            + QByteArray::number(look.size()) + " >>\nstream\n" + look + "\nendstream",
    });
}

// MuPDF's picture of the first page of a file, at the screen's scale.
QImage mupdfRender(const QString& path, qreal scale)
{
    const auto document = PDFDocument::documentWithFile(path);
    if (!document || !document->pageAtIndex(0))
        return {};
    return document->pageAtIndex(0)
        ->imageForBox(kPDFDisplayBoxCropBox, scale, true)
        .convertToFormat(QImage::Format_RGB32);
}

// Pixels where the screen and MuPDF's render of the file disagree, allowing for antialiasing.
int disagreement(const QImage& screen, const QImage& file, QRect* where)
{
    if (std::abs(screen.width() - file.width()) > 1 || std::abs(screen.height() - file.height()) > 1)
        return screen.width() * screen.height();
    QRect a, b;
    const int n = unmatchedPixels(screen, file, &a, 150) + unmatchedPixels(file, screen, &b, 150);
    *where = a | b;
    return n;
}

TEST_F(FileLookTest, AnnotationsFromOtherProgramsShowAsTheirFileDrawsThem)
{
    QTemporaryDir dir(zvtest::xattrCapableTempRoot() + QStringLiteral("/lookXXXXXX"));
    const QString squarePath = dir.filePath(QStringLiteral("translucent.pdf"));
    {
        QFile file(squarePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(translucentSquarePdf());
    }
    const struct {
        const char* name;
        QString path;
    } files[] = {
        {"square at 30 % opacity", squarePath},
        {"free texts with rich text", zvtest::corpusPath("pdfjs-freetexts.pdf")},
        {"mixed markup, shapes, notes and ink", zvtest::corpusPath("pdfjs-issue14438.pdf")},
        {"square and circle", zvtest::corpusPath("pdfjs-annotation-square-circle.pdf")},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        ShownCopy shown(f.path);
        ASSERT_TRUE(shown.overlay(0));
        const QImage screen = shown.shownPage(0);
        const QImage file = mupdfRender(f.path, 1.5 * shown.view->devicePixelRatioF());
        ASSERT_FALSE(screen.isNull());
        ASSERT_FALSE(file.isNull());
        if (const QString out = qEnvironmentVariable("ZV_OVERLAY_DIFF_DIR"); !out.isEmpty()) {
            screen.save(QDir(out).filePath(QString("%1-screen.png").arg(f.name)));
            file.save(QDir(out).filePath(QString("%1-file.png").arg(f.name)));
        }
        QRect where;
        const int differing = disagreement(screen, file, &where);
        EXPECT_LE(differing, screen.width() * screen.height() / 2000) << "differs in " << testing::PrintToString(where);
    }
}

// Night inverts the page, not the annotations: those from the file, still drawn as the file
// draws them, keep their colours beside the ones the program drew.
TEST_F(FileLookTest, AnnotationsFromTheFileKeepTheirColoursInEveryTheme)
{
    for (ZVTheme* theme : {ZVThemeProvider::night(), ZVThemeProvider::sunset(), ZVThemeProvider::blue()}) {
        SCOPED_TRACE(theme == ZVThemeProvider::night()    ? "night"
                     : theme == ZVThemeProvider::sunset() ? "sunset"
                                                          : "blue");
        ZVThemeProvider::setCurrent(theme);
        ShownCopy shown(QStringLiteral("drawn-elsewhere.pdf"), 1.0);
        ASSERT_TRUE(shown.overlay(0));
        // A square the program drew, beside the file's red one.
        auto ours = std::make_shared<ZVAnnotationSquare>(QRectF(100, 380, 100, 60));
        ours->setColor(Qt::black);
        ours->setInteriorColor(QColor(255, 0, 0));
        shown.add(ours);
        // The tinted themes hold the screen for a moment after the jump to the first page.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.view->isHoldingScreenUpdates(); }, 5000));
        const QImage page = shown.shownPage(0);
        ASSERT_FALSE(page.isNull());
        const auto pixel = [&](QPointF point) {
            return page.pixel((shown.overlay(0)->pageTransform().map(point) * page.devicePixelRatio()).toPoint());
        };
        EXPECT_TRUE(near(pixel({150, 530}), qRgb(255, 0, 0), 40))
            << "the file's square, " << std::hex << pixel({150, 530});
        EXPECT_TRUE(near(pixel({150, 410}), qRgb(255, 0, 0), 40))
            << "the program's square, " << std::hex << pixel({150, 410});
        EXPECT_TRUE(near(pixel({310, 510}), qRgb(255, 255, 0), 40))
            << "the file's note, " << std::hex << pixel({310, 510});
        EXPECT_TRUE(near(pixel({450, 530}), qRgb(0, 153, 0), 60))
            << "the file's ink, " << std::hex << pixel({450, 530});
        int blue = 0;
        for (qreal x = 100; x < 168; x += 0.5)
            for (qreal y = 700; y < 710; y += 0.5)
                blue += qBlue(pixel({x, y})) > 150 && qRed(pixel({x, y})) < 120 && qGreen(pixel({x, y})) < 120 ? 1 : 0;
        EXPECT_GT(blue, 10) << "the file's free text writes in blue";
        if (theme == ZVThemeProvider::night()) {
            EXPECT_TRUE(near(pixel({300, 200}), qRgb(41, 41, 41), 20)) << "the page itself is still tinted";
        }
    }
}

// Every kind the page render would draw keeps its colours over a tinted page, the highlight too:
// multiplied over the recoloured words it would turn dark (or blue, inverted with the page), so it
// shows as on paper, its words dark on its colour, while the page around it stays tinted.
TEST_F(FileLookTest, EveryKindKeepsItsColoursOverATintedPage)
{
    struct Theme {
        const char* name;
        ZVTheme* theme;
        QRgb highlight; // on paper: yellow, multiplied with sunset's sand
    };
    const Theme themes[] = {
        {"blue", ZVThemeProvider::blue(), qRgb(255, 255, 0)},
        {"sunset", ZVThemeProvider::sunset(), qRgb(242, 236, 0)},
        {"night", ZVThemeProvider::night(), qRgb(255, 255, 0)},
    };
    struct Kind {
        const char* name;
        QPointF at;
        QRgb colour;
    };
    const Kind kinds[] = {
        {"underline", {200, 647}, qRgb(255, 0, 0)},
        {"strike-out", {200, 604}, qRgb(0, 0, 255)},
        {"polygon", {350, 515}, qRgb(0, 153, 0)},
        {"file attachment", {310, 410}, qRgb(255, 0, 255)},
    };
    const auto luminance = [](QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; };
    const auto dark = [](QRgb c) { return std::max({qRed(c), qGreen(c), qBlue(c)}) < 100; };
    for (const Theme& theme : themes) {
        SCOPED_TRACE(theme.name);
        ZVThemeProvider::setCurrent(theme.theme);
        ShownCopy shown(QStringLiteral("kept-colours.pdf"), 1.0);
        ASSERT_TRUE(shown.overlay(0));
        // A cyan highlight the program made over "Struck in blue", beside the file's.
        const auto page0 = shown.page(0);
        const qsizetype struck = page0->string().indexOf(QStringLiteral("Struck"));
        ASSERT_GE(struck, 0);
        shown.view->setCurrentSelection(page0->selectionForRange(int(struck), 6));
        const auto ours = shown.view->createAnnMarkupWithType(QStringLiteral("Highlight"));
        ASSERT_TRUE(ours);
        ours->setColor(QColor(0, 200, 255));
        shown.view->setCurrentSelection(std::nullopt);
        shown.add(ours);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.view->isHoldingScreenUpdates(); }, 5000));
        const QImage page = shown.shownPage(0);
        ASSERT_FALSE(page.isNull());
        const auto pixel = [&](QPointF point) {
            return page.pixel((shown.overlay(0)->pageTransform().map(point) * page.devicePixelRatio()).toPoint());
        };
        for (const Kind& kind : kinds)
            EXPECT_TRUE(near(pixel(kind.at), kind.colour, 40)) << kind.name << ", " << std::hex << pixel(kind.at);
        EXPECT_TRUE(near(pixel({210, 712}), theme.highlight, 40)) << "the highlight, " << std::hex << pixel({210, 712});
        // The words under the highlight stay readable: dark on its colour.
        int darkInk = 0;
        for (qreal x = 72; x < 180; x += 0.5)
            darkInk += dark(pixel({x, 704})) ? 1 : 0;
        EXPECT_GT(darkInk, 10) << "the highlighted words";
        int cyan = 0, darkOnCyan = 0;
        for (qreal x = 74; x < 110; x += 0.5) {
            cyan += near(pixel({x, 606}), qRgb(0, 200, 255), 60) ? 1 : 0;
            darkOnCyan += dark(pixel({x, 606})) ? 1 : 0;
        }
        EXPECT_GT(cyan, 10) << "the program's highlight";
        EXPECT_GT(darkOnCyan, 3) << "the words under the program's highlight";
        if (theme.theme == ZVThemeProvider::night()) {
            EXPECT_TRUE(near(pixel({300, 200}), qRgb(41, 41, 41), 20)) << "the page itself is still tinted";
            // The underlined words are the page's: light on the night grey, as the words around.
            int lightInk = 0;
            for (qreal x = 72; x < 180; x += 0.5)
                lightInk += luminance(pixel({x, 654})) > 180 && qBlue(pixel({x, 654})) > 150 ? 1 : 0;
            EXPECT_GT(lightInk, 10) << "the underlined words";
        }
    }
}

// A form field's text is drawn for white paper, with no background of its own: over the night
// page it shows on a patch of its paper, dark on white, where in its true colours alone it would
// be dark on dark, and inverted with the page it would lose them.
TEST_F(FileLookTest, AFormFieldReadsAsOnPaperInEveryTheme)
{
    const struct {
        ZVTheme* theme;
        QRgb paper;
    } themes[] = {
        {ZVThemeProvider::blue(), qRgb(255, 255, 255)},
        {ZVThemeProvider::sunset(), qRgb(242, 236, 212)},
        {ZVThemeProvider::night(), qRgb(255, 255, 255)},
    };
    for (const auto& theme : themes) {
        SCOPED_TRACE(theme.theme->id());
        ZVThemeProvider::setCurrent(theme.theme);
        ShownCopy shown(QStringLiteral("forms.pdf"), 1.0);
        ASSERT_TRUE(shown.overlay(0));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.view->isHoldingScreenUpdates(); }, 5000));
        const QImage page = shown.shownPage(0);
        ASSERT_FALSE(page.isNull());
        const auto pixel = [&](QPointF point) {
            return page.pixel((shown.overlay(0)->pageTransform().map(point) * page.devicePixelRatio()).toPoint());
        };
        // The field is 100..300 by 600..624 and says "Ada" at its left.
        EXPECT_TRUE(near(pixel({250, 612}), theme.paper, 20)) << "the field's paper, " << std::hex << pixel({250, 612});
        int ink = 0;
        for (qreal x = 100; x < 140; x += 0.5)
            for (qreal y = 604; y < 620; y += 1)
                ink += std::max({qRed(pixel({x, y})), qGreen(pixel({x, y})), qBlue(pixel({x, y}))}) < 80 ? 1 : 0;
        EXPECT_GT(ink, 10) << "its text, dark";
        if (theme.theme == ZVThemeProvider::night()) {
            EXPECT_TRUE(near(pixel({250, 400}), qRgb(41, 41, 41), 20)) << "the page itself is still tinted";
        }
    }
}

// A theme switch hands the highlight from the page render to this layer and back: it shows once,
// as on paper, in every theme (drawn twice, the translucent yellow would deepen; by neither, it
// would be gone).
TEST_F(FileLookTest, AHighlightShowsOnceThroughThemeSwitches)
{
    ShownCopy shown(QStringLiteral("foreign-markup.pdf"), 1.0);
    ASSERT_TRUE(shown.overlay(0));
    // Above the words, inside the highlight: the file's yellow at opacity 0.4 on white paper.
    const QPointF paper(150, 713);
    for (ZVTheme* theme : {ZVThemeProvider::blue(), ZVThemeProvider::night(), ZVThemeProvider::sunset(),
                           ZVThemeProvider::night(), ZVThemeProvider::blue()}) {
        SCOPED_TRACE(theme->id());
        ZVThemeProvider::setCurrent(theme);
        zvtest::drainEvents();
        const QImage page = shown.shownPage(0);
        ASSERT_FALSE(page.isNull());
        const QRgb shownPaper =
            page.pixel((shown.overlay(0)->pageTransform().map(paper) * page.devicePixelRatio()).toPoint());
        const QRgb expected = theme == ZVThemeProvider::sunset() ? qRgb(242, 236, 127) : qRgb(255, 255, 153);
        EXPECT_TRUE(near(shownPaper, expected, 30)) << std::hex << shownPaper;
    }
}

TEST_F(FileLookTest, AnEditedTranslucentSquareKeepsItsOpacityOnScreenAndInTheFile)
{
    QTemporaryDir dir(zvtest::xattrCapableTempRoot() + QStringLiteral("/lookXXXXXX"));
    const QString path = dir.filePath(QStringLiteral("translucent.pdf"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(translucentSquarePdf());
    }
    ShownCopy shown(path);
    ASSERT_TRUE(shown.overlay(0));
    const auto square = shown.page(0)->annotations().front();
    ASSERT_TRUE(YExtensions::isSquare(*square));
    EXPECT_TRUE(square->showsFileAppearance());
    square->setBounds(square->bounds().translated(10, 0));
    EXPECT_FALSE(square->showsFileAppearance()) << "drawn by the program from now on";
    const QImage screen = shown.shownPage(0);
    ASSERT_TRUE(zvtest::saveThroughService(shown.view->zvDocument()));
    const QImage file = mupdfRender(shown.path, 1.5 * shown.view->devicePixelRatioF());
    // Inside the square, over the black band: red at 30 % over black, not opaque red.
    const qreal s = 1.5 * shown.view->devicePixelRatioF();
    const QPoint probe(int(150 * s), int((300 - 140) * s));
    EXPECT_LT(qRed(screen.pixel(probe)), 140) << "screen " << qRed(screen.pixel(probe));
    EXPECT_LT(qRed(file.pixel(probe)), 140) << "file " << qRed(file.pixel(probe));
    EXPECT_NEAR(qRed(screen.pixel(probe)), qRed(file.pixel(probe)), 30);
}

// ---- Printing, copying and thumbnails show every annotation -------------------------------------

// How many pixels of an image are close to pure red.
int redPixels(const QImage& image)
{
    int n = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            n += near(rgb.pixel(x, y), qRgb(230, 0, 0), 80);
    return n;
}

QImage printedPage(ZVPDFView& view, const QString& path, bool withAnnotations)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setResolution(150);
    if (!view.printWithPrinter(&printer, false, withAnnotations))
        return {};
    const QString prefix = path + QStringLiteral(".page");
    if (zvtest::runTool("pdftoppm", {"-r", "50", "-png", "-singlefile", path, prefix}) != 0)
        return {};
    return QImage(prefix + QStringLiteral(".png"));
}

class AreaMode : public QObject, public PDFViewToolModeDelegate {
public:
    PDFToolMode toolMode() const override { return PDFToolModeSelectArea; }
};

TEST_F(FileLookTest, PrintingCopyingAndThumbnailsShowTheAnnotationsTheOverlayDraws)
{
    ShownCopy shown("text.pdf");
    auto square = std::make_shared<ZVAnnotationSquare>();
    square->setBounds(QRectF(100, 300, 200, 150));
    square->setColor(QColor(230, 0, 0));
    square->setInteriorColor(QColor(230, 0, 0));
    square->setBorder(PDFBorder(2, kPDFBorderStyleSolid));
    shown.add(square);
    shown.settle();
    ASSERT_FALSE(square->shouldDisplay()) << "the overlay draws it";
    ASSERT_GT(redPixels(shown.shownPage(0)), 1000);

    const QImage with = printedPage(*shown.view, shown.dir.filePath("with.pdf"), true);
    const QImage without = printedPage(*shown.view, shown.dir.filePath("without.pdf"), false);
    ASSERT_FALSE(with.isNull());
    ASSERT_FALSE(without.isNull());
    EXPECT_GT(redPixels(with), 1000) << "printed with annotations";
    EXPECT_EQ(redPixels(without), 0) << "printed without annotations";

    EXPECT_GT(redPixels(YExtensions::thumbnailWithMaxLength(*shown.page(0), 200, kPDFDisplayBoxCropBox)), 100);
    EXPECT_GT(redPixels(shown.page(0)->thumbnailOfSize(QSize(200, 200), kPDFDisplayBoxCropBox)), 100);

    AreaMode mode;
    shown.view->setToolModeDelegate(&mode);
    shown.view->setCurrentSelectionPage(shown.page(0));
    shown.view->setCurrentSelectionRect(QRectF(50, 250, 300, 250));
    const auto data = shown.view->areaSelectionMimeData();
    ASSERT_TRUE(data);
    const QImage area = qvariant_cast<QImage>(data->imageData());
    ASSERT_FALSE(area.isNull());
    EXPECT_NEAR(area.width(), 600, 2) << "the area alone, at twice its size";
    EXPECT_NEAR(area.height(), 500, 2);
    EXPECT_GT(redPixels(area), 200 * 150 * 4 / 2);
    shown.view->setToolModeDelegate(nullptr);
}

// A page 200 inches wide and high: twice its size would be 829 million pixels.
TEST_F(FileLookTest, TheAreaCopyOfAHugePageIsCappedNotDropped)
{
    QTemporaryDir dir(zvtest::xattrCapableTempRoot() + QStringLiteral("/hugeXXXXXX"));
    const QString path = dir.filePath(QStringLiteral("huge.pdf"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(zvtest::assemblePDF({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 14400 14400] /Contents 4 0 R >>",
            "<< /Length 31 >>\nstream\n1 0 0 rg 0 0 7200 14400 re f\nendstream",
        }));
    }
    ShownCopy shown(path, 0.05);
    AreaMode mode;
    shown.view->setToolModeDelegate(&mode);
    shown.view->setCurrentSelectionPage(shown.page(0));
    shown.view->setCurrentSelectionRect(QRectF(0, 0, 14400, 14400));
    const auto data = shown.view->areaSelectionMimeData();
    ASSERT_TRUE(data);
    const QImage area = qvariant_cast<QImage>(data->imageData());
    ASSERT_FALSE(area.isNull()) << "a picture, smaller than twice the size";
    EXPECT_LE(qint64(area.width()) * area.height(), 16'000'000);
    EXPECT_NEAR(area.width(), area.height(), 2);
    // The left half is red, the right half white.
    EXPECT_GT(qRed(area.pixel(area.width() / 4, area.height() / 2)), 200);
    EXPECT_LT(qGreen(area.pixel(area.width() / 4, area.height() / 2)), 60);
    EXPECT_GT(qGreen(area.pixel(area.width() * 3 / 4, area.height() / 2)), 200);
    shown.view->setToolModeDelegate(nullptr);
}

// ---- In a real window ---------------------------------------------------------------------------

// Run by the window-system test entry (QT_QPA_PLATFORM=xcb under xvfb-run): a file from another
// program opened in a shown window, one annotation moved as a user moves it with the pointer,
// saved through the service; only that annotation changes in the file.
TEST_F(FileLookTest, RealWindowEditOfOneForeignAnnotationChangesOnlyIt)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a window system (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    const QString source = zvtest::corpusPath(QStringLiteral("pdfjs-issue14438.pdf"));
    ShownCopy shown(source);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.view.get()));
    const QpdfObjects before(shown.path);
    ASSERT_TRUE(before.valid());
    const auto was = annotationsOf(before, 1);

    // The ink stroke, dragged 30 pixels right with the pointer.
    zvpdfviewtest::TestDelegate select;
    shown.view->setToolModeDelegate(&select);
    int pageIndex = 0;
    const auto ink = annotationToMove(*shown.view->document(), &pageIndex);
    ASSERT_TRUE(ink && YExtensions::isInk(*ink));
    const auto& list = shown.page(0)->annotations();
    const int inkIndex = int(std::find(list.begin(), list.end(), ink) - list.begin());
    const QRectF oldBounds = ink->bounds();
    // A point the stroke passes through (its points are relative to the bounds' corner).
    QPointF grab = ink->bounds().center();
    if (const auto* strokes = dynamic_cast<PDFAnnotationInk*>(ink.get()); strokes && !strokes->paths().isEmpty())
        grab = ink->bounds().topLeft() + strokes->paths().front().pointAtPercent(0.5);
    QWidget* viewport = shown.view->viewport();
    const QPoint start = shown.view->convertPointFromPage(grab, shown.page(0).get()).toPoint();
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    for (int i = 1; i <= 6; ++i)
        QTest::mouseMove(viewport, start + QPoint(5 * i, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(30, 0));
    shown.view->setToolModeDelegate(nullptr);
    shown.settle();
    ASSERT_NE(ink->bounds(), oldBounds) << "the drag moved the stroke";
    ASSERT_TRUE(zvtest::saveThroughService(shown.view->zvDocument()));

    expectNoFlawTheSourceLacks(shown.path, source);
    const QpdfObjects after(shown.path);
    const auto now = annotationsOf(after, 1);
    ASSERT_EQ(now[0].size(), was[0].size());
    for (size_t k = 0; k < was[0].size(); ++k) {
        if (int(k) == inkIndex)
            EXPECT_FALSE(sameJson(now[0][k], was[0][k]));
        else
            EXPECT_TRUE(sameJson(now[0][k], was[0][k]))
                << "annotation " << k << "\nbefore: " << shortJson(was[0][k]) << "\nafter:  " << shortJson(now[0][k]);
    }
}

} // namespace

// Notes are written into the file as the page overlay draws them: other readers show the
// program's boxed, tinted icon where the screen shows it.
#include "annotations/ZVAnnotationClasses.h"
#include "annotations/ZVAnnotationKindDrawing.h"
#include "graphics/ZVStartupImages.h"

#include "pdfkit/core/PDFAnnotationText.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include "DocumentTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

constexpr int kDpi = 144;
constexpr qreal kScale = kDpi / 72.0;

class ZVNoteAppearanceTest : public ::testing::Test {
protected:
    void SetUp() override { ZVRegisterStartupImages(); }

    // A copy of a fixture to change and save.
    std::shared_ptr<PDFDocument> openCopy(const QString& fixture)
    {
        const QString copy = documenttest::copyFixture(fixture, dir.path(), fixture);
        return copy.isEmpty() ? nullptr : PDFDocument::documentWithFile(copy);
    }

    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + QStringLiteral("/noteap-XXXXXX")};
};

std::shared_ptr<ZVAnnotationText> makeNote(const QRectF& bounds, const QColor& color, int icon)
{
    auto note = std::make_shared<ZVAnnotationText>(bounds);
    note->setColor(color);
    note->setIconType(icon);
    note->setContents(QStringLiteral("A note"));
    return note;
}

// The page as a second implementation draws it (poppler, or MuPDF's own command-line tool), at
// kDpi, in display space of the crop box.
QImage renderWith(const QString& tool, const QString& pdf, int pageIndex, const QString& stem)
{
    const QString page = QString::number(pageIndex + 1);
    if (tool == QLatin1String("pdftoppm")) {
        if (zvtest::runTool(QStringLiteral("pdftoppm"),
                            {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-f"), page,
                             QStringLiteral("-l"), page, QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf,
                             stem})
            != 0)
            return {};
    } else if (zvtest::runTool(QStringLiteral("mutool"),
                               {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
                                QString::number(kDpi), QStringLiteral("-o"), stem + ".png", pdf, page})
               != 0) {
        return {};
    }
    return QImage(stem + ".png").convertToFormat(QImage::Format_RGB32);
}

// The overlay's drawing of the note over the same page picture, so only the note can differ.
QImage overlayDrawing(const QImage& background, const PDFAnnotation& note)
{
    QImage image = background.copy();
    QPainter painter(&image);
    painter.scale(kScale, kScale);
    YExtensions::drawWithBox(note, kPDFDisplayBoxCropBox, painter);
    painter.end();
    return image;
}

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// Pixels of `a` inside `area` with no pixel of nearly the same colour within one pixel in `b`.
int unmatched(const QImage& a, const QImage& b, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy)
                for (int dx = -1; dx <= 1 && !matched; ++dx)
                    matched = b.valid(x + dx, y + dy) && a.valid(x, y)
                              && distance(a.pixel(x, y), b.pixel(x + dx, y + dy)) <= 150;
            count += matched ? 0 : 1;
        }
    return count;
}

// A mid grey pixel within three pixels from `edge` towards the inside.
bool hasFrame(const QImage& image, QPoint edge, QPoint inwards)
{
    for (int i = 0; i < 3; ++i) {
        const QColor c = image.pixelColor(edge + inwards * i);
        if (c.red() < 170 && std::abs(c.red() - c.green()) < 8 && std::abs(c.red() - c.blue()) < 8)
            return true;
    }
    return false;
}

// Where two pictures of the same size differ.
QRect differing(const QImage& a, const QImage& b)
{
    QRect box;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (distance(a.pixel(x, y), b.pixel(x, y)) > 30)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The note as the file shows it against the overlay's drawing of it, over the same page.
void expectSamePicture(const QImage& blank, const QImage& screen, const QImage& file)
{
    ASSERT_EQ(file.size(), blank.size());
    const QRect drawn = differing(blank, screen);
    const QRect written = differing(blank, file);
    ASSERT_FALSE(drawn.isEmpty());
    ASSERT_FALSE(written.isEmpty()) << "the file shows the note";
    // Placed and sized alike, to a pixel of antialiasing.
    EXPECT_NEAR(drawn.left(), written.left(), 1);
    EXPECT_NEAR(drawn.top(), written.top(), 1);
    EXPECT_NEAR(drawn.right(), written.right(), 1);
    EXPECT_NEAR(drawn.bottom(), written.bottom(), 1);
    // And the same picture inside the frame: the white box and the tinted icon, with some
    // play for the edges of the icon's bitmap, which each reader smooths its own way.
    const QRect inside = drawn.adjusted(3, 3, -3, -3);
    const int allowed = inside.width() * inside.height() / 30 + 4;
    EXPECT_LE(unmatched(screen, file, inside), allowed);
    EXPECT_LE(unmatched(file, screen, inside), allowed);
    // The frame is one device pixel on screen and one point in the file, grey on every side.
    const QPoint middle = drawn.center();
    EXPECT_TRUE(hasFrame(file, {drawn.left(), middle.y()}, {1, 0}));
    EXPECT_TRUE(hasFrame(file, {drawn.right(), middle.y()}, {-1, 0}));
    EXPECT_TRUE(hasFrame(file, {middle.x(), drawn.top()}, {0, 1}));
    EXPECT_TRUE(hasFrame(file, {middle.x(), drawn.bottom()}, {0, -1}));
}

} // namespace

TEST_F(ZVNoteAppearanceTest, OtherReadersShowTheNoteAsTheOverlayDrawsIt)
{
    const struct {
        const char* name;
        QString fixture;
        int pageIndex;
        QRectF bounds;
        QColor color;
        int icon;
    } cases[] = {
        {"orange comment, upright page",
         "text.pdf",
         0,
         {300, 500, 24, 24},
         QColor(230, 120, 0),
         kPDFTextAnnotationIconComment},
        {"blue key, fractional bounds",
         "text.pdf",
         0,
         {120.25, 300.5, 30.5, 22.75},
         QColor(20, 60, 220),
         kPDFTextAnnotationIconKey},
        {"green help on a page turned 90",
         "rotated.pdf",
         1,
         {200, 300, 24, 24},
         QColor(0, 160, 60),
         kPDFTextAnnotationIconHelp},
        {"red paragraph on a cropped turned page",
         "boxes.pdf",
         1,
         {150, 250, 26, 20},
         QColor(210, 0, 0),
         kPDFTextAnnotationIconParagraph},
        {"blue note on a page turned 180",
         "rotated.pdf",
         2,
         {200, 300, 24, 24},
         QColor(20, 60, 220),
         kPDFTextAnnotationIconNote},
        {"orange key on a page turned 270",
         "rotated.pdf",
         3,
         {200, 300, 30, 22},
         QColor(230, 120, 0),
         kPDFTextAnnotationIconKey},
    };
    for (const QString& tool : {QStringLiteral("pdftoppm"), QStringLiteral("mutool")}) {
        for (const auto& c : cases) {
            // On a turned page the overlay keeps the icon upright, and so does every reader with
            // the file's note, which keeps upright pinned at a corner (Poppler does so with every
            // note, MuPDF with one that says so). Poppler pins it elsewhere on a turned page whose
            // boxes lie off the origin (a placement of its own).
            if (tool == QLatin1String("pdftoppm") && c.fixture == QLatin1String("boxes.pdf"))
                continue;
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(tool.toStdString());
            const auto document = openCopy(c.fixture);
            ASSERT_TRUE(document);
            const QString blankPath = dir.filePath(QStringLiteral("blank.pdf"));
            ASSERT_TRUE(document->writeToFile(blankPath));
            const QImage blank = renderWith(tool, blankPath, c.pageIndex, dir.filePath(QStringLiteral("blank")));
            ASSERT_FALSE(blank.isNull());

            const auto note = makeNote(c.bounds, c.color, c.icon);
            document->pageAtIndex(c.pageIndex)->addAnnotation(note);
            const QString savedPath = dir.filePath(QStringLiteral("saved.pdf"));
            ASSERT_TRUE(document->writeToFile(savedPath));
            QString report;
            EXPECT_EQ(zvtest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), savedPath}, &report), 0)
                << report.toStdString();
            const QImage file = renderWith(tool, savedPath, c.pageIndex, dir.filePath(QStringLiteral("saved")));
            ASSERT_EQ(file.size(), blank.size());
            const QImage screen = overlayDrawing(blank, *note);
            expectSamePicture(blank, screen, file);
            // Read back, the note is where it was.
            const auto reread = PDFDocument::documentWithFile(savedPath);
            ASSERT_TRUE(reread);
            std::shared_ptr<PDFAnnotation> back;
            for (const auto& a : reread->pageAtIndex(c.pageIndex)->annotations())
                if (a->type() == PDFAnnotationSubtypeText)
                    back = a;
            ASSERT_TRUE(back);
            EXPECT_NEAR(back->bounds().x(), c.bounds.x(), 0.01);
            EXPECT_NEAR(back->bounds().y(), c.bounds.y(), 0.01);
            EXPECT_NEAR(back->bounds().width(), c.bounds.width(), 0.01);
            EXPECT_NEAR(back->bounds().height(), c.bounds.height(), 0.01);
            if (const QString out = qEnvironmentVariable("ZV_NOTE_DIFF_DIR"); !out.isEmpty()) {
                const QString stem = QString::fromLatin1(c.name) + QLatin1Char('-') + tool;
                screen.save(QDir(out).filePath(stem + "-screen.png"));
                file.save(QDir(out).filePath(stem + "-file.png"));
                QFile::copy(savedPath, QDir(out).filePath(stem + ".pdf"));
            }
        }
    }
}

TEST_F(ZVNoteAppearanceTest, AMovedNoteKeepsItsLookThroughFurtherSaves)
{
    const auto document = openCopy(QStringLiteral("text.pdf"));
    ASSERT_TRUE(document);
    const QString blankPath = dir.filePath(QStringLiteral("blank.pdf"));
    ASSERT_TRUE(document->writeToFile(blankPath));
    const QString tool = QStringLiteral("mutool");
    const QImage blank = renderWith(tool, blankPath, 0, dir.filePath(QStringLiteral("blank")));
    ASSERT_FALSE(blank.isNull());

    const auto note = makeNote({300, 500, 24, 24}, QColor(140, 0, 200), kPDFTextAnnotationIconNote);
    document->pageAtIndex(0)->addAnnotation(note);
    const QString savedPath = dir.filePath(QStringLiteral("saved.pdf"));
    ASSERT_TRUE(document->writeToFile(savedPath));
    note->setBounds({150, 200, 24, 24});
    note->setColor(QColor(0, 120, 120));
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        ASSERT_TRUE(document->writeToFile(savedPath));
        EXPECT_EQ(zvtest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), savedPath}), 0);
        expectSamePicture(blank, overlayDrawing(blank, *note),
                          renderWith(tool, savedPath, 0, dir.filePath(QStringLiteral("saved"))));
    }
    // Read back, the note is where it was put and is written with the same look again.
    const auto reread = PDFDocument::documentWithFile(savedPath);
    ASSERT_TRUE(reread);
    ASSERT_EQ(reread->pageAtIndex(0)->annotations().size(), 1u);
    EXPECT_EQ(reread->pageAtIndex(0)->annotations().front()->bounds(), QRectF(150, 200, 24, 24));
}

TEST_F(ZVNoteAppearanceTest, NotesOfNoSizeOrAbsurdSizeAreWrittenWithoutALookOfTheirOwn)
{
    const auto document = openCopy(QStringLiteral("text.pdf"));
    ASSERT_TRUE(document);
    for (const QRectF& bounds : {QRectF(100, 100, 0, 0), QRectF(100, 100, 0, 30), QRectF(100, 100, 1e9, 1e9)}) {
        auto note = makeNote(bounds, Qt::red, kPDFTextAnnotationIconNote);
        EXPECT_FALSE(note->customAppearance()) << "nothing to draw, or too large to be a note";
        document->pageAtIndex(0)->addAnnotation(note);
    }
    const QString savedPath = dir.filePath(QStringLiteral("saved.pdf"));
    ASSERT_TRUE(document->writeToFile(savedPath));
    QString report;
    EXPECT_EQ(zvtest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), savedPath}, &report), 0)
        << report.toStdString();
    const auto reread = PDFDocument::documentWithFile(savedPath);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->pageAtIndex(0)->annotations().size(), 3u);
}

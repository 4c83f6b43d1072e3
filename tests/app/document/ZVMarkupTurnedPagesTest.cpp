// Highlights, underlines and strike-outs made over words on turned pages, read back from the
// saved file by qpdf (the quadrilaterals) and drawn by Poppler (where the marks land).
#include "annotations/ZVAnnotationMarkup.h"
#include "document/ZVDefaults.h"
#include "annotations/ZVSettingsKeys.h"
#include "support/ZVColorDefaults.h"

#include "foundation/UserDefaults.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include "DocumentTestSupport.h"
#include "QpdfObjects.h"
#include "TestSupport.h"

#include <QImage>
#include <QJsonArray>
#include <QLineF>
#include <QTemporaryDir>
#include <QtMath>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int kDpi = 100;
constexpr qreal kFontSize = 24; // the fixture's words

// A page of turned.pdf: its /Rotate, the angle its words are drawn at in user space
// (anticlockwise) and where their baseline starts (user space).
struct TurnedPage {
    const char* name;
    int index;
    int rotate;
    int turn;
    QPointF origin;
};

const TurnedPage kPages[] = {
    {"upright", 0, 0, 0, {100, 500}},
    {"turned 90, words sideways", 1, 90, 0, {100, 500}},
    {"turned 180, words upside down", 2, 180, 0, {100, 500}},
    {"turned 270, words sideways", 3, 270, 0, {100, 500}},
    {"turned 90, words upright", 4, 90, 90, {300, 400}},
    {"turned 180, words upright", 5, 180, 180, {300, 400}},
    {"turned 270, words upright", 6, 270, 270, {300, 400}},
    {"turned 90, crop box off the origin", 7, 90, 0, {100, 500}},
    {"turned 270, media and crop boxes off the origin", 8, 270, 0, {150, 600}},
};

struct Kind {
    PDFMarkupType type;
    const char* subtype;
};

const Kind kKinds[] = {
    {kPDFMarkupTypeHighlight, "/Highlight"},
    {kPDFMarkupTypeUnderline, "/Underline"},
    {kPDFMarkupTypeStrikeOut, "/StrikeOut"},
};

QPointF unit(qreal degrees)
{
    return {qCos(qDegreesToRadians(degrees)), qSin(qDegreesToRadians(degrees))};
}

qreal dot(QPointF a, QPointF b)
{
    return a.x() * b.x() + a.y() * b.y();
}

QImage render(const QString& pdf, int pageIndex, const QString& stem)
{
    const QString page = QString::number(pageIndex + 1);
    if (zvtest::runTool("pdftoppm",
                        {"-r", QString::number(kDpi), "-f", page, "-l", page, "-singlefile", "-png", pdf, stem})
        != 0)
        return {};
    return QImage(stem + ".png").convertToFormat(QImage::Format_RGB32);
}

// The bounding box of the pixels that pass `test`.
template <typename Test>
QRect pixelsWhere(const QImage& image, Test test)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(QColor(image.pixel(x, y))))
                box |= QRect(x, y, 1, 1);
    return box;
}

bool isInk(const QColor& c)
{
    return c.red() < 110 && c.green() < 110 && c.blue() < 110;
}
bool isTinted(const QColor& c)
{
    const int high = std::max({c.red(), c.green(), c.blue()});
    const int low = std::min({c.red(), c.green(), c.blue()});
    return high - low > 90;
}

class ZVMarkupTurnedPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        UserDefaults::standard().setStorageFolder(dir.filePath("settings"));
        ZVDefaults::registerDefaults();
        YExtensions::setColor(UserDefaults::standard(), QColor(255, 235, 0), ZVAnnHighlightColorKey);
        YExtensions::setColor(UserDefaults::standard(), QColor(0, 90, 255), ZVAnnUnderlineColorKey);
        YExtensions::setColor(UserDefaults::standard(), QColor(230, 0, 30), ZVAnnStrikeOutColorKey);
    }

    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/turnedmarkup-XXXXXX"};
};

// The words of the page marked as a drag over them marks them, and the file saved.
QString markAndSave(const QString& folder, const TurnedPage& page, const Kind& kind)
{
    const QString copy = documenttest::copyFixture("turned.pdf", folder, "turned.pdf");
    const auto document = PDFDocument::documentWithFile(copy);
    if (!document)
        return {};
    const auto p = document->pageAtIndex(page.index);
    const auto markup = ZVAnnotationMarkup::annotationWith(p->selectionForRange(0, p->numberOfCharacters()), kind.type);
    if (markup->quadrilateralPoints().isEmpty())
        return {};
    p->addAnnotation(markup);
    const QString saved = folder + "/saved.pdf";
    return document->writeToFile(saved) ? saved : QString();
}

} // namespace

// Every reader takes QuadPoints as upper-left, upper-right, lower-left, lower-right of the words
// as they run, in the page's unturned space: the first edge along the top of the words, the last
// along their foot.
TEST_F(ZVMarkupTurnedPagesTest, QuadPointsRunAlongTheWordsOnEveryTurn)
{
    for (const TurnedPage& page : kPages) {
        for (const Kind& kind : kKinds) {
            SCOPED_TRACE(page.name);
            SCOPED_TRACE(kind.subtype);
            const QString saved = markAndSave(dir.path(), page, kind);
            ASSERT_FALSE(saved.isEmpty());
            const annottest::QpdfObjects file(saved);
            ASSERT_TRUE(file.valid());
            const auto found = file.annotations(page.index, kind.subtype);
            ASSERT_EQ(found.size(), 1u);
            const QJsonArray q = file.resolve(found[0].value("/QuadPoints")).toArray();
            ASSERT_EQ(q.size(), 8);
            auto point = [&](int i) { return QPointF(q[2 * i].toDouble(), q[2 * i + 1].toDouble()); };
            const QPointF ul = point(0), ur = point(1), ll = point(2), lr = point(3);
            const QPointF along = unit(page.turn);
            const QPointF up = unit(page.turn + 90);

            const QLineF top(ul, ur), foot(ll, lr);
            EXPECT_GT(top.length(), 7 * kFontSize) << "the top edge spans the words";
            EXPECT_GT(dot(ur - ul, along) / top.length(), 0.999) << "and runs as they read";
            EXPECT_NEAR(foot.length(), top.length(), 0.5);
            EXPECT_GT(dot(lr - ll, along) / foot.length(), 0.999);
            const qreal height = dot(ul - ll, up);
            EXPECT_GT(height, 0.9 * kFontSize) << "the top edge lies above the foot";
            EXPECT_LT(height, 1.4 * kFontSize);
            // The foot starts at the first letter, a little below the baseline (the descent).
            EXPECT_NEAR(dot(ll - page.origin, along), 0, 1.5);
            EXPECT_LT(dot(ll - page.origin, up), 0.5);
            EXPECT_GT(dot(ll - page.origin, up), -0.4 * kFontSize);
        }
    }
}

// Poppler draws the saved marks on the words: a highlight over them (not a lens larger than the
// page's words), an underline along their foot, a strike-out through their middle.
TEST_F(ZVMarkupTurnedPagesTest, PopplerDrawsTheMarksOnTheWords)
{
    const QString blankStem = dir.filePath("blank");
    for (const TurnedPage& page : kPages) {
        SCOPED_TRACE(page.name);
        const QImage blank = render(zvtest::fixturePath("turned.pdf"), page.index, blankStem);
        ASSERT_FALSE(blank.isNull());
        const QRect ink = pixelsWhere(blank, isInk);
        ASSERT_FALSE(ink.isEmpty());
        // How the words run on the page as shown: their reading direction turned clockwise by
        // the page's turn; y grows downwards in the picture.
        const int shown = ((page.turn - page.rotate) % 360 + 360) % 360;
        const bool acrossPicture = shown % 180 == 0;
        const int length = acrossPicture ? ink.width() : ink.height();
        const int thickness = acrossPicture ? ink.height() : ink.width();
        // The side of the ink box the words' foot is on, as a coordinate in the picture.
        const int foot = shown == 0 ? ink.bottom() : shown == 180 ? ink.top() : shown == 90 ? ink.right() : ink.left();
        const qreal middle = acrossPicture ? ink.center().y() : ink.center().x();

        for (const Kind& kind : kKinds) {
            SCOPED_TRACE(kind.subtype);
            const QString saved = markAndSave(dir.path(), page, kind);
            ASSERT_FALSE(saved.isEmpty());
            const QImage drawn = render(saved, page.index, dir.filePath("saved"));
            ASSERT_EQ(drawn.size(), blank.size());
            const QRect mark = pixelsWhere(drawn, isTinted);
            ASSERT_FALSE(mark.isEmpty()) << "Poppler draws the mark";
            const int markLength = acrossPicture ? mark.width() : mark.height();
            const int markThickness = acrossPicture ? mark.height() : mark.width();
            const qreal markMiddle = acrossPicture ? mark.center().y() : mark.center().x();
            const qreal markAlong = acrossPicture ? mark.center().x() : mark.center().y();
            const qreal inkAlong = acrossPicture ? ink.center().x() : ink.center().y();

            EXPECT_NEAR(markAlong, inkAlong, thickness * 0.5) << "the mark is centred on the words";
            EXPECT_GE(markLength, length - 2) << "and spans them";
            if (kind.type == kPDFMarkupTypeHighlight) {
                EXPECT_TRUE(mark.adjusted(-2, -2, 2, 2).contains(ink)) << "the highlight covers the words";
                EXPECT_LE(markLength, length + thickness * 1.5) << "no lens larger than the words";
                EXPECT_LE(markThickness, thickness * 2.2);
            } else {
                EXPECT_LE(markLength, length + thickness) << "one stroke along the words";
                EXPECT_LE(markThickness, thickness * 0.4) << "a thin stroke";
                if (kind.type == kPDFMarkupTypeUnderline)
                    EXPECT_NEAR(markMiddle, foot, thickness * 0.4) << "at the words' foot";
                else
                    EXPECT_NEAR(markMiddle, middle, thickness * 0.3) << "through the words' middle";
            }
        }
    }
}

// A text box another program turned on an upright page (its /Rotate) is edited in place and keeps
// its turn: the words it grows by run along its own text, and the saved file keeps its /Rotate and
// its border. Its turn used to be dropped on the first edit: the box became a narrow column of
// level words broken mid-word, in the program and in every other reader.
#include "OverlayTestSupport.h"
#include "MutoolText.h"
#include "app/SaveThroughService.h"
#include "QpdfObjects.h"

#include "annotations/ZVAnnotationClasses.h"
#include "pdfview/ZVAnnFreeTextEditor.h"

#include "pdfkit/core/PDFAnnotationFreeText.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace overlaytest;
using annottest::QpdfObjects;
using zvtest::drainEvents;

namespace {

struct TurnedBox {
    int rotate;
    // Its /Rect in turned-text-boxes.pdf (user space is page space there).
    QRectF rect;
    // mutool's direction of its lines, in y-down device space: upwards or downwards.
    QString direction;
};

const std::vector<TurnedBox>& turnedBoxes()
{
    static const std::vector<TurnedBox> boxes{
        {90, QRectF(100, 300, 20, 110), QStringLiteral("0 -1")},
        {270, QRectF(400, 300, 20, 110), QStringLiteral("0 1")},
    };
    return boxes;
}

std::shared_ptr<ZVAnnotationFreeText> boxAt(const PDFPage& page, const QRectF& rect)
{
    for (const auto& annotation : page.annotations())
        if (auto box = std::dynamic_pointer_cast<ZVAnnotationFreeText>(annotation); box && box->bounds() == rect)
            return box;
    return nullptr;
}

// Dark pixels Poppler draws inside `area` (user space of a 792-point-high page).
int darkPixelsIn(const QString& pdf, const QRectF& area)
{
    const QString stem = pdf + QStringLiteral(".render");
    if (zvtest::runTool(QStringLiteral("pdftoppm"),
                        {"-r", "144", "-f", "1", "-l", "1", "-singlefile", "-png", pdf, stem})
        != 0)
        return -1;
    const QImage image = QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = int((792 - area.bottom()) * 2); y < int((792 - area.top()) * 2); ++y)
        for (int x = int(area.left() * 2); x < int(area.right() * 2); ++x)
            count += image.valid(x, y) && qGray(image.pixel(x, y)) < 110 ? 1 : 0;
    return count;
}

} // namespace

TEST(ZVTurnedTextBoxEdit, AnotherProgramsTurnedBoxKeepsItsTurnAndBorderAndGrowsAlongItsText)
{
    for (const TurnedBox& turned : turnedBoxes()) {
        SCOPED_TRACE(turned.rotate);
        ShownCopy shown(QStringLiteral("turned-text-boxes.pdf"));
        const auto box = boxAt(*shown.page(), turned.rect);
        ASSERT_TRUE(box);
        ASSERT_EQ(box->textRotation(), turned.rotate);

        doubleClick(shown, box);
        auto* editor = dynamic_cast<ZVAnnFreeTextEditor*>(shown.view->annEditor().get());
        ASSERT_TRUE(editor);
        QPlainTextEdit* field = editor->textField();
        EXPECT_GT(field->width(), 3 * field->height()) << "the words are typed level, in a field as long as the box";
        field->moveCursor(QTextCursor::End);
        QTest::keyClicks(field, QStringLiteral(" more words"));
        QTest::keyClick(field, Qt::Key_Escape);
        drainEvents();
        ASSERT_EQ(box->contents(), QStringLiteral("Turned a quarter more words"));

        // Its lines stack along the page's x axis: a second line widens it on the side its lines
        // go to, the edge above its first line stays, and its length along the text too.
        const QRectF grown = box->bounds();
        EXPECT_GT(grown.width(), turned.rect.width() + 8) << "grown by a line";
        EXPECT_DOUBLE_EQ(grown.y(), turned.rect.y());
        EXPECT_DOUBLE_EQ(grown.height(), turned.rect.height());
        if (turned.rotate == 90)
            EXPECT_DOUBLE_EQ(grown.left(), turned.rect.left());
        else
            EXPECT_DOUBLE_EQ(grown.right(), turned.rect.right());

        ASSERT_TRUE(zvtest::saveThroughService(shown.view->zvDocument()));
        const QpdfObjects pdf(shown.path);
        ASSERT_TRUE(pdf.valid());
        const auto boxes = pdf.annotations(0, QStringLiteral("/FreeText"));
        ASSERT_EQ(boxes.size(), 2u);
        const QJsonObject written = boxes[turned.rotate == 90 ? 0 : 1];
        EXPECT_EQ(written.value(QStringLiteral("/Rotate")).toInt(), turned.rotate);
        const QJsonArray border = pdf.resolve(written.value(QStringLiteral("/Border"))).toArray();
        ASSERT_EQ(border.size(), 3) << "its border of no width is kept as it was";
        EXPECT_EQ(border[2].toDouble(), 0);
        EXPECT_FALSE(written.contains(QStringLiteral("/BS")));
        const QJsonArray rect = pdf.resolve(written.value(QStringLiteral("/Rect"))).toArray();
        ASSERT_EQ(rect.size(), 4);
        EXPECT_NEAR(rect[0].toDouble(), grown.left(), 0.01);
        EXPECT_NEAR(rect[2].toDouble(), grown.right(), 0.01);
        EXPECT_NEAR(rect[3].toDouble() - rect[1].toDouble(), 110, 0.01);

        // MuPDF reads every word of the box turned as the box is, each word whole.
        QString read;
        for (const zvtest::MutoolLine& line : zvtest::mutoolLines(shown.path)) {
            if (line.bounds.left() < grown.left() - 1 || line.bounds.right() > grown.right() + 1)
                continue;
            EXPECT_EQ(line.direction.toStdString(), turned.direction.toStdString()) << line.text.toStdString();
            read += line.text + QLatin1Char(' ');
        }
        EXPECT_TRUE(read.contains(QLatin1String("more words")) || read.contains(QLatin1String("more  words")))
            << read.toStdString();
        EXPECT_TRUE(read.contains(QLatin1String("quarter"))) << read.toStdString();

        // Poppler shows the words the box grew by beside its first line.
        const QRectF added =
            turned.rotate == 90
                ? QRectF(turned.rect.right(), grown.y(), grown.right() - turned.rect.right(), grown.height())
                : QRectF(grown.left(), grown.y(), turned.rect.left() - grown.left(), grown.height());
        EXPECT_GT(darkPixelsIn(shown.path, added), 20);
    }
}

namespace {

// The box of the dark pixels in `area` of what `image` shows (device pixels).
QRect darkBox(const QImage& image, const QRect& area)
{
    QRect found;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            if (qGray(image.pixel(x, y)) < 110)
                found |= QRect(x, y, 1, 1);
    return found;
}

// What Poppler draws inside `area` (user space of a 792-point-high page) at 144 dpi, cut down to
// its dark pixels.
QImage popplerInk(const QString& pdf, const QRectF& area)
{
    const QString stem = pdf + QStringLiteral(".shown");
    if (zvtest::runTool(QStringLiteral("pdftoppm"),
                        {"-r", "144", "-f", "1", "-l", "1", "-singlefile", "-png", pdf, stem})
        != 0)
        return {};
    const QImage image = QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    const QRect pixels(QPoint(int(area.left() * 2), int((792 - area.bottom()) * 2)),
                       QPoint(int(area.right() * 2) - 1, int((792 - area.top()) * 2) - 1));
    const QRect ink = darkBox(image, pixels);
    return ink.isEmpty() ? QImage() : image.copy(ink);
}

} // namespace

// While a turned box is edited in its level field, its own turned words do not show around the
// field: the box is not drawn until its editing ends, as a level box hides under its field.
TEST(ZVTurnedTextBoxEdit, ATurnedBoxIsNotDrawnWhileItsLevelFieldEditsIt)
{
    for (const TurnedBox& turned : turnedBoxes()) {
        SCOPED_TRACE(turned.rotate);
        ShownCopy shown(QStringLiteral("turned-text-boxes.pdf"));
        const auto box = boxAt(*shown.page(), turned.rect);
        ASSERT_TRUE(box);
        PDFPageView* pageView = shown.pageView();
        const QRect onPage = shown.view->convertRectFromPage(box->bounds(), shown.page().get())
                                 .toAlignedRect()
                                 .translated(-pageView->geometry().topLeft());
        ASSERT_FALSE(darkBox(shown.shownPage(), onPage).isEmpty()) << "the box shows its words";

        doubleClick(shown, box);
        ASSERT_TRUE(shown.view->annEditor());
        shown.shownPage();
        EXPECT_TRUE(darkBox(shown.shownPage(), onPage).isEmpty()) << "nothing of the box shows beside its field";

        QTest::keyClick(dynamic_cast<ZVAnnFreeTextEditor*>(shown.view->annEditor().get())->textField(), Qt::Key_Escape);
        drainEvents();
        shown.shownPage();
        EXPECT_FALSE(darkBox(shown.shownPage(), onPage).isEmpty()) << "the box shows again once edited";
    }
}

// A turned box copied and pasted: the copy is turned as the box is, in the program, in the saved
// file's /Rotate and as Poppler draws it.
TEST(ZVTurnedTextBoxEdit, APastedCopyOfATurnedBoxKeepsItsTurn)
{
    for (const TurnedBox& turned : turnedBoxes()) {
        SCOPED_TRACE(turned.rotate);
        ShownCopy shown(QStringLiteral("turned-text-boxes.pdf"));
        const auto box = boxAt(*shown.page(), turned.rect);
        ASSERT_TRUE(box);
        shown.view->setSelectedAnn(box);
        shown.view->copyToPasteboard(box);
        shown.view->paste(nullptr);
        drainEvents();
        const auto pasted = std::dynamic_pointer_cast<ZVAnnotationFreeText>(shown.view->selectedAnn());
        ASSERT_TRUE(pasted && pasted != box);
        EXPECT_EQ(pasted->textRotation(), turned.rotate);
        // Clear of both boxes, for Poppler's picture of it.
        const QRectF place(250, 500, turned.rect.width(), turned.rect.height());
        pasted->setBounds(place);

        ASSERT_TRUE(zvtest::saveThroughService(shown.view->zvDocument()));
        const QpdfObjects pdf(shown.path);
        ASSERT_TRUE(pdf.valid());
        const auto boxes = pdf.annotations(0, QStringLiteral("/FreeText"));
        ASSERT_EQ(boxes.size(), 3u);
        EXPECT_EQ(boxes[2].value(QStringLiteral("/Rotate")).toInt(), turned.rotate);
        QString contents = boxes[2].value(QStringLiteral("/Contents")).toString();
        // qpdf's JSON writes text strings as "u:text".
        if (contents.startsWith(QLatin1String("u:")))
            contents.remove(0, 2);
        EXPECT_EQ(contents, box->contents());

        // Poppler draws the copy's words as it draws the box's, glyph for glyph.
        const QImage original = popplerInk(shown.path, turned.rect);
        const QImage copy = popplerInk(shown.path, place);
        ASSERT_FALSE(original.isNull());
        ASSERT_FALSE(copy.isNull());
        EXPECT_NEAR(copy.width(), original.width(), 2);
        EXPECT_NEAR(copy.height(), original.height(), 2);
        const QRect common(QPoint(), original.size().boundedTo(copy.size()));
        EXPECT_LT(unmatchedPixels(copy.copy(common), original.copy(common)), common.width() * common.height() / 50);
    }
}

namespace {

struct LetterBox {
    int rotate;
    // Its /Rect in narrow-turned-boxes.pdf.
    QRectF rect;
    // MuPDF's direction of its lines (y down).
    QString direction;
};

} // namespace

// Boxes another program sized tightly around one letter ("K", a line 10.7 points long), level and
// turned every way: words typed into one grow it along its own lines, so they read whole, on the
// page and clear of the other boxes, in the program and as MuPDF reads the saved file. (Each used
// to keep its line 10.7 points long and grow across it, a letter a line, and the one turned
// half-way grew off the page's top edge over the box above it.)
TEST(ZVTurnedTextBoxEdit, ABoxAroundOneLetterGrowsAlongItsOwnLines)
{
    const std::vector<LetterBox> boxes{
        {0, QRectF(100, 600, 10.7, 17.5), QStringLiteral("1 0")},
        {90, QRectF(200, 600, 17.5, 10.7), QStringLiteral("0 -1")},
        {180, QRectF(300, 650, 10.7, 17.5), QStringLiteral("-1 0")},
        {270, QRectF(300, 760, 17.5, 10.7), QStringLiteral("0 1")},
    };
    const QRectF pageBox(0, 0, 612, 792);
    for (const LetterBox& letter : boxes) {
        SCOPED_TRACE(letter.rotate);
        ShownCopy shown(QStringLiteral("narrow-turned-boxes.pdf"));
        std::shared_ptr<ZVAnnotationFreeText> box;
        for (const auto& annotation : shown.page()->annotations())
            if (auto found = std::dynamic_pointer_cast<ZVAnnotationFreeText>(annotation);
                found && found->bounds().toAlignedRect() == letter.rect.toAlignedRect())
                box = found;
        ASSERT_TRUE(box);
        ASSERT_EQ(box->textRotation().value_or(0), letter.rotate);
        const QRectF before = box->bounds();

        doubleClick(shown, box);
        auto* editor = dynamic_cast<ZVAnnFreeTextEditor*>(shown.view->annEditor().get());
        ASSERT_TRUE(editor);
        QPlainTextEdit* field = editor->textField();
        field->moveCursor(QTextCursor::End);
        QTest::keyClicks(field, QStringLiteral(" more words"));
        QTest::keyClick(field, Qt::Key_Escape);
        drainEvents();
        ASSERT_EQ(box->contents(), QStringLiteral("K more words"));

        // Longer along its lines, no wider across them than it was for its one line, on the page
        // and clear of the others.
        const QRectF grown = box->bounds();
        const bool level = letter.rotate % 180 == 0;
        const qreal along = level ? grown.width() : grown.height();
        const qreal across = level ? grown.height() : grown.width();
        EXPECT_GT(along, 50) << "the words fit on its line";
        EXPECT_NEAR(across, level ? before.height() : before.width(), 0.01);
        EXPECT_TRUE(pageBox.contains(grown));
        for (const LetterBox& other : boxes)
            EXPECT_TRUE(other.rotate == letter.rotate || !grown.intersects(other.rect))
                << "over the box turned " << other.rotate;

        ASSERT_TRUE(zvtest::saveThroughService(shown.view->zvDocument()));
        const QpdfObjects pdf(shown.path);
        const auto written = pdf.annotations(0, QStringLiteral("/FreeText"));
        ASSERT_EQ(written.size(), 4u);
        const QJsonObject saved = written[size_t(&letter - boxes.data())];
        EXPECT_EQ(saved.value(QStringLiteral("/Rotate")).toInt(), letter.rotate);
        const QJsonArray rect = pdf.resolve(saved.value(QStringLiteral("/Rect"))).toArray();
        ASSERT_EQ(rect.size(), 4);
        const QRectF savedRect(QPointF(rect[0].toDouble(), rect[1].toDouble()),
                               QPointF(rect[2].toDouble(), rect[3].toDouble()));
        EXPECT_TRUE(pageBox.adjusted(-0.01, -0.01, 0.01, 0.01).contains(savedRect));

        // MuPDF reads the box's words whole, on lines turned as the box is.
        const QRectF shownBox(savedRect.x(), 792 - savedRect.bottom(), savedRect.width(), savedRect.height());
        QString read;
        for (const zvtest::MutoolLine& line : zvtest::mutoolLines(shown.path)) {
            if (!shownBox.adjusted(-1, -1, 1, 1).contains(line.bounds.center()))
                continue;
            EXPECT_EQ(line.direction.toStdString(), letter.direction.toStdString()) << line.text.toStdString();
            read += line.text + QLatin1Char('|');
        }
        EXPECT_TRUE(read.contains(QLatin1String("more words")) || read.contains(QLatin1String("more|words")))
            << read.toStdString();
    }
}

// The same boxes, each given a long tail of words in turn in one document: a box that grows
// wraps, or grows the other way, before it reaches another box or the page's edge, so no box
// covers another (where a double click would open the wrong one, and every reader would draw
// words over words), and each still shows all its words, in the program and in the saved file.
TEST(ZVTurnedTextBoxEdit, GrowingBoxesStopShortOfEachOther)
{
    const QString tail = QStringLiteral(" more words and a much longer tail");
    const QRectF pageBox(0, 0, 612, 792);
    ShownCopy shown(QStringLiteral("narrow-turned-boxes.pdf"));
    std::vector<std::shared_ptr<ZVAnnotationFreeText>> boxes;
    for (const auto& annotation : shown.page()->annotations())
        if (auto box = std::dynamic_pointer_cast<ZVAnnotationFreeText>(annotation))
            boxes.push_back(box);
    ASSERT_EQ(boxes.size(), 4u);
    for (const auto& box : boxes) {
        SCOPED_TRACE(box->textRotation().value_or(0));
        doubleClick(shown, box);
        auto* editor = dynamic_cast<ZVAnnFreeTextEditor*>(shown.view->annEditor().get());
        ASSERT_TRUE(editor);
        QPlainTextEdit* field = editor->textField();
        field->moveCursor(QTextCursor::End);
        QTest::keyClicks(field, tail);
        QTest::keyClick(field, Qt::Key_Escape);
        drainEvents();
        ASSERT_EQ(box->contents(), QStringLiteral("K") + tail);
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        const QRectF grown = boxes[i]->bounds();
        EXPECT_TRUE(pageBox.contains(grown)) << "box " << i;
        for (size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(grown.intersected(boxes[j]->bounds()).isValid())
                << "the boxes turned " << boxes[i]->textRotation().value_or(0) << " and "
                << boxes[j]->textRotation().value_or(0) << " overlap";
    }

    ASSERT_TRUE(zvtest::saveThroughService(shown.view->zvDocument()));
    const QpdfObjects pdf(shown.path);
    std::vector<QRectF> saved;
    for (const QJsonObject& box : pdf.annotations(0, QStringLiteral("/FreeText"))) {
        const QJsonArray rect = pdf.resolve(box.value(QStringLiteral("/Rect"))).toArray();
        ASSERT_EQ(rect.size(), 4);
        saved.emplace_back(QPointF(rect[0].toDouble(), rect[1].toDouble()),
                           QPointF(rect[2].toDouble(), rect[3].toDouble()));
    }
    ASSERT_EQ(saved.size(), 4u);
    for (size_t i = 0; i < saved.size(); ++i)
        for (size_t j = i + 1; j < saved.size(); ++j)
            EXPECT_FALSE(saved[i].intersected(saved[j]).isValid()) << "saved boxes " << i << " and " << j;
    // MuPDF reads every box's words to the end of its tail.
    int tails = 0;
    for (const zvtest::MutoolLine& line : zvtest::mutoolLines(shown.path))
        tails += line.text.contains(QLatin1String("tail")) ? 1 : 0;
    EXPECT_EQ(tails, 4);
}

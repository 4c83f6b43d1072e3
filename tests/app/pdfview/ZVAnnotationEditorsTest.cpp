// Editing the text of free texts and notes in place: the editors open from the pointer, the keys
// and the tools, write what is typed into the annotation at once, end as one undo step, remove
// annotations left without text, and what they leave is what the saved file holds.
#include "OverlayTestSupport.h"
#include "MutoolText.h"
#include "app/SaveThroughService.h"
#include "QpdfObjects.h"

#include "annotations/ZVAnnotationClasses.h"
#include "engine/PDFToolMode.h"
#include "annotations/ZVAnnotationKindDrawing.h"
#include "annotations/ZVAnnotationKinds.h"
#include "graphics/ZVStartupImages.h"
#include "pdfview/ZVAnnFreeTextEditor.h"
#include "pdfview/ZVAnnTextEditor.h"
#include "pickers/PopoverAnnTextEditor.h"
#include "popover/ZVPopover.h"
#include "theme/ZVThemeProvider.h"

#include "foundation/UndoManager.h"
#include "pdfkit/core/PDFAnnotationFreeText.h"

#include <QApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <functional>

using namespace overlaytest;
using annottest::QpdfObjects;
using zvtest::drainEvents;

namespace {

// Each test runs with the popover editor installed as the maker of note popovers, the startup
// images registered and the blue theme set. The maker is global, so the fixture keeps the one it
// found and puts it back afterwards, even when a test body has set another one in between.
class AnnotationEditorsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ZVRegisterStartupImages();
        ZVThemeProvider::setCurrent(ZVThemeProvider::blue());
        // Clearing the maker hands back the one set before, so this has to run before
        // installAsNotePopover(). The other way round, the fixture would keep its own maker and
        // TearDown would leave it installed for whatever runs next.
        m_previousMaker = ZVNotePopover::setMaker(nullptr);
        PopoverAnnTextEditor::installAsNotePopover();
    }
    void TearDown() override { ZVNotePopover::setMaker(m_previousMaker); }

private:
    // Whatever maker was installed before SetUp, possibly none. TearDown reinstalls it as it
    // stands, without a check for null.
    ZVNotePopover::Maker m_previousMaker;
};

// Searches in the order page.annotations() gives and stops at the first match. The dynamic cast
// also accepts classes derived from T. The result is null when the page has none, so callers
// assert on it before using it.
template <class T>
std::shared_ptr<T> firstOf(const PDFPage& page)
{
    for (const auto& annotation : page.annotations())
        if (auto found = std::dynamic_pointer_cast<T>(annotation))
            return found;
    return nullptr;
}

// Compares the shared pointers, not what the annotations hold. After an undo or redo this demands
// the very object the test still has in hand; an equal copy put in its place would not count.
bool isOnPage(const PDFPage& page, const std::shared_ptr<PDFAnnotation>& annotation)
{
    // One copy serves both iterators, so begin and end belong to the same container whatever
    // annotations() returns.
    const auto all = page.annotations();
    return std::find(all.begin(), all.end(), annotation) != all.end();
}

// Sends one left-button event straight to a widget and returns once it has been handled. The
// button state follows Qt's convention of describing the moment after the event: left held after a
// press, nothing held after a release. A move needs other values, which is why dragWithTool builds
// its own.
void sendMouse(QWidget* target, QEvent::Type type, QPointF point)
{
    const bool press = type == QEvent::MouseButtonPress;
    QMouseEvent event(type, point, target->mapToGlobal(point), Qt::LeftButton, press ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Null both when nothing is being edited and when the open editor is a note's. The pointer owns
// nothing and is good only while that editor lives, so ask again after anything that can end the
// editing.
ZVAnnFreeTextEditor* freeTextEditor(const ShownCopy& shown)
{
    return dynamic_cast<ZVAnnFreeTextEditor*>(shown.view->annEditor().get());
}

ZVAnnTextEditor* noteEditor(const ShownCopy& shown)
{
    return dynamic_cast<ZVAnnTextEditor*>(shown.view->annEditor().get());
}

// Goes from the view to its note editor and on to the popover that editor uses. It is null when no
// note is being edited, and also when the popover is missing or comes from another maker than the
// fixture's.
PopoverAnnTextEditor* notePopover(const ShownCopy& shown)
{
    ZVAnnTextEditor* editor = noteEditor(shown);
    return editor ? dynamic_cast<PopoverAnnTextEditor*>(editor->popover()) : nullptr;
}

// A missing key or a value that is no string comes out as an empty string, because
// QJsonValue::toString() gives that. Strings without the prefix, such as names, pass unchanged:
// "u:Drawn box" becomes "Drawn box", while "/FreeText" stays as it is.
QString pdfString(const QJsonValue& value)
{
    // qpdf's JSON writes text strings as "u:text".
    QString text = value.toString();
    if (text.startsWith(QLatin1String("u:")))
        text.remove(0, 2);
    return text;
}

// The last argument sends the text to standard output, which runTool collects in `out`. No page
// range is given, so the text of the whole document comes back. The exit status is not looked at
// here.
QString textOfPage(const QString& path)
{
    QString out;
    zvtest::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}, &out);
    return out;
}

// ---- Free text ----------------------------------------------------------------------------------

TEST_F(AnnotationEditorsTest, DoubleClickedFreeTextIsEditedInPlaceAndSavedAsOneStep)
{
    ShownCopy shown(QStringLiteral("notes.pdf"));
    const auto freeText = firstOf<ZVAnnotationFreeText>(*shown.page());
    ASSERT_TRUE(freeText);
    ASSERT_EQ(freeText->contents(), QStringLiteral("Hello box"));

    doubleClick(shown, freeText);
    ZVAnnFreeTextEditor* editor = freeTextEditor(shown);
    ASSERT_TRUE(editor) << "a double click opens the free-text editor";
    QPlainTextEdit* field = editor->textField();
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->parentWidget(), shown.view->viewport());
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Hello box"));
    EXPECT_TRUE(YExtensions::isEditing(*freeText));
    EXPECT_TRUE(editor->hasEventMonitor());
    // toAlignedRect() rounds outwards to whole pixels, so the field has to use the same rounding
    // to match exactly. A box from 10.2 to 20.4 pixels, for instance, gives a field from 10 to 21.
    const QRect expected = shown.view->convertRectFromPage(freeText->bounds(), shown.page().get()).toAlignedRect();
    EXPECT_EQ(field->geometry(), expected) << "the field lies exactly over the box";
    EXPECT_EQ(field->palette().color(QPalette::Text), QColor(0, 0, 255)) << "in the box's font colour";
    // 14 page points at a scale of 1.5 are 21 pixels.
    EXPECT_NEAR(QFontInfo(field->font()).pixelSize(), 21, 1);

    // Despite its name this is the answer of canUndo() before the typing, not a number of steps.
    // It is turned into a bool and compared after the undo below: had each keystroke been
    // registered by itself, steps would be left over and canUndo() would still say yes.
    const qint64 undoSteps = shown.view->undoManager()->canUndo();
    // The cursor is not moved first, so the expected text also demands that the editor opens with
    // its cursor behind the existing words.
    QTest::keyClicks(field, QStringLiteral(" world"));
    EXPECT_EQ(freeText->contents(), QStringLiteral("Hello box world")) << "every keystroke reaches the annotation";
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, QStringLiteral("two"));
    QTest::keyClick(field, Qt::Key_Tab);
    QTest::keyClicks(field, QStringLiteral("end"));
    EXPECT_EQ(freeText->contents(), QStringLiteral("Hello box world\ntwo\tend"))
        << "Return and Tab type into the box instead of leaving it";
    EXPECT_EQ(shown.view->annEditor().get(), editor);

    // From here on `editor` and `field` may be gone. The checks that follow go through the view
    // and the annotation, which the test holds by shared pointer.
    QTest::keyClick(field, Qt::Key_Escape);
    drainEvents();
    EXPECT_EQ(shown.view->annEditor(), nullptr) << "Escape ends the editing";
    EXPECT_FALSE(YExtensions::isEditing(*freeText));
    // Asks the window for its focus widget and not the application, because that answer does not
    // depend on the window being the active one. The real-window test at the end asks the
    // application instead.
    EXPECT_EQ(shown.view->window()->focusWidget(), shown.view.get()) << "the view takes the keys again";
    EXPECT_TRUE(isOnPage(*shown.page(), freeText));
    EXPECT_EQ(freeText->contents(), QStringLiteral("Hello box world\ntwo\tend"));

    UndoManager* undo = shown.view->undoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Edit Note"));
    undo->undo();
    EXPECT_EQ(freeText->contents(), QStringLiteral("Hello box")) << "one undo step takes back the whole edit";
    EXPECT_EQ(undo->canUndo(), bool(undoSteps)) << "and no keystroke was a step of its own";
    undo->redo();
    EXPECT_EQ(freeText->contents(), QStringLiteral("Hello box world\ntwo\tend"));

    // The saved file is read by tools that share no code with the view: qpdf for the stored values
    // and the structure, mutool and pdftotext for the words that are drawn. The redo above has to
    // come first, or the file would hold the old text.
    ASSERT_TRUE(zvtest::saveThroughService(shown.view->zvDocument()));
    const QpdfObjects pdf(shown.path);
    ASSERT_TRUE(pdf.valid());
    const auto boxes = pdf.annotations(0, QStringLiteral("/FreeText"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(pdfString(boxes[0].value(QStringLiteral("/Contents"))), QStringLiteral("Hello box world\ntwo\tend"));
    QString drawnText;
    ASSERT_EQ(
        zvtest::runTool(QStringLiteral("mutool"),
                        {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("txt"),
                         QStringLiteral("-o"), QStringLiteral("-"), shown.path, QStringLiteral("1")},
                        &drawnText),
        0);
    EXPECT_TRUE(drawnText.contains(QStringLiteral("world"))) << "the written look shows the new text";
    EXPECT_EQ(zvtest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), shown.path}), 0);
    const QString text = textOfPage(shown.path);
    EXPECT_TRUE(text.contains(QStringLiteral("Annotated page"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Hello box world"))) << text.toStdString();
}

// Pixels of a colour kind in pdftoppm's render of page 1 at 144 dpi, inside `area` (page space of
// a 792-point-high page).
int pixelsIn(const QString& pdf, const QRectF& area, const std::function<bool(QRgb)>& kind)
{
    // pdftoppm appends ".png" to the name it is given, so this is the name without it. The picture
    // lands beside the PDF, and a later call for the same PDF overwrites it.
    const QString stem = pdf + QStringLiteral(".render");
    // The resolution of 144 dpi makes one page point two pixels, which the loops below rely on. A
    // failed run gives -1, so that neither a "more than" check nor a check for exactly 0 can pass
    // on it.
    if (zvtest::runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-f"),
                                                     QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                                     QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, stem})
        != 0)
        return -1;
    const QImage image = QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    int count = 0;
    // Page y runs upwards and image y downwards, so QRectF's bottom(), the larger y, is the area's
    // upper edge and gives the first row. The strip from y 559 to 560 covers rows (792 - 560) * 2
    // = 464 up to but not including 466. Pixels beyond the image are skipped, so an area may reach
    // past the page.
    for (int y = int((792 - area.bottom()) * 2); y < int((792 - area.top()) * 2); ++y)
        for (int x = int(area.left() * 2); x < int(area.right() * 2); ++x)
            count += image.valid(x, y) && kind(image.pixel(x, y)) ? 1 : 0;
    return count;
}

// Strict enough to leave out the soft edges of letters: full blue (0, 0, 255) counts, while the
// same blue half mixed with white, about (127, 127, 255), does not. White fails on red and green,
// black on blue.
bool isBlue(QRgb c)
{
    return qBlue(c) > 150 && qRed(c) < 120 && qGreen(c) < 120;
}
// Darkness alone would also accept blue text, since qGray weights blue lightly and gives about 39
// for (0, 0, 255). The second condition asks for red and blue to be close together, which leaves
// black and dark greys.
bool isDarkGrey(QRgb c)
{
    return qGray(c) < 110 && std::abs(qBlue(c) - qRed(c)) < 30;
}

// The highest point (page space of a 792-point-high page) of what Poppler (pdftoppm) or MuPDF
// (mutool) draws in a colour kind inside `area` of page 1, at 144 dpi; below the area where it
// draws nothing there.
qreal topOfInk(const QString& pdf, const QRectF& area, const std::function<bool(QRgb)>& kind, bool mupdf)
{
    // Each renderer writes a file of its own, so the two pictures of the same PDF can lie side by
    // side.
    const QString png = pdf + (mupdf ? QStringLiteral(".mupdf.png") : QStringLiteral(".poppler.png"));
    // mutool takes the complete file name, whereas pdftoppm adds the ending itself. That is why
    // the second branch cuts the last four characters, ".png", off the name.
    const int status =
        mupdf ? zvtest::runTool(QStringLiteral("mutool"),
                                {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
                                 QStringLiteral("144"), QStringLiteral("-o"), png, pdf, QStringLiteral("1")})
              : zvtest::runTool(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-f"), QStringLiteral("1"),
                                 QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                                 QStringLiteral("-png"), pdf, png.chopped(4)});
    // A failed run gives the same value as an area without ink, one point under its lower edge.
    // Page y grows upwards, so the value is smaller than any real hit.
    if (status != 0)
        return area.top() - 1;
    const QImage image = QImage(png).convertToFormat(QImage::Format_RGB32);
    // Rows are visited from the top of the area downwards, so the first matching pixel already is
    // the highest one. Its row is turned back into page space at two rows a point: row 480 gives
    // 792 - 240 = 552.
    for (int y = int((792 - area.bottom()) * 2); y < int((792 - area.top()) * 2); ++y)
        for (int x = int(area.left() * 2); x < int(area.right() * 2); ++x)
            if (image.valid(x, y) && kind(image.pixel(x, y)))
                return 792 - y / 2.0;
    return area.top() - 1;
}

// notes.pdf's "Hello box" has neither a border nor a look of its own, so readers draw it with the
// default border (solid, 1 point, in its text's blue). Edited and saved, it keeps that frame in
// other readers, and its words stay where they drew them. (Its frame used to go with the first
// edit, and its words sank.)
TEST_F(AnnotationEditorsTest, AnEditedBoxWithoutBorderOrLookKeepsTheFrameReadersDrewAroundIt)
{
    ShownCopy shown(QStringLiteral("notes.pdf"));
    const auto box = firstOf<ZVAnnotationFreeText>(*shown.page());
    ASSERT_TRUE(box);
    const QRectF bounds(100, 500, 200, 60);
    // The frame is drawn in the same blue as the words. Taking two points off each side keeps the
    // one-point border out of the search, so that topOfInk finds letters and not the frame.
    ASSERT_EQ(box->bounds(), bounds);
    // Where the tops of its words lie as Poppler and MuPDF draw them (they differ by a few points).
    const QRectF inside = bounds.adjusted(2, 2, -2, -2);
    const qreal popplerTop = topOfInk(shown.path, inside, isBlue, false);
    const qreal mupdfTop = topOfInk(shown.path, inside, isBlue, true);
    ASSERT_LT(popplerTop, inside.bottom()) << "Poppler draws its words";
    ASSERT_LT(mupdfTop, inside.bottom()) << "MuPDF draws its words";
    // The readers disagree on where the words go, so the look written later may lie between their
    // two answers, with one point to spare at either end. One point is two pixel rows at 144 dpi.
    const qreal highest = std::max(popplerTop, mupdfTop) + 1;
    const qreal lowest = std::min(popplerTop, mupdfTop) - 1;
    // One-point strips along the four edges, each leaving out five points at the corners so that
    // the neighbouring edges do not count towards it. QRectF's bottom() is the box's upper edge in
    // page space, hence the strip called "top" starts at bottom() - 1.
    const struct {
        const char* name;
        QRectF strip;
    } frame[] = {
        {"top", {bounds.x() + 5, bounds.bottom() - 1, bounds.width() - 10, 1}},
        {"bottom", {bounds.x() + 5, bounds.y(), bounds.width() - 10, 1}},
        {"left", {bounds.x(), bounds.y() + 5, 1, bounds.height() - 10}},
        {"right", {bounds.right() - 1, bounds.y() + 5, 1, bounds.height() - 10}},
    };
    // One square point is four pixels, and four fifths of them have to be blue. The top strip of
    // 190 by 1 points has 760 pixels and needs more than 608; the left one of 1 by 50 has 200 and
    // needs more than 160. Checking this before the edit makes sure the strips really lie on the
    // frame.
    for (const auto& edge : frame)
        ASSERT_GT(pixelsIn(shown.path, edge.strip, isBlue), edge.strip.width() * edge.strip.height() * 4 * 0.8)
            << "Poppler frames it at its " << edge.name;

    doubleClick(shown, box);
    ZVAnnFreeTextEditor* editor = freeTextEditor(shown);
    ASSERT_TRUE(editor);
    editor->textField()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->textField(), QStringLiteral(" more"));
    // A click elsewhere on the page ends the editing.
    const QPoint elsewhere = shown.view->convertPointFromPage(QPointF(400, 300), shown.page().get()).toPoint();
    // The point (400, 300) lies well clear of the box, which covers x 100 to 300 and y 500 to 560.
    // The click therefore falls outside the field.
    QTest::mouseClick(shown.view->viewport(), Qt::LeftButton, Qt::NoModifier, elsewhere);
    drainEvents();
    ASSERT_EQ(shown.view->annEditor(), nullptr);
    ASSERT_EQ(box->contents(), QStringLiteral("Hello box more"));

    ASSERT_TRUE(zvtest::saveThroughService(shown.view->zvDocument()));
    const QpdfObjects pdf(shown.path);
    const auto boxes = pdf.annotations(0, QStringLiteral("/FreeText"));
    ASSERT_EQ(boxes.size(), 1u);
    // With an appearance of its own the box no longer depends on what a reader draws by default.
    // From here on the frame and the words that are measured come from the look the save wrote.
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("/AP")));
    for (const auto& edge : frame)
        EXPECT_GT(pixelsIn(shown.path, edge.strip, isBlue), edge.strip.width() * edge.strip.height() * 4 * 0.8)
            << "its frame stays at its " << edge.name;
    for (const bool mupdf : {false, true}) {
        const qreal top = topOfInk(shown.path, inside, isBlue, mupdf);
        EXPECT_LE(top, highest) << (mupdf ? "MuPDF" : "Poppler") << ": its words stay where readers drew them";
        EXPECT_GE(top, lowest) << (mupdf ? "MuPDF" : "Poppler") << ": its words stay where readers drew them";
    }
}

// The field aligns the text as the box is drawn, so nothing moves when the editing ends. Natural
// alignment follows the direction of the whole text, also as it is typed (the field once left
// it to each paragraph's own direction, unlike the drawing).
TEST_F(AnnotationEditorsTest, TheFreeTextFieldAlignsItsTextAsTheBoxIsDrawn)
{
    // Four Hebrew letters, so text made of them has right-to-left direction.
    const QString hebrew = QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd");
    struct Case {
        const char* name;
        int alignment;
        QString contents;
        // Replaces the contents through the field after the editor has opened. Empty means that
        // the contents set beforehand stay as they are.
        QString typed;
        Qt::Alignment expected;
    };
    // The expected values carry Qt::AlignAbsolute because Qt otherwise swaps left and right in a
    // right-to-left layout. The mixed case starts with "Hello", so the whole text counts as left
    // to right and its Hebrew paragraph is on the left as well.
    const std::vector<Case> cases = {
        {"Left", NSTextAlignmentLeft, "Hello", "", Qt::AlignLeft | Qt::AlignAbsolute},
        {"Right", NSTextAlignmentRight, "Hello", "", Qt::AlignRight | Qt::AlignAbsolute},
        {"Center", NSTextAlignmentCenter, "Hello", "", Qt::AlignHCenter},
        {"NaturalLeftToRight", NSTextAlignmentNatural, "Hello", "", Qt::AlignLeft | Qt::AlignAbsolute},
        {"NaturalRightToLeft", NSTextAlignmentNatural, hebrew, "", Qt::AlignRight | Qt::AlignAbsolute},
        {"NaturalMixedFollowsTheFirstParagraph", NSTextAlignmentNatural, "Hello\n" + hebrew, "",
         Qt::AlignLeft | Qt::AlignAbsolute},
        {"NaturalTypedRightToLeft", NSTextAlignmentNatural, "", hebrew, Qt::AlignRight | Qt::AlignAbsolute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownCopy shown(QStringLiteral("notes.pdf"));
        const auto freeText = firstOf<ZVAnnotationFreeText>(*shown.page());
        ASSERT_TRUE(freeText);
        freeText->setAlignment(c.alignment);
        freeText->setContents(c.contents);
        doubleClick(shown, freeText);
        ZVAnnFreeTextEditor* editor = freeTextEditor(shown);
        ASSERT_TRUE(editor && editor->textField());
        QPlainTextEdit* field = editor->textField();
        // The letters are inserted as text because QTest::keyClicks passes characters on as
        // Latin-1, which has no Hebrew. Selecting everything first makes the insertion replace the
        // old contents.
        if (!c.typed.isEmpty()) {
            field->selectAll();
            field->insertPlainText(c.typed);
            drainEvents();
        }
        // The document's default option holds a single alignment for all paragraphs. The next
        // check feeds the annotation's contents, including what was just typed, to the function
        // for the drawing and expects the same answer, so field and box are compared through one
        // value.
        EXPECT_EQ(field->document()->defaultTextOption().alignment(), c.expected);
        EXPECT_EQ(YExtensions::alignmentForTextAlignment(c.alignment, freeText->contents()), c.expected)
            << "as the box draws it";
        editor->commit();
    }
}

TEST_F(AnnotationEditorsTest, AnEditedBoxFromAnotherProgramKeepsItsStyleAndShowsAllItsText)
{
    // A blue 8-point box of 68 x 10 points, drawn and styled by another program.
    ShownCopy shown(QStringLiteral("drawn-elsewhere.pdf"));
    const auto box = firstOf<ZVAnnotationFreeText>(*shown.page());
    ASSERT_TRUE(box);
    const QRectF before = box->bounds();
    EXPECT_EQ(box->fontColor(), QColor(0, 0, 255));
    EXPECT_NEAR(box->font().pointSizeF(), 8, 1e-3);

    doubleClick(shown, box);
    ZVAnnFreeTextEditor* editor = freeTextEditor(shown);
    ASSERT_TRUE(editor);
    QPlainTextEdit* field = editor->textField();
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, QStringLiteral(" EDITED"));
    QTest::keyClick(field, Qt::Key_Escape);
    drainEvents();
    ASSERT_EQ(box->contents(), QStringLiteral("FreeText EDITED"));
    // In page space the upper edge is y plus height. A box that grows downwards gets a smaller y
    // and a larger height while their sum stays the same, which is what the next check compares.
    const QRectF after = box->bounds();
    EXPECT_DOUBLE_EQ(after.y() + after.height(), before.y() + before.height()) << "its top edge stays";
    EXPECT_DOUBLE_EQ(after.x(), before.x()) << "its left edge stays";
    // A box of one line narrower than a new one grows along its line, not by a line more.
    EXPECT_GE(after.width(), before.width());
    // The font has 8 points, so a second line would need at least about 8 more. Staying under that
    // shows that the added word made the box wider and did not wrap.
    EXPECT_LT(after.height(), before.height() + 8) << "one line still";
    EXPECT_EQ(box->fontColor(), QColor(0, 0, 255));

    ASSERT_TRUE(zvtest::saveThroughService(shown.view->zvDocument()));
    const QpdfObjects pdf(shown.path);
    const auto boxes = pdf.annotations(0, QStringLiteral("/FreeText"));
    ASSERT_EQ(boxes.size(), 1u);
    // The style is stored in three places that different readers consult, and each has to keep the
    // blue: the default appearance as a colour operator, the default style and the rich text as
    // CSS colours.
    EXPECT_TRUE(pdfString(boxes[0].value(QStringLiteral("/DA"))).contains(QStringLiteral("0 0 1 rg")));
    EXPECT_TRUE(pdfString(boxes[0].value(QStringLiteral("/DS"))).contains(QStringLiteral("#0000ff")));
    const QString rc = pdfString(boxes[0].value(QStringLiteral("/RC")));
    EXPECT_TRUE(rc.contains(QStringLiteral("FreeText EDITED")))
        << "the rich text says the new words: " << rc.toStdString();
    EXPECT_TRUE(rc.contains(QStringLiteral("#0000ff"))) << rc.toStdString();
    // The array may be stored as an object of its own, hence the resolve(). Its entries are left,
    // lower, right and upper edge, so entry 3 minus entry 1 is the height.
    const QJsonArray rect = pdf.resolve(boxes[0].value(QStringLiteral("/Rect"))).toArray();
    ASSERT_EQ(rect.size(), 4);
    EXPECT_GE(rect[3].toDouble() - rect[1].toDouble(), after.height() - 0.01);

    // Poppler shows the line in blue, the added word in the right half of the box.
    const QRectF first(after.x(), after.y(), after.width() / 2, after.height());
    // "FreeText " makes up 9 of the 15 characters, so the added word lies in about the right half
    // of the box. Looking at each half by itself makes sure that the old word cannot stand in for
    // the new one.
    const QRectF added(after.center().x(), after.y(), after.width() / 2, after.height());
    EXPECT_GT(pixelsIn(shown.path, first, isBlue), 10);
    EXPECT_GT(pixelsIn(shown.path, added, isBlue), 10) << "the added word shows";
    // The check for exactly 0 also fails when pdftoppm does not run, since pixelsIn gives -1 then.
    EXPECT_EQ(pixelsIn(shown.path, after, isDarkGrey), 0) << "no word turned black";
}

TEST_F(AnnotationEditorsTest, AFreeTextGrowsDownwardsToShowAllItsTextWhileTypingAndAfter)
{
    ShownCopy shown(QStringLiteral("text.pdf"));
    auto box = std::make_shared<ZVAnnotationFreeText>(QRectF(100, 400, 140, 24));
    box->setFont(QFont(QStringLiteral("Helvetica"), 12));
    box->setFontColor(Qt::black);
    shown.add(box);
    shown.view->setSelectedAnn(box);
    shown.view->editSelectedAnnotation();
    ZVAnnFreeTextEditor* editor = freeTextEditor(shown);
    ASSERT_TRUE(editor);
    QPlainTextEdit* field = editor->textField();
    // The upper edge in page space, 400 + 24 = 424. All growth has to happen below it: a box that
    // became 10 points higher would have its y at 390.
    const qreal top = box->bounds().y() + box->bounds().height();

    QTest::keyClicks(field, QStringLiteral("one"));
    EXPECT_DOUBLE_EQ(box->bounds().height(), 24) << "one line fits";
    qreal height = box->bounds().height();
    // Each round adds one line and compares with the height the round before left. Eight points
    // are less than a line of the 12-point font needs, so the check holds without knowing the
    // exact font metrics, yet a box that did not grow fails it.
    for (const QString& line : {QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("four")}) {
        SCOPED_TRACE(line.toStdString());
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClicks(field, line);
        EXPECT_GT(box->bounds().height(), height + 8) << "a line more, a line higher";
        EXPECT_DOUBLE_EQ(box->bounds().y() + box->bounds().height(), top);
        // The field grows with the box (its screen font may take a pixel or two more for the
        // lines), so every line shows.
        const QRect shownBox = shown.view->convertRectFromPage(box->bounds(), shown.page().get()).toAlignedRect();
        EXPECT_EQ(field->geometry().topLeft(), shownBox.topLeft());
        EXPECT_EQ(field->width(), shownBox.width());
        EXPECT_GE(field->height(), shownBox.height());
        // The maximum of a scroll bar is 0 when there is nothing to scroll to. This is checked on
        // the field itself because its screen font can need more room than the box's height in
        // points suggests.
        EXPECT_EQ(field->verticalScrollBar()->maximum(), 0) << "every line shows";
        height = box->bounds().height();
    }
    // A line too long for the width wraps, and the box grows for it too.
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, QStringLiteral("a long line that wraps twice in this narrow box"));
    // `height` still is the height after "four". The new line and its wrapping have to add more
    // than two steps of 8 points, so a box that grew just for the Return and not for the wrapping
    // would fall short.
    EXPECT_GT(box->bounds().height(), height + 16);
    shown.view->commitEditing();
    drainEvents();
    // Taken after the editing has ended, so it includes any last adjustment made then. The redo
    // below has to bring back exactly this rectangle.
    const QRectF grown = box->bounds();

    UndoManager* undo = shown.view->undoManager();
    undo->undo();
    EXPECT_EQ(box->bounds(), QRectF(100, 400, 140, 24)) << "the growth is part of the edit's undo step";
    EXPECT_TRUE(box->contents().isEmpty());
    undo->redo();
    EXPECT_EQ(box->bounds(), grown);

    ASSERT_TRUE(zvtest::saveThroughService(shown.view->zvDocument()));
    // The last wrapped line shows in another reader, near the bottom of the grown box.
    const QRectF lastLine(grown.x(), grown.y(), grown.width(), 16);
    // Counts the dark pixels in the lowest 16 points of the grown box, about one line of the
    // 12-point font. Text that ran out of the box or was left out of the saved look would leave
    // this strip empty.
    EXPECT_GT(pixelsIn(shown.path, lastLine, [](QRgb c) { return qGray(c) < 128; }), 20);
}

// A box the user empties goes, and so does one the user has just made and left without text (and
// without a background that would still show it); a box already there that the edit leaves as
// empty as it found it stays.
TEST_F(AnnotationEditorsTest, FreeTextLeftWithoutTextIsRemovedUnlessItShowsSomething)
{
    // One way a text box can be left. Null and empty strings differ here: a null `typed` leaves
    // the field untouched, whereas any other value first clears it.
    struct Case {
        const char* name;
        bool justMade;     // added by the view as the user adds one, its editor opening by itself
        QString contents;  // null: none
        QColor background; // invalid: none
        QString typed;     // replaces the text when not null
        bool kept;
    };
    // Two rules show in the table. A text the user changed into nothing but spaces or line ends
    // removes the box whatever its background. A box that was not typed into goes only if it was
    // just made and has no background to be seen, where a colour with zero alpha counts as none.
    const std::vector<Case> cases = {
        {"text of three spaces", false, QStringLiteral("abc"), QColor(), QStringLiteral("   "), false},
        {"text of one letter", false, QStringLiteral("abc"), QColor(), QStringLiteral("x"), true},
        {"line ends only", false, QStringLiteral("abc"), QColor(Qt::yellow), QStringLiteral("\n\n"), false},
        {"just made, never any text, nothing else to show", true, QString(), QColor(), QString(), false},
        {"just made, never any text, clear background", true, QString(), QColor(0, 0, 0, 0), QString(), false},
        {"just made, never any text, but a background", true, QString(), QColor(Qt::yellow), QString(), true},
        {"just made, given spaces only", true, QString(), QColor(Qt::yellow), QStringLiteral("  "), false},
        {"already there, never any text", false, QString(), QColor(), QString(), true},
        {"already there, spaces left as they were", false, QStringLiteral("  "), QColor(), QString(), true},
        {"text kept as it was", false, QStringLiteral("abc"), QColor(), QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownCopy shown(QStringLiteral("text.pdf"));
        auto box = std::make_shared<ZVAnnotationFreeText>(QRectF(100, 400, 160, 60));
        if (!c.contents.isNull())
            box->setContents(c.contents);
        box->setColor(c.background);
        // The two ways a box gets onto the page lead to different rules. view->addAnnotation()
        // marks it as one the user has just made and opens the editor by itself once the event
        // loop has turned. shown.add() puts it there as if it had been there before, so the
        // editing is started by hand.
        if (c.justMade) {
            shown.view->addAnnotation(box, shown.page());
            drainEvents();
        } else {
            shown.add(box);
            shown.view->setSelectedAnn(box);
            shown.view->editSelectedAnnotation();
        }
        ZVAnnFreeTextEditor* editor = freeTextEditor(shown);
        ASSERT_TRUE(editor);
        if (!c.typed.isNull()) {
            editor->textField()->selectAll();
            QTest::keyClick(editor->textField(), Qt::Key_Delete);
            // Characters go in one at a time so that a line end can be sent as the Return key, the
            // way a user enters it.
            for (const QChar ch : c.typed) {
                if (ch == QLatin1Char('\n'))
                    QTest::keyClick(editor->textField(), Qt::Key_Return);
                else
                    QTest::keyClicks(editor->textField(), QString(ch));
            }
        }
        UndoManager* undo = shown.view->undoManager();
        // Forgets the steps up to here, including the adding of a just made box. Whatever can be
        // undone after the commit was then registered by ending the editing, and one undo has to
        // use it up.
        undo->removeAllActions();
        shown.view->commitEditing();
        drainEvents();
        EXPECT_EQ(shown.view->annEditor(), nullptr);
        EXPECT_EQ(isOnPage(*shown.page(), box), c.kept);
        if (!c.kept) {
            ASSERT_TRUE(undo->canUndo());
            undo->undo();
            EXPECT_FALSE(undo->canUndo()) << "the removal and its text are one step";
            EXPECT_TRUE(isOnPage(*shown.page(), box));
            // Contents that were not set compare as equal to an empty string, since QString's
            // comparison does not tell null from empty. The cases without text can therefore share
            // this check.
            EXPECT_EQ(box->contents(), c.contents) << "undo brings the box back with the text it had";
            // Putting a removed annotation back can open its editor again, so the editing is ended
            // before the copy goes away.
            shown.view->commitEditing();
        }
    }
}

TEST_F(AnnotationEditorsTest, FreeTextEditorEndsOnAReleaseOutsideItsFieldAndFollowsTheBox)
{
    ShownCopy shown(QStringLiteral("notes.pdf"));
    const auto freeText = firstOf<ZVAnnotationFreeText>(*shown.page());
    ASSERT_TRUE(freeText);
    shown.view->setSelectedAnn(freeText);
    shown.view->editSelectedAnnotation();
    ZVAnnFreeTextEditor* editor = freeTextEditor(shown);
    ASSERT_TRUE(editor);
    QPlainTextEdit* field = editor->textField();

    // A picker restyles and moves the box while it is edited.
    QFont font = freeText->font();
    // The copy on show has a scale of 1.5, so 20 points become 30 pixels. Each setter's effect is
    // checked without turning the event loop, which means the field has to follow the annotation
    // at once.
    font.setPointSizeF(20);
    freeText->setFont(font);
    EXPECT_NEAR(QFontInfo(field->font()).pixelSize(), 30, 1);
    freeText->setFontColor(Qt::darkGreen);
    EXPECT_EQ(field->palette().color(QPalette::Text), QColor(Qt::darkGreen));
    freeText->setColor(QColor(200, 220, 255));
    EXPECT_EQ(field->palette().color(QPalette::Base), QColor(200, 220, 255));
    freeText->setBounds(freeText->bounds().translated(30, -40));
    EXPECT_EQ(field->geometry(),
              shown.view->convertRectFromPage(freeText->bounds(), shown.page().get()).toAlignedRect());
    // At the new scale the 20-point font needs 40 pixels. Font and place depend on the zoom alike,
    // so both are checked again.
    shown.view->setScaleFactor(2.0);
    drainEvents();
    EXPECT_EQ(field->geometry(),
              shown.view->convertRectFromPage(freeText->bounds(), shown.page().get()).toAlignedRect())
        << "a zoom moves the field with the page";
    EXPECT_NEAR(QFontInfo(field->font()).pixelSize(), 40, 1);

    // The release goes to the field's viewport, the child widget that receives the mouse in a
    // QPlainTextEdit. The editor has to treat that child as part of its field, or any click into
    // the text would end the editing.
    sendMouse(field->viewport(), QEvent::MouseButtonRelease, QPointF(5, 5));
    EXPECT_EQ(shown.view->annEditor().get(), editor) << "a release inside the field keeps editing";

    // A separate top-level window that has nothing to do with the view. An editor that watched
    // just the view's own events would miss this release.
    QWidget elsewhere;
    elsewhere.resize(50, 50);
    elsewhere.show();
    sendMouse(&elsewhere, QEvent::MouseButtonRelease, QPointF(10, 10));
    drainEvents();
    EXPECT_EQ(shown.view->annEditor(), nullptr) << "a release outside it, even in another window, ends it";
    EXPECT_TRUE(isOnPage(*shown.page(), freeText));
}

TEST_F(AnnotationEditorsTest, NewFreeTextFromTheToolIsEditedAtOnce)
{
    struct Case {
        const char* name;
        QString typed;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"typed text stays", QStringLiteral("Fresh words"), true},
        {"left empty, it goes", QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownCopy shown(QStringLiteral("text.pdf"));
        zvpdfviewtest::TestDelegate delegate;
        delegate.mode = PDFToolModeFreeText;
        shown.view->setToolModeDelegate(&delegate);
        const QPointF at = shown.view->convertPointFromPage(QPointF(150, 300), shown.page().get());
        // Press and release follow each other without the event loop turning in between.
        // dragWithTool covers the case where it does turn.
        sendMouse(shown.view->viewport(), QEvent::MouseButtonPress, at);
        sendMouse(shown.view->viewport(), QEvent::MouseButtonRelease, at);
        drainEvents();
        // Picks up the new box because text.pdf has no annotations of its own. The shared pointer
        // keeps the box alive after it has been taken off the page, so the check below can still
        // ask for it.
        const auto box = firstOf<ZVAnnotationFreeText>(*shown.page());
        ASSERT_TRUE(box);
        ZVAnnFreeTextEditor* editor = freeTextEditor(shown);
        ASSERT_TRUE(editor) << "the new box opens its editor by itself";
        QTest::keyClicks(editor->textField(), c.typed);
        QTest::keyClick(editor->textField(), Qt::Key_Escape);
        drainEvents();
        EXPECT_EQ(isOnPage(*shown.page(), box), c.kept) << "no invisible empty box is left behind";
        if (c.kept) {
            EXPECT_EQ(box->contents(), c.typed);
        }
        // The delegate is declared after the copy and so is destroyed before it. Without this line
        // the view would be left with a pointer to a dead delegate while it is torn down.
        shown.view->setToolModeDelegate(nullptr);
    }
}

// Two removals could meet here: the one asked for, and the one that ending the editing carries out
// for a box left with nothing but spaces. The counts and the undo steps show that just one of them
// takes place.
TEST_F(AnnotationEditorsTest, RemovingTheEditedFreeTextEndsEditingAndRemovesItOnce)
{
    ShownCopy shown(QStringLiteral("text.pdf"));
    auto box = std::make_shared<ZVAnnotationFreeText>(QRectF(100, 400, 160, 60));
    box->setContents(QStringLiteral("abc"));
    shown.add(box);
    shown.view->setSelectedAnn(box);
    shown.view->editSelectedAnnotation();
    ZVAnnFreeTextEditor* editor = freeTextEditor(shown);
    ASSERT_TRUE(editor);
    editor->textField()->selectAll();
    QTest::keyClick(editor->textField(), Qt::Key_Delete);
    // Two spaces count as no text, which makes the box one that the end of the editing would
    // remove by itself.
    QTest::keyClicks(editor->textField(), QStringLiteral("  "));
    UndoManager* undo = shown.view->undoManager();
    undo->removeAllActions();
    const size_t before = shown.page()->annotations().size();

    shown.view->removeAnnotation(box);
    drainEvents();
    EXPECT_EQ(shown.view->annEditor(), nullptr);
    EXPECT_EQ(shown.page()->annotations().size(), before - 1) << "removed once";
    undo->undo();
    EXPECT_FALSE(undo->canUndo()) << "one undo step";
    EXPECT_TRUE(isOnPage(*shown.page(), box));
    // The undo gives back the two spaces and not "abc". A box removed because its editing ended
    // without text comes back with the text it had before, as the table of cases above checks.
    EXPECT_EQ(box->contents(), QStringLiteral("  ")) << "it comes back as it was removed";
    shown.view->commitEditing();
}

// The field of whichever editor is open: the text box's, or the note popover's text view.
QWidget* openEditorField(const ShownCopy& shown)
{
    if (ZVAnnFreeTextEditor* editor = freeTextEditor(shown))
        return editor->textField();
    // A popover can exist without being on show, and its text view is then no place to type. Null
    // is returned for it, so a caller's assertion fails instead of keys going into a hidden field.
    if (PopoverAnnTextEditor* popover = notePopover(shown))
        return popover->isShown() ? popover->textView() : nullptr;
    return nullptr;
}

// A press, moves and a release with the tool, the main loop turning between them as it does
// between the events of a real gesture.
void dragWithTool(ShownCopy& shown, PDFToolMode mode, const std::vector<QPointF>& pagePoints, int pageIndex = 0)
{
    // The delegate lives on this function's stack, so it has to be taken away from the view again
    // before returning. Any editor the gesture opened stays open.
    zvpdfviewtest::TestDelegate delegate;
    delegate.mode = mode;
    shown.view->setToolModeDelegate(&delegate);
    // Converts at the moment of each event and not once in advance, so a point still lands on the
    // right place of the page if the view has moved in the meantime.
    const auto at = [&](QPointF p) { return shown.view->convertPointFromPage(p, shown.page(pageIndex).get()); };
    QWidget* target = shown.view->viewport();
    // The list must not be empty. With a single point the press and the release fall on the same
    // place and the gesture is a plain click.
    sendMouse(target, QEvent::MouseButtonPress, at(pagePoints.front()));
    drainEvents();
    for (size_t i = 1; i < pagePoints.size(); ++i) {
        // A move has no button that caused it, but the left one is held. Qt reports this as
        // NoButton for the button and LeftButton for the state.
        QMouseEvent move(QEvent::MouseMove, at(pagePoints[i]), target->mapToGlobal(at(pagePoints[i])), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        drainEvents();
    }
    sendMouse(target, QEvent::MouseButtonRelease, at(pagePoints.back()));
    drainEvents();
    shown.view->setToolModeDelegate(nullptr);
}

// Tools › Text, a rectangle dragged on the page: a box over the rectangle, its editor open once
// the button is up. (The editor used to open during the drag, take the release for a click
// outside its field and remove the box it had just got.)
TEST_F(AnnotationEditorsTest, ATextBoxDraggedOutWithTheToolIsEditedWhereItWasDrawn)
{
    ShownCopy shown(QStringLiteral("text.pdf"));
    dragWithTool(shown, PDFToolModeFreeText, {{150, 500}, {200, 470}, {300, 420}, {330, 400}});
    const auto box = firstOf<ZVAnnotationFreeText>(*shown.page());
    ASSERT_TRUE(box) << "the box stays";
    // The box spans the first and the last point whatever lies between: x from 150 to 330 and y
    // from 400 to 500, so 180 wide and 100 high. The drag runs down the screen, which means
    // towards smaller y.
    EXPECT_EQ(box->bounds(), QRectF(150, 400, 180, 100));
    ZVAnnFreeTextEditor* editor = freeTextEditor(shown);
    ASSERT_TRUE(editor) << "its editor is open";
    EXPECT_TRUE(editor->textField()->isVisible());
    EXPECT_EQ(editor->textField()->geometry(),
              shown.view->convertRectFromPage(box->bounds(), shown.page().get()).toAlignedRect());
    // Opening the editor registers no step, so the adding of the box still is the latest one.
    EXPECT_EQ(shown.view->undoManager()->undoActionName(), QStringLiteral("Add Note"));

    QTest::keyClicks(editor->textField(), QStringLiteral("Drawn box"));
    QTest::keyClick(editor->textField(), Qt::Key_Escape);
    drainEvents();
    EXPECT_TRUE(isOnPage(*shown.page(), box));
    EXPECT_EQ(box->contents(), QStringLiteral("Drawn box"));
    ASSERT_TRUE(zvtest::saveThroughService(shown.view->zvDocument()));
    const auto boxes = QpdfObjects(shown.path).annotations(0, QStringLiteral("/FreeText"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(pdfString(boxes[0].value(QStringLiteral("/Contents"))), QStringLiteral("Drawn box"));
}

// Tools › Text, a click near the bottom-right corner of a page's crop box and seventeen words: the
// box grows upwards where the page ends, stays inside the crop box, and every word shows while
// typing (the field never scrolls) and after, in the saved file as MuPDF reads it. (It used to
// stop at the page's bottom edge, where only its first words showed and the field scrolled to
// the last ones, and its saved /Rect reached a point past the page.)
TEST_F(AnnotationEditorsTest, ATextBoxNearThePagesEndGrowsUpwardsAndShowsEveryWord)
{
    const QString words = QStringLiteral("one two three four five six seven eight nine ten eleven twelve thirteen "
                                         "fourteen fifteen sixteen seventeen");
    const struct {
        int page;
        QPointF click;
        QRectF crop;
    } cases[] = {
        {0, {520, 12}, {0, 0, 612, 792}},
        {1, {520, 212}, {60, 200, 500, 560}},
    };
    // Both clicks are 12 points above the lower edge of the crop box, too little room for several
    // lines. The second page's crop box starts at (60, 200), so a limit measured from the page's
    // origin or from its full size would show up as wrong there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        ShownCopy shown(QStringLiteral("page-ends.pdf"));
        shown.view->goToPage(shown.page(c.page));
        shown.settle();
        ASSERT_EQ(shown.page(c.page)->boundsForBox(kPDFDisplayBoxCropBox), c.crop);
        dragWithTool(shown, PDFToolModeFreeText, {c.click}, c.page);
        const auto box = firstOf<ZVAnnotationFreeText>(*shown.page(c.page));
        ZVAnnFreeTextEditor* editor = freeTextEditor(shown);
        ASSERT_TRUE(box && editor);
        QPlainTextEdit* field = editor->textField();
        // A space follows each word and the field is checked after every one, because a line that
        // is hidden for a moment counts as a failure too. The Backspace afterwards takes away the
        // last space, so the contents equal `words`.
        for (const QString& word : words.split(QLatin1Char(' '))) {
            QTest::keyClicks(field, word + QLatin1Char(' '));
            ASSERT_EQ(field->verticalScrollBar()->maximum(), 0)
                << "every line shows in the field, typing " << word.toStdString();
        }
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Escape);
        drainEvents();
        ASSERT_EQ(box->contents(), words);
        const QRectF grown = box->bounds();
        EXPECT_TRUE(c.crop.contains(grown)) << "inside the crop box: " << grown.x() << " " << grown.y() << " "
                                            << grown.right() << " " << grown.bottom();
        EXPECT_GT(grown.height(), 40) << "grown for its lines";
        // The lower edge stays under the clicked point even though the box has grown upwards. It
        // has not been pushed away from the place the user chose.
        EXPECT_LT(grown.y(), c.click.y()) << "over the place clicked";

        ASSERT_TRUE(zvtest::saveThroughService(shown.view->zvDocument()));
        const QpdfObjects pdf(shown.path);
        const auto boxes = pdf.annotations(c.page, QStringLiteral("/FreeText"));
        ASSERT_EQ(boxes.size(), 1u);
        const QJsonArray rect = pdf.resolve(boxes[0].value(QStringLiteral("/Rect"))).toArray();
        ASSERT_EQ(rect.size(), 4);
        const QRectF written(QPointF(rect[0].toDouble(), rect[1].toDouble()),
                             QPointF(rect[2].toDouble(), rect[3].toDouble()));
        // The hundredth of a point allows for the rounding of numbers written to the file.
        EXPECT_TRUE(c.crop.adjusted(-0.01, -0.01, 0.01, 0.01).contains(written))
            << "the saved box ends inside the crop box: " << written.y() << " " << written.bottom();

        // MuPDF reads every word, each letter's baseline inside the box it draws (its device
        // space starts at the crop box's top-left corner, y down).
        const QRectF shownBox(written.x() - c.crop.x(), c.crop.bottom() - written.bottom(), written.width(),
                              written.height());
        QString read;
        // mutool counts pages from 1 and the test from 0. The text, the bounds and the origins of
        // a line run in parallel, so one index serves all three.
        for (const zvtest::MutoolLine& line : zvtest::mutoolLines(shown.path, c.page + 1)) {
            for (qsizetype i = 0; i < line.text.size(); ++i) {
                // Letters are picked by their centre, with one point to spare, which separates the
                // box's text from the rest of the page. The origin is then checked without that
                // allowance, so a letter at the rim whose baseline is outside the box gets
                // reported.
                if (!shownBox.adjusted(-1, -1, 1, 1).contains(line.charBounds[size_t(i)].center()))
                    continue;
                read += line.text[i];
                EXPECT_TRUE(shownBox.contains(line.charOrigins[size_t(i)]))
                    << "cut off by the box's edge: " << line.text.toStdString();
            }
            // Separates the last word of one line from the first of the next, which have no space
            // between them where the text wraps. Lines outside the box add stray spaces, and
            // simplified() reduces every run of them to one.
            read += QLatin1Char(' ');
        }
        EXPECT_EQ(read.simplified(), words);
    }
}

// A note or text box made with its tool and given text, then undone (its text, then itself) and
// redone: each redo puts back exactly what its undo took, opens no editor, and leaves the rest of
// the redo chain there; the second brings the text back, and the file holds it.
TEST_F(AnnotationEditorsTest, RedoPutsBackANoteOrTextBoxWithoutAnEditorAndKeepsTheRedoChain)
{
    for (const PDFToolMode mode : {PDFToolModeText, PDFToolModeFreeText}) {
        const bool note = mode == PDFToolModeText;
        SCOPED_TRACE(note ? "note" : "text box");
        ShownCopy shown(QStringLiteral("text.pdf"));
        dragWithTool(shown, mode, {{150, 300}});
        // The tool selects what it makes, so this works for notes and text boxes alike. The
        // pointer is kept for the whole round and isOnPage compares against it, which means the
        // redo has to put back the same object.
        const auto made = shown.view->selectedAnn();
        ASSERT_TRUE(made);
        QWidget* field = openEditorField(shown);
        ASSERT_TRUE(field);
        QTest::keyClicks(field, QStringLiteral("remember me"));
        QTest::keyClick(field, Qt::Key_Escape);
        drainEvents();
        ASSERT_EQ(made->contents(), QStringLiteral("remember me"));

        UndoManager* undo = shown.view->undoManager();
        // The steps come off one by one: first the typed text, then the annotation itself. The
        // event loop turns after each, so an editor or a removal that was put off would have shown
        // up before the next check.
        undo->undo();
        drainEvents();
        undo->undo();
        drainEvents();
        EXPECT_FALSE(isOnPage(*shown.page(), made));
        undo->redo();
        drainEvents();
        EXPECT_TRUE(isOnPage(*shown.page(), made));
        EXPECT_EQ(shown.view->annEditor(), nullptr) << "a redo opens no editor";
        EXPECT_TRUE(undo->canRedo());
        // What ends an editor (a click elsewhere, a menu) ends nothing now and removes nothing.
        shown.view->commitEditing();
        // Clearing the selection is another way to end an editor. Were the restored annotation
        // still taken for a just made one without text, one of these calls would remove it, and
        // that new step would wipe out the redo chain.
        shown.view->setSelectedAnn(nullptr);
        drainEvents();
        EXPECT_TRUE(isOnPage(*shown.page(), made));
        ASSERT_TRUE(undo->canRedo()) << "the redo chain goes on";
        EXPECT_EQ(undo->redoActionName(), QStringLiteral("Edit Note"));
        undo->redo();
        drainEvents();
        EXPECT_EQ(made->contents(), QStringLiteral("remember me"));
        EXPECT_FALSE(undo->canRedo());

        // Opened again and closed untouched, the note or box is no new one left empty.
        undo->undo();
        drainEvents();
        shown.view->setSelectedAnn(made);
        shown.view->editSelectedAnnotation();
        ASSERT_TRUE(shown.view->annEditor());
        shown.view->commitEditing();
        drainEvents();
        EXPECT_TRUE(isOnPage(*shown.page(), made)) << "put back by a redo, not made empty by the user";
        // A newly registered step clears what can be redone. That the text can still be redone
        // shows that opening and closing the editor registered nothing.
        EXPECT_TRUE(undo->canRedo());
        undo->redo();
        drainEvents();

        ASSERT_TRUE(zvtest::saveThroughService(shown.view->zvDocument()));
        const auto saved =
            QpdfObjects(shown.path).annotations(0, note ? QStringLiteral("/Text") : QStringLiteral("/FreeText"));
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(pdfString(saved[0].value(QStringLiteral("/Contents"))), QStringLiteral("remember me"));
    }
}

// A text box given text, then a square; undone three times and redone twice: the box with its
// text, and the square's redo still to come.
TEST_F(AnnotationEditorsTest, UndoingATextBoxAndASquareAndRedoingThemPutsBothBack)
{
    ShownCopy shown(QStringLiteral("text.pdf"));
    dragWithTool(shown, PDFToolModeFreeText, {{150, 300}});
    const auto box = firstOf<ZVAnnotationFreeText>(*shown.page());
    ASSERT_TRUE(box && openEditorField(shown));
    QTest::keyClicks(openEditorField(shown), QStringLiteral("Box words"));
    QTest::keyClick(openEditorField(shown), Qt::Key_Escape);
    drainEvents();
    dragWithTool(shown, PDFToolModeSquare, {{300, 200}, {340, 170}, {380, 150}});
    const auto square = firstOf<ZVAnnotationSquare>(*shown.page());
    ASSERT_TRUE(square);

    UndoManager* undo = shown.view->undoManager();
    // Three steps in reverse: the square, the text of the box, the box. The page is empty
    // afterwards because text.pdf brings no annotations of its own.
    for (int i = 0; i < 3; ++i) {
        undo->undo();
        drainEvents();
    }
    EXPECT_TRUE(shown.page()->annotations().empty());
    // Two redos bring back the box and then its text. The second one finds its target although the
    // box was off the page in between.
    for (int i = 0; i < 2; ++i) {
        undo->redo();
        drainEvents();
        EXPECT_EQ(shown.view->annEditor(), nullptr);
    }
    EXPECT_TRUE(isOnPage(*shown.page(), box));
    EXPECT_EQ(box->contents(), QStringLiteral("Box words"));
    EXPECT_FALSE(isOnPage(*shown.page(), square));
    ASSERT_TRUE(undo->canRedo());
    undo->redo();
    drainEvents();
    EXPECT_TRUE(isOnPage(*shown.page(), square));
    EXPECT_TRUE(isOnPage(*shown.page(), box));
}

// A note or text box given text and then deleted; the deletion undone puts it back with its
// editor open. The undo and redo keys typed there are the document's while the editor's own text
// has nothing to undo or redo: Ctrl+Z undoes the step before the deletion (the text), Ctrl+Shift+Z
// the deletion again. Once something is typed, Ctrl+Z undoes the typing first. (The editor used to
// swallow the keys, so each step cost the user a press that did nothing.)
TEST_F(AnnotationEditorsTest, AnEditorOpenedByAnUndoneDeletionHandsTheUndoKeysToTheDocument)
{
    for (const PDFToolMode mode : {PDFToolModeText, PDFToolModeFreeText}) {
        const bool note = mode == PDFToolModeText;
        SCOPED_TRACE(note ? "note" : "text box");
        ShownCopy shown(QStringLiteral("text.pdf"));
        dragWithTool(shown, mode, {{150, 300}});
        const auto made = shown.view->selectedAnn();
        ASSERT_TRUE(made && openEditorField(shown));
        QTest::keyClicks(openEditorField(shown), QStringLiteral("first words"));
        QTest::keyClick(openEditorField(shown), Qt::Key_Escape);
        drainEvents();
        shown.view->removeAnnotation(made);
        drainEvents();
        UndoManager* undo = shown.view->undoManager();
        // Used twice, because Ctrl+Shift+Z below repeats the deletion and so makes it the latest
        // undo step again. The editor that opens is a new one each time, so the field has to be
        // fetched afresh after each call.
        const auto undoTheDeletion = [&] {
            ASSERT_EQ(undo->undoActionName(), QStringLiteral("Delete Annotation"));
            undo->undo();
            drainEvents();
            ASSERT_TRUE(isOnPage(*shown.page(), made));
            ASSERT_TRUE(openEditorField(shown)) << "an undone deletion opens the editor";
        };

        // Ctrl+Shift+Z in the editor: the deletion again.
        undoTheDeletion();
        // The field was just opened and has no typing of its own to redo, so the key goes on to
        // the document. Carrying out the deletion there also closes the editor the key was typed
        // into.
        QTest::keyClick(openEditorField(shown), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        drainEvents();
        EXPECT_EQ(shown.view->annEditor(), nullptr);
        EXPECT_FALSE(isOnPage(*shown.page(), made));
        EXPECT_FALSE(undo->canRedo());

        // Typed and undone in the editor, then Ctrl+Z once more: the text the note or box had
        // before the deletion is undone.
        undoTheDeletion();
        QWidget* field = openEditorField(shown);
        // A single character gives the field one thing of its own to undo. The first Ctrl+Z uses
        // that up and leaves the same field open; the second finds nothing left in it and becomes
        // the document's step.
        QTest::keyClicks(field, QStringLiteral("!"));
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        drainEvents();
        ASSERT_EQ(openEditorField(shown), field) << "the typing is the editor's to undo";
        EXPECT_EQ(made->contents(), QStringLiteral("first words"));
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        drainEvents();
        EXPECT_EQ(shown.view->annEditor(), nullptr);
        EXPECT_TRUE(isOnPage(*shown.page(), made));
        EXPECT_TRUE(made->contents().isEmpty());
        EXPECT_EQ(undo->redoActionName(), QStringLiteral("Edit Note"));

        // Redone to the end, the file holds the note or box with its text.
        undo->redo();
        drainEvents();
        EXPECT_EQ(made->contents(), QStringLiteral("first words"));
        // The deletion can still be redone. Typing the "!" and taking it back therefore left no
        // step behind, since a new one would have cleared the redo chain.
        EXPECT_EQ(undo->redoActionName(), QStringLiteral("Delete Annotation"));
        ASSERT_TRUE(zvtest::saveThroughService(shown.view->zvDocument()));
        const auto saved =
            QpdfObjects(shown.path).annotations(0, note ? QStringLiteral("/Text") : QStringLiteral("/FreeText"));
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(pdfString(saved[0].value(QStringLiteral("/Contents"))), QStringLiteral("first words"));
    }
}

// A note or text box the user has just made keeps the keys in its first editing: ending it
// would remove the empty annotation, a step of its own, before the key's step.
TEST_F(AnnotationEditorsTest, TheFirstEditorOfANewNoteOrTextBoxKeepsTheUndoKeys)
{
    for (const PDFToolMode mode : {PDFToolModeText, PDFToolModeFreeText}) {
        SCOPED_TRACE(mode == PDFToolModeText ? "note" : "text box");
        ShownCopy shown(QStringLiteral("text.pdf"));
        dragWithTool(shown, mode, {{150, 300}});
        const auto made = shown.view->selectedAnn();
        QWidget* field = openEditorField(shown);
        ASSERT_TRUE(made && field);
        // Nothing has been typed, so by the rule of the test before this one the key would go to
        // the document. A first editing is the exception: the field stays open and, as canRedo()
        // shows, the adding of the annotation is not undone.
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        drainEvents();
        EXPECT_EQ(openEditorField(shown), field);
        EXPECT_TRUE(isOnPage(*shown.page(), made));
        EXPECT_FALSE(shown.view->undoManager()->canRedo());
    }
}

TEST_F(AnnotationEditorsTest, DiscardKeepsTheTypedTextLikeCommit)
{
    // Both ways of ending the editing go through the same checks, for the text box and for the
    // note. Discarding is no cancel: the annotation already has each keystroke, and nothing takes
    // them back.
    for (const bool discard : {false, true}) {
        SCOPED_TRACE(discard ? "discard" : "commit");
        ShownCopy shown(QStringLiteral("notes.pdf"));
        // The casts give both pointers one common type, without which the braced list could not be
        // looped over.
        for (const auto& annotation :
             {std::static_pointer_cast<PDFAnnotation>(firstOf<ZVAnnotationFreeText>(*shown.page())),
              std::static_pointer_cast<PDFAnnotation>(firstOf<ZVAnnotationText>(*shown.page()))}) {
            ASSERT_TRUE(annotation);
            shown.view->setSelectedAnn(annotation);
            shown.view->editSelectedAnnotation();
            ASSERT_TRUE(shown.view->annEditor());
            QWidget* typing = freeTextEditor(shown) ? static_cast<QWidget*>(freeTextEditor(shown)->textField())
                                                    : notePopover(shown)->textView();
            QTest::keyClicks(typing, QStringLiteral("!"));
            discard ? shown.view->discardEditing() : shown.view->commitEditing();
            drainEvents();
            EXPECT_EQ(shown.view->annEditor(), nullptr);
            EXPECT_TRUE(annotation->contents().endsWith(QLatin1Char('!')));
        }
    }
}

// ---- Notes --------------------------------------------------------------------------------------

TEST_F(AnnotationEditorsTest, DoubleClickedNoteOpensItsPopoverAndKeepsTheText)
{
    ShownCopy shown(QStringLiteral("notes.pdf"));
    const auto note = firstOf<ZVAnnotationText>(*shown.page());
    const auto freeText = firstOf<ZVAnnotationFreeText>(*shown.page());
    ASSERT_TRUE(note && freeText);
    const QDateTime dateBefore = note->modificationDate();

    doubleClick(shown, note);
    // A QPointer because the popover may be deleted once it has closed. It turns null by itself
    // then, and the check further down accepts either outcome, deleted or just hidden.
    const QPointer<PopoverAnnTextEditor> popover = notePopover(shown);
    ASSERT_TRUE(popover) << "a double click opens the note editor";
    ASSERT_TRUE(popover->isShown());
    EXPECT_TRUE(YExtensions::isEditing(*note));
    QPlainTextEdit* text = popover->textView();
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Remember the milk"));
    // The popover is a window with its geometry in screen coordinates, so the note's rectangle is
    // carried there through the viewport. Just the corner is mapped; the size is in pixels already
    // and stays.
    const QRect noteOnScreen(
        shown.view->viewport()->mapToGlobal(
            shown.view->convertRectFromPage(note->bounds(), shown.page().get()).toAlignedRect().topLeft()),
        shown.view->convertRectFromPage(note->bounds(), shown.page().get()).toAlignedRect().size());
    const QRect editorFrame = popover->popover()->geometry();
    EXPECT_FALSE(editorFrame.intersects(noteOnScreen)) << "the editor leaves its note in sight";
    EXPECT_EQ(popover->popover()->shownEdge(), PopoverEdge::left) << "beside the note, on its left";
    EXPECT_LT(editorFrame.right(), noteOnScreen.left());
    EXPECT_EQ(editorFrame.top(), noteOnScreen.top()) << "level with the note";
    const QImage look = popover->popover()->grab().toImage();
    // Samples close to the upper left corner and to the middle of the right edge, outside the
    // text, so the colour has to cover the whole popover and not merely the field inside it.
    EXPECT_EQ(QColor(look.pixel(2, 2)), QColor(252, 243, 188)) << "the popover takes the note colour";
    EXPECT_EQ(QColor(look.pixel(look.width() - 3, look.height() / 2)), QColor(252, 243, 188));

    QTest::keyClicks(text, QStringLiteral(" and eggs"));
    EXPECT_EQ(note->contents(), QStringLiteral("Remember the milk and eggs")) << "typing reaches the note at once";

    // Selecting another annotation ends the editing first.
    shown.view->setSelectedAnn(freeText);
    drainEvents();
    EXPECT_TRUE(!popover || !popover->isShown()) << "closed (and let go)";
    EXPECT_EQ(shown.view->annEditor(), nullptr);
    EXPECT_FALSE(YExtensions::isEditing(*note));
    EXPECT_EQ(note->contents(), QStringLiteral("Remember the milk and eggs"));
    EXPECT_NE(note->modificationDate(), dateBefore) << "an edited note gets a new date";

    UndoManager* undo = shown.view->undoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Edit Note"));
    undo->undo();
    EXPECT_EQ(note->contents(), QStringLiteral("Remember the milk"));
    // Brings the longer text back so that the saved file is checked against the edit and not
    // against the undone state.
    undo->redo();

    ASSERT_TRUE(zvtest::saveThroughService(shown.view->zvDocument()));
    const QpdfObjects pdf(shown.path);
    const auto notes = pdf.annotations(0, QStringLiteral("/Text"));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(pdfString(notes[0].value(QStringLiteral("/Contents"))), QStringLiteral("Remember the milk and eggs"));
    EXPECT_EQ(zvtest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), shown.path}), 0);
}

TEST_F(AnnotationEditorsTest, LookingAtANoteChangesNothing)
{
    ShownCopy shown(QStringLiteral("notes.pdf"));
    const auto note = firstOf<ZVAnnotationText>(*shown.page());
    ASSERT_TRUE(note);
    const QDateTime dateBefore = note->modificationDate();
    // The document's own count of changes is compared besides the undo list, since a change could
    // be counted without a step being registered.
    const qint64 changesBefore = shown.view->zvDocument()->numberOfChanges();
    shown.view->setSelectedAnn(note);
    shown.view->editSelectedAnnotation();
    ASSERT_TRUE(notePopover(shown));
    // Closes the popover from its own side, without going through the view. The view has to notice
    // and let go of the editor.
    notePopover(shown)->close();
    drainEvents();
    EXPECT_EQ(shown.view->annEditor(), nullptr) << "the popover closing by itself ends the editing";
    EXPECT_EQ(note->modificationDate(), dateBefore);
    EXPECT_FALSE(shown.view->undoManager()->canUndo());
    EXPECT_EQ(shown.view->zvDocument()->numberOfChanges(), changesBefore);
}

TEST_F(AnnotationEditorsTest, NoteIsRemovedByItsControlOrWhenLeftEmpty)
{
    struct Case {
        const char* name;
        bool clearText;
        bool useRemoveControl;
        // Depends on how the note goes. The remove control deletes it as it stands, so undo gives
        // back the changed text, be it "Remember the milk!" or nothing. A note that goes because
        // it was emptied comes back with its text from before the editing.
        QString textAfterUndo;
    };
    const std::vector<Case> cases = {
        {"remove control on a note with text", false, true, QStringLiteral("Remember the milk!")},
        {"remove control on an emptied note", true, true, QString()},
        {"emptied note closes", true, false, QStringLiteral("Remember the milk")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownCopy shown(QStringLiteral("notes.pdf"));
        const auto note = firstOf<ZVAnnotationText>(*shown.page());
        ASSERT_TRUE(note);
        shown.view->setSelectedAnn(note);
        shown.view->editSelectedAnnotation();
        const QPointer<PopoverAnnTextEditor> popover = notePopover(shown);
        ASSERT_TRUE(popover);
        UndoManager* undo = shown.view->undoManager();
        // Starts from an empty undo list, so a single undo has to use up everything the editing
        // and the removal registered together.
        undo->removeAllActions();
        if (c.clearText) {
            popover->textView()->selectAll();
            QTest::keyClick(popover->textView(), Qt::Key_Delete);
        } else {
            QTest::keyClicks(popover->textView(), QStringLiteral("!"));
        }
        // Comparing the number of annotations besides the note itself catches a second removal
        // that would take something else along.
        const size_t before = shown.page()->annotations().size();
        if (c.useRemoveControl)
            QTest::mouseClick(popover->removeButton(), Qt::LeftButton);
        else
            popover->close();
        drainEvents();
        EXPECT_TRUE(!popover || !popover->isShown()) << "closed (and let go)";
        EXPECT_EQ(shown.view->annEditor(), nullptr);
        EXPECT_FALSE(isOnPage(*shown.page(), note));
        EXPECT_EQ(shown.page()->annotations().size(), before - 1) << "removed once";

        undo->undo();
        EXPECT_FALSE(undo->canUndo()) << "one undo step";
        EXPECT_TRUE(isOnPage(*shown.page(), note));
        EXPECT_EQ(note->contents(), c.textAfterUndo);
        drainEvents();
        shown.view->commitEditing();
        drainEvents();
    }
}

// Notes another program wrote: one whose text is only rich text, and one with no text at all.
// Opening and closing them is no edit; neither is taken for a note the user left empty.
TEST_F(AnnotationEditorsTest, NotesFromAnotherProgramSurviveOpeningAndClosing)
{
    const QString richPlain = QStringLiteral("Check the figures\nbefore Friday");
    struct Case {
        const char* name;
        QString text;
        QString savedName;
    };
    const std::vector<Case> cases = {
        {"text only in rich text", richPlain, QStringLiteral("note-rc-1")},
        {"no text at all", QString(), QStringLiteral("note-bare-1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownCopy shown(QStringLiteral("foreign.pdf"));
        std::shared_ptr<ZVAnnotationText> note;
        // Notes are told apart by their contents. For the note without any text the wanted string
        // is null, which compares as equal to empty contents.
        for (const auto& annotation : shown.page()->annotations())
            if (auto found = std::dynamic_pointer_cast<ZVAnnotationText>(annotation);
                found && found->contents() == c.text)
                note = found;
        ASSERT_TRUE(note);
        const QDateTime dateBefore = note->modificationDate();
        UndoManager* undo = shown.view->undoManager();

        // The second round makes sure that the first left nothing behind, such as a mark that
        // would make the note look new or edited.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "double-clicked" : "opened again");
            doubleClick(shown, note);
            const QPointer<PopoverAnnTextEditor> popover = notePopover(shown);
            ASSERT_TRUE(popover && popover->isShown()) << "a double click opens the note editor";
            EXPECT_EQ(popover->textView()->toPlainText(), c.text) << "the editor shows the note's text";
            QTest::keyClick(popover->textView(), Qt::Key_Escape);
            drainEvents();
            EXPECT_TRUE(!popover || !popover->isShown());
            EXPECT_EQ(shown.view->annEditor(), nullptr);
            EXPECT_TRUE(isOnPage(*shown.page(), note)) << "closing is no removal";
            EXPECT_EQ(note->contents(), c.text);
            EXPECT_EQ(note->modificationDate(), dateBefore);
            EXPECT_FALSE(undo->canUndo()) << "nothing was changed";
        }

        // Nothing was edited, so the document is marked as changed by hand ahead of the save. The
        // file is then checked after a real write and not merely found as it was.
        shown.view->zvDocument()->setNumberOfChanges(1);
        ASSERT_TRUE(zvtest::saveThroughService(shown.view->zvDocument()));
        const QpdfObjects pdf(shown.path);
        QJsonObject saved;
        // Looks the note up by its stored name, since its text is not under /Contents and could
        // not identify it here.
        for (const QJsonObject& a : pdf.annotations(0, QStringLiteral("/Text")))
            if (pdfString(a.value(QStringLiteral("/NM"))) == c.savedName)
                saved = a;
        ASSERT_FALSE(saved.isEmpty()) << "the saved file still has the note";
        EXPECT_EQ(saved.contains(QStringLiteral("/RC")), !c.text.isEmpty());
        // Although the editor showed the rich text as plain words, these must not be written out
        // as /Contents. The note keeps its rich text if it had one and gains nothing otherwise.
        EXPECT_FALSE(saved.contains(QStringLiteral("/Contents")));
    }
}

TEST_F(AnnotationEditorsTest, RichTextNoteIsCopiedAndEditedWithItsTextAndANewNoteLeftEmptyGoes)
{
    ShownCopy shown(QStringLiteral("foreign.pdf"));
    std::shared_ptr<ZVAnnotationText> note;
    for (const auto& annotation : shown.page()->annotations())
        if (auto found = std::dynamic_pointer_cast<ZVAnnotationText>(annotation);
            found && found->contents().startsWith(QLatin1String("Check the figures")))
            note = found;
    ASSERT_TRUE(note);

    // Copied and pasted, the note takes its text along.
    shown.view->copyToPasteboard(note);
    shown.view->paste(nullptr);
    drainEvents();
    // Pasting selects the new note, which is how the test gets hold of it. The check against
    // `note` rules out that the original is simply still selected.
    const auto pasted = std::dynamic_pointer_cast<ZVAnnotationText>(shown.view->selectedAnn());
    ASSERT_TRUE(pasted && pasted != note);
    EXPECT_EQ(pasted->contents(), QStringLiteral("Check the figures\nbefore Friday"));
    // Ends any editing the paste may have begun, so the double click that follows starts from a
    // view without an editor.
    shown.view->commitEditing();
    drainEvents();

    doubleClick(shown, note);
    ASSERT_TRUE(notePopover(shown));
    QTest::keyClicks(notePopover(shown)->textView(), QStringLiteral(" please"));
    QTest::keyClick(notePopover(shown)->textView(), Qt::Key_Escape);
    drainEvents();
    EXPECT_EQ(note->contents(), QStringLiteral("Check the figures\nbefore Friday please"));

    // A note the user makes and gives no text is still removed when its editor closes.
    zvpdfviewtest::TestDelegate delegate;
    delegate.mode = PDFToolModeText;
    shown.view->setToolModeDelegate(&delegate);
    const QPointF at = shown.view->convertPointFromPage(QPointF(150, 300), shown.page().get());
    sendMouse(shown.view->viewport(), QEvent::MouseButtonPress, at);
    sendMouse(shown.view->viewport(), QEvent::MouseButtonRelease, at);
    drainEvents();
    shown.view->setToolModeDelegate(nullptr);
    // The new note is found through the selection, because the page holds several others.
    // Comparing it with `note` makes sure the click really made one.
    const auto made = std::dynamic_pointer_cast<ZVAnnotationText>(shown.view->selectedAnn());
    ASSERT_TRUE(made && made != note);
    ASSERT_TRUE(notePopover(shown)) << "the new note opens its editor by itself";
    QTest::keyClick(notePopover(shown)->textView(), Qt::Key_Escape);
    drainEvents();
    EXPECT_FALSE(isOnPage(*shown.page(), made));

    shown.view->zvDocument()->setNumberOfChanges(1);
    ASSERT_TRUE(zvtest::saveThroughService(shown.view->zvDocument()));
    const QpdfObjects pdf(shown.path);
    QJsonObject saved;
    for (const QJsonObject& a : pdf.annotations(0, QStringLiteral("/Text")))
        if (pdfString(a.value(QStringLiteral("/NM"))) == QLatin1String("note-rc-1"))
            saved = a;
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(pdfString(saved.value(QStringLiteral("/Contents"))),
              QStringLiteral("Check the figures\nbefore Friday please"));
    // The edit changed the plain text, so the old rich text would contradict it and has to go.
    // Without an edit it stays, as the test before this one checks.
    EXPECT_FALSE(saved.contains(QStringLiteral("/RC"))) << "no rich text that says something else";
    // The three notes of the file and the pasted one; not the new empty one.
    EXPECT_EQ(pdf.annotations(0, QStringLiteral("/Text")).size(), 4u);
}

TEST_F(AnnotationEditorsTest, WithoutAPopoverNotesOpenNoEditor)
{
    // Undoes what the fixture installed, for this test alone; TearDown restores the earlier maker
    // anyway.
    ZVNotePopover::setMaker(nullptr);
    ShownCopy shown(QStringLiteral("notes.pdf"));
    const auto note = firstOf<ZVAnnotationText>(*shown.page());
    ASSERT_TRUE(note);
    shown.view->setSelectedAnn(note);
    shown.view->editSelectedAnnotation();
    // With no editor open there is nothing to commit. The call is made all the same, to show that
    // it neither fails nor takes the note for one left empty.
    shown.view->commitEditing();
    EXPECT_EQ(shown.view->annEditor(), nullptr);
    EXPECT_TRUE(isOnPage(*shown.page(), note)) << "the note is left as it was";
    EXPECT_EQ(note->contents(), QStringLiteral("Remember the milk"));
}

// ---- In a real window ---------------------------------------------------------------------------

// Run by the window-system test entry (QT_QPA_PLATFORM=xcb under xvfb-run): the keys really reach
// the editors, and a click outside the note's popover closes it as the window system delivers it.
TEST_F(AnnotationEditorsTest, RealWindowKeysReachTheEditorsAndAClickElsewhereClosesTheNote)
{
    // The other tests send events straight to widgets and need no real focus. This one depends on
    // focus and activation coming from the window system, so on any other platform it is skipped
    // and not failed.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a window system (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    ShownCopy shown(QStringLiteral("notes.pdf"));
    // Showing and activating a window take effect some time after the calls. Without both waits,
    // the keys could be sent before the view can have the focus.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.view.get()));
    shown.view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shown.view.get()));
    const auto freeText = firstOf<ZVAnnotationFreeText>(*shown.page());
    const auto note = firstOf<ZVAnnotationText>(*shown.page());
    ASSERT_TRUE(freeText && note);

    doubleClick(shown, freeText);
    ZVAnnFreeTextEditor* editor = freeTextEditor(shown);
    ASSERT_TRUE(editor);
    QPlainTextEdit* field = editor->textField();
    // Focus arrives with later events, hence the wait. The keys are then sent to whichever widget
    // has the focus and not to `field` directly, so they reach the annotation only if the editor
    // really took it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" typed"));
    EXPECT_EQ(freeText->contents(), QStringLiteral("Hello box typed"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    drainEvents();
    EXPECT_EQ(shown.view->annEditor(), nullptr);
    // Asks the application this time, since the window is active here. The focus has to return to
    // the view itself, or its keyboard commands would stop working after an edit.
    EXPECT_EQ(QApplication::focusWidget(), shown.view.get());

    doubleClick(shown, note);
    const QPointer<PopoverAnnTextEditor> popover = notePopover(shown);
    ASSERT_TRUE(popover);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == popover->textView(); }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" now"));
    EXPECT_EQ(note->contents(), QStringLiteral("Remember the milk now"));

    const QPoint away = shown.view->convertPointFromPage(QPointF(500, 100), shown.page().get()).toPoint();
    QTest::mouseClick(shown.view->viewport(), Qt::LeftButton, Qt::NoModifier, away);
    // The popover may close some time after the click, so its end is waited for. Either outcome
    // counts, the object deleted or merely hidden, and the event loop turns once more before the
    // view is asked about its editor.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popover || !popover->isShown(); }));
    drainEvents();
    EXPECT_EQ(shown.view->annEditor(), nullptr);
    EXPECT_FALSE(YExtensions::isEditing(*note));
    EXPECT_EQ(note->contents(), QStringLiteral("Remember the milk now"));
    EXPECT_TRUE(isOnPage(*shown.page(), note));
}

} // namespace

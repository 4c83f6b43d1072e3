// Font, line-aspect and colour pickers on the selected annotation of a real document window,
// or on the tool's defaults with nothing selected; changes checked in the saved file.

#include "PickerWindowSupport.h"
#include "QpdfObjects.h"
#include "TestSupport.h"

#include "controls/ZVButton.h"
#include "annotations/ZVSettingsKeys.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "pdfkit/core/PDFAnnotations.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "annotations/ZVFreeTextDrawing.h"
#include "pdfview/ZVAnnFreeTextEditor.h"
#include "pdfview/ZVAnnTextEditor.h"
#include "pdfview/ZVNotePopover.h"
#include "pdfview/ZVPDFView.h"
#include "pickers/AnnColorPicker.h"
#include "pickers/AnnFontPicker.h"
#include "pickers/AnnLineAspectPicker.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "support/ZVColorDefaults.h"

#include <QApplication>
#include <QColorDialog>
#include <QImage>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QTest>

using namespace pickertest;

namespace {

// Every picker is one shared object that outlives a test, so this fixture closes them all before
// the window they hang from is torn down. The usual path is addSelected or setToolMode, then show,
// then clicks on the picker's own controls, then checks on the annotation, the stored defaults and
// the saved file. A selected annotation is what the pickers act on; the tool's defaults count only
// without one.
class AnnotationPickersTest : public PickerWindowTest {
protected:
    // Order matters: the popovers go first, while the window and the button they were shown from
    // still exist, and the base class takes those down last.
    void TearDown() override
    {
        ZVPopoverController::shared<AnnFontPicker>().close();
        ZVPopoverController::shared<AnnLineAspectPicker>().close();
        ZVPopoverController::shared<AnnColorPicker>().close();
        // The colour panel is hidden separately from the popover. The pointer can be null in a
        // test that never opened it, so it is tested first.
        if (QColorDialog* panel = ZVPopoverController::shared<AnnColorPicker>().colorPanel())
            panel->hide();
        PickerWindowTest::TearDown();
    }

    // Opens the shared picker of type T below the fixture's button and returns it. A reference
    // from an earlier call stays good after close, because the next call for the same T gives the
    // same object; many tests rely on that and ignore the second return value.
    template <class T>
    T& show()
    {
        T& picker = ZVPopoverController::shared<T>();
        picker.showPopoverRelativeToRect(std::nullopt, button, PopoverEdge::bottom);
        drainEvents();
        // Read after the events have run, so that whatever opening the popover itself does to the
        // document, such as ending an open editor, is already counted and is not taken for the
        // picker's change.
        changesWhenShown = contents->selectedPDFView()->zvDocument()->numberOfChanges();
        return picker;
    }

    // Looked up afresh at each call, because a test may put another document in contents, as the
    // highlight test does.
    UndoManager* undo() const { return contents->selectedPDFView()->undoManager(); }
    // The document's change count when show last ran. expectOneUndoStep compares against it, so
    // show has to come first.
    qint64 changesWhenShown = 0;

    // The picker's change is one undo step of its own, named as the engine names property edits.
    void expectOneUndoStep(const std::function<void()>& check)
    {
        // Lets pending work finish before the undo stack is read. The check then runs between undo
        // and redo, so it sees the old value, and the caller gets the document back with the
        // change in place.
        drainEvents();
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on
        // without the undo and redo having run.
        ASSERT_TRUE(undo()->canUndo());
        EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Edit Note"));
        EXPECT_GT(contents->selectedPDFView()->zvDocument()->numberOfChanges(), changesWhenShown);
        undo()->undo();
        check();
        undo()->redo();
    }

    // Reads the stored number from the same standard defaults the pickers write to.
    static qint64 setting(const char* key) { return UserDefaults::standard().integer(QString::fromLatin1(key)); }
    static QColor colorSetting(const char* key)
    {
        return YExtensions::colorForKey(UserDefaults::standard(), QString::fromLatin1(key));
    }
    static QJsonArray rgbArray(const QColor& c) { return QJsonArray{c.redF(), c.greenF(), c.blueF()}; }
    // Compares a colour array from the file, components from 0 to 1, with a QColor. The 0.01
    // allowance is wider than one 8-bit step (1/255, about 0.004), so rounding on the way to the
    // file passes. A missing key gives an empty array and stops at the size check, before any
    // element is read.
    static void expectColor(const QJsonValue& value, const QColor& expected)
    {
        const QJsonArray array = value.toArray();
        ASSERT_EQ(array.size(), 3) << "colour array";
        EXPECT_NEAR(array[0].toDouble(), expected.redF(), 0.01);
        EXPECT_NEAR(array[1].toDouble(), expected.greenF(), 0.01);
        EXPECT_NEAR(array[2].toDouble(), expected.blueF(), 0.01);
    }
};

// ---- Line aspect ----------------------------------------------------------------------------------

TEST_F(AnnotationPickersTest, LineAspectChangesTheSelectedCircleAndReachesTheFile)
{
    const auto circle = addSelected(QStringLiteral("Circle"));
    // A width between two buttons: button i stands for a width of i + 1, and 2.6 is cut down to 2,
    // hence index 1 below. Rounding would give 3 and index 2.
    circle->border()->setLineWidth(2.6);
    drainEvents();
    AnnLineAspectPicker& picker = show<AnnLineAspectPicker>();
    EXPECT_EQ(picker.widthIndex(), 1);
    // A circle has no line ends, so the arrow controls are shown but disabled.
    EXPECT_FALSE(picker.arrowLabel()->isEnabled());
    EXPECT_FALSE(picker.arrowButtons()[1]->isEnabled());

    // Index 6 gives a width of 7.
    picker.widthButtons()[6]->click();
    EXPECT_DOUBLE_EQ(circle->border()->lineWidth(), 7.0);
    // Undo must bring back the exact 2.6, not the 2 that the marked button stood for.
    expectOneUndoStep([&] { EXPECT_DOUBLE_EQ(circle->border()->lineWidth(), 2.6); });
    EXPECT_DOUBLE_EQ(circle->border()->lineWidth(), 7.0);

    picker.typeButtons()[1]->click();
    EXPECT_EQ(circle->border()->style(), kPDFBorderStyleDashed);
    // Clicking the marked button again keeps it marked.
    picker.typeButtons()[1]->click();
    EXPECT_TRUE(picker.typeButtons()[1]->isChecked());
    EXPECT_FALSE(picker.typeButtons()[0]->isChecked());
    EXPECT_EQ(picker.typeIndex(), 1);
    drainEvents();

    ASSERT_TRUE(save());
    const QJsonObject saved = savedAnnotation(QStringLiteral("/Circle"));
    // In the file the border is the /BS dictionary: /W is the width and /S the style, where /D
    // means dashed.
    const QJsonObject bs = saved.value("/BS").toObject();
    EXPECT_EQ(bs.value("/W").toDouble(), 7);
    EXPECT_EQ(bs.value("/S").toString(), QStringLiteral("/D"));
}

TEST_F(AnnotationPickersTest, LineAspectSetsTheArrowsOfASelectedLine)
{
    const auto annotation = addSelected(QStringLiteral("Line"));
    auto* line = dynamic_cast<PDFAnnotationLine*>(annotation.get());
    ASSERT_TRUE(line);
    // An uneven pair, a circle at the start and nothing at the end, is the combination that
    // arrowIndex reports as 3.
    line->setStartLineStyle(kPDFLineStyleCircle);
    line->setEndLineStyle(kPDFLineStyleNone);
    drainEvents();
    AnnLineAspectPicker& picker = show<AnnLineAspectPicker>();
    EXPECT_TRUE(picker.arrowLabel()->isEnabled());
    EXPECT_EQ(picker.arrowIndex(), 3);

    picker.arrowButtons()[1]->click();
    // Arrow button 1 sets both ends at once, so the end that had no arrow gets one too.
    EXPECT_EQ(line->startLineStyle(), kPDFLineStyleOpenArrow);
    EXPECT_EQ(line->endLineStyle(), kPDFLineStyleOpenArrow);
    expectOneUndoStep([&] { EXPECT_EQ(line->startLineStyle(), kPDFLineStyleCircle); });

    ASSERT_TRUE(save());
    const QJsonObject saved = savedAnnotation(QStringLiteral("/Line"));
    // /LE lists the start style first, then the end style.
    EXPECT_EQ(saved.value("/LE").toArray(), (QJsonArray{"/OpenArrow", "/OpenArrow"}));

    // Outside the grid's table: changes nothing.
    picker.arrowTypeDidChange(7);
    picker.lineTypeDidChange(4);
    EXPECT_EQ(line->startLineStyle(), kPDFLineStyleOpenArrow);
    // A line may have no border object at all. That counts as solid here, so 0 stands in for the
    // missing style.
    EXPECT_EQ(line->border() ? int(line->border()->style()) : 0, int(kPDFBorderStyleSolid));
}

TEST_F(AnnotationPickersTest, LineAspectWithNothingSelectedStoresTheToolsDefaults)
{
    // With no selection the tool mode decides which defaults the picker shows and writes, and
    // whether its arrow controls are enabled.
    contents->setToolMode(PDFToolModeLine);
    AnnLineAspectPicker& picker = show<AnnLineAspectPicker>();
    EXPECT_TRUE(picker.arrowLabel()->isEnabled());
    EXPECT_EQ(picker.arrowIndex(), 2);
    EXPECT_EQ(picker.widthIndex(), 2);

    picker.widthButtons()[4]->click();
    picker.arrowButtons()[1]->click();
    // The two settings are stored differently: the width as the width itself, so index 4 becomes
    // 5, and the arrow type as the plain button index, so 1 stays 1.
    EXPECT_EQ(setting(ZVAnnLineLineWidthKey), 5);
    EXPECT_EQ(setting(ZVAnnLineArrowTypeKey), 1);
    picker.close();

    // The next line the tool makes has them.
    const auto page = view->document()->pageAtIndex(0);
    // Made through the view, the way the tool makes one, so the line takes its look from the
    // defaults just stored and not from the picker, which is closed by now.
    const auto made = view->addAnnotationWithType(QStringLiteral("Line"), page, QRectF(50, 50, 100, 100));
    auto* line = dynamic_cast<PDFAnnotationLine*>(made.get());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->startLineStyle(), kPDFLineStyleOpenArrow);
    EXPECT_EQ(line->endLineStyle(), kPDFLineStyleOpenArrow);
    ASSERT_TRUE(line->border());
    EXPECT_DOUBLE_EQ(line->border()->lineWidth(), 5.0);

    // The ink tool has a width only; the select tool nothing.
    view->setSelectedAnn(nullptr);
    // The selection was cleared first because a selected line would take precedence, and the
    // clicks below would change it instead of the ink defaults.
    contents->setToolMode(PDFToolModeInk);
    show<AnnLineAspectPicker>();
    EXPECT_FALSE(picker.arrowLabel()->isEnabled());
    picker.widthButtons()[7]->click();
    picker.typeButtons()[1]->click();
    // Index 7 is stored as 8, under the ink tool's own key; the line tool's 5 is checked again
    // further down.
    EXPECT_EQ(setting(ZVAnnInkLineWidthKey), 8);
    contents->setToolMode(PDFToolModeSelect);
    show<AnnLineAspectPicker>();
    // With no annotation and no drawing tool the picker falls back to index 2. Clicking a width
    // then must leave both stored values, 8 for ink and 5 for lines, as they were.
    EXPECT_EQ(picker.widthIndex(), 2);
    picker.widthButtons()[0]->click();
    EXPECT_EQ(setting(ZVAnnInkLineWidthKey), 8);
    EXPECT_EQ(setting(ZVAnnLineLineWidthKey), 5);
}

// The keyboard goes through the grids as they are drawn: Up and Down along one column, and Left
// and Right across to the other, to the button most level with the focused one.
TEST_F(AnnotationPickersTest, LineAspectArrowKeysGoAlongAColumnAndAcross)
{
    contents->setToolMode(PDFToolModeLine);
    AnnLineAspectPicker& picker = show<AnnLineAspectPicker>();
    // The three lambdas return plain QWidget pointers so that buttons from different grids can
    // stand in one list of steps and be compared with the focus widget.
    const auto width = [&](int i) -> QWidget* { return picker.widthButtons()[i]; };
    const auto type = [&](int i) -> QWidget* { return picker.typeButtons()[i]; };
    const auto arrow = [&](int i) -> QWidget* { return picker.arrowButtons()[i]; };
    // The walk below starts from this button, so a wrong start ends the test here instead of
    // failing at every later step.
    ASSERT_EQ(QApplication::focusWidget(), width(2)) << "the width in force has the focus";

    // Each key goes to whatever has the focus at that moment, not to a fixed widget, so every step
    // depends on the one before. The message gives the step number and the accessible name of the
    // button actually reached.
    const auto walk = [](const std::vector<std::pair<Qt::Key, QWidget*>>& steps) {
        for (size_t i = 0; i < steps.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), steps[i].first);
            EXPECT_EQ(QApplication::focusWidget(), steps[i].second)
                << "step " << i << ": " << qPrintable(QApplication::focusWidget()->accessibleName());
        }
    };
    // Where the same target appears twice running, the second key had nowhere to go and the focus
    // stayed. The type grid sits above the arrow grid in one column, so Up from arrow 0 reaches
    // type 1, then type 0, and stops there.
    walk({{Qt::Key_Down, width(3)},
          {Qt::Key_Down, width(4)},
          {Qt::Key_Up, width(3)},
          {Qt::Key_Down, width(4)},
          // Across to the nearest in line of the other column's buttons (5 pt lies between the
          // type and the arrow grids, nearer the arrows).
          {Qt::Key_Right, arrow(0)},
          {Qt::Key_Right, arrow(0)},
          {Qt::Key_Up, type(1)},
          {Qt::Key_Up, type(0)},
          {Qt::Key_Up, type(0)},
          {Qt::Key_Left, width(0)},
          {Qt::Key_Left, width(0)},
          {Qt::Key_Up, width(0)}});
    // Nine presses lead from width 0 to width 9. The other three show that Down neither wraps
    // round to the top nor jumps to the other column.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), width(9)) << "Down stops at the column's end";
    // Width 9 is level with the last arrow button, where Down has nothing further to reach.
    walk({{Qt::Key_Right, arrow(3)}, {Qt::Key_Down, arrow(3)}, {Qt::Key_Up, arrow(2)}});
    picker.close();

    // The ink tool has no arrows: they are passed over.
    contents->setToolMode(PDFToolModeInk);
    show<AnnLineAspectPicker>();
    // Focus is set by hand on the lowest width. Its level neighbour would be arrow 3, but with the
    // arrows disabled Right lands on type 1, the lowest enabled button of that column, and Left
    // from there goes to width 1, which is level with it.
    width(9)->setFocus();
    walk({{Qt::Key_Right, type(1)}, {Qt::Key_Down, type(1)}, {Qt::Key_Left, width(1)}});
}

// The circle stays selected in its own tab while the new tab is in front. A picker that looked for
// the last document instead of the current tab would change it, and one that fell back to the tool
// would write defaults; neither may happen.
TEST_F(AnnotationPickersTest, AnnotationPickersShownFromAStartTabChangeNothing)
{
    const auto circle = addSelected(QStringLiteral("Circle"));
    // Kept for comparison at the end, after all three pickers have been used.
    const QColor stroke = circle->color();
    const qreal width = circle->border()->lineWidth();
    window->openNewTab();
    const UserDefaults& defaults = UserDefaults::standard();

    AnnFontPicker& font = show<AnnFontPicker>();
    font.fontSizeComboBox()->setEditText(QStringLiteral("30"));
    // Setting the text alone commits nothing; emitting returnPressed stands for the user pressing
    // Return in the size box.
    emit font.fontSizeComboBox()->lineEdit()->returnPressed();
    font.selectFontNameItem(QStringLiteral("Courier"));
    font.onFontNameChosen(font.fontNamePopupButton()->findText(QStringLiteral("Courier")));
    // Asks whether a value was stored at all. Reading the setting could give a default and would
    // not show whether the picker had written it.
    EXPECT_FALSE(defaults.hasStoredValue(QString::fromLatin1(ZVAnnFreeTextFontSizeKey)));
    EXPECT_FALSE(defaults.hasStoredValue(QString::fromLatin1(ZVAnnFreeTextFontNameKey)));

    AnnLineAspectPicker& lineAspect = show<AnnLineAspectPicker>();
    lineAspect.widthButtons()[8]->click();
    AnnColorPicker& colour = show<AnnColorPicker>();
    colour.paletteButton(2)->click();
    EXPECT_EQ(circle->color(), stroke);
    EXPECT_DOUBLE_EQ(circle->border()->lineWidth(), width);
}

// ---- Font ------------------------------------------------------------------------------------------

TEST_F(AnnotationPickersTest, FontPickerSetsTheSelectedFreeTextsFontAndReachesTheFile)
{
    const auto annotation = addSelected(QStringLiteral("FreeText"));
    auto* freeText = dynamic_cast<PDFAnnotationFreeText*>(annotation.get());
    ASSERT_TRUE(freeText);
    QFont start(QStringLiteral("Helvetica"));
    // A fractional size and a bold face, so the test can tell what the picker shows from what the
    // annotation holds: the box below shows 14, cut down and not rounded to 15.
    start.setPointSizeF(14.7);
    start.setBold(true);
    freeText->setFont(start);
    drainEvents();

    AnnFontPicker& picker = show<AnnFontPicker>();
    EXPECT_EQ(picker.selectedFamily(), QStringLiteral("Helvetica"));
    EXPECT_EQ(picker.fontSizeComboBox()->currentText(), QStringLiteral("14"));
    EXPECT_EQ(picker.selectedStyle(), ZVFontStyle::bold);

    // A typed size applies on Return; sizes that are not whole or out of range do nothing.
    for (const char* refused : {"20.5", "abc", "0", "5000"}) {
        picker.fontSizeComboBox()->setEditText(QString::fromLatin1(refused));
        emit picker.fontSizeComboBox()->lineEdit()->returnPressed();
        // The size must still be 14.7. A picker that wrote its displayed 14 back after refusing
        // the text would fail here.
        EXPECT_DOUBLE_EQ(freeText->font().pointSizeF(), 14.7) << refused;
    }
    picker.fontSizeComboBox()->setEditText(QStringLiteral("20"));
    emit picker.fontSizeComboBox()->lineEdit()->returnPressed();
    EXPECT_DOUBLE_EQ(freeText->font().pointSizeF(), 20.0);
    // A new size keeps the bold face; only the choice of a family, further down, resets it.
    EXPECT_TRUE(freeText->font().bold());
    expectOneUndoStep([&] { EXPECT_DOUBLE_EQ(freeText->font().pointSizeF(), 14.7); });

    // Choosing a family from the menu gives its plain face.
    picker.selectFontNameItem(QStringLiteral("Courier"));
    // Counted after selectFontNameItem, so the comparison covers onFontNameChosen alone, which
    // must not list the family a second time.
    const int recent = picker.recentFamilyCount();
    picker.onFontNameChosen(picker.fontNamePopupButton()->findText(QStringLiteral("Courier")));
    EXPECT_EQ(picker.recentFamilyCount(), recent);
    EXPECT_EQ(freeText->font().family(), QStringLiteral("Courier"));
    EXPECT_FALSE(freeText->font().bold());
    // The family change drops the bold face but keeps the size set just before.
    EXPECT_DOUBLE_EQ(freeText->font().pointSizeF(), 20.0);

    // The entry is found by its style value, so the test does not depend on the menu's wording or
    // order.
    picker.onFontStyleChosen(picker.fontStylePopupButton()->findData(int(ZVFontStyle::italic)));
    EXPECT_TRUE(freeText->font().italic());
    drainEvents();

    ASSERT_TRUE(save());
    const QJsonObject saved = savedAnnotation(QStringLiteral("/FreeText"));
    const QString da = saved.value("/DA").toString();
    // In /DA the size stands just before the Tf operator. The space in front of 20 keeps a number
    // such as 120 from matching. The family is looked for in /DS instead.
    EXPECT_TRUE(da.contains(QStringLiteral(" 20 Tf"))) << da.toStdString();
    EXPECT_TRUE(saved.value("/DS").toString().contains(QStringLiteral("Courier")))
        << saved.value("/DS").toString().toStdString();
}

TEST_F(AnnotationPickersTest, AFamilyTheSystemLacksStaysNamedAfterThePickerShowedIt)
{
    const auto annotation = addSelected(QStringLiteral("FreeText"));
    auto* freeText = dynamic_cast<PDFAnnotationFreeText*>(annotation.get());
    ASSERT_TRUE(freeText);
    // A family that is not installed is drawn with a substitute. The picker must show the name
    // asked for, and showing it must not write the substitute into the annotation.
    QFont missing(QStringLiteral("Zelvado Missing Sans"));
    missing.setPointSizeF(11);
    freeText->setFont(missing);
    drainEvents();

    AnnFontPicker& picker = show<AnnFontPicker>();
    EXPECT_EQ(picker.selectedFamily(), QStringLiteral("Zelvado Missing Sans"));
    EXPECT_EQ(picker.fontNamePopupButton()->currentText(), QStringLiteral("Zelvado Missing Sans"));
    picker.close();
    drainEvents();
    // Nothing was chosen in the picker, so opening and closing it must leave the font as it was,
    // both here and in the saved /DS.
    EXPECT_EQ(freeText->font().family(), QStringLiteral("Zelvado Missing Sans"));

    ASSERT_TRUE(save());
    const QJsonObject saved = savedAnnotation(QStringLiteral("/FreeText"));
    EXPECT_TRUE(saved.value("/DS").toString().contains(QStringLiteral("Zelvado Missing Sans")))
        << saved.value("/DS").toString().toStdString();
}

// A box whose words fit on one line gets bolder, larger or wider letters: it grows to show all of
// its words again, as typing grows it, and other readers show the last word too.
TEST_F(AnnotationPickersTest, FontPickerRefitsTheSelectedBoxToItsText)
{
    // One way of making the text need more room: the name labels failures, and choose works the
    // picker's controls as a user would.
    struct Change {
        const char* name;
        std::function<void(AnnFontPicker&)> choose;
    };
    const std::vector<Change> changes{
        {"bold",
         [](AnnFontPicker& picker) {
             picker.onFontStyleChosen(picker.fontStylePopupButton()->findData(int(ZVFontStyle::bold)));
         }},
        {"larger",
         [](AnnFontPicker& picker) {
             picker.fontSizeComboBox()->setEditText(QStringLiteral("16"));
             emit picker.fontSizeComboBox()->lineEdit()->returnPressed();
         }},
        {"wider family",
         [](AnnFontPicker& picker) {
             picker.selectFontNameItem(QStringLiteral("Courier"));
             picker.onFontNameChosen(picker.fontNamePopupButton()->findText(QStringLiteral("Courier")));
         }},
    };
    const QString words = QStringLiteral("Styled Bold words");
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        ZVPDFView* pdfView = contents->selectedPDFView();
        // A box just wide enough for the words on one line in plain 12-point Helvetica.
        ZVFreeTextStyle plain;
        // Every round starts from this same style, so each change is measured against the plain
        // font and not on top of the previous one.
        plain.font = QFont(QStringLiteral("Helvetica"));
        plain.font.setPointSizeF(12);
        // At a width of 1000 the words cannot wrap, so this is the height of a single line.
        const qreal oneLine = ZVFreeTextNeededHeight(1000, words, plain);
        // Widens the box a point at a time until the words need no more than one line. The limit
        // of 400 ends the search even if they never fit.
        qreal width = 40;
        while (width < 400 && ZVFreeTextNeededHeight(width, words, plain) > oneLine)
            ++width;
        // One point of slack keeps the plain text from wrapping, yet leaves too little room for
        // any of the three changes. The rectangle's y is its bottom edge, as page coordinates run
        // upwards.
        const QRectF start(100, 400, width + 1, oneLine);
        const auto annotation = addSelected(QStringLiteral("FreeText"), start);
        auto* freeText = dynamic_cast<PDFAnnotationFreeText*>(annotation.get());
        ASSERT_TRUE(freeText);
        // Without a border the text has the measured width to itself, and no border line adds dark
        // pixels to the count below.
        freeText->setBorder(std::shared_ptr<PDFBorder>());
        freeText->setFont(plain.font);
        // Black, so that the brightness test on the rendered page finds the letters.
        freeText->setFontColor(Qt::black);
        auto* editor = dynamic_cast<ZVAnnFreeTextEditor*>(pdfView->annEditor().get());
        ASSERT_TRUE(editor) << "a new box is edited at once";
        // The words are typed into the live editor and Escape ends the editing, so the box has
        // gone through the ordinary fitting before the picker is used.
        QTest::keyClicks(editor->textField(), words);
        QTest::keyClick(editor->textField(), Qt::Key_Escape);
        drainEvents();
        ASSERT_EQ(freeText->contents(), words);
        // A precondition: if typing had already grown the box, the growth measured below would not
        // come from the picker.
        ASSERT_EQ(freeText->bounds(), start) << "the words fit on one line";

        AnnFontPicker& picker = show<AnnFontPicker>();
        change.choose(picker);
        const QRectF refitted = freeText->bounds();
        // More than 8 points of growth is too much for a slightly taller single line and little
        // enough for a second line at 12 points.
        EXPECT_GT(refitted.height(), start.height() + 8) << "a second line for the last word";
        // With y at the bottom, growing downwards lowers y and adds to the height, so their sum,
        // the top edge, has to stay equal.
        EXPECT_DOUBLE_EQ(refitted.y() + refitted.height(), start.y() + start.height()) << "its top edge stays";
        EXPECT_DOUBLE_EQ(refitted.width(), start.width());
        expectOneUndoStep([&] { EXPECT_EQ(freeText->bounds(), start) << "the font and the growth undo together"; });
        EXPECT_EQ(freeText->bounds(), refitted);
        picker.close();
        drainEvents();

        ASSERT_TRUE(save());
        const QJsonArray rect = savedAnnotation(QStringLiteral("/FreeText")).value("/Rect").toArray();
        ASSERT_EQ(rect.size(), 4);
        // /Rect holds left, bottom, right and top in that order: element 1 is the lowered bottom
        // edge and element 3 the unchanged top.
        EXPECT_NEAR(rect[1].toDouble(), refitted.y(), 0.01);
        EXPECT_NEAR(rect[3].toDouble(), start.y() + start.height(), 0.01);
        // Poppler draws the second line inside the box.
        const QString stem = folder() + QStringLiteral("/render");
        // At 144 dots per inch one point is two pixels, which is where the factor 2 in the pixel
        // loops comes from.
        ASSERT_EQ(zvtest::runTool(QStringLiteral("pdftoppm"),
                                  {"-r", "144", "-f", "1", "-l", "1", "-singlefile", "-png", path, stem}),
                  0);
        // If the picture cannot be loaded it is null, no pixel in it is valid, the dark count
        // stays 0 and the check after the loops fails.
        const QImage image = QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
        int dark = 0;
        // Scans only the strip gained below the old bottom edge. Image rows run downwards from the
        // top of a page 792 points high, so the old edge at y = 400 is row (792 - 400) * 2 = 784,
        // and the scan goes from there to the new bottom edge.
        for (int y = int((792 - start.y()) * 2); y < int((792 - refitted.y()) * 2); ++y)
            for (int x = int(refitted.left() * 2); x < int(refitted.right() * 2); ++x)
                dark += image.valid(x, y) && qGray(image.pixel(x, y)) < 110 ? 1 : 0;
        EXPECT_GT(dark, 20) << "the last word shows below the first line";

        // Removed so that the next round's savedAnnotation finds its own box and not this one.
        pdfView->removeAnnotation(annotation);
        drainEvents();
    }
}

// The font picker falls back to the free text defaults whatever the tool is; the ink tool is
// chosen here to show that.
TEST_F(AnnotationPickersTest, FontPickerWithNothingSelectedStoresTheFreeTextDefaults)
{
    contents->setToolMode(PDFToolModeInk);
    AnnFontPicker& picker = show<AnnFontPicker>();
    EXPECT_EQ(picker.selectedFamily(), QStringLiteral("Helvetica"));
    EXPECT_EQ(picker.fontSizeComboBox()->currentText(), QStringLiteral("12"));
    EXPECT_EQ(picker.selectedStyle(), ZVFontStyle::regular);

    picker.fontSizeComboBox()->setEditText(QStringLiteral("18"));
    emit picker.fontSizeComboBox()->lineEdit()->returnPressed();
    picker.selectFontNameItem(QStringLiteral("Courier"));
    picker.onFontNameChosen(picker.fontNamePopupButton()->findText(QStringLiteral("Courier")));
    picker.onFontStyleChosen(picker.fontStylePopupButton()->findData(int(ZVFontStyle::bold)));
    const UserDefaults& defaults = UserDefaults::standard();
    // The family and the size are stored under separate keys, so choosing Courier after typing 18
    // must leave the 18 alone.
    EXPECT_EQ(defaults.string(QString::fromLatin1(ZVAnnFreeTextFontNameKey)), QStringLiteral("Courier"));
    EXPECT_EQ(defaults.integer(QString::fromLatin1(ZVAnnFreeTextFontSizeKey)), 18);

    // The family list fills in over the following turns of the main loop.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return picker.fontNamePopupButton()->count() > picker.recentFamilyCount() + 1; }, 5000));

    // The next free text gets them.
    picker.close();
    // Made with the picker closed, so its font can only come from the stored defaults.
    const auto made = view->addAnnotationWithType(QStringLiteral("FreeText"), view->document()->pageAtIndex(0),
                                                  QRectF(50, 50, 100, 40));
    auto* freeText = dynamic_cast<PDFAnnotationFreeText*>(made.get());
    ASSERT_TRUE(freeText);
    EXPECT_EQ(freeText->font().family(), QStringLiteral("Courier"));
    EXPECT_DOUBLE_EQ(freeText->font().pointSizeF(), 18.0);
}

// ---- Colour ----------------------------------------------------------------------------------------

TEST_F(AnnotationPickersTest, ColourPickerShowsWithoutWritingAndColoursTheSelectedCircle)
{
    const auto annotation = addSelected(QStringLiteral("Circle"));
    auto* circle = dynamic_cast<PDFAnnotationCircle*>(annotation.get());
    ASSERT_TRUE(circle);
    // An invalid QColor means no fill. The test can then tell whether merely showing the picker
    // writes a colour in its place.
    circle->setInteriorColor(QColor());
    drainEvents();
    // Creating the circle may already have left something to undo, so the state is recorded and
    // compared later instead of being expected empty.
    const bool couldUndo = undo()->canUndo();
    const QString undoName = undo()->undoActionName();
    const QColor stroke = circle->color();

    AnnColorPicker& picker = show<AnnColorPicker>();
    // A circle has both a stroke and a fill, so the picker shows two columns and takes its wider
    // width.
    EXPECT_TRUE(picker.isDouble());
    EXPECT_EQ(picker.leftLabelTextField()->text(), QStringLiteral("STROKE"));
    EXPECT_EQ(picker.rightLabelTextField()->text(), QStringLiteral("FILL"));
    EXPECT_EQ(picker.view()->width(), AnnColorPicker::kDoubleWidth);
    picker.close();
    drainEvents();
    // Opening and closing wrote nothing.
    EXPECT_FALSE(circle->interiorColor().isValid());
    EXPECT_EQ(circle->color(), stroke);
    EXPECT_EQ(undo()->canUndo(), couldUndo);
    EXPECT_EQ(undo()->undoActionName(), undoName);

    show<AnnColorPicker>();
    // Numbers from 100 up belong to the right-hand column: 103 is palette entry 3 applied to the
    // fill, while plain 7 below is entry 7 applied to the stroke.
    picker.paletteButton(103)->click();
    const QColor yellow = AnnColorPicker::palette()[3].color;
    EXPECT_EQ(circle->interiorColor(), yellow);
    // Undo has to return to no fill at all, not to some default colour.
    expectOneUndoStep([&] { EXPECT_FALSE(circle->interiorColor().isValid()); });
    picker.paletteButton(7)->click();
    const QColor pink = AnnColorPicker::palette()[7].color;
    EXPECT_EQ(circle->color(), pink);
    drainEvents();

    ASSERT_TRUE(save());
    const QJsonObject saved = savedAnnotation(QStringLiteral("/Circle"));
    // /C holds the stroke colour and /IC the fill, so a mix-up of the two columns would show here.
    expectColor(saved.value("/C"), pink);
    expectColor(saved.value("/IC"), yellow);
}

// Recolouring another program's highlight changes its colour and nothing else: its opacity,
// border, missing /Contents, name, subject and keys of its own are as that program wrote them.
TEST_F(AnnotationPickersTest, RecolouringAnotherProgramsHighlightKeepsEveryOtherKey)
{
    // Replaces the fixture's own document; path, contents and view are all pointed at the copy,
    // since the later steps work through them.
    path = copyFixture(QStringLiteral("foreign-markup.pdf"), QStringLiteral("foreign-markup.pdf"));
    const annottest::QpdfObjects before(path);
    const auto written = before.annotations(0, QStringLiteral("/Highlight"));
    ASSERT_EQ(written.size(), 1u);
    // Read from the file before the application opens it, so this is the other program's own
    // writing and serves as the yardstick after saving.
    const QJsonObject original = before.canonical(written.front()).toObject();
    ASSERT_FALSE(original.contains("/Contents"));

    contents = window->openPDFDocumentWithURL(QUrl::fromLocalFile(path), true, true);
    ASSERT_TRUE(contents);
    view = contents->primaryPDFView();
    // The document arrives some time after the open call returns, so the test waits for it, at
    // most ten seconds, before using its pages.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->document() != nullptr; }, 10000));
    contents->setSelectedPDFView(view);
    std::shared_ptr<PDFAnnotation> highlight;
    for (const auto& a : view->document()->pageAtIndex(0)->annotations())
        if (a->type() == QStringLiteral("Highlight"))
            highlight = a;
    ASSERT_TRUE(highlight);
    view->setSelectedAnn(highlight);
    drainEvents();

    AnnColorPicker& picker = show<AnnColorPicker>();
    picker.paletteButton(4)->click();
    const QColor green = AnnColorPicker::palette()[4].color;
    // rgb() leaves the opacity out, so the colour is compared here and the alpha by itself on the
    // next line, where 0.4 * 255 gives 102.
    EXPECT_EQ(highlight->color().rgb(), green.rgb());
    EXPECT_EQ(highlight->color().alpha(), qRound(0.4 * 255)) << "a swatch picks the hue, not the opacity";
    drainEvents();
    ASSERT_TRUE(save());

    const QJsonObject saved = savedAnnotation(QStringLiteral("/Highlight"));
    expectColor(saved.value("/C"), green);
    // Compares the raw values key by key. A key absent from both files compares equal, so the test
    // is about what changed, not about which keys are there.
    for (const char* key : {"/CA", "/Border", "/QuadPoints", "/NM", "/Subj", "/T", "/F", "/ExtraKey"})
        EXPECT_EQ(saved.value(key), original.value(key)) << key;
    EXPECT_FALSE(saved.contains("/Contents")) << "the covered words are no text of the highlight's own";
    EXPECT_FALSE(saved.contains("/BS")) << "the border stays as the other program wrote it";
}

TEST_F(AnnotationPickersTest, ColourPickerLeavesANoteAsItIsUntilAColourIsChosen)
{
    // A new note opens its popover; the user types, then turns to the picker, which closes the
    // popover and keeps the note, with its text, selected.
    const auto note = addSelected(QStringLiteral("Text"), QRectF(100, 100, 0, 0));
    // The cast yields null if no editor is open or it is of another kind, so the assertion below
    // covers both before the popover is used.
    auto* editor = dynamic_cast<ZVAnnTextEditor*>(view->annEditor().get());
    ASSERT_TRUE(editor && editor->popover());
    editor->popover()->noteTextView()->setPlainText(QStringLiteral("Call back"));
    // Taken before the picker opens, because opening ends the editor and could itself be what
    // alters the colour.
    const QColor before = note->color();
    AnnColorPicker& picker = show<AnnColorPicker>();
    EXPECT_FALSE(view->annEditor());
    EXPECT_EQ(view->selectedAnn(), note);
    EXPECT_EQ(note->contents(), QStringLiteral("Call back"));
    // A note has one colour, so the picker shows a single column, under another label and at its
    // narrower width.
    EXPECT_FALSE(picker.isDouble());
    EXPECT_EQ(picker.view()->width(), AnnColorPicker::kSingleWidth);
    EXPECT_EQ(picker.leftLabelTextField()->text(), QStringLiteral("COLOR"));
    picker.close();
    drainEvents();
    EXPECT_EQ(note->color(), before);

    // The first colour is never made clear.
    show<AnnColorPicker>();
    EXPECT_FALSE(picker.paletteButton(0)->isEnabled());
    // Calls the handler directly, since a click on a disabled button would never reach it. The
    // handler has to refuse the clear colour on its own.
    picker.onColorButtonClicked(0);
    EXPECT_EQ(note->color(), before);
    picker.paletteButton(4)->click();
    EXPECT_EQ(note->color(), AnnColorPicker::palette()[4].color);
}

TEST_F(AnnotationPickersTest, ANewNoteLeftEmptyGoesWhenThePickerOpensAndIsNotRecoloured)
{
    // Turning to the picker is working elsewhere: the empty note goes, as it would at any other
    // click, and the picker has no note to apply its colour to.
    const auto note = addSelected(QStringLiteral("Text"), QRectF(100, 100, 0, 0));
    // Nothing is typed into this editor. That is the only difference from the test before, where
    // the note had text and survived.
    ASSERT_TRUE(view->annEditor());
    const QColor before = note->color();
    AnnColorPicker& picker = show<AnnColorPicker>();
    EXPECT_FALSE(view->annEditor());
    // A null page shows that the note was taken out of the document. The test's own shared pointer
    // keeps the object alive, so its page and colour can still be read.
    EXPECT_EQ(note->page(), nullptr);
    EXPECT_FALSE(view->selectedAnn());
    picker.paletteButton(4)->click();
    EXPECT_EQ(note->color(), before);
}

TEST_F(AnnotationPickersTest, ColourPickerWithNothingSelectedStoresTheToolsColours)
{
    contents->setToolMode(PDFToolModeInk);
    AnnColorPicker& picker = show<AnnColorPicker>();
    EXPECT_FALSE(picker.isDouble());
    picker.paletteButton(4)->click();
    // The expected colour is given in numbers instead of being taken from the palette, so a change
    // to palette entry 4 is noticed as well.
    EXPECT_EQ(colorSetting(ZVAnnInkColorKey).rgb(), QColor(188, 246, 73).rgb());

    contents->setToolMode(PDFToolModeSquare);
    show<AnnColorPicker>();
    EXPECT_TRUE(picker.isDouble());
    // 101 is entry 1 of the right-hand column, which for the square tool is the interior colour.
    picker.paletteButton(101)->click();
    EXPECT_EQ(colorSetting(ZVAnnSquareInteriorColorKey).rgb(), AnnColorPicker::palette()[1].color.rgb());

    // A tool without colours stores nothing.
    contents->setToolMode(PDFToolModeText);
    show<AnnColorPicker>();
    // With nothing to read a colour from, the left colour falls back to red.
    EXPECT_EQ(picker.leftColor(), QColor(Qt::red));
    // The ink colour was written earlier in this test. Comparing it after the click shows that the
    // picker does not go on writing to a tool it served before.
    const QColor ink = colorSetting(ZVAnnInkColorKey);
    picker.paletteButton(10)->click();
    EXPECT_EQ(colorSetting(ZVAnnInkColorKey), ink);

    // The next square the tool makes is filled with the stored colour.
    picker.close();
    const auto made = view->addAnnotationWithType(QStringLiteral("Square"), view->document()->pageAtIndex(0),
                                                  QRectF(50, 50, 100, 40));
    auto* square = dynamic_cast<PDFAnnotationSquare*>(made.get());
    ASSERT_TRUE(square);
    EXPECT_EQ(square->interiorColor().rgb(), AnnColorPicker::palette()[1].color.rgb());
}

TEST_F(AnnotationPickersTest, ColourPanelAppliesToWhatItWasOpenedForOnly)
{
    const auto annotation = addSelected(QStringLiteral("Circle"));
    auto* circle = dynamic_cast<PDFAnnotationCircle*>(annotation.get());
    AnnColorPicker& picker = show<AnnColorPicker>();
    // Button 1 opens the panel for the right-hand colour, the fill, which is why the checks below
    // read interiorColor.
    picker.moreButton(1)->click();
    QColorDialog* panel = picker.colorPanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    // The dialog reports each new current colour as it is set, so the circle follows at once,
    // without the dialog being accepted.
    panel->setCurrentColor(QColor(10, 20, 30));
    EXPECT_EQ(circle->interiorColor().rgb(), QColor(10, 20, 30).rgb());
    // A second colour shows that the panel stays tied to the circle after its first change.
    panel->setCurrentColor(QColor(40, 50, 60));
    EXPECT_EQ(circle->interiorColor().rgb(), QColor(40, 50, 60).rgb());

    // Once the circle is no longer selected, the panel changes nothing.
    view->setSelectedAnn(nullptr);
    contents->setToolMode(PDFToolModeSquare);
    // Read after the switch to the square tool, whose fill is where a colour would go if the panel
    // followed the current state instead of the circle it was opened for.
    const QColor fill = colorSetting(ZVAnnSquareInteriorColorKey);
    panel->setCurrentColor(QColor(70, 80, 90));
    EXPECT_EQ(circle->interiorColor().rgb(), QColor(40, 50, 60).rgb());
    EXPECT_EQ(colorSetting(ZVAnnSquareInteriorColorKey), fill);
    // The refused change also leaves the panel hidden, so the user is not left with one that no
    // longer does anything.
    EXPECT_FALSE(panel->isVisible());
}

} // namespace

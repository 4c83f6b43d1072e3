/*
 * Checks how text fields take their colour from the current theme and their label level, how an
 * edit field swaps its own colour for the theme's while it has the focus, and how the integer
 * validator and the key tests judge their input. A themed field follows switches only while its
 * window is shown; on being shown it reads the current theme, so missed switches are made up then.
 * The validator and key tests need neither window nor theme.
 */
#include "controls/OnlyIntegerValueFormatter.h"
#include "controls/ZVKeyTests.h"
#include "controls/ZVTextField.h"
#include "engine/YPDFViewNotifications.h"

#include "ControlsTestSupport.h"

#include "VQNotificationCenter.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

class TextFieldTest : public zvcontrols::ThemedTest {
protected:
    QWidget window;
};

TEST_F(TextFieldTest, FollowsTheThemeAtItsLevelWhileInAWindow)
{
    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    auto* field = new ZVTextField("Title", &window);
    EXPECT_EQ(field->labelLevel(), 1);
    EXPECT_FALSE(field->representedObject().isValid());
    field->setLabelLevel(2);
    window.show();
    EXPECT_EQ(field->textColor(), ZVThemeProvider::night()->secondaryLabelColor());
    // The field is recorded with the notification centre while its window is shown; after hiding,
    // the count is 0.
    EXPECT_EQ(VQNotificationCenter::recordedCount(field), 1);

    ZVThemeProvider::setCurrent(ZVThemeProvider::blue());
    EXPECT_EQ(field->textColor(), ZVThemeProvider::blue()->secondaryLabelColor());
    // Pins the actual value, since the line above would still pass if the theme's own colour
    // changed.
    EXPECT_EQ(field->textColor().rgb(), qRgb(66, 66, 66));
}

TEST_F(TextFieldTest, LevelsOutsideOneToFourKeepTheColour)
{
    auto* field = new ZVTextField(&window);
    window.show();
    const QColor before = field->textColor();
    // None of these may touch the colour, and the valid levels that follow must still work after
    // them.
    for (int level : {0, 5, -1}) {
        field->setLabelLevel(level);
        EXPECT_EQ(field->textColor(), before) << level;
    }
    // Pairs each level with the theme getter it stands for, called through a pointer to member on
    // the blue theme.
    const std::pair<int, QColor (ZVTheme::*)() const> levels[] = {{1, &ZVTheme::labelColor},
                                                                  {2, &ZVTheme::secondaryLabelColor},
                                                                  {3, &ZVTheme::tertiaryLabelColor},
                                                                  {4, &ZVTheme::quaternaryLabelColor}};
    for (const auto& [level, role] : levels) {
        field->setLabelLevel(level);
        EXPECT_EQ(field->textColor(), (ZVThemeProvider::blue()->*role)()) << level;
    }
}

TEST_F(TextFieldTest, OutsideAWindowIgnoresSwitchesAndCatchesUpWhenShown)
{
    auto* field = new ZVTextField(&window);
    field->setLabelLevel(2);
    window.show();
    window.hide();
    EXPECT_EQ(VQNotificationCenter::recordedCount(field), 0);
    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    EXPECT_EQ(field->textColor(), ZVThemeProvider::blue()->secondaryLabelColor());
    window.show();
    // No switch happens after the window comes back, so the new colour can only have been picked
    // up on showing.
    EXPECT_EQ(field->textColor(), ZVThemeProvider::night()->secondaryLabelColor());
}

TEST_F(TextFieldTest, EditFieldKeepsTheThemesColoursWhileEditing)
{
    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    // Gives the focus somewhere to go, which is how editing ends further down.
    auto* other = new QLineEdit(&window);
    auto* field = new ZVTextFieldCell(&window);
    window.show();
    window.activateWindow();
    // A widget gets the keyboard focus only in an active window, and editing depends on that
    // focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    field->setTextColor(Qt::red);
    EXPECT_EQ(field->shownTextColor(), QColor(Qt::red)) << "not editing: the set colour shows";
    EXPECT_FALSE(field->autoFillBackground());

    field->setFocus();
    ASSERT_TRUE(field->isEditing());
    EXPECT_EQ(field->shownTextColor(), ZVThemeProvider::night()->secondaryLabelColor());
    EXPECT_TRUE(field->autoFillBackground());
    EXPECT_EQ(field->palette().color(QPalette::Base), ZVThemeProvider::night()->textFieldBackgroundColor());
    // A colour set during editing is kept but not shown; it appears once the focus has moved to
    // the other field.
    field->setTextColor(Qt::green);
    EXPECT_EQ(field->shownTextColor(), ZVThemeProvider::night()->secondaryLabelColor());

    other->setFocus();
    EXPECT_EQ(field->shownTextColor(), QColor(Qt::green));
    EXPECT_FALSE(field->autoFillBackground());
}

TEST(OnlyIntegerValueFormatter, AcceptsIntegersAndBeepsAtEverythingElse)
{
    // Empty text is accepted, so a field can be cleared, and so are spaces around the number and a
    // plus sign. Spaces between digits are not.
    const std::pair<QString, bool> cases[] = {
        {"", true},     {"12", true},   {"-3", true}, {" 7 ", true}, {"+4", true},
        {"12a", false}, {"1.5", false}, {"-", false}, {"a", false},  {"1 2", false},
    };
    OnlyIntegerValueFormatter formatter;
    QSignalSpy refusals(&formatter, &OnlyIntegerValueFormatter::refused);
    int expectedRefusals = 0;
    // The text is copied out of the constant table because validate takes it by non-const
    // reference.
    for (auto [text, accepted] : cases) {
        int position = text.size();
        EXPECT_EQ(formatter.validate(text, position), accepted ? QValidator::Acceptable : QValidator::Invalid)
            << text.toStdString();
        // A running total: each rejected text must add exactly one refusal, and an accepted one
        // none.
        expectedRefusals += accepted ? 0 : 1;
        EXPECT_EQ(refusals.count(), expectedRefusals) << text.toStdString();
    }
}

TEST(OnlyIntegerValueFormatter, KeepsALineEditToIntegers)
{
    QLineEdit edit;
    // setValidator does not take ownership, so the line edit is made the parent to have the
    // formatter deleted with it.
    edit.setValidator(new OnlyIntegerValueFormatter(&edit));
    // QLineEdit drops a key whose result the validator calls invalid: 1x is refused, the text
    // stays 1, and the 2 then makes it 12.
    QTest::keyClicks(&edit, "1x2");
    EXPECT_EQ(edit.text(), "12");
}

TEST(KeyTests, DeleteAndEscape)
{
    struct Case {
        int key;
        QString text;
        bool isDelete, isEscape;
    };
    // Escape is recognised by its key code, whatever text comes with it, even none or an ordinary
    // letter.
    const Case cases[] = {
        {Qt::Key_Backspace, QString(QChar(0x08)), true, false},
        {Qt::Key_Delete, QString(QChar(0x7f)), true, false},
        {Qt::Key_Escape, QString(QChar(0x1b)), false, true},
        {Qt::Key_Escape, QString(), false, true},
        {Qt::Key_Escape, "x", false, true},
        {Qt::Key_A, "a", false, false},
        {Qt::Key_unknown, QString(), false, false},
    };
    for (const Case& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, Qt::NoModifier, c.text);
        EXPECT_EQ(isDeleteKeyDown(event), c.isDelete) << c.key;
        EXPECT_EQ(isESCKeyDown(event), c.isEscape) << c.key;
    }
}

} // namespace

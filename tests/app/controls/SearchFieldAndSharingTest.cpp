/*
 * Checks how the search field follows the theme, when it sends its search, return and cancel
 * signals, and what its inner buttons are called, then how the sharing service keeps track of its
 * open menus. Each field is a child of the fixture's window, which deletes it, and the window must
 * be shown before the field follows theme switches. Typing starts a delayed search, while Return,
 * the magnifier and cancelling act at once. The sharing service is one shared object, so its test
 * starts and ends with an empty list of pickers.
 */
#include "controls/ZVSearchField.h"
#include "controls/ZVSharingService.h"

#include "ControlsTestSupport.h"
#include "TestSupport.h"

#include "desktop/SharingServicePicker.h"

#include <QAccessible>
#include <QAction>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using zvcontrols::paintedImage;

namespace {

class SearchFieldTest : public zvcontrols::ThemedTest {
protected:
    // Owns the fields that the tests create with new, and stays hidden until a test shows it.
    QWidget window;
};

TEST_F(SearchFieldTest, FollowsTheThemeWhileInAWindow)
{
    ZVThemeProvider::setCurrent(ZVThemeProvider::blue());
    auto* field = new ZVSearchField(&window);
    field->resize(200, 24);
    window.show();
    EXPECT_FALSE(field->hasDarkAppearance());
    // The ground is the theme's text-field colour, with rounded corners.
    const QImage light = paintedImage(field);
    // Building a QColor from a pixel value ignores its alpha, so this compares red, green and blue
    // only.
    EXPECT_EQ(QColor(light.pixel(100, 12)), ZVThemeProvider::current()->textFieldBackgroundColor());
    EXPECT_LT(qAlpha(light.pixel(0, 0)), 255);

    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    EXPECT_TRUE(field->hasDarkAppearance());
    EXPECT_EQ(QColor(paintedImage(field).pixel(100, 12)), QColor(78, 78, 78));
    ZVThemeProvider::setCurrent(ZVThemeProvider::blue());
    EXPECT_FALSE(field->hasDarkAppearance());

    // Out of its window it follows nothing, and catches up when it comes back.
    window.hide();
    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    EXPECT_FALSE(field->hasDarkAppearance());
    window.show();
    EXPECT_TRUE(field->hasDarkAppearance());
}

TEST_F(SearchFieldTest, TypingSearchesAfterAPauseReturnAtOnceAndCancelEmpties)
{
    auto* field = new ZVSearchField(&window);
    window.show();
    QSignalSpy searches(field, &ZVSearchField::searchRequested);
    QSignalSpy returns(field, &ZVSearchField::returnRequested);
    QSignalSpy cancels(field, &ZVSearchField::searchCancelled);

    // The two bursts follow each other within the pause, so they must lead to one search for the
    // whole word and not to one for each part.
    QTest::keyClicks(field, "nee");
    QTest::keyClicks(field, "dle");
    EXPECT_EQ(searches.count(), 0) << "no search while typing goes on";
    // Returns as soon as the signal arrives; the 5000 ms are only an upper limit for slow
    // machines.
    ASSERT_TRUE(searches.wait(5000));
    EXPECT_EQ(searches.count(), 1);
    EXPECT_EQ(searches.last().at(0).toString(), "needle");
    EXPECT_TRUE(field->cancelButton()->isVisible());

    // Return and Enter go out at once, without waiting for the pause, and say whether Shift
    // was held (backwards through the matches).
    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool backwards;
    };
    // Keypad Enter carries a modifier of its own, which must not be taken for Shift.
    const Press presses[] = {{Qt::Key_Return, Qt::NoModifier, false},
                             {Qt::Key_Return, Qt::ShiftModifier, true},
                             {Qt::Key_Enter, Qt::KeypadModifier, false},
                             {Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier, true}};
    for (const Press& press : presses) {
        // Shortens the text in each round, to needl, need, nee and ne, which shows that the signal
        // carries the current text. It also leaves a new delayed search waiting for the key press
        // below to drop.
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, press.key, press.modifiers);
        ASSERT_EQ(returns.count(), 1);
        // Taking the entry out empties the spy, so every round can expect a count of exactly 1.
        const QList<QVariant> sent = returns.takeFirst();
        EXPECT_EQ(sent.at(0).toString(), QStringLiteral("needle").left(field->text().size()));
        EXPECT_EQ(sent.at(1).toBool(), press.backwards);
    }
    // Waits longer than the search delay, so that a search still pending would have been sent and
    // counted by now.
    QTest::qWait(ZVSearchField::kSearchDelayMs + 100);
    EXPECT_EQ(searches.count(), 1) << "Return dropped the pending search of the typing";

    field->cancelButton()->trigger();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(cancels.count(), 1);
    EXPECT_FALSE(field->cancelButton()->isVisible());

    QTest::keyClicks(field, "x");
    // Escape has to do what the cancel button did above: empty the text and report one more
    // cancel.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(cancels.count(), 2);
    // The pending search of the typing was dropped with the text.
    QTest::qWait(ZVSearchField::kSearchDelayMs + 100);
    EXPECT_EQ(searches.count(), 1);
}

// Qt draws each of the field's actions as a small button of its own; a screen reader meets
// them as buttons, each needing a name.
TEST_F(SearchFieldTest, TheButtonsInsideTheFieldHaveNames)
{
    auto* field = new ZVSearchField(&window);
    field->resize(200, 24);
    window.show();
    QSignalSpy searches(field, &ZVSearchField::searchRequested);
    field->setText(QStringLiteral("needle"));
    const QList<QToolButton*> buttons = field->findChildren<QToolButton*>();
    // One button belongs to the magnifier and one to the cancel action.
    ASSERT_EQ(buttons.size(), 2);
    QStringList names;
    for (QToolButton* button : buttons) {
        QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(readable, nullptr);
        EXPECT_FALSE(readable->text(QAccessible::Name).isEmpty()) << qPrintable(button->toolTip());
        EXPECT_FALSE(button->toolTip().isEmpty());
        names << readable->text(QAccessible::Name);
    }
    // Compared as sets, so the order in which findChildren returns the buttons does not matter.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()), (QSet<QString>{QStringLiteral("Search Now"), QStringLiteral("Clear Search")}));
    // The magnifier runs the search of what is typed without waiting.
    for (QToolButton* button : buttons)
        if (button->defaultAction() != field->cancelButton())
            button->defaultAction()->trigger();
    // No event loop has run since the text was set, so this search can only come from the
    // triggered action and not from the delay.
    ASSERT_EQ(searches.count(), 1);
    EXPECT_EQ(searches.last().at(0).toString(), QStringLiteral("needle"));
}

TEST(ZVSharingService, HoldsEachMenuUntilItsChoiceAndIgnoresStrangers)
{
    QTemporaryDir dir(zvtest::xattrCapableTempRoot() + "/share-XXXXXX");
    QFile file(dir.filePath("doc.pdf"));
    // The file only has to exist for a menu to be offered, so it is left empty.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QWidget window;
    window.resize(300, 200);
    window.show();
    ZVSharingService& sharing = ZVSharingService::shared();
    ASSERT_TRUE(sharing.pickers().isEmpty());

    sharing.showMenuWithRelativeTo(QRect(10, 10, 30, 20), &window, QUrl::fromLocalFile(file.fileName()));
    // The same place and file a second time: each call adds a picker of its own and does not
    // replace or reuse the one already open.
    sharing.showMenuWithRelativeTo(QRect(10, 10, 30, 20), &window, QUrl::fromLocalFile(file.fileName()));
    ASSERT_EQ(sharing.pickers().size(), 2);
    SharingServicePicker* first = sharing.pickers().at(0);
    SharingServicePicker* second = sharing.pickers().at(1);

    // A picker the service never made. Its report must leave the list as it is.
    SharingServicePicker stranger({});
    sharing.sharingServicePickerDidChoose(&stranger, QString());
    EXPECT_EQ(sharing.pickers().size(), 2);

    // Each report lets go of its own picker only.
    sharing.sharingServicePickerDidChoose(second, QString());
    ASSERT_EQ(sharing.pickers().size(), 1);
    EXPECT_EQ(sharing.pickers().first(), first);
    sharing.sharingServicePickerDidChoose(first, QStringLiteral("copy"));
    EXPECT_TRUE(sharing.pickers().isEmpty());
    // Gives posted events and deferred deletions a turn before the next menu is asked for.
    QTest::qWait(0);

    // A file that is not there offers nothing and is let go at once.
    sharing.showMenuWithRelativeTo(QRect(10, 10, 30, 20), &window, QUrl::fromLocalFile(dir.filePath("gone.pdf")));
    EXPECT_TRUE(sharing.pickers().isEmpty());
}

} // namespace

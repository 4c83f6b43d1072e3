// Menus opened over a window, however they are made and opened, take the theme's colours.

#include "controls/ZVThemedMenus.h"

#include "ControlsTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Each test gets a shown window holding one edit field, with menu theming switched on before the
// test makes a menu. The field is a child of the window, which deletes it.
class ThemedMenus : public zvcontrols::ThemedTest {
protected:
    void SetUp() override
    {
        ThemedTest::SetUp();
        followThemeInEveryMenu();
        window.resize(300, 200);
        field = new QLineEdit(&window);
        field->setGeometry(10, 10, 200, 24);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The colour of the menu's own background, as it shows, for a menu the opener shows.
    static QRgb shownMenuBackground(const std::function<void()>& open)
    {
        QRgb background = 0;
        // The look is taken from inside the menu's own event loop. exec() does not return while
        // its menu is open, so the grab has to be queued before open() runs; closing the menu from
        // the timer is what lets exec() return.
        QTimer::singleShot(0, [&background] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // With no menu up the result stays 0, a fully transparent value that no opaque menu
            // pixel equals.
            if (!menu)
                return;
            const QImage look = menu->grab().toImage();
            // Close to the right edge at half height, to keep clear of the action texts and the
            // frame.
            background = look.pixel(look.width() - 3, look.height() / 2);
            menu->close();
        });
        open();
        // An opener that returns at once leaves the timer to fire during this wait. It has to fire
        // before the return, since it writes to a local variable.
        QTest::qWait(20);
        return background;
    }

    // The background a menu of the menu bar shows in the theme.
    static QRgb menuBarMenuBackground(const ZVTheme& theme)
    {
        QMenuBar bar;
        QMenu* menu = bar.addMenu(QStringLiteral("Edit"));
        menu->addAction(QStringLiteral("Copy"));
        applyThemeToMenuBar(bar, theme);
        // grab() renders the menu without opening it, so the reference colour does not depend on
        // the openers under test.
        const QImage look = menu->grab().toImage();
        return look.pixel(look.width() - 3, look.height() / 2);
    }

    QWidget window;
    QLineEdit* field = nullptr;
};

TEST_F(ThemedMenus, EveryMenuOpensInTheThemeOfTheMoment)
{
    const ZVTheme& night = *ZVThemeProvider::night();
    ASSERT_TRUE(night.isDark());
    QMenu made(&window);
    made.addAction(QStringLiteral("Copy"));
    made.addAction(QStringLiteral("Delete"));
    const QPoint where = window.mapToGlobal(QPoint(20, 40));
    struct Opener {
        const char* name;
        std::function<void()> open;
    };
    const Opener openers[] = {
        {"a menu run to its end", [&] { made.exec(where); }},
        {"a menu popped up",
         [&] {
             made.popup(where);
             QTest::qWait(10);
         }},
        // A menu Qt makes itself: the edit field's own context menu.
        {"an edit field's menu",
         [&] {
             // sendEvent() runs the field's handler at once. The test holds no pointer to the
             // resulting menu, which is why the menu is looked up as the active popup.
             QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), field->mapToGlobal(QPoint(5, 5)));
             QApplication::sendEvent(field, &event);
         }},
    };

    // Recorded before the first switch: the light colours come from the desktop, so they cannot be
    // written here as fixed numbers.
    QRgb lightBackground[std::size(openers)];
    for (std::size_t i = 0; i < std::size(openers); ++i)
        lightBackground[i] = shownMenuBackground(openers[i].open);
    const QRgb dark = menuBarMenuBackground(night);
    ASSERT_LT(qGray(dark), 100) << "the night theme's menus are dark";
    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    for (std::size_t i = 0; i < std::size(openers); ++i) {
        SCOPED_TRACE(openers[i].name);
        EXPECT_NE(lightBackground[i], dark);
        EXPECT_EQ(shownMenuBackground(openers[i].open), dark);
    }
    // Back in a light theme the menus take the desktop's colours again.
    ZVThemeProvider::setCurrent(ZVThemeProvider::red());
    for (std::size_t i = 0; i < std::size(openers); ++i) {
        SCOPED_TRACE(openers[i].name);
        EXPECT_EQ(shownMenuBackground(openers[i].open), lightBackground[i]);
    }
}

TEST_F(ThemedMenus, AMenuTakesTheSameColoursAsTheMenuBar)
{
    QMenuBar bar;
    bar.addMenu(QStringLiteral("File"));
    QMenu menu;
    // The same bar and menu go through both themes, so the second pass also checks that the night
    // palette gets replaced.
    for (ZVTheme* theme : {ZVThemeProvider::night(), ZVThemeProvider::blue()}) {
        SCOPED_TRACE(theme->id());
        applyThemeToMenuBar(bar, *theme);
        applyThemeToMenu(menu, *theme);
        EXPECT_EQ(menu.palette(), bar.findChild<QMenu*>()->palette());
    }
}

} // namespace

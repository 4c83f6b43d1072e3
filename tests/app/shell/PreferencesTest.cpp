/*
 * Drives the preferences and About windows through their widgets and checks the results in the
 * user defaults, in the widgets themselves and in the document windows around them. Settings
 * widgets are looked up by object name, which equals the settings key, so a key ties a control to
 * its stored value. Tests about malformed settings store them before they first touch the
 * preferences window. The relaunch test swaps the fixture's service for a new one and lets it
 * restore what the old one saved. The last tests go through the application-wide show and close
 * functions instead of the fixture's own controller.
 */
#include "ShellTestSupport.h"

#include "controls/ZVButton.h"
#include "document/ZVDefaults.h"
#include "engine/PDFToolMode.h"
#include "annotations/ZVSettingsKeys.h"
#include "foundation/UserDefaults.h"
#include "shell/AboutWindowController.h"
#include "shell/AuxiliaryWindows.h"
#include "shell/PDFWindowController.h"
#include "shell/PrefWindowController.h"
#include "shell/PreferenceControls.h"
#include "support/ZVColorDefaults.h"
#include "tabwin/TabStripModel.h"
#include "theme/ZVTheme.h"
#include "theme/ZVThemeProvider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QApplication>
#include <QMainWindow>
#include <QTest>

using namespace shelltest;

namespace {

// GoogleTest builds a new fixture for each test, so each starts with its own preferences
// controller. control() has to be public: the lambdas in the first test call it through a
// PreferencesTest pointer, and a TEST_F body, being a derived class, has no protected access
// through a base pointer.
class PreferencesTest : public ShellTest {
public:
    template <class T>
    T* control(const char* key)
    {
        T* found = prefs.window()->findChild<T*>(QString::fromLatin1(key));
        // An ASSERT cannot be used in a function that returns a value, so a missing widget is
        // recorded with its key and null is still returned.
        EXPECT_TRUE(found) << key;
        return found;
    }

    // Picks an entry by its item data, so neither the row order nor the wording matters. A failed
    // ASSERT leaves only this helper, and the calling test runs on.
    static void choose(QComboBox* combo, int value)
    {
        const int index = combo->findData(value);
        ASSERT_GE(index, 0);
        combo->setCurrentIndex(index);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so it is
        // sent by hand for slots that listen to it.
        emit combo->activated(index);
    }

    PrefWindowController prefs;
};

TEST_F(PreferencesTest, EveryControlWritesItsSettingAtOnce)
{
    UserDefaults& defaults = UserDefaults::standard();
    struct Case {
        const char* key;
        std::function<void(PreferencesTest*)> change;
        QVariant stored;
    };
    // Each change must move the control off its default, since setting a spin box to the value it
    // already has emits nothing: ink width goes to 7 from 3. One click flips a check box, so the
    // expected 0 for the last position means it starts checked, while the three that expect 1
    // start clear.
    const std::vector<Case> cases = {
        {ZVDefaults::LaunchWithKey,
         [](PreferencesTest* t) { choose(t->control<QComboBox>(ZVDefaults::LaunchWithKey), 0); }, 0},
        {ZVDefaults::DefaultScaleModeKey,
         [](PreferencesTest* t) { choose(t->control<QComboBox>(ZVDefaults::DefaultScaleModeKey), 2); }, 2},
        {ZVDefaults::RememberLastPositionKey,
         [](PreferencesTest* t) { t->control<QCheckBox>(ZVDefaults::RememberLastPositionKey)->click(); }, 0},
        {ZVDefaults::AlwaysShowSidebarKey,
         [](PreferencesTest* t) { t->control<QCheckBox>(ZVDefaults::AlwaysShowSidebarKey)->click(); }, 1},
        {ZVDefaults::SavingPromptKey,
         [](PreferencesTest* t) { t->control<QCheckBox>(ZVDefaults::SavingPromptKey)->click(); }, 1},
        {ZVDefaults::DisableHistoryKey,
         [](PreferencesTest* t) { t->control<QCheckBox>(ZVDefaults::DisableHistoryKey)->click(); }, 1},
        {ZVUserNameKey,
         [](PreferencesTest* t) {
             // The field already shows a user name; selecting it makes the typed text replace it.
             // No Return or focus change follows, so the setting has to be written while typing.
             QLineEdit* edit = t->control<QLineEdit>(ZVUserNameKey);
             edit->selectAll();
             QTest::keyClicks(edit, "Ada L.");
         },
         QString("Ada L.")},
        {ZVAnnInkLineWidthKey, [](PreferencesTest* t) { t->control<QSpinBox>(ZVAnnInkLineWidthKey)->setValue(7); }, 7},
        {ZVAnnCircleLineTypeKey, [](PreferencesTest* t) { choose(t->control<QComboBox>(ZVAnnCircleLineTypeKey), 1); },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // value() can answer from the registered defaults, so only hasStoredValue() proves a
        // write. Checking it beforehand also shows that neither opening the window nor an earlier
        // case wrote this key.
        ASSERT_FALSE(defaults.hasStoredValue(c.key));
        c.change(this);
        ASSERT_TRUE(defaults.hasStoredValue(c.key));
        // Compared as text, so a stored number 1 and a stored "1" both pass, but a stored bool
        // would read "true" and fail.
        EXPECT_EQ(defaults.value(c.key).toString(), c.stored.toString());
    }

    // Colours go through the colour store, opacity included.
    auto* well = control<ZVColorWell>(ZVAnnHighlightColorKey);
    ASSERT_TRUE(well);
    EXPECT_EQ(well->color(), YExtensions::colorForKey(defaults, ZVAnnHighlightColorKey));
    EXPECT_FALSE(well->accessibleName().isEmpty());
    // Half opacity makes a lost alpha visible: rgba() compares alpha along with the colour, at 8
    // bits a channel, so finer rounding in the store does not matter.
    const QColor green = QColor::fromRgbF(0, 0.5, 0, 0.5);
    well->pickColor(green);
    EXPECT_EQ(YExtensions::colorForKey(defaults, ZVAnnHighlightColorKey).rgba(), green.rgba());
    well->pickColor(QColor()); // a cancelled dialog
    EXPECT_EQ(YExtensions::colorForKey(defaults, ZVAnnHighlightColorKey).rgba(), green.rgba());

    // Every control can be told apart by assistive technology.
    for (QWidget* widget : prefs.window()->findChildren<QWidget*>()) {
        const bool isControl = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget)
                               || qobject_cast<QSpinBox*>(widget) || qobject_cast<QLineEdit*>(widget);
        // The editors inside spin and combo boxes are parts of those.
        const bool isPart =
            qobject_cast<QSpinBox*>(widget->parentWidget()) || qobject_cast<QComboBox*>(widget->parentWidget());
        if (isControl && !isPart) {
            EXPECT_FALSE(widget->accessibleName().isEmpty()) << qPrintable(widget->objectName());
        }
    }
}

TEST_F(PreferencesTest, ControlsShowTheStoredValuesAndIgnoreMalformedOnes)
{
    // Two of these values are usable, the sidebar's "1" and the line width 9. The rest have the
    // wrong type or lie outside the choices, and each control must then fall back without touching
    // what is stored.
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setValue(ZVDefaults::LaunchWithKey, "restore everything");
    defaults.setValue(ZVDefaults::DefaultScaleModeKey, 9);
    defaults.setValue(ZVDefaults::AlwaysShowSidebarKey, "1");
    defaults.setValue(ZVDefaults::SavingPromptKey, QVariantList{1, 2});
    defaults.setValue(ZVAnnInkLineWidthKey, "wide");
    defaults.setValue(ZVAnnLineLineWidthKey, 9);
    defaults.setValue(ZVAnnLineLineTypeKey, 7);
    defaults.setValue(ZVUserNameKey, QVariantList{"not", "a", "name"});
    defaults.setValue(ZVAnnUnderlineColorKey, "puce");

    // A plain conversion of this text to a number gives 0, which is itself a valid choice, so
    // expecting 1 proves that the text was rejected and not converted.
    EXPECT_EQ(control<QComboBox>(ZVDefaults::LaunchWithKey)->currentData().toInt(), 1) << "the registered default";
    EXPECT_EQ(control<QComboBox>(ZVDefaults::DefaultScaleModeKey)->currentData().toInt(), 0);
    EXPECT_TRUE(control<QCheckBox>(ZVDefaults::AlwaysShowSidebarKey)->isChecked()) << "the settings file's text form";
    EXPECT_FALSE(control<QCheckBox>(ZVDefaults::SavingPromptKey)->isChecked());
    // Here too "wide" would convert to 0, so 3 can only come from the fallback.
    EXPECT_EQ(control<QSpinBox>(ZVAnnInkLineWidthKey)->value(), 3);
    EXPECT_EQ(control<QSpinBox>(ZVAnnLineLineWidthKey)->value(), 9);
    EXPECT_EQ(control<QComboBox>(ZVAnnLineLineTypeKey)->currentData().toInt(), 0);
    EXPECT_EQ(control<QLineEdit>(ZVUserNameKey)->text(), ZVDefaults::fullUserName());
    EXPECT_EQ(control<ZVColorWell>(ZVAnnUnderlineColorKey)->color(),
              *YExtensions::colorFromSettingValue(defaults.registeredDefaults().value(ZVAnnUnderlineColorKey)));
    // Showing them wrote nothing.
    EXPECT_EQ(defaults.value(ZVDefaults::LaunchWithKey).toString(), "restore everything");
    EXPECT_EQ(defaults.value(ZVAnnInkLineWidthKey).toString(), "wide");
}

TEST_F(PreferencesTest, TheTabsSwitchAndTheWindowComesBackOnTheLastOne)
{
    QWidget* window = prefs.window();
    EXPECT_EQ(prefs.selectedTabButton(), prefs.generalButton());
    EXPECT_TRUE(prefs.generalButton()->isChecked());
    // The window has not been shown yet, so isVisible() would be false for both pages; isHidden()
    // reports each page's own state.
    EXPECT_FALSE(prefs.generalContentsView()->isHidden());
    EXPECT_TRUE(prefs.advancedContentsView()->isHidden());
    EXPECT_EQ(prefs.generalButton()->accessibleName(), "General");
    EXPECT_EQ(prefs.advancedButton()->accessibleName(), "Advanced");

    prefs.showWindow();
    QTest::mouseClick(prefs.advancedButton(), Qt::LeftButton);
    EXPECT_EQ(prefs.selectedTabButton(), prefs.advancedButton());
    EXPECT_TRUE(prefs.advancedButton()->isChecked());
    EXPECT_FALSE(prefs.generalButton()->isChecked());
    EXPECT_TRUE(prefs.generalContentsView()->isHidden());
    EXPECT_FALSE(prefs.advancedContentsView()->isHidden());
    // Choosing the shown tab again changes nothing.
    QTest::mouseClick(prefs.advancedButton(), Qt::LeftButton);
    // An ordinary checkable button would switch off on a second click, leaving no tab marked as
    // selected.
    EXPECT_TRUE(prefs.advancedButton()->isChecked());
    EXPECT_FALSE(prefs.advancedContentsView()->isHidden());

    const ZVTheme* theme = ZVThemeProvider::current();
    EXPECT_EQ(prefs.advancedLabel()->palette().color(QPalette::WindowText), theme->secondaryLabelColor());
    EXPECT_EQ(prefs.generalLabel()->palette().color(QPalette::WindowText), theme->tertiaryLabelColor());

    // Hidden by its close command, shown again on the same tab; document windows stay.
    PDFWindowController* documents = newWindow();
    // Gives the document window one tab to lose: the count of 1 below shows that the close
    // shortcut did not reach it.
    documents->openNewTab();
    prefs.showWindow();
    // Qt matches shortcuts against the active window, so the preferences window must be active for
    // its own close command to take the keys.
    QApplication::setActiveWindow(window);
    QTest::keySequence(window, QKeySequence::Close);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(documents->window()->isVisible());
    EXPECT_EQ(documents->tabStripModel()->count(), 1);
    prefs.showWindow();
    EXPECT_EQ(prefs.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(prefs.selectedTabButton(), prefs.advancedButton());

    // A theme switch recolours the window and the labels at once.
    ZVTheme* before = ZVThemeProvider::current();
    // Picks whichever theme is not current, so that the switch is a real change.
    ZVThemeProvider::setCurrent(before == ZVThemeProvider::night() ? ZVThemeProvider::blue()
                                                                   : ZVThemeProvider::night());
    const ZVTheme* now = ZVThemeProvider::current();
    // No events are processed after the switch, so the new colours must be applied within
    // setCurrent() itself.
    EXPECT_EQ(window->palette().color(QPalette::Window), now->contentViewBackgroundColor());
    EXPECT_EQ(prefs.generalLabel()->palette().color(QPalette::WindowText), now->tertiaryLabelColor());
    // The current theme is held statically and not by the fixture, so it is put back for whatever
    // runs next.
    ZVThemeProvider::setCurrent(before);
    prefs.close();
}

TEST_F(PreferencesTest, TheStyleRowsNameTheToolsAsTheToolsMenuDoes)
{
    ASSERT_TRUE(prefs.window());
    QStringList labels;
    for (QLabel* label : prefs.advancedContentsView()->findChildren<QLabel*>())
        labels << label->text();
    // The expected names come from PDFToolModeTitle(), so renaming a tool there requires the same
    // text in these rows.
    for (const int mode : {PDFToolModeHighlight, PDFToolModeUnderline, PDFToolModeStrikeOut, PDFToolModeFreeText,
                           PDFToolModeInk, PDFToolModeLine, PDFToolModeCircle, PDFToolModeSquare})
        EXPECT_TRUE(labels.contains(QString::fromLatin1(PDFToolModeTitle(mode)))) << PDFToolModeTitle(mode);
    // The list is searched for whole labels, so these words inside a longer label would not count.
    for (const char* other : {"Strike-out", "Text box", "Freehand"})
        EXPECT_FALSE(labels.contains(QString::fromLatin1(other))) << other;
}

TEST_F(PreferencesTest, TheSelectedTabsPictureIsAShapeNotABlock)
{
    // The tab buttons show their picture in the accent colour when selected: a picture on an
    // opaque ground becomes a solid square of that colour.
    prefs.showWindow();
    for (ZVButton* button : {prefs.generalButton(), prefs.advancedButton()}) {
        SCOPED_TRACE(button->accessibleName().toStdString());
        QTest::mouseClick(button, Qt::LeftButton);
        // The alternate picture is shown only while the button is selected, hence the click first.
        ASSERT_TRUE(button->showsAlternateImage());
        // In ARGB32 each pixel has an alpha value to read, whatever format the pixmap had. The
        // null check that follows also keeps the share below from dividing by zero.
        const QImage shown = button->alternateImage().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(shown.isNull());
        int opaque = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                opaque += qAlpha(shown.pixel(x, y)) > 128 ? 1 : 0;
        // For a picture of 20 by 20, 400 pixels in all, more than 40 and fewer than 240 must be
        // over half opaque. An opaque ground would give a share of 1.0, an empty picture 0.
        const double share = double(opaque) / (shown.width() * shown.height());
        EXPECT_GT(share, 0.1) << "a picture is drawn";
        EXPECT_LT(share, 0.6) << "not a filled block";
    }
    prefs.close();
}

TEST_F(PreferencesTest, ChoosingTheLastWindowsAtLaunchBringsThemBack)
{
    // The registered default is already 1, so 0 is chosen first to make the return to 1 a real
    // change.
    choose(control<QComboBox>(ZVDefaults::LaunchWithKey), 0);
    EXPECT_EQ(ZVDefaults::launchWith(), ZVLaunchWith::none);
    choose(control<QComboBox>(ZVDefaults::LaunchWithKey), 1);
    EXPECT_EQ(ZVDefaults::launchWith(), ZVLaunchWith::lastOpenedWindows);

    PDFWindowController* window = newWindow();
    window->openPDFDocumentWithURL(pdfURL("kept.pdf"), true, true);
    // The session has to be saved while the window is still open; after closeAllWindows() there
    // would be nothing left to record.
    service->saveLastOpenedWindows();
    UserDefaults::standard().synchronize();
    closeAllWindows();

    // Stands in for a second launch: a new service takes over from the old one, and its launch
    // step is called by hand. The empty quit handler keeps a quit request from ending the test
    // process.
    service = std::make_unique<GlobalService>(recordingServices(&launchLog));
    service->setQuitHandler([] {});
    UserDefaults::standard().setStorageFolder(folder() + "/settings");
    service->applicationDidFinishLaunching();
    drainEvents();
    const QList<PDFWindowController*> windows = PDFWindowController::all();
    // An ASSERT, because the next line indexes the first window.
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(tabTitles(windows[0]), QStringList({"kept"}));
}

TEST_F(PreferencesTest, TheAboutWindowShowsTheNameAndTheVersionLine)
{
    EXPECT_EQ(AboutWindowController::versionLine("2.1", "210"), "Version: 2.1A (210)");
    EXPECT_EQ(AboutWindowController::versionLine("0.1", "0"), "Version: 0.1A (0)");

    // Asking for the controller does not create it; it stays null until the window is first shown.
    EXPECT_EQ(aboutWindowController(), nullptr);
    showAboutWindow();
    AboutWindowController* first = aboutWindowController();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->appName(), "Zelvado");
    // Accepts two or three version numbers and any build number, so the test holds across
    // releases.
    EXPECT_TRUE(QRegularExpression("^Version: \\d+\\.\\d+(\\.\\d+)?A \\(\\d+\\)$").match(first->version()).hasMatch())
        << qPrintable(first->version());
    QWidget* window = first->window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    const QStringList texts = [&] {
        QStringList all;
        for (QLabel* label : window->findChildren<QLabel*>())
            all << label->text();
        return all;
    }();
    EXPECT_TRUE(texts.contains("Zelvado"));
    EXPECT_TRUE(texts.contains(first->version()));

    // Asked again: the same window, in front, with the same texts.
    showAboutWindow();
    EXPECT_EQ(aboutWindowController(), first);
    EXPECT_EQ(first->window(), window);

    // Escape closes it, as its close button does; About shows it again.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    showAboutWindow();
    EXPECT_TRUE(window->isVisible());

    // Quitting closes it.
    closeAuxiliaryWindows();
    // The pointer is still used after closing, so closing must hide the window and not delete it
    // at once.
    EXPECT_FALSE(window->isVisible());
}

TEST_F(PreferencesTest, PreferencesAndAboutOpenCentredOnTheFrontWindow)
{
    PDFWindowController* documents = newWindow();
    documents->openNewTab();
    // Inside the test screen (800 by 600), away from its middle.
    documents->window()->setGeometry(150, 110, 540, 430);
    documents->makeKeyAndOrderFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(documents->window()));
    // Read once the window is exposed, when its frame is settled. Without a frame the centre is
    // (419, 324), about 45 from the middle of the screen in Manhattan distance, so a window
    // centred on the screen would miss the tolerance of 4 used below.
    const QPoint centre = documents->window()->frameGeometry().center();
    struct Case {
        const char* name;
        void (*show)();
        // A function and not a pointer, because the About window may not exist until show() has
        // run.
        QWidget* (*window)();
    };
    const Case cases[] = {
        {"Preferences", showPreferencesWindow, [] { return PrefWindowController::shared().window(); }},
        {"About", showAboutWindow,
         [] { return aboutWindowController() ? aboutWindowController()->window() : nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        QWidget* shown = c.window();
        ASSERT_TRUE(shown && shown->isVisible());
        EXPECT_LE((shown->frameGeometry().center() - centre).manhattanLength(), 4)
            << shown->frameGeometry().x() << "," << shown->frameGeometry().y();
        // Shown again while it is open, it stays where it is.
        shown->move(shown->pos() + QPoint(30, 20));
        // Read back instead of computed, since the window system may adjust a requested position.
        const QPoint moved = shown->pos();
        c.show();
        EXPECT_EQ(shown->pos(), moved);
    }
    // These windows belong to the application and not to the fixture, so they are closed
    // explicitly.
    closeAuxiliaryWindows();
}

} // namespace

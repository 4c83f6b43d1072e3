// Every control of every picker is named for accessibility tools; the pickers draw in the
// light and the dark themes (ZV_PICKER_SHOTS names a folder to keep their pictures in).

#include "PickerWindowSupport.h"

#include "pickers/AnnColorPicker.h"
#include "pickers/AnnFontPicker.h"
#include "pickers/AnnLineAspectPicker.h"
#include "pickers/PDFLayoutPicker.h"
#include "pickers/PDFZoomPicker.h"
#include "popover/ZVPopover.h"
#include "pickers/ZVThemePicker.h"
#include "shell/PDFContents.h"
#include "theme/ZVThemeProvider.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>

using namespace pickertest;

namespace {

// Both tests and TearDown walk the one list in named(), so a picker added there is checked for
// names, drawn in both themes and closed afterwards.
class PickerLooksTest : public PickerWindowTest {
protected:
    void TearDown() override
    {
        // A failed ASSERT can leave a picker open, so all are closed here, before the base class
        // closes the window they hang from.
        for (ZVPopoverController* picker : pickers())
            picker->close();
        // The drawing test ends on the night theme, and the theme is shared by the whole process.
        ZVThemeProvider::setCurrent(ZVThemeProvider::blue());
        PickerWindowTest::TearDown();
    }

    // The name identifies the picker in failure messages and begins the file name of its picture.
    static QList<std::pair<QString, ZVPopoverController*>> named()
    {
        return {{QStringLiteral("zoom"), &ZVPopoverController::shared<PDFZoomPicker>()},
                {QStringLiteral("layout"), &ZVPopoverController::shared<PDFLayoutPicker>()},
                {QStringLiteral("theme"), &ZVPopoverController::shared<ZVThemePicker>()},
                {QStringLiteral("font"), &ZVPopoverController::shared<AnnFontPicker>()},
                {QStringLiteral("lineaspect"), &ZVPopoverController::shared<AnnLineAspectPicker>()},
                {QStringLiteral("colour"), &ZVPopoverController::shared<AnnColorPicker>()}};
    }
    static QList<ZVPopoverController*> pickers()
    {
        QList<ZVPopoverController*> all;
        for (const auto& [name, picker] : named())
            all << picker;
        return all;
    }
};

TEST_F(PickerLooksTest, EveryControlHasAnAccessibleNameAndImageButtonsATooltip)
{
    // Splitting the tab makes the layout picker open with its document part in view.
    contents->setSplitMode(PDFSplitViewMode::horizontal);
    for (const auto& [name, picker] : named()) {
        picker->showPopoverRelativeToRect(std::nullopt, button, PopoverEdge::bottom);
        drainEvents();
        int controls = 0;
        // The search goes through all levels below the view. Buttons and combo boxes count
        // wherever they are, but labels only as direct children, which leaves out labels that are
        // inside another widget.
        for (QWidget* child : picker->view()->findChildren<QWidget*>()) {
            const bool isControl = qobject_cast<QAbstractButton*>(child) || qobject_cast<QComboBox*>(child)
                                   || (qobject_cast<QLabel*>(child) && child->parent() == picker->view());
            if (!isControl)
                continue;
            ++controls;
            EXPECT_FALSE(child->accessibleName().isEmpty())
                << name.toStdString() << ": " << child->metaObject()->className();
            // A button with text and no icon explains itself. One without text, or with an icon
            // beside its text, needs a tooltip.
            if (auto* b = qobject_cast<QAbstractButton*>(child); b && (b->text().isEmpty() || !b->icon().isNull())) {
                EXPECT_FALSE(b->toolTip().isEmpty()) << name.toStdString() << ": " << b->accessibleName().toStdString();
            }
        }
        // Guards against an empty pass: if the search found nothing, the checks in the loop would
        // never run.
        EXPECT_GT(controls, 3) << name.toStdString();
        picker->close();
    }
}

TEST_F(PickerLooksTest, PickersDrawInTheLightAndTheDarkTheme)
{
    // Without the variable the folder is empty and the test draws and checks but writes no files.
    const QString folder = qEnvironmentVariable("ZV_PICKER_SHOTS");
    contents->setSplitMode(PDFSplitViewMode::horizontal);
    // Done once before the loops, so every picker opens with an annotation selected in both
    // themes.
    addSelected(QStringLiteral("Circle"));
    for (ZVTheme* theme : {ZVThemeProvider::blue(), ZVThemeProvider::night()}) {
        // The theme is set before the pickers open, so each popover is shown under the theme it is
        // checked against.
        ZVThemeProvider::setCurrent(theme);
        for (const auto& [name, picker] : named()) {
            picker->showPopoverRelativeToRect(std::nullopt, button, PopoverEdge::bottom);
            drainEvents();
            ASSERT_TRUE(picker->isShown()) << name.toStdString();
            const QImage shot = picker->popover()->grab().toImage();
            EXPECT_FALSE(shot.isNull());
            EXPECT_EQ(picker->popover()->appearance(),
                      theme->isDark() ? ZVPopover::Appearance::vibrantDark : ZVPopover::Appearance::vibrantLight);
            if (!folder.isEmpty()) {
                QDir().mkpath(folder);
                // Six pickers in two themes make twelve pictures, from zoom-blue.png to
                // colour-night.png.
                shot.save(
                    QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(name, theme->isDark() ? "night" : "blue")));
            }
            picker->close();
        }
    }
}

} // namespace

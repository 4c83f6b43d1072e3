#pragma once

#include "popover/ZVPopoverController.h"

#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QString>

// The styles of a free text's font, also the tags of the style menu.
enum class ZVFontStyle : int {
    regular = 0,
    bold = 1,
    italic = 2,
    boldAndItalic = 3,
};

// The popover of the annotation bar's font button: the family, style and size of the selected
// free text's font; with no annotation selected, family and size become the defaults for new
// free texts ("Ann_FreeTextFontName", "Ann_FreeTextFontSize"), whatever the tool. The family
// menu lists every family of the system, each in its own font, below the families shown or
// chosen so far. Every change applies at once; the popover stays open. Used through its one
// shared instance, `ZVPopoverController::shared<AnnFontPicker>()`.
class AnnFontPicker : public ZVPopoverController {
    Q_OBJECT
public:
    // Sizes offered in the list; any whole size from kMinFontSize to kMaxFontSize can be typed.
    static const QList<int>& fontSizes();
    static constexpr int kMinFontSize = 1;
    static constexpr int kMaxFontSize = 1000;

    AnnFontPicker();

    // Controls, built with the view. The family menu holds the families shown or chosen so far
    // (newest first), a separator, then the system's families as they are loaded.
    QComboBox* fontNamePopupButton() const { return m_familyMenu; }
    QComboBox* fontStylePopupButton() const { return m_styleMenu; }
    QComboBox* fontSizeComboBox() const { return m_sizeBox; }
    // How many families stand above the separator.
    int recentFamilyCount() const { return m_recentCount; }
    // The family shown as current; empty until one was.
    QString selectedFamily() const { return m_selectedFamily; }
    ZVFontStyle selectedStyle() const { return m_selectedStyle; }

    // The user's choices, as the controls report them.
    void onFontNameChosen(int index);
    void onFontStyleChosen(int index);
    void onFontSizeEntered();

    void fontNameDidChange(const QString& family);
    void fontSizeDidChange(int size);
    void fontStyleDidChange(ZVFontStyle style);
    // Shows `family` as current, adding it above the separator when it is not there yet.
    void selectFontNameItem(const QString& family);
    // Adds the next ten system families to the menu and schedules the rest.
    void loadFontFamiliesFromIndex(int start);

protected:
    QWidget* loadView() override;
    void onWillShow() override;

private:
    void markStyle(ZVFontStyle style);

    QPointer<QComboBox> m_familyMenu;
    QPointer<QComboBox> m_styleMenu;
    QPointer<QComboBox> m_sizeBox;
    int m_recentCount = 0;
    QString m_selectedFamily;
    ZVFontStyle m_selectedStyle = ZVFontStyle::regular;
};

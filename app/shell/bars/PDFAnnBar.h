#pragma once

#include "engine/PDFToolMode.h"
#include "shell/bars/PDFContentsBar.h"

#include <QMap>
#include <QPointer>

#include "controls/ZVButton.h"
struct Notification;

// The annotation bar of a document tab: ten tool buttons (select and the nine annotation tools)
// and three style buttons that open the font, colour and line-aspect pickers. It lights the
// button of the tab's tool, or of the selected annotation's kind while one is selected, and
// enables the style buttons that apply to it. Choosing a tool pins the bar; selecting an
// annotation shows it, deselecting hides it again unless it is pinned.
class PDFAnnBar : public PDFContentsBar {
    Q_OBJECT
public:
    explicit PDFAnnBar(QObject* parent = nullptr);
    ~PDFAnnBar() override;

    // The tool buttons by mode, in bar order; empty until the view loads.
    const QMap<PDFToolMode, ZVButton*>& annButtons() const { return m_annButtons; }
    ZVButton* lastOnAnnButton() const { return m_lastOnAnnButton; }
    ZVButton* fontBtn() const { return m_fontBtn; }
    ZVButton* colorBtn() const { return m_colorBtn; }
    ZVButton* aspectBtn() const { return m_aspectBtn; }

    // Follows the tab's selected annotations (showing the bar for one) and its tool from now
    // on, the bar built or not: it is built when first shown.
    void observeContents();

    // Lights the shown mode's tool and enables the style buttons for it.
    void update();
    void updateAnnPickerButtonsWithToolMode(int mode);

    void onAnnButtonClickedWithButton(ZVButton* button);
    void onAnnFontButtonClickedWithButton(ZVButton* button);
    void onAnnColorButtonClickedWithButton(ZVButton* button);
    void onAnnLineAspectButtonClickedWithButton(ZVButton* button);

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    void onSelectedAnnotationChanged(const Notification& notification);
    void onToolModeChanged();

    QPointer<ZVButton> m_lastOnAnnButton;
    QMap<PDFToolMode, ZVButton*> m_annButtons;
    QPointer<ZVButton> m_fontBtn;
    QPointer<ZVButton> m_colorBtn;
    QPointer<ZVButton> m_aspectBtn;
};

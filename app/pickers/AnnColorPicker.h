#pragma once

#include "engine/PDFToolMode.h"
#include "popover/ZVPopoverController.h"

#include <QColor>
#include <QColorDialog>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QToolButton>

#include <memory>
#include <optional>

class PDFAnnotation;
class ZVPDFView;

// The popover in which the colours of annotations are chosen: one colour, or two side by
// side ("TEXT"/"BACK" for a free text, "STROKE"/"FILL" for a circle or square), each with its
// label, its current value, a column of eleven palette swatches and a button to the colour
// dialog. A choice applies at once to the selected annotation of the tab's selected view, or,
// with none selected, is stored as the colour the tab's tool gives the annotations it makes.
// Used through its one shared instance, `ZVPopoverController::shared<AnnColorPicker>()`.
class AnnColorPicker : public ZVPopoverController {
    Q_OBJECT
public:
    struct PaletteEntry {
        QString name;
        QColor color;
    };
    // The eleven swatches, built on first use ("Blue" is the theme's secondary colour then).
    static const QList<PaletteEntry>& palette();

    static constexpr int kSingleWidth = 80;
    static constexpr int kDoubleWidth = 161;

    AnnColorPicker();
    ~AnnColorPicker() override;

    // Controls, built with the view. Palette buttons carry the tag 100 x column + index; the
    // more-colours buttons their column.
    QLabel* leftLabelTextField() const { return m_leftLabel; }
    QLabel* rightLabelTextField() const { return m_rightLabel; }
    QLabel* leftPickedColorView() const { return m_leftPicked; }
    QLabel* rightPickedColorView() const { return m_rightPicked; }
    QToolButton* paletteButton(int tag) const;
    QToolButton* moreButton(int column) const;
    // The colours shown; the right one is invalid while the picker shows one colour.
    QColor leftColor() const { return m_leftColor; }
    QColor rightColor() const { return m_rightColor; }
    bool isDouble() const { return m_double; }
    // The colour dialog, once a more-colours button has opened it.
    QColorDialog* colorPanel() const { return m_colorPanel; }

    void onColorButtonClicked(int tag);
    void onMoreButtonClicked(int column);
    void updateColor(const QColor& color, bool isLeft);
    void leftColorDidChange(const QColor& color);
    void rightColorDidChange(const QColor& color);

protected:
    QWidget* loadView() override;
    void onWillShow() override;

private:
    // What a choice applies to: the selected annotation of the tab's selected view, or the tool.
    struct Target {
        QPointer<ZVPDFView> view;
        std::weak_ptr<PDFAnnotation> annotation;
        bool hasAnnotation = false;
        PDFToolMode tool = PDFToolModeSelect;
    };
    std::optional<Target> currentTarget() const;
    static bool sameTarget(const Target& a, const Target& b);
    void colorDidChange(const QColor& color, bool isLeft);
    void showColor(QLabel* view, const QString& name, const QColor& color);
    void onPanelColorChanged(const QColor& color);

    QPointer<QLabel> m_leftLabel;
    QPointer<QLabel> m_rightLabel;
    QPointer<QLabel> m_leftPicked;
    QPointer<QLabel> m_rightPicked;
    QList<QPointer<QToolButton>> m_paletteButtons[2];
    QPointer<QToolButton> m_moreButtons[2];
    QColor m_leftColor;
    QColor m_rightColor;
    bool m_double = false;

    // The dialog applies to the target it was opened for, and to nothing once that is no
    // longer what the tab has selected.
    QPointer<QColorDialog> m_colorPanel;
    std::optional<Target> m_panelTarget;
    bool m_panelIsLeft = true;
};

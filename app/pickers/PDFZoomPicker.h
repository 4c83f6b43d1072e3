#pragma once

#include "controls/ZVButton.h"
#include "popover/ZVPopoverController.h"

#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QToolButton>

// The popover of the zoom button: the selected PDF view's zoom as a whole percentage, five
// fixed steps, zoom in and out, fit width and fit page, with the step or fit in force marked.
// While shown it follows the view's scale changes. Every action finds the tab's selected view
// afresh and does nothing without one; the popover stays open. Used through its one shared
// instance, `ZVPopoverController::shared<PDFZoomPicker>()`.
class PDFZoomPicker : public ZVPopoverController {
    Q_OBJECT
public:
    PDFZoomPicker();

    // The fixed steps, in percent.
    static const QList<int>& zoomSteps();

    // The controls, built with the view.
    QLabel* zoomTextField() const { return m_zoomTextField; }
    ZVButton* zoomStepButton(int percent) const { return m_stepButtons.value(percent); }
    ZVButton* zoomFitWidthButton() const { return m_fitWidthButton; }
    ZVButton* zoomFitPageButton() const { return m_fitPageButton; }
    QLabel* zoomFitWidthIndicator() const { return m_fitWidthIndicator; }
    QLabel* zoomFitPageIndicator() const { return m_fitPageIndicator; }
    QToolButton* zoomInButton() const { return m_zoomInButton; }

    // Reads the selected view's scale and fit into the controls; without a view nothing changes.
    void updateZoomState();

    void onZoomStep(int percent);
    void onZoomIn();
    void onZoomOut();
    void onZoomFitWidth();
    void onZoomFitPage();

protected:
    QWidget* loadView() override;
    void onWillShow() override;
    void onWillClose() override;

private:
    void scheduleUpdate();

    QPointer<QLabel> m_zoomTextField;
    QMap<int, ZVButton*> m_stepButtons;
    QPointer<ZVButton> m_fitWidthButton;
    QPointer<ZVButton> m_fitPageButton;
    QPointer<QLabel> m_fitWidthIndicator;
    QPointer<QLabel> m_fitPageIndicator;
    QPointer<QToolButton> m_zoomInButton;
    QPointer<QToolButton> m_zoomOutButton;
};

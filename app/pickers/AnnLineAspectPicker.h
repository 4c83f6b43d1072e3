#pragma once

#include "controls/ZVButton.h"
#include "popover/ZVPopoverController.h"

#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QPointer>

#include <memory>
#include <optional>

class PDFAnnotation;

// The popover of the annotation bar's line-aspect button: three grids of drawn samples, line
// width (1 to 10 points), line type (solid, dashed) and arrows (none, both ends, end, start;
// ZVLineArrowType). A click applies the value at once to the selected annotation's border, or
// to a selected line's ends; with nothing selected it becomes the default of the tab's tool
// (circle, square, line or ink), which the engine uses for the next annotation of that kind.
// Used through its one shared instance, `ZVPopoverController::shared<AnnLineAspectPicker>()`.
class AnnLineAspectPicker : public ZVPopoverController {
    Q_OBJECT
public:
    AnnLineAspectPicker();

    // Built with the view: width buttons tagged 0-9 (width tag + 1), type buttons 0-1 (border
    // style), arrow buttons 0-3 (ZVLineArrowType).
    const QList<ZVButton*>& widthButtons() const { return m_widthButtons; }
    const QList<ZVButton*>& typeButtons() const { return m_typeButtons; }
    const QList<ZVButton*>& arrowButtons() const { return m_arrowButtons; }
    QLabel* arrowLabel() const { return m_arrowLabel; }
    // The marked button of each grid; -1 for none.
    int widthIndex() const { return m_widthIndex; }
    int typeIndex() const { return m_typeIndex; }
    int arrowIndex() const { return m_arrowIndex; }

    void onLineWidthButtonClicked(int tag);
    void onLineTypeButtonClicked(int tag);
    void onArrowTypeButtonClicked(int tag);

    void lineWidthDidChange(int width);
    void lineTypeDidChange(int type);
    void arrowTypeDidChange(int arrow);

protected:
    QWidget* loadView() override;
    void onWillShow() override;

private:
    struct Grid {
        QList<ZVButton*>* buttons;
        int* index;
        const QList<QPixmap>* plain;
        const QList<QPixmap>* selected;
    };
    Grid widthGrid();
    Grid typeGrid();
    Grid arrowGrid();
    void click(const Grid& grid, int tag);
    // Marks the button at `index` (none when outside the grid) and unmarks the rest.
    void mark(const Grid& grid, int index);
    // The selected annotation a change is for; with none selected the change is stored as the
    // tool's default instead and the answer is null (also without a view).
    std::shared_ptr<PDFAnnotation> selectedAnnotationOrStoreDefaults(std::optional<int> width, std::optional<int> type,
                                                                     std::optional<int> arrow);
    void saveDefaults(std::optional<int> width, std::optional<int> type, std::optional<int> arrow);

    QList<ZVButton*> m_widthButtons;
    QList<ZVButton*> m_typeButtons;
    QList<ZVButton*> m_arrowButtons;
    QPointer<QLabel> m_arrowLabel;
    int m_widthIndex = 0;
    int m_typeIndex = 0;
    int m_arrowIndex = 0;
};

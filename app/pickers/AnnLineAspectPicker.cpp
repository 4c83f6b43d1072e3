/*
 * Builds three grids of sample buttons and keeps them in step with the selected annotation or,
 * with none selected, with the tool's stored defaults. Showing the popover reads those values and
 * marks the matching buttons. A click goes the other way: it moves the mark, then hands the value
 * to a change method, which edits the annotation or writes the default. A button's position in its
 * list, its tag and the index of its sample are one number, so lists, titles and arrow type values
 * must keep the same order.
 */
#include "pickers/AnnLineAspectPicker.h"

#include "controls/ZVButton.h"
#include "annotations/ZVAnnotationKinds.h"
#include "annotations/ZVSettingsKeys.h"
#include "graphics/ZVLineArrowType.h"
#include "graphics/ZVPickerImages.h"
#include "pdfkit/core/PDFAnnotationLine.h"
#include "pdfview/ZVDocumentTab.h"
#include "pdfview/ZVPDFView.h"
#include "pickers/PickerControls.h"

#include "foundation/UserDefaults.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>

#include <cmath>

using namespace ZVPickerControls;

namespace {

constexpr int kWidthCount = 10;
constexpr int kTypeCount = 2;
constexpr int kArrowCount = 4;
constexpr qreal kViewWidth = 260;

// The samples, plain (index 0) and with a check (index 1), drawn once and shared.
struct SampleImages {
    QList<QPixmap> width[2];
    QList<QPixmap> type[2];
    QList<QPixmap> arrow[2];
};

// Built on the first call instead of at program start, because a QPixmap needs a running GUI
// application. The object then lives until exit, so the pointers to its lists that the grids hand
// out stay valid.
const SampleImages& samples()
{
    static const SampleImages images = [] {
        SampleImages made;
        for (int selected = 0; selected < 2; ++selected) {
            for (int i = 0; i < kWidthCount; ++i)
                made.width[selected] << pixmap(
                    ZVCreateLineAspectSampleImage(QString(), 0, 0, selected, i + 1, kImageScale));
            for (int i = 0; i < kTypeCount; ++i)
                made.type[selected] << pixmap(ZVCreateLineAspectSampleImage(QString(), i, 0, selected, 3, kImageScale));
            for (int i = 0; i < kArrowCount; ++i)
                made.arrow[selected] << pixmap(
                    ZVCreateLineAspectSampleImage(QString(), 0, i, selected, 2, kImageScale));
        }
        return made;
    }();
    return images;
}

// The keys a tool keeps its line defaults under; empty where the tool has none.
struct ToolKeys {
    const char* width = nullptr;
    const char* type = nullptr;
    const char* arrow = nullptr;
};

// A null key makes saveDefaults drop the value and onWillShow keep its fallback. With ink, for
// example, a click on a line type stores nothing, and the popover opens with type 0, solid,
// marked.
ToolKeys keysForTool(PDFToolMode mode)
{
    switch (mode) {
    case PDFToolModeCircle:
        return {ZVAnnCircleLineWidthKey, ZVAnnCircleLineTypeKey, nullptr};
    case PDFToolModeSquare:
        return {ZVAnnSquareLineWidthKey, ZVAnnSquareLineTypeKey, nullptr};
    case PDFToolModeLine:
        return {ZVAnnLineLineWidthKey, ZVAnnLineLineTypeKey, ZVAnnLineArrowTypeKey};
    case PDFToolModeInk:
        return {ZVAnnInkLineWidthKey, nullptr, nullptr};
    default:
        return {};
    }
}

// The presence of an ending counts, not its shape. Both ends must be tested first, or a line with
// two endings would be reported as having one.
int arrowOfLine(const PDFAnnotationLine& line)
{
    const bool start = line.startLineStyle() != kPDFLineStyleNone;
    const bool end = line.endLineStyle() != kPDFLineStyleNone;
    if (start && end)
        return ZVLineArrowTypeBoth;
    if (start)
        return ZVLineArrowTypeStart;
    if (end)
        return ZVLineArrowTypeEnd;
    return ZVLineArrowTypeNone;
}

// The picker's background: a line between the width grid and the other two, and one between
// the type and the arrow grid.
QList<QLineF> lineAspectPickerLines(const QSize& size)
{
    const qreal middle = size.width() / 2.0;
    return {QLineF(middle, 0, middle, size.height()), QLineF(middle + 10, 168, size.width() - 10, 168)};
}

} // namespace

AnnLineAspectPicker::AnnLineAspectPicker()
{
    setTitle(tr("Line Style"));
}

AnnLineAspectPicker::Grid AnnLineAspectPicker::widthGrid()
{
    return {&m_widthButtons, &m_widthIndex, &samples().width[0], &samples().width[1]};
}

AnnLineAspectPicker::Grid AnnLineAspectPicker::typeGrid()
{
    return {&m_typeButtons, &m_typeIndex, &samples().type[0], &samples().type[1]};
}

AnnLineAspectPicker::Grid AnnLineAspectPicker::arrowGrid()
{
    return {&m_arrowButtons, &m_arrowIndex, &samples().arrow[0], &samples().arrow[1]};
}

QWidget* AnnLineAspectPicker::loadView()
{
    QWidget* view = separatedView(lineAspectPickerLines);
    view->setFixedSize(int(kViewWidth), 346);
    view->setAccessibleName(tr("Line Style"));

    caption(view, tr("WIDTH"), QRect(30, 30, 80, 16));
    caption(view, tr("TYPE"), QRect(150, 30, 80, 16));
    m_arrowLabel = caption(view, tr("ARROWS"), QRect(150, 198, 80, 16));

    auto add = [view](const QPixmap& image, int x, int y, const QString& title) {
        return imageButton(view, image, title, QRect(x + 30, y, 80, 20));
    };
    // Rows are 28 apart and 20 high, so the tenth starts at 312 and ends at 332, inside the view's
    // 346. Appending in tag order lets mark and click use the tag as a list position.
    for (int i = 0; i < kWidthCount; ++i) {
        ZVButton* button = add(samples().width[0][i], 0, 60 + 28 * i, tr("Line Width %1 pt").arg(i + 1));
        connect(button, &ZVButton::clicked, this, [this, i] { onLineWidthButtonClicked(i); });
        m_widthButtons << button;
    }
    const QString typeTitles[kTypeCount] = {tr("Solid Line"), tr("Dashed Line")};
    for (int i = 0; i < kTypeCount; ++i) {
        ZVButton* button = add(samples().type[0][i], 120, 60 + 28 * i, typeTitles[i]);
        connect(button, &ZVButton::clicked, this, [this, i] { onLineTypeButtonClicked(i); });
        m_typeButtons << button;
    }
    // These follow the ZVLineArrowType values 0 to 3, because arrowOfLine's result and the stored
    // default are used as positions in this grid.
    const QString arrowTitles[kArrowCount] = {tr("No Arrows"), tr("Arrows at Both Ends"), tr("Arrow at the End"),
                                              tr("Arrow at the Start")};
    for (int i = 0; i < kArrowCount; ++i) {
        ZVButton* button = add(samples().arrow[0][i], 120, 228 + 28 * i, arrowTitles[i]);
        connect(button, &ZVButton::clicked, this, [this, i] { onArrowTypeButtonClicked(i); });
        m_arrowButtons << button;
    }
    return view;
}

// Goes through the whole grid, so the result does not depend on what was checked before. An index
// of -1 matches no button and is stored as it is, which click allows for.
void AnnLineAspectPicker::mark(const Grid& grid, int index)
{
    for (int i = 0; i < grid.buttons->size(); ++i) {
        ZVButton* button = (*grid.buttons)[i];
        const bool marked = i == index;
        button->setChecked(marked);
        button->setImage(marked ? (*grid.selected)[i] : (*grid.plain)[i]);
    }
    *grid.index = index;
}

// Touches just the old and the new button. The tag must be a valid position, which the callers
// check; the old index may be -1, hence the range test. The old button is cleared before the new
// one is set, so a click on the marked button ends with it checked.
void AnnLineAspectPicker::click(const Grid& grid, int tag)
{
    const QList<ZVButton*>& buttons = *grid.buttons;
    if (*grid.index >= 0 && *grid.index < buttons.size()) {
        buttons[*grid.index]->setChecked(false);
        buttons[*grid.index]->setImage((*grid.plain)[*grid.index]);
    }
    *grid.index = tag;
    // A click on the marked button toggled it off; it stays the marked one.
    buttons[tag]->setChecked(true);
    buttons[tag]->setImage((*grid.selected)[tag]);
}

// Tag 0 stands for 1 point and tag 9 for 10, so the value passed on is the tag plus one. The mark
// moves first and stays moved even when there is no view to apply the value to.
void AnnLineAspectPicker::onLineWidthButtonClicked(int tag)
{
    if (tag < 0 || tag >= kWidthCount)
        return;
    click(widthGrid(), tag);
    lineWidthDidChange(tag + 1);
}

void AnnLineAspectPicker::onLineTypeButtonClicked(int tag)
{
    if (tag < 0 || tag >= kTypeCount)
        return;
    click(typeGrid(), tag);
    lineTypeDidChange(tag);
}

void AnnLineAspectPicker::onArrowTypeButtonClicked(int tag)
{
    if (tag < 0 || tag >= kArrowCount)
        return;
    click(arrowGrid(), tag);
    arrowTypeDidChange(tag);
}

void AnnLineAspectPicker::lineWidthDidChange(int width)
{
    // Only the width is filled in, so no other default is touched. A result that is not null means
    // a view was found, which is why selectedPDFView is used below without another test.
    const auto annotation = selectedAnnotationOrStoreDefaults(width, std::nullopt, std::nullopt);
    if (annotation)
        selectedPDFView()->propertyEdits().setLineWidth(annotation, width);
}

void AnnLineAspectPicker::lineTypeDidChange(int type)
{
    // Only the styles the grid offers: any other number is no choice of the user's.
    if (type < 0 || type >= kTypeCount)
        return;
    const auto annotation = selectedAnnotationOrStoreDefaults(std::nullopt, type, std::nullopt);
    if (annotation)
        selectedPDFView()->propertyEdits().setLineStyle(annotation, type);
}

void AnnLineAspectPicker::arrowTypeDidChange(int arrow)
{
    if (arrow < 0 || arrow >= kArrowCount)
        return;
    const auto annotation = selectedAnnotationOrStoreDefaults(std::nullopt, std::nullopt, arrow);
    if (!annotation)
        return;
    const bool start = arrow == ZVLineArrowTypeBoth || arrow == ZVLineArrowTypeStart;
    const bool end = arrow == ZVLineArrowTypeBoth || arrow == ZVLineArrowTypeEnd;
    selectedPDFView()->propertyEdits().setArrows(annotation, start, end);
}

std::shared_ptr<PDFAnnotation> AnnLineAspectPicker::selectedAnnotationOrStoreDefaults(std::optional<int> width,
                                                                                      std::optional<int> type,
                                                                                      std::optional<int> arrow)
{
    ZVPDFView* pdfView = selectedPDFView();
    if (!pdfView)
        return nullptr;
    auto annotation = pdfView->selectedAnn();
    if (!annotation)
        saveDefaults(width, type, arrow);
    return annotation;
}

// The tab's tool mode at the time of the call decides the key. A value is stored just when the
// caller passed it and the tool has a key for it, so an arrow choice under the circle tool is
// dropped.
void AnnLineAspectPicker::saveDefaults(std::optional<int> width, std::optional<int> type, std::optional<int> arrow)
{
    ZVDocumentTab* contents = selectedContents();
    if (!contents)
        return;
    const ToolKeys keys = keysForTool(contents->toolMode());
    UserDefaults& defaults = UserDefaults::standard();
    if (width && keys.width)
        defaults.setValue(QString::fromLatin1(keys.width), *width);
    if (type && keys.type)
        defaults.setValue(QString::fromLatin1(keys.type), *type);
    if (arrow && keys.arrow)
        defaults.setValue(QString::fromLatin1(keys.arrow), *arrow);
    defaults.synchronize();
}

void AnnLineAspectPicker::onWillShow()
{
    ZVDocumentTab* contents = selectedContents();
    ZVPDFView* pdfView = contents ? contents->selectedPDFView() : nullptr;
    if (!pdfView)
        return;
    // Fallbacks for what the source lacks: an annotation without a border shows as 3 points and
    // solid, and so does a tool without keys.
    qint64 width = 3;
    qint64 type = 0;
    qint64 arrow = 0;
    bool arrowsEnabled = false;
    if (const auto annotation = pdfView->selectedAnn()) {
        if (const auto border = annotation->border()) {
            // The fraction is cut off, so a border of 2.7 points marks the 2 point button.
            width = qint64(std::trunc(border->lineWidth()));
            type = border->style();
        }
        // Both the class and the annotation's kind must say line. Anything else leaves
        // arrowsEnabled false, and the arrow grid is faded below.
        if (auto* line = dynamic_cast<PDFAnnotationLine*>(annotation.get()); line && YExtensions::isLine(*annotation)) {
            arrow = arrowOfLine(*line);
            arrowsEnabled = true;
        }
    } else {
        const ToolKeys keys = keysForTool(contents->toolMode());
        const UserDefaults& defaults = UserDefaults::standard();
        if (keys.width)
            width = defaults.integer(QString::fromLatin1(keys.width));
        if (keys.type)
            type = defaults.integer(QString::fromLatin1(keys.type));
        if (keys.arrow) {
            arrow = defaults.integer(QString::fromLatin1(keys.arrow));
            arrowsEnabled = true;
        }
    }

    // Width is clamped, so one button is marked for any value: 0 gives -1 and marks 1 point, 25
    // gives 24 and marks 10 points.
    mark(widthGrid(), int(std::clamp<qint64>(width - 1, 0, kWidthCount - 1)));
    // A style or arrow the grids do not offer (read from a file or a hand-edited setting)
    // marks no button.
    mark(typeGrid(), type >= 0 && type < kTypeCount ? int(type) : -1);
    // The samples do not grey out by themselves: a disabled grid is drawn faded.
    QList<QWidget*> arrowGridWidgets{m_arrowLabel};
    for (ZVButton* button : std::as_const(m_arrowButtons))
        arrowGridWidgets << button;
    for (QWidget* widget : arrowGridWidgets) {
        widget->setEnabled(arrowsEnabled);
        // The effect is made the first time and then belongs to the widget, so later calls find it
        // and just switch it on or off.
        if (!widget->graphicsEffect()) {
            auto* faded = new QGraphicsOpacityEffect(widget);
            faded->setOpacity(0.35);
            widget->setGraphicsEffect(faded);
        }
        widget->graphicsEffect()->setEnabled(!arrowsEnabled);
    }
    if (arrowsEnabled) {
        mark(arrowGrid(), arrow >= 0 && arrow < kArrowCount ? int(arrow) : -1);
    } else {
        // mark stores -1 in the index. Putting the old value back keeps arrowIndex at the last
        // choice while the disabled grid shows no check; the next showing with arrows enabled sets
        // it afresh.
        const int kept = m_arrowIndex;
        mark(arrowGrid(), -1);
        m_arrowIndex = kept;
    }
}

/*
 * Shows the colours of the selected annotation, or the stored ones of the current tool, and writes
 * back what the user picks. Before each showing onWillShow reads the colours and chooses between
 * one and two columns. Swatches and the colour dialog both end in updateColor, which refreshes the
 * display and passes the colour to colorDidChange, where it goes to the annotation or to the user
 * defaults. The target is looked up afresh for each change, and the dialog, which outlives the
 * popover, also compares it with the target recorded when it was opened.
 */
#include "pickers/AnnColorPicker.h"

#include "controls/ZVButton.h"
#include "annotations/ZVAnnotationKinds.h"
#include "annotations/ZVSettingsKeys.h"
#include "graphics/ZVPickerImages.h"
#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfview/ZVDocumentTab.h"
#include "pdfview/ZVPDFView.h"
#include "pickers/PickerControls.h"
#include "support/ZVColorDefaults.h"
#include "theme/ZVThemeProvider.h"

#include "foundation/UserDefaults.h"

#include <QColorDialog>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

using namespace ZVPickerControls;

namespace {

constexpr int kButtonHeight = 20;
constexpr int kViewHeight = 440;
constexpr int kPaletteTop = 96;
constexpr int kRowPitch = kButtonHeight + 8;

QColor rgb(int r, int g, int b)
{
    return QColor::fromRgbF(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}

// The default each tool takes its colours from; none where the tool has no such colour.
const char* leftKeyForTool(PDFToolMode tool)
{
    switch (tool) {
    case PDFToolModeHighlight:
        return ZVAnnHighlightColorKey;
    case PDFToolModeUnderline:
        return ZVAnnUnderlineColorKey;
    case PDFToolModeStrikeOut:
        return ZVAnnStrikeOutColorKey;
    case PDFToolModeFreeText:
        return ZVAnnFreeTextColorKey;
    case PDFToolModeCircle:
        return ZVAnnCircleColorKey;
    case PDFToolModeSquare:
        return ZVAnnSquareColorKey;
    case PDFToolModeLine:
        return ZVAnnLineColorKey;
    case PDFToolModeInk:
        return ZVAnnInkColorKey;
    default:
        return nullptr;
    }
}

// A null result also tells onWillShow that the tool has a single colour, so the second column is
// left out.
const char* rightKeyForTool(PDFToolMode tool)
{
    switch (tool) {
    case PDFToolModeFreeText:
        return ZVAnnFreeTextBackgroundColorKey;
    case PDFToolModeCircle:
        return ZVAnnCircleInteriorColorKey;
    case PDFToolModeSquare:
        return ZVAnnSquareInteriorColorKey;
    default:
        return nullptr;
    }
}

QColor storedColor(const char* key)
{
    return YExtensions::colorForKey(UserDefaults::standard(), QString::fromLatin1(key));
}

// Three dots: the way to more colours than the palette has.
QPixmap moreImage()
{
    static const QPixmap image = pixmap(ZVDrawnImage::draw(QSizeF(18, 18), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::gray);
        // The dots are centred at x = 4, 9 and 14, which puts the middle one at the centre of the
        // 18 point square.
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(4 + 5 * i, 9), 1.6, 1.6);
    }));
    return image;
}

// The picker's background: a line between the two columns and one under each label.
QList<QLineF> colorPickerLines(const QSize& size)
{
    // The width tells the two layouts apart: onWillShow sets 80 or 161, and 100 lies between them.
    // At 161 the dividing line stands at 80.5.
    const bool twoColumns = size.width() > 100;
    QList<QLineF> lines;
    if (twoColumns)
        lines.append(QLineF(size.width() / 2.0, 0, size.width() / 2.0, size.height()));
    lines.append(QLineF(10, 84, 70, 84));
    if (twoColumns)
        lines.append(QLineF(91, 84, 150, 84));
    return lines;
}

} // namespace

const QList<AnnColorPicker::PaletteEntry>& AnnColorPicker::palette()
{
    // The order matters. Entry 0 has to stay the clear one, since it is refused as a first colour
    // by its index, and shownNames in loadView must match this list entry for entry. Tags leave
    // room for indexes up to 99.
    static const QList<PaletteEntry> entries{
        {QStringLiteral("Clear"), YExtensions::clearColor()},
        {QStringLiteral("Red"), rgb(255, 68, 60)},
        {QStringLiteral("Orange"), rgb(255, 179, 0)},
        {QStringLiteral("Yellow"), rgb(242, 230, 21)},
        {QStringLiteral("Green"), rgb(188, 246, 73)},
        {QStringLiteral("Blue"), ZVThemeProvider::current()->secondaryColor()},
        {QStringLiteral("Blue2"), rgb(163, 186, 248)},
        {QStringLiteral("Pink"), rgb(252, 142, 202)},
        {QStringLiteral("Puerple"), rgb(214, 120, 230)},
        {QStringLiteral("Gray"), rgb(192, 192, 192)},
        {QStringLiteral("Black"), rgb(0, 0, 0)},
    };
    return entries;
}

AnnColorPicker::AnnColorPicker()
{
    setTitle(tr("Colour"));
}

AnnColorPicker::~AnnColorPicker()
{
    // The dialog has no parent when the picker had no window to attach it to, so it is deleted
    // here. If a parent window has already destroyed it, the QPointer is null and the delete does
    // nothing.
    delete m_colorPanel.data();
}

QToolButton* AnnColorPicker::paletteButton(int tag) const
{
    // Tag 103 means column 1, index 3. A tag of -1 divides to column 0 but leaves index -1, which
    // is why the index is tested for being negative too. Before the view is built the lists are
    // empty and the answer is null.
    const int column = tag / 100;
    const int index = tag % 100;
    if (column < 0 || column > 1 || index < 0 || index >= m_paletteButtons[column].size())
        return nullptr;
    return m_paletteButtons[column][index];
}

QToolButton* AnnColorPicker::moreButton(int column) const
{
    return column == 0 || column == 1 ? m_moreButtons[column].data() : nullptr;
}

QWidget* AnnColorPicker::loadView()
{
    QWidget* view = separatedView(colorPickerLines);
    view->setFixedSize(kDoubleWidth, kViewHeight);
    view->setAccessibleName(tr("Colour"));

    // What users read for the palette's names.
    static const char* const shownNames[] = {QT_TR_NOOP("Clear"),      QT_TR_NOOP("Red"),   QT_TR_NOOP("Orange"),
                                             QT_TR_NOOP("Yellow"),     QT_TR_NOOP("Green"), QT_TR_NOOP("Blue"),
                                             QT_TR_NOOP("Light Blue"), QT_TR_NOOP("Pink"),  QT_TR_NOOP("Purple"),
                                             QT_TR_NOOP("Gray"),       QT_TR_NOOP("Black")};

    const int columnWidth = kDoubleWidth / 2;
    for (int column = 0; column < 2; ++column) {
        // The second column starts at x = 80, exactly the single width, and each column is 161 / 2
        // = 80 wide. This lets onWillShow drop the right column just by narrowing the view.
        const int x = 80 * column;
        QLabel* label = caption(view, column == 0 ? tr("COLOR") : tr("FILL"), QRect(x, 24, columnWidth, 16));
        label->setAlignment(Qt::AlignCenter);
        (column == 0 ? m_leftLabel : m_rightLabel) = label;

        auto* picked = new QLabel(view);
        picked->setAlignment(Qt::AlignCenter);
        picked->setGeometry(x, 52, columnWidth, kButtonHeight);
        picked->setAccessibleName(column == 0 ? tr("First Colour") : tr("Second Colour"));
        (column == 0 ? m_leftPicked : m_rightPicked) = picked;

        for (int i = 0; i < palette().size(); ++i) {
            const PaletteEntry& entry = palette()[i];
            auto* button = new QToolButton(view);
            button->setAutoRaise(true);
            button->setIcon(QIcon(pixmap(ZVCreateColorSwatchImage(entry.name, entry.color, false, kImageScale))));
            button->setIconSize(QSize(20, 20));
            button->setGeometry(x, kPaletteTop + kRowPitch * i, columnWidth, kButtonHeight);
            // Borderless, but for the keyboard's place among them.
            button->setStyleSheet(
                QStringLiteral("QToolButton { border: none; padding: 0; }"
                               "QToolButton:focus { border: 2px solid palette(highlight); border-radius: 4px; }"));
            const QString name = tr(shownNames[i]);
            button->setAccessibleName(column == 0 ? name : tr("%1 (Second Colour)").arg(name));
            button->setToolTip(name);
            button->setProperty("tag", 100 * column + i);
            // The first colour (a text, stroke or line colour) is never left invisible.
            if (column == 0 && i == 0)
                button->setEnabled(false);
            else
                connect(button, &QToolButton::clicked, this,
                        [this, tag = 100 * column + i] { onColorButtonClicked(tag); });
            // Buttons are appended in palette order, so a button's place in the list equals the
            // index in its tag, as paletteButton expects.
            m_paletteButtons[column] << button;
        }

        auto* more = new QToolButton(view);
        more->setAutoRaise(true);
        more->setIcon(QIcon(moreImage()));
        // This button takes the row after the last swatch: with eleven entries its top is at 96 +
        // 28 * 11 = 404 and its bottom at 424, inside the 440 high view.
        more->setGeometry(x, kPaletteTop + kRowPitch * int(palette().size()), columnWidth, kButtonHeight);
        more->setAccessibleName(column == 0 ? tr("More Colours") : tr("More Colours (Second Colour)"));
        more->setToolTip(tr("More Colours"));
        connect(more, &QToolButton::clicked, this, [this, column] { onMoreButtonClicked(column); });
        m_moreButtons[column] = more;
    }
    return view;
}

std::optional<AnnColorPicker::Target> AnnColorPicker::currentTarget() const
{
    ZVDocumentTab* contents = selectedContents();
    ZVPDFView* pdfView = contents ? contents->selectedPDFView() : nullptr;
    if (!pdfView)
        return std::nullopt;
    Target target;
    target.view = pdfView;
    const auto annotation = pdfView->selectedAnn();
    target.annotation = annotation;
    // Recorded separately because a weak pointer that has expired looks the same as one that was
    // never set. sameTarget needs the difference to notice that an annotation has been deleted.
    target.hasAnnotation = annotation != nullptr;
    target.tool = contents->toolMode();
    return target;
}

bool AnnColorPicker::sameTarget(const Target& a, const Target& b)
{
    if (a.view != b.view || a.hasAnnotation != b.hasAnnotation)
        return false;
    if (a.hasAnnotation) {
        // The first annotation must still be alive: two expired pointers would both lock to null
        // and compare equal.
        const auto annotation = a.annotation.lock();
        return annotation && annotation == b.annotation.lock();
    }
    // The tool counts only when neither target has an annotation. Changing tools while the same
    // annotation stays selected therefore does not end the dialog's hold on it.
    return a.tool == b.tool;
}

void AnnColorPicker::showColor(QLabel* view, const QString& name, const QColor& color)
{
    view->setPixmap(pixmap(ZVCreateColorSwatchImage(name, color, true, kImageScale)));
}

void AnnColorPicker::onWillShow()
{
    // With no view selected the controls keep whatever they showed last.
    const std::optional<Target> target = currentTarget();
    if (!target)
        return;
    // Red in a single column is what remains for a tool without a stored colour and for an
    // annotation of a kind not handled below. A selected annotation of such a kind does not fall
    // back to the tool's colours.
    QColor left = QColor(Qt::red);
    std::optional<QColor> right;
    QString leftLabel = tr("COLOR");
    QString rightLabel;

    if (const auto annotation = target->annotation.lock()) {
        if (YExtensions::isMarkup(*annotation) || YExtensions::isInk(*annotation) || YExtensions::isLine(*annotation)) {
            left = annotation->color();
        } else if (YExtensions::isCircle(*annotation) || YExtensions::isSquare(*annotation)) {
            left = annotation->color();
            const auto* shape = dynamic_cast<const PDFAnnotationShape*>(annotation.get());
            // An invalid interior colour means there is no fill. It is turned into the clear
            // colour so that right holds a value and the second column still appears.
            right = shape && shape->interiorColor().isValid() ? shape->interiorColor() : YExtensions::clearColor();
            leftLabel = tr("STROKE");
            rightLabel = tr("FILL");
        } else if (YExtensions::isFreeText(*annotation)) {
            // The pairing here, font colour on the left and the annotation's own colour on the
            // right, mirrors what colorDidChange writes. Change both together, or a pick would
            // alter a different colour from the one shown.
            const auto* freeText = dynamic_cast<const PDFAnnotationFreeText*>(annotation.get());
            left = freeText ? freeText->fontColor() : QColor(Qt::black);
            right = annotation->color().isValid() ? annotation->color() : YExtensions::clearColor();
            leftLabel = tr("TEXT");
            rightLabel = tr("BACK");
        }
    } else if (const char* key = leftKeyForTool(target->tool)) {
        left = storedColor(key);
        if (const char* rightKey = rightKeyForTool(target->tool)) {
            right = storedColor(rightKey);
            if (target->tool == PDFToolModeFreeText) {
                leftLabel = tr("TEXT");
                rightLabel = tr("BACK");
            } else {
                leftLabel = tr("STROKE");
                rightLabel = tr("FILL");
            }
        }
    }

    // Showing only reads: the colours are written when the user picks one.
    m_leftColor = left;
    m_leftLabel->setText(leftLabel);
    m_leftLabel->setAccessibleName(leftLabel);
    showColor(m_leftPicked, QStringLiteral("LeftPickedColorImage"), left);
    m_double = right.has_value();
    if (m_double) {
        m_rightColor = *right;
        m_rightLabel->setText(rightLabel);
        m_rightLabel->setAccessibleName(rightLabel);
        showColor(m_rightPicked, QStringLiteral("RightPickedColorImage"), *right);
    } else {
        m_rightColor = QColor();
    }
    // The right column's widgets are not hidden; in the narrow layout they lie outside the view
    // and are clipped.
    view()->setFixedSize(m_double ? kDoubleWidth : kSingleWidth, kViewHeight);
}

void AnnColorPicker::onColorButtonClicked(int tag)
{
    // Index and column are checked separately because the remainder alone would accept too much:
    // tag 205 has the valid index 5 but belongs to no column, and -100 has index 0.
    const int index = tag % 100;
    const bool left = tag < 100;
    if (index < 0 || index >= palette().size() || tag < 0 || tag >= 200)
        return;
    // The first colour cannot be made clear.
    if (left && index == 0)
        return;
    QColor color = palette()[index].color;
    // A swatch picks a hue: an annotation keeps the opacity it has (another program's
    // translucent highlight, say), which only the colour panel changes.
    const QColor shown = left ? m_leftColor : m_rightColor;
    const std::optional<Target> target = currentTarget();
    // If the annotation's colour is shown with alpha 128, an opaque swatch is applied with alpha
    // 128. A shown alpha of 0 is not carried over, or a swatch picked after a clear fill would
    // stay invisible. With no annotation selected the palette colour is stored as it is.
    if (target && target->annotation.lock() && color.alpha() == 255 && shown.isValid() && shown.alpha() > 0)
        color.setAlpha(shown.alpha());
    updateColor(color, left);
}

// The member is set before the colour is written because it is more than display: the next swatch
// takes its opacity from it and the dialog opens with it. Both are updated even if colorDidChange
// then finds no target.
void AnnColorPicker::updateColor(const QColor& color, bool isLeft)
{
    if (isLeft) {
        m_leftColor = color;
        showColor(m_leftPicked, QStringLiteral("LeftPickedColorImage"), color);
        leftColorDidChange(color);
    } else {
        m_rightColor = color;
        showColor(m_rightPicked, QStringLiteral("RightPickedColorImage"), color);
        rightColorDidChange(color);
    }
}

void AnnColorPicker::leftColorDidChange(const QColor& color)
{
    colorDidChange(color, true);
}

void AnnColorPicker::rightColorDidChange(const QColor& color)
{
    colorDidChange(color, false);
}

void AnnColorPicker::colorDidChange(const QColor& color, bool isLeft)
{
    // Looked up at the moment of writing, so the colour goes to what is selected now, which need
    // not be what was selected when the popover opened.
    const std::optional<Target> target = currentTarget();
    if (!target)
        return;
    if (const auto annotation = target->annotation.lock()) {
        if (!target->view)
            return;
        const ZVAnnotationPropertyEdits edits = target->view->propertyEdits();
        // A text box's left colour is its text's and its right one its own (the background);
        // any other annotation's left colour is its own and its right one the fill.
        const bool isFreeText = dynamic_cast<PDFAnnotationFreeText*>(annotation.get());
        if (isLeft && isFreeText)
            edits.setFontColor(annotation, color);
        else if (isLeft || isFreeText)
            edits.setColor(annotation, color);
        else
            edits.setInteriorColor(annotation, color);
        // Editing an annotation leaves the tool's stored colour alone, so later annotations are
        // not affected by it.
        return;
    }
    // A null key, such as the right colour of a highlight, stores nothing.
    if (const char* key = isLeft ? leftKeyForTool(target->tool) : rightKeyForTool(target->tool))
        YExtensions::setColor(UserDefaults::standard(), color, QString::fromLatin1(key));
}

void AnnColorPicker::onMoreButtonClicked(int column)
{
    // Remembered before the popover closes, since onPanelColorChanged measures each later change
    // against this target and column.
    m_panelTarget = currentTarget();
    m_panelIsLeft = column == 0;
    // One dialog is reused for both columns and for every later opening. The pointer clears itself
    // if a parent window destroyed the dialog, and a new one is then made.
    if (!m_colorPanel) {
        m_colorPanel = new QColorDialog();
        m_colorPanel->setWindowTitle(tr("Colours"));
        m_colorPanel->setAccessibleName(tr("Colours"));
        // There are no buttons because there is nothing to confirm: each currentColorChanged is
        // applied straight away.
        m_colorPanel->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog
                                 | QColorDialog::ShowAlphaChannel);
        connect(m_colorPanel, &QColorDialog::currentColorChanged, this, &AnnColorPicker::onPanelColorChanged);
    }
    // Kept above the window the picker was shown from.
    QWidget* owner = positioningView() ? positioningView()->window() : nullptr;
    // setParent hides a widget and resets its window flags, so it is called only when the owner
    // really changes. Passing Qt::Dialog keeps the dialog a window of its own, and show() below
    // brings it back.
    if (m_colorPanel->parentWidget() != owner)
        m_colorPanel->setParent(owner, Qt::Dialog);
    // The dialog takes the focus, which closes the popover; it goes on applying to what the
    // popover was showing.
    close();
    // Without the blocker, setCurrentColor would emit currentColorChanged and the starting colour
    // would be written back as if the user had picked it.
    const QSignalBlocker quiet(m_colorPanel);
    m_colorPanel->setCurrentColor(m_panelIsLeft ? m_leftColor : m_rightColor);
    m_colorPanel->show();
    m_colorPanel->raise();
    m_colorPanel->activateWindow();
}

void AnnColorPicker::onPanelColorChanged(const QColor& color)
{
    // Once the target differs it is forgotten, so selecting the first annotation again does not
    // revive the dialog; only a more-colours button records a new target. When the test passes,
    // the lookup made by colorDidChange reaches the same target.
    const std::optional<Target> now = currentTarget();
    if (!m_panelTarget || !now || !sameTarget(*m_panelTarget, *now)) {
        // What the dialog was opened for is gone or no longer selected: it applies to nothing.
        m_panelTarget.reset();
        if (m_colorPanel)
            m_colorPanel->hide();
        return;
    }
    updateColor(color, m_panelIsLeft);
}

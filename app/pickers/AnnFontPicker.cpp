/*
 * Lets the user choose the family, style and size of a free text's font. onWillShow fills the
 * controls from the selected annotation or the stored defaults; the handlers for the controls
 * check a choice and hand it to the matching DidChange method, which edits the selected free text.
 * With nothing selected, family and size are stored as defaults, while a style is stored nowhere.
 * The family menu has two parts, the families selected so far above a separator and the system's
 * below it, and the lower part is filled in small steps from the event loop after the view is
 * built.
 */
#include "pickers/AnnFontPicker.h"

#include "annotations/ZVAnnotationKindDrawing.h"
#include "annotations/ZVAnnotationKinds.h"
#include "annotations/ZVSettingsKeys.h"
#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfview/ZVDocumentTab.h"
#include "pdfview/ZVPDFView.h"
#include "pickers/PickerControls.h"

#include "foundation/UserDefaults.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTimer>

#include <cmath>

namespace {

constexpr int kBatch = 10;

QFont menuFont(const QString& family)
{
    QFont font(family);
    font.setPointSizeF(QApplication::font().pointSizeF());
    return font;
}

// A whole number with an optional sign and nothing else.
std::optional<int> parseSize(const QString& text)
{
    // Nine digits at most, so the largest value, 999999999, fits an int and toInt cannot overflow.
    // "+12" gives 12, while "12.5" and an empty text give nothing.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

// Answers null both for a null annotation and for one of another kind, so callers need a single
// test. fontStyleDidChange relies on this when there is no view.
PDFAnnotationFreeText* asFreeText(const std::shared_ptr<PDFAnnotation>& annotation)
{
    return dynamic_cast<PDFAnnotationFreeText*>(annotation.get());
}

} // namespace

const QList<int>& AnnFontPicker::fontSizes()
{
    static const QList<int> sizes{6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 24, 36, 48, 64, 72, 96, 144, 288};
    return sizes;
}

AnnFontPicker::AnnFontPicker()
{
    setTitle(tr("Font"));
}

QWidget* AnnFontPicker::loadView()
{
    auto* view = new QWidget();
    view->setFixedSize(260, 150);
    view->setAccessibleName(tr("Font"));

    ZVPickerControls::caption(view, tr("FONT"), QRect(12, 8, 200, 16));
    m_familyMenu = new QComboBox(view);
    m_familyMenu->setGeometry(12, 28, 236, 28);
    m_familyMenu->setAccessibleName(tr("Font Family"));
    m_familyMenu->setToolTip(tr("Font Family"));
    m_familyMenu->setPlaceholderText(tr("Default"));
    m_familyMenu->setMaxVisibleItems(20);
    // Goes in while the menu is empty. System families are later appended after it and selected
    // ones inserted at row 0, so it keeps the two parts separate whichever comes first.
    m_familyMenu->insertSeparator(0);
    // activated is emitted for the user's choices only, so filling or setting the menu from code
    // does not change a font.
    connect(m_familyMenu, &QComboBox::activated, this, &AnnFontPicker::onFontNameChosen);
    QTimer::singleShot(0, this, [this] { loadFontFamiliesFromIndex(0); });

    ZVPickerControls::caption(view, tr("STYLE"), QRect(12, 64, 120, 16));
    m_styleMenu = new QComboBox(view);
    m_styleMenu->setGeometry(12, 84, 140, 28);
    m_styleMenu->setAccessibleName(tr("Font Style"));
    m_styleMenu->setToolTip(tr("Font Style"));
    m_styleMenu->addItem(tr("Regular"), int(ZVFontStyle::regular));
    m_styleMenu->addItem(tr("Bold"), int(ZVFontStyle::bold));
    m_styleMenu->addItem(tr("Italic"), int(ZVFontStyle::italic));
    m_styleMenu->addItem(tr("Bold Italic"), int(ZVFontStyle::boldAndItalic));
    connect(m_styleMenu, &QComboBox::activated, this, &AnnFontPicker::onFontStyleChosen);

    ZVPickerControls::caption(view, tr("SIZE"), QRect(164, 64, 80, 16));
    m_sizeBox = new QComboBox(view);
    m_sizeBox->setEditable(true);
    m_sizeBox->setInsertPolicy(QComboBox::NoInsert);
    m_sizeBox->setGeometry(164, 84, 84, 28);
    m_sizeBox->setAccessibleName(tr("Font Size"));
    m_sizeBox->setToolTip(tr("Font Size"));
    m_sizeBox->lineEdit()->setAccessibleName(tr("Font Size"));
    for (int size : fontSizes())
        m_sizeBox->addItem(QString::number(size), size);
    m_sizeBox->setMaxVisibleItems(int(fontSizes().size()));
    connect(m_sizeBox, &QComboBox::activated, this, &AnnFontPicker::onFontSizeEntered);
    // With NoInsert a typed size that is not in the list is not added to it, and it needs
    // returnPressed to reach the handler.
    connect(m_sizeBox->lineEdit(), &QLineEdit::returnPressed, this, &AnnFontPicker::onFontSizeEntered);
    return view;
}

void AnnFontPicker::loadFontFamiliesFromIndex(int start)
{
    if (!m_familyMenu)
        return;
    const QStringList families = QFontDatabase::families();
    // A batch counts places in the system's list, not rows added, so a private family uses up its
    // place. With 23 families the turns cover 0 to 9, 10 to 19 and 20 to 22, and then 23 > 30
    // fails and no further turn is scheduled.
    for (int i = start; i < start + kBatch && i < families.size(); ++i) {
        const QString& family = families[i];
        if (QFontDatabase::isPrivateFamily(family))
            continue;
        m_familyMenu->addItem(family);
        m_familyMenu->setItemData(m_familyMenu->count() - 1, menuFont(family), Qt::FontRole);
    }
    // The list grows by ten families a turn, so opening the popover never waits for it.
    if (families.size() > start + kBatch)
        QTimer::singleShot(0, this, [this, start] { loadFontFamiliesFromIndex(start + kBatch); });
}

void AnnFontPicker::selectFontNameItem(const QString& family)
{
    if (family.isEmpty() || !m_familyMenu)
        return;
    // Both tests are needed: picking a system row already makes its name the current text, though
    // the family may not yet have a row in the upper part.
    if (m_selectedFamily == family && m_familyMenu->currentText() == family)
        return;
    int found = -1;
    // Only the upper rows are searched, so a family picked below the separator gets a second row
    // on top. After Helvetica and then Arial, Arial is row 0, Helvetica row 1 and the separator
    // row 2; selecting Helvetica again finds row 1 and adds nothing.
    for (int i = 0; i < m_recentCount; ++i) {
        if (m_familyMenu->itemText(i) == family) {
            found = i;
            break;
        }
    }
    const QSignalBlocker quiet(m_familyMenu);
    if (found < 0) {
        // A family the system lacks is still shown by name: it is what the file asks for.
        m_familyMenu->insertItem(0, family);
        m_familyMenu->setItemData(0, menuFont(family), Qt::FontRole);
        // Must grow with each inserted row, as it marks where the upper part ends for the search
        // above.
        ++m_recentCount;
        found = 0;
    }
    m_familyMenu->setCurrentIndex(found);
    m_familyMenu->setFont(menuFont(family));
    m_selectedFamily = family;
}

void AnnFontPicker::markStyle(ZVFontStyle style)
{
    const QSignalBlocker quiet(m_styleMenu);
    m_styleMenu->setCurrentIndex(m_styleMenu->findData(int(style)));
    m_selectedStyle = style;
}

void AnnFontPicker::onWillShow()
{
    ZVPDFView* pdfView = selectedPDFView();
    if (!pdfView)
        return;
    // These values are shown when the selected annotation is not a free text or its font names no
    // family.
    QString family = QStringLiteral("Helvetica");
    qint64 size = 12;
    ZVFontStyle style = ZVFontStyle::regular;
    const auto annotation = pdfView->selectedAnn();
    if (!annotation) {
        const UserDefaults& defaults = UserDefaults::standard();
        family = defaults.string(QString::fromLatin1(ZVAnnFreeTextFontNameKey));
        // No style is stored for new annotations, so regular is shown. If the stored name is
        // empty, selectFontNameItem returns at once and the menu keeps its earlier entry.
        size = defaults.integer(QString::fromLatin1(ZVAnnFreeTextFontSizeKey));
    } else if (const PDFAnnotationFreeText* freeText = asFreeText(annotation);
               freeText && !freeText->font().family().isEmpty()) {
        const QFont font = freeText->font();
        family = font.family();
        // The box works in whole sizes, so 12.9 is shown as 12. The annotation keeps its exact
        // size until the user enters another.
        size = qint64(std::trunc(font.pointSizeF()));
        // Gives 0 for plain, 1 for bold, 2 for italic and 3 for both, so the values of ZVFontStyle
        // have to be numbered this way.
        style = ZVFontStyle(2 * int(font.italic()) + int(font.bold()));
    }
    selectFontNameItem(family);
    m_sizeBox->setEditText(QString::number(size));
    markStyle(style);
}

void AnnFontPicker::onFontNameChosen(int index)
{
    // The name is taken first because selectFontNameItem may insert a row at the top, after which
    // index would point at a different family.
    const QString family = m_familyMenu->itemText(index);
    if (family.isEmpty())
        return;
    selectFontNameItem(family);
    fontNameDidChange(family);
}

void AnnFontPicker::onFontStyleChosen(int index)
{
    const QVariant tag = m_styleMenu->itemData(index);
    if (!tag.isValid())
        return;
    const auto style = ZVFontStyle(tag.toInt());
    if (style == m_selectedStyle)
        return;
    m_selectedStyle = style;
    fontStyleDidChange(style);
}

void AnnFontPicker::onFontSizeEntered()
{
    // Text that is not a whole number is ignored and left in the box; the range is checked in
    // fontSizeDidChange.
    if (const std::optional<int> size = parseSize(m_sizeBox->currentText().trimmed()))
        fontSizeDidChange(*size);
}

void AnnFontPicker::fontNameDidChange(const QString& family)
{
    ZVPDFView* pdfView = selectedPDFView();
    if (!pdfView || family.isEmpty())
        return;
    const auto annotation = pdfView->selectedAnn();
    // The default is written only when nothing is selected. A selected annotation that is not a
    // free text changes neither itself nor the default.
    if (!annotation) {
        UserDefaults::standard().setValue(QString::fromLatin1(ZVAnnFreeTextFontNameKey), family);
        return;
    }
    PDFAnnotationFreeText* freeText = asFreeText(annotation);
    if (!freeText)
        return;
    // The family's plain face: a bold or italic font loses its style.
    QFont font(family);
    font.setPointSizeF(freeText->font().pointSizeF());
    pdfView->propertyEdits().setFont(annotation, font);
}

void AnnFontPicker::fontSizeDidChange(int size)
{
    // Both limits are themselves allowed. The test comes before the selection is looked at, so it
    // guards the stored default as well as the annotation.
    if (size < kMinFontSize || size > kMaxFontSize)
        return;
    ZVPDFView* pdfView = selectedPDFView();
    if (!pdfView)
        return;
    const auto annotation = pdfView->selectedAnn();
    if (!annotation) {
        UserDefaults::standard().setValue(QString::fromLatin1(ZVAnnFreeTextFontSizeKey), size);
        return;
    }
    PDFAnnotationFreeText* freeText = asFreeText(annotation);
    if (!freeText || freeText->font().family().isEmpty())
        return;
    // Starting from a copy keeps the family and style and changes the size alone, unlike
    // fontNameDidChange, which starts from a bare family.
    QFont font = freeText->font();
    font.setPointSizeF(size);
    pdfView->propertyEdits().setFont(annotation, font);
}

void AnnFontPicker::fontStyleDidChange(ZVFontStyle style)
{
    ZVPDFView* pdfView = selectedPDFView();
    const auto annotation = pdfView ? pdfView->selectedAnn() : nullptr;
    PDFAnnotationFreeText* freeText = asFreeText(annotation);
    if (!freeText)
        return;
    const QFont current = freeText->font();
    if (current.family().isEmpty())
        return;
    QFont font(current.family());
    font.setPointSizeF(current.pointSizeF());
    // Bold and italic are both set explicitly for every style, on a new font that takes only
    // family and size from the old one. Going from bold italic to italic therefore also removes
    // the bold.
    font.setBold(style == ZVFontStyle::bold || style == ZVFontStyle::boldAndItalic);
    font.setItalic(style == ZVFontStyle::italic || style == ZVFontStyle::boldAndItalic);
    pdfView->propertyEdits().setFont(annotation, font);
}

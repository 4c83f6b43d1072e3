#include "shell/bars/PDFAnnBar.h"

#include "VQNotificationCenter.h"
#include "controls/ZVButton.h"
#include "engine/YPDFViewNotifications.h"
#include "pdfkit/core/PDFAnnotation.h"
#include "pdfview/ZVPDFView.h"
#include "pickers/AnnColorPicker.h"
#include "pickers/AnnFontPicker.h"
#include "pickers/AnnLineAspectPicker.h"
#include "popover/ZVPopoverController.h"
#include "shell/PDFContents.h"
#include "shell/bars/BarImages.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace {

struct Tool {
    PDFToolMode mode;
    const char* objectName;
};

// In the order the bar shows them; their names are the tools' own (PDFToolModeTitle), their
// icons those of the annotation subtype each makes (PDFToolModeSubtype).
const Tool kTools[] = {
    {PDFToolModeSelect, "selectBtn"},       {PDFToolModeHighlight, "highlightBtn"},
    {PDFToolModeUnderline, "underlineBtn"}, {PDFToolModeStrikeOut, "strikeOutBtn"},
    {PDFToolModeFreeText, "freeTextBtn"},   {PDFToolModeText, "textBtn"},
    {PDFToolModeCircle, "circleBtn"},       {PDFToolModeSquare, "squareBtn"},
    {PDFToolModeLine, "lineBtn"},           {PDFToolModeInk, "inkBtn"},
};

ZVButton* makeButton(QWidget* parent, const QString& objectName, const QString& title, const QString& tip,
                     const QPixmap& image)
{
    auto* button = new ZVButton(parent);
    button->setObjectName(objectName);
    button->setText(title);
    button->setAccessibleName(title);
    button->setToolTip(tip);
    button->setImage(image);
    button->setFixedSize(30, 30);
    return button;
}

QString tipFor(PDFToolMode mode, const QString& title)
{
    if (PDFToolModeIsMarkupTool(mode))
        return PDFAnnBar::tr("%1: select text, then click here; or choose it and drag across text").arg(title);
    if (mode == PDFToolModeSelect)
        return PDFAnnBar::tr("Select: select text and annotations");
    return PDFAnnBar::tr("%1: drag on a page to add one").arg(title);
}

} // namespace

PDFAnnBar::PDFAnnBar(QObject* parent)
    : PDFContentsBar(parent)
{
}

PDFAnnBar::~PDFAnnBar()
{
    VQNotificationCenter::removeObserver(this);
}

QWidget* PDFAnnBar::loadView()
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("AnnotationBar"));
    bar->setAccessibleName(tr("Annotation tools"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 2, 10, 2);
    row->setSpacing(4);
    for (const Tool& tool : kTools) {
        const QString title = QCoreApplication::translate("PDFToolMode", PDFToolModeTitle(tool.mode));
        const QString subtype = PDFToolModeSubtype(tool.mode);
        const QPixmap image = subtype.isEmpty() ? barImage(BarImage::select) : annotationToolImage(subtype);
        ZVButton* button =
            makeButton(bar, QString::fromLatin1(tool.objectName), title, tipFor(tool.mode, title), image);
        row->addWidget(button);
        m_annButtons.insert(tool.mode, button);
        if (tool.mode == PDFToolModeSelect || tool.mode == PDFToolModeStrikeOut || tool.mode == PDFToolModeText
            || tool.mode == PDFToolModeLine) {
            row->addSpacing(8);
        }
    }
    row->addStretch(1);
    m_fontBtn =
        makeButton(bar, QStringLiteral("fontBtn"), tr("Font"), tr("Font of the text"), barImage(BarImage::font));
    m_colorBtn = makeButton(bar, QStringLiteral("colorBtn"), tr("Colour"), tr("Colour"), barImage(BarImage::colour));
    m_aspectBtn = makeButton(bar, QStringLiteral("aspectBtn"), tr("Line Style"), tr("Line width, dashes and arrows"),
                             barImage(BarImage::lineAspect));
    for (ZVButton* button : {m_fontBtn.data(), m_colorBtn.data(), m_aspectBtn.data()})
        row->addWidget(button);
    connect(m_fontBtn, &QAbstractButton::clicked, this, [this] { onAnnFontButtonClickedWithButton(m_fontBtn); });
    connect(m_colorBtn, &QAbstractButton::clicked, this, [this] { onAnnColorButtonClickedWithButton(m_colorBtn); });
    connect(m_aspectBtn, &QAbstractButton::clicked, this,
            [this] { onAnnLineAspectButtonClickedWithButton(m_aspectBtn); });
    return bar;
}

void PDFAnnBar::viewDidLoad()
{
    for (auto it = m_annButtons.cbegin(); it != m_annButtons.cend(); ++it) {
        ZVButton* button = it.value();
        button->setProperty("tag", int(it.key()));
        connect(button, &QAbstractButton::clicked, this, [this, button] { onAnnButtonClickedWithButton(button); });
    }
    update();
}

void PDFAnnBar::observeContents()
{
    VQNotificationCenter::removeObserver(this);
    PDFContents* tab = contents();
    const QString selected = QString::fromLatin1(kPDFViewSelectedAnnotationDidChangeNotification);
    VQNotificationCenter::addObserver(this, &PDFAnnBar::onSelectedAnnotationChanged, selected,
                                      tab ? tab->primaryPDFView() : nullptr);
    VQNotificationCenter::addObserver(this, &PDFAnnBar::onSelectedAnnotationChanged, selected,
                                      tab ? tab->secondaryPDFView() : nullptr);
    VQNotificationCenter::addObserver(this, &PDFAnnBar::onToolModeChanged, PDFContents_ToolModeDidChange, tab);
}

void PDFAnnBar::viewWillAppear()
{
    update();
}

void PDFAnnBar::update()
{
    PDFContents* tab = contents();
    if (!tab || !isViewLoaded() || !view()->parentWidget())
        return;
    int mode = tab->toolMode();
    if (ZVPDFView* selectedView = tab->selectedPDFView()) {
        if (const auto annotation = selectedView->selectedAnn())
            mode = ZVPDFView::toolModeForType(annotation->type());
    }
    if (m_lastOnAnnButton)
        m_lastOnAnnButton->setChecked(false);
    if (ZVButton* button = m_annButtons.value(PDFToolMode(mode))) {
        button->setChecked(true);
        m_lastOnAnnButton = button;
    }
    updateAnnPickerButtonsWithToolMode(mode);
}

void PDFAnnBar::updateAnnPickerButtonsWithToolMode(int mode)
{
    if (!m_fontBtn || !m_colorBtn || !m_aspectBtn)
        return;
    const bool font = mode == PDFToolModeFreeText;
    const bool colour = PDFToolModeIsMarkupTool(mode) || mode == PDFToolModeFreeText || mode == PDFToolModeText
                        || mode == PDFToolModeCircle || mode == PDFToolModeSquare || mode == PDFToolModeLine
                        || mode == PDFToolModeInk;
    const bool aspect =
        mode == PDFToolModeCircle || mode == PDFToolModeSquare || mode == PDFToolModeLine || mode == PDFToolModeInk;
    m_fontBtn->setEnabled(font);
    m_colorBtn->setEnabled(colour);
    m_aspectBtn->setEnabled(aspect);
}

void PDFAnnBar::onSelectedAnnotationChanged(const Notification& notification)
{
    PDFContents* tab = contents();
    if (!tab || !tab->selectedPDFView() || notification.object != tab->selectedPDFView())
        return;
    if (tab->selectedPDFView()->selectedAnn()) {
        tab->storeIsAnnBarHidden(false);
        tab->storeIsEditBarHidden(true);
        VQNotificationCenter::post(PDFContents_SecondaryTBVisibilityDidChange, tab);
    } else if (!tab->isAnnBarPinned()) {
        tab->storeIsAnnBarHidden(true);
        VQNotificationCenter::post(PDFContents_SecondaryTBVisibilityDidChange, tab);
    }
    update();
}

void PDFAnnBar::onToolModeChanged()
{
    update();
}

void PDFAnnBar::onAnnButtonClickedWithButton(ZVButton* button)
{
    PDFContents* tab = contents();
    if (!tab || !button)
        return;
    if (button == m_lastOnAnnButton) {
        button->setChecked(true);
        return;
    }
    if (m_lastOnAnnButton)
        m_lastOnAnnButton->setChecked(false);
    m_lastOnAnnButton = button;
    button->setChecked(true);
    tab->setToolMode(PDFToolMode(button->property("tag").toInt()));
    if (!contents())
        return;
    updateAnnPickerButtonsWithToolMode(tab->toolMode());
    if (ZVPDFView* view = tab->selectedPDFView())
        view->setSelectedAnn(nullptr);
    tab->storeIsAnnBarPinned(true);
    tab->storeIsEditBarHidden(true);
    tab->storeIsAnnBarHidden(false);
    VQNotificationCenter::post(PDFContents_SecondaryTBVisibilityDidChange, tab);
}

// The style pickers open beside their buttons, on the left, level with the bar and over the
// pages (on the right, or below, where the screen has no room on the left): the style of what
// is drawn is chosen next to the tools it is drawn with.
void PDFAnnBar::onAnnFontButtonClickedWithButton(ZVButton* button)
{
    ZVPopoverController::shared<AnnFontPicker>().showPopoverRelativeToRect(std::nullopt, button, PopoverEdge::left);
}

void PDFAnnBar::onAnnColorButtonClickedWithButton(ZVButton* button)
{
    ZVPopoverController::shared<AnnColorPicker>().showPopoverRelativeToRect(std::nullopt, button, PopoverEdge::left);
}

void PDFAnnBar::onAnnLineAspectButtonClickedWithButton(ZVButton* button)
{
    ZVPopoverController::shared<AnnLineAspectPicker>().showPopoverRelativeToRect(std::nullopt, button,
                                                                                 PopoverEdge::left);
}

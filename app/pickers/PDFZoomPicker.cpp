/*
 * Builds the zoom controls once and keeps them in step with the selected PDF view. Clicks change
 * only the view's scale or fit mode; the controls are never set from the click itself but read
 * back from the view by an update queued on the event loop. While the popover is open, the view's
 * scale notifications queue the same update, so zooming by other means shows here too. The
 * observer lives from onWillShow() to onWillClose().
 */
#include "pickers/PDFZoomPicker.h"

#include "VQNotificationCenter.h"
#include "controls/ZVButton.h"
#include "pdfkit/view/PDFViewTypes.h"
#include "pdfview/ZVDocumentTab.h"
#include "pdfview/ZVPDFView.h"
#include "pickers/PDFZoomImages.h"
#include "pickers/PickerControls.h"

#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <limits>

using namespace ZVPickerControls;

PDFZoomPicker::PDFZoomPicker()
{
    setTitle(tr("Zoom"));
}

const QList<int>& PDFZoomPicker::zoomSteps()
{
    // Each step gets a button and its artwork in loadView(), whose fixed width leaves room for
    // five.
    static const QList<int> steps{50, 75, 100, 150, 200};
    return steps;
}

QWidget* PDFZoomPicker::loadView()
{
    auto* view = new QWidget();
    view->setFixedSize(300, 168);
    view->setAccessibleName(tr("Zoom"));

    // The buttons are children of the view, which deletes them with itself; the members only refer
    // to them.
    auto textButton = [view](const QString& text, const QString& name, const QRect& frame) {
        auto* button = new QToolButton(view);
        button->setText(text);
        button->setAutoRaise(true);
        button->setAccessibleName(name);
        button->setToolTip(name);
        button->setGeometry(frame);
        return button;
    };
    m_zoomOutButton = textButton(QStringLiteral("\u2212"), tr("Zoom Out"), QRect(10, 10, 28, 24));
    m_zoomInButton = textButton(QStringLiteral("+"), tr("Zoom In"), QRect(262, 10, 28, 24));
    connect(m_zoomOutButton, &QToolButton::clicked, this, &PDFZoomPicker::onZoomOut);
    connect(m_zoomInButton, &QToolButton::clicked, this, &PDFZoomPicker::onZoomIn);

    m_zoomTextField = new QLabel(view);
    m_zoomTextField->setAlignment(Qt::AlignCenter);
    m_zoomTextField->setAccessibleName(tr("Zoom Percentage"));
    m_zoomTextField->setGeometry(44, 10, 212, 24);
    QFont font = m_zoomTextField->font();
    font.setPixelSize(16);
    m_zoomTextField->setFont(font);

    // Steps are 54 wide with a gap of 3, so they start at 10, 67, 124, 181 and 238, and the last
    // ends at 292 of the view's 300.
    int x = 10;
    for (int percent : zoomSteps()) {
        ZVButton* button = imageButton(view, pixmap(PDFZoomImages::stepImage(percent)), tr("Zoom to %1%").arg(percent),
                                       QRect(x, 44, 54, 32));
        // The percentage is captured by value, as the loop variable is gone when the click comes.
        connect(button, &ZVButton::clicked, this, [this, percent] { onZoomStep(percent); });
        m_stepButtons.insert(percent, button);
        x += 57;
    }

    m_fitWidthButton =
        imageButton(view, pixmap(PDFZoomImages::fitWidthImage()), tr("Fit Width"), QRect(40, 86, 64, 72));
    m_fitPageButton = imageButton(view, pixmap(PDFZoomImages::fitPageImage()), tr("Fit Page"), QRect(170, 86, 64, 72));
    connect(m_fitWidthButton, &ZVButton::clicked, this, &PDFZoomPicker::onZoomFitWidth);
    connect(m_fitPageButton, &ZVButton::clicked, this, &PDFZoomPicker::onZoomFitPage);

    // The marks start out unmarked; updateZoomState() sets them from the view's mode.
    auto indicator = [view](const QString& name, const QRect& frame) {
        auto* label = new QLabel(view);
        label->setAccessibleName(name);
        label->setGeometry(frame);
        label->setPixmap(markPixmap(false));
        return label;
    };
    m_fitWidthIndicator = indicator(tr("Fit Width Mark"), QRect(110, 115, 14, 14));
    m_fitPageIndicator = indicator(tr("Fit Page Mark"), QRect(240, 115, 14, 14));
    return view;
}

void PDFZoomPicker::onWillShow()
{
    ZVDocumentTab* contents = selectedContents();
    if (!contents)
        return;
    scheduleUpdate();
    // Only the view selected at this moment is observed, while updateZoomState() reads whichever
    // view is selected when it runs.
    VQNotificationCenter::addObserver(
        this, [this](const Notification&) { scheduleUpdate(); }, QString::fromLatin1(PDFViewScaleChangedNotification),
        contents->selectedPDFView());
}

void PDFZoomPicker::onWillClose()
{
    // Pairs with the registration in onWillShow(); without it the shared instance would stay
    // registered after closing and go on updating hidden controls.
    VQNotificationCenter::removeObserver(this, false);
}

void PDFZoomPicker::scheduleUpdate()
{
    // A zero timer runs the update once control is back in the event loop, after the click or
    // notification handler has finished. Calls are not merged: two requests give two updates,
    // which is harmless as each reads the state afresh.
    QTimer::singleShot(0, this, &PDFZoomPicker::updateZoomState);
}

void PDFZoomPicker::updateZoomState()
{
    ZVPDFView* pdfView = selectedPDFView();
    if (!pdfView || !isViewLoaded())
        return;
    // The percentage is cut, not rounded: a scale of 1.499 shows as 149%. The fixed steps survive
    // this, since 0.5, 0.75, 1, 1.5 and 2 are exact in binary and give back their own whole
    // number.
    const double scaled = std::trunc(pdfView->scaleFactor() * 100.0);
    // Converting a NaN, an infinity or a number beyond int's range to int is undefined in C++, so
    // such a scale leaves the label and marks as they were.
    if (!std::isfinite(scaled) || std::abs(scaled) > double(std::numeric_limits<int>::max()))
        return;
    const int percent = int(scaled);
    m_zoomTextField->setText(QStringLiteral("%1%").arg(percent));

    // Everything is cleared first, so the switch below needs to mark just one entry and no mark of
    // an earlier state is left over.
    for (ZVButton* button : std::as_const(m_stepButtons))
        button->setChecked(false);
    m_fitWidthButton->setChecked(false);
    m_fitPageButton->setChecked(false);
    m_fitWidthIndicator->setPixmap(markPixmap(false));
    m_fitPageIndicator->setPixmap(markPixmap(false));

    // The mode decides before the number: a page fitted to width at exactly 100% marks Fit Width
    // and leaves the 100% step unmarked.
    switch (pdfView->scaleMode()) {
    case PDFViewScaleMode::fitPage:
        m_fitPageButton->setChecked(true);
        m_fitPageIndicator->setPixmap(markPixmap(true));
        break;
    case PDFViewScaleMode::fitWidth:
        m_fitWidthButton->setChecked(true);
        m_fitWidthIndicator->setPixmap(markPixmap(true));
        break;
    case PDFViewScaleMode::none:
        // A percentage without a button, such as 110, looks up as null and leaves all steps
        // unmarked.
        if (ZVButton* step = m_stepButtons.value(percent))
            step->setChecked(true);
        break;
    }
}

void PDFZoomPicker::onZoomStep(int percent)
{
    // The view drops a fit mode itself once its scale leaves the fitted value.
    if (ZVPDFView* pdfView = selectedPDFView())
        pdfView->setScaleFactor(percent / 100.0);
    // A click toggled the button; the marks follow the view, also when its scale stayed.
    scheduleUpdate();
}

void PDFZoomPicker::onZoomIn()
{
    if (ZVPDFView* pdfView = selectedPDFView()) {
        // The fit mode is dropped before the zoom, so the new scale counts as a free one and
        // updateZoomState() looks for a matching step.
        pdfView->setScaleMode(PDFViewScaleMode::none);
        pdfView->zoomIn();
    }
    scheduleUpdate();
}

void PDFZoomPicker::onZoomOut()
{
    if (ZVPDFView* pdfView = selectedPDFView()) {
        // As in onZoomIn(), the mode goes first, so neither fit stays marked after the zoom.
        pdfView->setScaleMode(PDFViewScaleMode::none);
        pdfView->zoomOut();
    }
    scheduleUpdate();
}

void PDFZoomPicker::onZoomFitWidth()
{
    if (ZVPDFView* pdfView = selectedPDFView()) {
        // The mode records which fit is in force, which is what the marks are read from; the next
        // call applies the scale.
        pdfView->setScaleMode(PDFViewScaleMode::fitWidth);
        pdfView->zoomToFitWidth();
    }
    scheduleUpdate();
}

void PDFZoomPicker::onZoomFitPage()
{
    if (ZVPDFView* pdfView = selectedPDFView()) {
        pdfView->setScaleMode(PDFViewScaleMode::fitPage);
        pdfView->zoomToFitPage();
    }
    // Clicking the fit already in force toggles its button off, and this update checks it again.
    scheduleUpdate();
}

#include "pdfview/ZVAnnFreeTextEditor.h"
#include "pdfkit/core/PDFAnnotationKeyPaths.h"

#include "annotations/ZVAnnotationClasses.h"
#include "annotations/ZVAnnotationKindDrawing.h"
#include "annotations/ZVAnnotationKinds.h"
#include "annotations/ZVFreeTextDrawing.h"
#include "pdfview/VQOverlayView.h"
#include "pdfview/ZVPDFView.h"

#include "foundation/NotificationCenter.h"
#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFViewGeometry.h"
#include "pdfkit/view/PDFViewTypes.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

// The field, with room of its own around its text.
class FreeTextField : public QPlainTextEdit {
public:
    using QPlainTextEdit::setViewportMargins;
};

// What restyles or moves the field.
const QStringList& observedKeyPaths()
{
    static const QStringList paths{PDFAnnotationBoundsKeyPath, PDFAnnotationFontKeyPath, PDFAnnotationFontColorKeyPath,
                                   PDFAnnotationAlignmentKeyPath, PDFAnnotationColorKeyPath};
    return paths;
}

// The view's changes that move pages on screen.
const QStringList& layoutNotifications()
{
    static const QStringList names{QString::fromLatin1(PDFViewScaleChangedNotification),
                                   QString::fromLatin1(PDFViewDisplayModeChangedNotification),
                                   QString::fromLatin1(PDFViewDisplayBoxChangedNotification),
                                   QString::fromLatin1(PDFViewDocumentChangedNotification)};
    return names;
}

// The field aligns its text as the box draws it (natural alignment: by the direction of the
// whole text), so nothing moves when the editing ends. Set only when it changes: a new layout of
// the field at every key would be wasted.
void alignField(QPlainTextEdit& field, int alignment)
{
    QTextDocument* document = field.document();
    QTextOption option = document->defaultTextOption();
    const Qt::Alignment wanted = YExtensions::alignmentForTextAlignment(alignment, field.toPlainText());
    if (option.alignment() == wanted)
        return;
    option.setAlignment(wanted);
    document->setDefaultTextOption(option);
}

// The field is opaque, so the box's own drawing underneath never shows through as a second copy
// of the text: a clear box is edited on white, a see-through colour as it looks over white.
QColor fieldBackground(const QColor& color)
{
    if (!color.isValid() || color.alpha() == 0)
        return Qt::white;
    const qreal a = color.alphaF();
    return QColor::fromRgbF(color.redF() * a + (1 - a), color.greenF() * a + (1 - a), color.blueF() * a + (1 - a));
}

// Where the field goes: over the box as the view shows it. A box whose text another program
// turned against the page (sideways on the screen) gets a level field as long as its lines,
// centred on it, so the words are typed level and wrapped as the box wraps them.
QRectF fieldRect(ZVPDFView& view, const PDFAnnotationFreeText& box, PDFPage& page)
{
    const QRectF shown = view.convertRectFromPage(box.bounds(), &page);
    const int turn = box.textRotation().value_or(page.rotation()) - page.rotation();
    if (turn % 180 == 0)
        return shown;
    QRectF level(QPointF(), shown.size().transposed());
    level.moveCenter(shown.center());
    return level;
}

// A box being edited is not drawn (its field stands in for it): its page's layer draws it again
// as its editing begins and ends.
void redrawBox(ZVPDFView* view, const PDFAnnotation& box)
{
    const auto page = box.page();
    if (!view || !page)
        return;
    if (VQOverlayView* overlay = view->overlayForPage(page.get()))
        overlay->update();
}

// Whether a box without text would still show anything.
bool hasVisibleBackground(const PDFAnnotation& annotation)
{
    return annotation.color().isValid() && annotation.color().alpha() > 0;
}

} // namespace

ZVAnnFreeTextEditor::ZVAnnFreeTextEditor(const std::shared_ptr<ZVAnnotationFreeText>& ann, ZVPDFView* pdfView,
                                         ZVAnnotationEditorDelegate* delegate)
    : ZVAnnotationEditor(ann, pdfView, delegate)
    , m_textField(new FreeTextField())
{
    // Its margins show its own background, as the box's does.
    m_textField->setAutoFillBackground(true);
    m_textField->setAccessibleName(tr("Text box"));
    m_textField->setFrameShape(QFrame::NoFrame);
    m_textField->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textField->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Its lines wrap at its width, so there is nothing beside them to scroll to; a line's
    // fractional width a hair past the field would otherwise slide every line's first letter out
    // of sight as the caret reaches its end.
    QScrollBar* sideways = m_textField->horizontalScrollBar();
    connect(sideways, &QScrollBar::valueChanged, sideways, [sideways](int value) {
        if (value != 0)
            sideways->setValue(0);
    });
    m_textField->setTabChangesFocus(false);
    m_textField->hide();
}

ZVAnnFreeTextEditor::~ZVAnnFreeTextEditor()
{
    // The view ends the editing before it lets an editor go; what is left is only tidying.
    stopWatching();
    if (const auto annotation = freeText()) {
        YExtensions::setIsEditing(*annotation, false);
        redrawBox(pdfView(), *annotation);
    }
    if (m_textField) {
        m_textField->hide();
        m_textField->deleteLater();
    }
}

std::shared_ptr<ZVAnnotationFreeText> ZVAnnFreeTextEditor::freeText() const
{
    return std::dynamic_pointer_cast<ZVAnnotationFreeText>(ann());
}

void ZVAnnFreeTextEditor::beginEditing()
{
    const auto annotation = freeText();
    ZVPDFView* view = pdfView();
    if (!annotation || !view || !m_textField || m_watching)
        return;
    YExtensions::setIsEditing(*annotation, true);
    redrawBox(view, *annotation);
    noteTextBeforeEditing();
    m_watching = true;
    for (const QString& path : observedKeyPaths())
        annotation->addObserver(this, path, [this](const KeyValueChange&) { syncField(); });
    for (const QString& name : layoutNotifications())
        NotificationCenter::defaultCenter().addObserver(
            this, [this](const Notification&) { syncField(); }, name, view);
    for (QScrollBar* bar : {view->horizontalScrollBar(), view->verticalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, this, &ZVAnnFreeTextEditor::syncField);
        connect(bar, &QScrollBar::rangeChanged, this, &ZVAnnFreeTextEditor::syncField);
    }
    view->viewport()->installEventFilter(this);

    syncField();
    if (!m_textField->parentWidget()) {
        m_textField->setParent(view->viewport());
        m_textField->installEventFilter(this);
        connect(m_textField, &QPlainTextEdit::textChanged, this, [this] {
            writeTypedText(m_textField->toPlainText());
            if (const auto annotation = freeText())
                alignField(*m_textField, annotation->alignment());
            fitFieldToText();
        });
        m_textField->show();
        m_textField->raise();
    }
    if (view->window()) {
        m_textField->setFocus(Qt::OtherFocusReason);
    }
    m_textField->moveCursor(QTextCursor::End);

    qApp->installEventFilter(this);
    m_eventMonitor = true;
}

void ZVAnnFreeTextEditor::syncField()
{
    const auto annotation = freeText();
    ZVPDFView* view = pdfView();
    if (!annotation || !view || !m_textField)
        return;
    const auto page = annotation->page();
    if (!page)
        return;
    const double scale = view->scaleFactor();
    m_textField->setGeometry(PDFAlignedRectNear(fieldRect(*view, *annotation, *page), view->viewport()->rect()));

    // The annotation's sizes are page points; on screen a point is `scale` pixels.
    QFont font = annotation->font();
    const qreal pagePoints = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() > 0 ? font.pixelSize() : 12.0;
    font.setPointSizeF(std::max(1.0, pagePoints * scale * 72.0 / std::max(1, m_textField->logicalDpiY())));
    // Laid out as the box is (unhinted, in design metrics), so its lines take the room the box
    // grows by for them, no more: a line more would scroll the first ones out of sight.
    font.setHintingPreference(QFont::PreferNoHinting);
    m_textField->setFont(font);
    QTextOption option = m_textField->document()->defaultTextOption();
    if (!option.useDesignMetrics()) {
        option.setUseDesignMetrics(true);
        m_textField->document()->setDefaultTextOption(option);
    }

    QPalette palette = m_textField->palette();
    palette.setColor(QPalette::Base, fieldBackground(annotation->color()));
    palette.setColor(QPalette::Window, fieldBackground(annotation->color()));
    const QColor fontColor = annotation->fontColor().isValid() ? annotation->fontColor() : QColor(Qt::black);
    palette.setColor(QPalette::Text, fontColor);
    m_textField->setPalette(palette);

    // Its lines start where the box draws them, lifted above the padding as the box lifts them;
    // the sides and the bottom keep the padding. The field's margin is one for all sides, so the
    // others are made up around its viewport.
    const qreal padding = ZVFreeTextPadding * scale;
    const qreal lift = ZVFreeTextFirstLineLift(QFontMetricsF(font, m_textField).ascent(), pagePoints * scale, padding);
    const qreal top = padding - lift;
    const int side = qRound(padding - top);
    QTextDocument* document = m_textField->document();
    document->setDocumentMargin(top);
    static_cast<FreeTextField*>(m_textField.data())->setViewportMargins(side, 0, side, int(std::floor(padding - top)));

    // Only a change from elsewhere replaces the text: rewriting it would move the caret.
    const QString text = annotation->contents();
    if (m_textField->toPlainText() != text)
        m_textField->setPlainText(text);
    alignField(*m_textField, annotation->alignment());
    fitFieldToText();
    m_textField->raise();
}

void ZVAnnFreeTextEditor::fitFieldToText()
{
    if (!m_textField)
        return;
    // The screen's font may need a pixel or two more for the lines than the box grew by; the
    // field then reaches that much past the box rather than scroll its first lines out of sight.
    // A plain text field shows all of its lines when they fit in its height less one margin and
    // a pixel.
    QTextDocument* document = m_textField->document();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    qreal lines = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines += layout->blockBoundingRect(block).height();
    const int missing = int(std::ceil(lines + document->documentMargin() + 1)) - m_textField->viewport()->height();
    if (missing > 0)
        m_textField->resize(m_textField->width(), m_textField->height() + missing);
}

bool ZVAnnFreeTextEditor::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        if (watched == m_textField.data() && takeDocumentUndoKey(event))
            return true;
        if (watched == m_textField.data() && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Taken before any shortcut of the window and before the view's own Escape.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                endEditing();
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_eventMonitor && m_textField && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
            if (!m_textField->rect().contains(m_textField->mapFromGlobal(global).toPoint()))
                endEditing();
        }
        break;
    case QEvent::Resize:
        if (pdfView() && watched == pdfView()->viewport())
            syncField();
        break;
    default:
        break;
    }
    return false;
}

void ZVAnnFreeTextEditor::commit()
{
    endEditing();
}

void ZVAnnFreeTextEditor::discard()
{
    endEditing();
}

void ZVAnnFreeTextEditor::stopWatching()
{
    if (m_eventMonitor) {
        qApp->removeEventFilter(this);
        m_eventMonitor = false;
    }
    if (!m_watching)
        return;
    m_watching = false;
    if (const auto annotation = ann())
        annotation->removeObserver(this);
    NotificationCenter::defaultCenter().removeObserver(this);
    if (ZVPDFView* view = pdfView()) {
        view->viewport()->removeEventFilter(this);
        disconnect(view->horizontalScrollBar(), nullptr, this, nullptr);
        disconnect(view->verticalScrollBar(), nullptr, this, nullptr);
    }
}

void ZVAnnFreeTextEditor::endEditing()
{
    // The delegate lets this editor go; it is needed until the end.
    const auto self = shared_from_this();
    tellDelegateWillClose();
    const auto annotation = freeText();
    if (!annotation)
        return;
    YExtensions::setIsEditing(*annotation, false);
    stopWatching();

    ZVPDFView* view = pdfView();
    redrawBox(view, *annotation);
    const bool removing = isBeingRemovedByView();
    if (m_textField)
        writeTypedText(m_textField->toPlainText());
    finishTextEdit(!removing);
    // Only a box the user emptied here, or just made and left without text (and without a
    // background that would still show it), goes; one from a file or put back by an undo or redo
    // stays as it is.
    const QString text = annotation->contents();
    const bool emptied = !textBeforeEditing().trimmed().isEmpty() && text.trimmed().isEmpty();
    const bool madeBlank =
        editsNewAnnotation() && text.trimmed().isEmpty() && (!text.isNull() || !hasVisibleBackground(*annotation));
    if ((emptied || madeBlank) && !removing && view)
        view->removeAnnotation(annotation);

    if (m_textField) {
        m_textField->removeEventFilter(this);
        disconnect(m_textField, nullptr, this, nullptr);
        // The keyboard stays with the page the box is on; hidden with the focus, the field
        // would hand it to whatever Qt finds next in the window.
        if (m_textField->hasFocus() && view)
            view->setFocus(Qt::OtherFocusReason);
        // It may be handling the very key that ended the editing.
        m_textField->hide();
        m_textField->deleteLater();
        m_textField = nullptr;
    }
    clearReferences();
}

// The view's side of the annotation edits (app/edits makes them and their undo): what it
// redraws, selects and announces for each, and the annotations it makes to add.

#include "engine/YPDFView.h"
#include "engine/ZVAnnotationInView.h"
#include "pdfkit/core/PDFAnnotationKeyPaths.h"
#include "engine/YPDFViewNotificationKeys.h"

#include "edits/ZVAnnotationEdits.h"
#include "edits/ZVAnnotationPropertyEdits.h"
#include "edits/ZVPageEdits.h"
#include "edits/ZVUndoSteps.h"
#include "annotations/ZVUprightPainting.h"
#include "annotations/ZVAnnotationCreation.h"
#include "annotations/ZVAnnotationKinds.h"
#include "annotations/ZVAnnotationPasteboard.h"
#include "annotations/ZVInkAnnotation.h"
#include "annotations/ZVInkGeometry.h"
#include "annotations/ZVSelectionHelpers.h"
#include "annotations/ZVSettingsKeys.h"
#include "support/ZVGeometry.h"
#include "support/ZVViewLayout.h"

#include "foundation/MainQueue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "foundation/WorkerPool.h"
#include "pdfkit/core/PDFAnnotations.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QThreadPool>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

QString localized(const char* text)
{
    return QCoreApplication::translate("YPDFView", text);
}

// The height of a pasted text box: its text wrapped at the box's width the way an editor wraps
// it, with the editor's margins. Plain font metrics, so it runs on any thread.
qreal pastedTextHeight(const QString& contents, const QFont& font, qreal width)
{
    const int wrapWidth = std::max(1, int(width - 8));
    const QFontMetricsF metrics(font);
    return metrics.boundingRect(QRectF(0, 0, wrapWidth, 1e6), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, contents)
               .height()
           + 8;
}

// Pasted text is a third of the page wide, along the text as the page shows it.
qreal pastedTextWidth(const PDFPage& page, PDFDisplayBox box)
{
    return ZVShownSize(page.boundsForBox(box).size(), page.rotation()).width() / 3.0;
}

// The user's current style for a new annotation of one of the kinds made with bounds.
void applyNewStyle(PDFAnnotation& annotation, const UserDefaults& defaults)
{
    if (auto* line = dynamic_cast<PDFAnnotationLine*>(&annotation))
        YExtensions::applyNewAnnotationStyle(*line, defaults);
    else if (auto* circle = dynamic_cast<PDFAnnotationCircle*>(&annotation))
        YExtensions::applyNewAnnotationStyle(*circle, defaults);
    else if (auto* square = dynamic_cast<PDFAnnotationSquare*>(&annotation))
        YExtensions::applyNewAnnotationStyle(*square, defaults);
    else if (auto* freeText = dynamic_cast<PDFAnnotationFreeText*>(&annotation))
        YExtensions::applyNewAnnotationStyle(*freeText, defaults);
    else if (auto* note = dynamic_cast<PDFAnnotationText*>(&annotation))
        YExtensions::applyNewAnnotationStyle(*note, defaults);
}

} // namespace

// ---- Add, remove, move ------------------------------------------------------------------------

ZVAnnotationEdits YPDFView::annotationEdits()
{
    return ZVAnnotationEdits(undoManager(), this, this);
}

void YPDFView::addAnnotation(const std::shared_ptr<PDFAnnotation>& annotation, const std::shared_ptr<PDFPage>& page)
{
    annotationEdits().add(annotation, page);
}

void YPDFView::removeAnnotation(const std::shared_ptr<PDFAnnotation>& annotation)
{
    annotationEdits().remove(annotation);
}

void YPDFView::moveAnnotation(const std::shared_ptr<PDFAnnotation>& annotation, const std::shared_ptr<PDFPage>& page)
{
    annotationEdits().move(annotation, page);
}

void YPDFView::annotationWasAdded(const std::shared_ptr<PDFAnnotation>& annotation,
                                  const std::shared_ptr<PDFPage>& page)
{
    setNeedsDisplayForAnnotation(annotation, page.get());
    annotationsChangedOnPage(page);

    if (YExtensions::isMarkup(*annotation)) {
        clearSelection();
    } else {
        setSelectedAnn(annotation);
    }
    NotificationCenter::defaultCenter().post(kPDFViewAnnotationDidAddNotification, this,
                                             PDFViewAnnotationInfo{annotation, page}.toUserInfo());
    const UndoManager* undo = undoManager();
    // An undo or redo may bring back an annotation far from the page shown (deleted from the
    // sidebar's list): the view goes to it, so the user sees what came back, and an editor that
    // opens for it opens beside it.
    if (ZVUndoSteps::isReplaying(undo)) {
        if (YExtensions::shownRectOfAnnotation(*this, annotation)
            != YExtensions::rectOfAnnotationInView(*this, annotation))
            scrollAnnotationToVisible(annotation);
    }
    if (!YExtensions::isEditable(*annotation))
        return;
    // A redo puts back what its undo took away, and the redo of its text follows: there is
    // nothing to type, and an editor would take the keyboard and, closed on a note not yet given
    // its text back, remove it as empty and end the redo chain.
    if (undo && undo->isRedoing())
        return;
    m_newlyMadeAnn = ZVUndoSteps::isReplaying(undo) ? std::weak_ptr<PDFAnnotation>() : annotation;
    // The editor opens once the event that added the annotation is finished, and once the press
    // that made it is released: a text box dragged out would take the release for a click
    // outside it.
    const QPointer<YPDFView> self(this);
    MainQueue::async(
        [self, weak = std::weak_ptr<PDFAnnotation>(annotation)] {
            if (self)
                self->editAddedAnnotation(weak.lock());
        },
        this);
}

void YPDFView::editAddedAnnotation(const std::shared_ptr<PDFAnnotation>& annotation)
{
    // Another annotation chosen since (a row of pasted ones, a click elsewhere) has the say.
    if (!annotation || selectedAnn() != annotation)
        return;
    if (isTrackingGesture()) {
        m_annToEditAfterGesture = annotation;
        return;
    }
    editSelectedAnnotation();
}

bool YPDFView::takeNewlyMadeAnn(const std::shared_ptr<PDFAnnotation>& annotation)
{
    if (!annotation || m_newlyMadeAnn.lock() != annotation)
        return false;
    m_newlyMadeAnn.reset();
    return true;
}

void YPDFView::annotationWillBeRemoved(const std::shared_ptr<PDFAnnotation>& annotation)
{
    const auto outer = std::exchange(m_annotationBeingRemoved, annotation);
    commitEditing();
    m_annotationBeingRemoved = outer;
    if (selectedAnn() == annotation)
        setSelectedAnn(nullptr);
}

void YPDFView::annotationWasRemoved(const std::shared_ptr<PDFAnnotation>& annotation,
                                    const std::shared_ptr<PDFPage>& page)
{
    setNeedsDisplayForAnnotation(annotation, page.get());
    annotationsChangedOnPage(page);
    NotificationCenter::defaultCenter().post(kPDFViewAnnotationDidRemoveNotification, this,
                                             PDFViewAnnotationInfo{annotation, page}.toUserInfo());
}

void YPDFView::annotationWasMoved(const std::shared_ptr<PDFAnnotation>& annotation,
                                  const std::shared_ptr<PDFPage>& from, const std::shared_ptr<PDFPage>& to)
{
    setNeedsDisplayForAnnotation(annotation, from.get());
    setNeedsDisplayForAnnotation(annotation, to.get());
    annotationsChangedOnPage(from);
    annotationsChangedOnPage(to);
    NotificationCenter::defaultCenter().post(kPDFViewAnnotationDidRemoveNotification, this,
                                             PDFViewAnnotationInfo{annotation, from}.toUserInfo());
    NotificationCenter::defaultCenter().post(kPDFViewAnnotationDidAddNotification, this,
                                             PDFViewAnnotationInfo{annotation, to}.toUserInfo());
}

// ---- Creating by type -------------------------------------------------------------------------

std::shared_ptr<PDFAnnotation> YPDFView::newAnnotationOfType(const QString& type)
{
    auto annotation = makeAnnotationOfType(type);
    if (annotation && annotation->type() == type)
        return annotation;
    return PDFAnnotationOfLayerClass(type);
}

std::shared_ptr<PDFAnnotation> YPDFView::addAnnotationWithType(const QString& type, std::shared_ptr<PDFPage> page,
                                                               const QRectF& bounds)
{
    const UserDefaults& defaults = UserDefaults::standard();
    const auto selected = selectedAnn();
    const bool editing = selected && YExtensions::isEditing(*selected);

    if (type == PDFAnnotationSubtypeHighlight || type == PDFAnnotationSubtypeUnderline
        || type == PDFAnnotationSubtypeStrikeOut) {
        const auto selection = currentSelection();
        if (!selection || !selection->hasCharacters())
            return nullptr;
        auto markup = createAnnMarkupWithType(type);
        if (!markup)
            return nullptr;
        if (!page)
            page = YExtensions::safeFirstPage(*selection);
        addAnnotation(markup, page);
        return markup;
    }

    if (type == PDFAnnotationSubtypeInk) {
        if (m_pendingInkPath.isEmpty())
            return nullptr;
        auto ink = std::dynamic_pointer_cast<PDFAnnotationInk>(newAnnotationOfType(type));
        if (!ink)
            return nullptr;
        const QList<QPainterPath> paths{m_pendingInkPath};
        ink->setBounds(ZVInkBoundsForPaths(paths));
        YExtensions::addPagePaths(*ink, paths);
        YExtensions::applyNewAnnotationStyle(*ink, defaults);
        addAnnotation(ink, page);
        return ink;
    }

    const bool shape =
        type == PDFAnnotationSubtypeLine || type == PDFAnnotationSubtypeCircle || type == PDFAnnotationSubtypeSquare;
    const bool textual = type == PDFAnnotationSubtypeFreeText || type == PDFAnnotationSubtypeText;
    if (!shape && !textual)
        return nullptr;
    if (textual && editing)
        return nullptr;
    auto annotation = newAnnotationOfType(type);
    // Notes are placed where the pointer is, in the same page space the file and other readers
    // use; shifting by the crop box's offset would put them elsewhere on pages with a crop box.
    annotation->setBounds(type == PDFAnnotationSubtypeText ? YExtensions::newNoteBounds(bounds) : bounds);
    applyNewStyle(*annotation, defaults);
    addAnnotation(annotation, page);
    return annotation;
}

// The font a new text box is given: the user's style for it, else the program's.
QFont YPDFView::newFreeTextFont()
{
    QFont font = QApplication::font();
    auto annotation = newAnnotationOfType(PDFAnnotationSubtypeFreeText);
    if (!annotation)
        return font;
    applyNewStyle(*annotation, UserDefaults::standard());
    if (const auto* freeText = dynamic_cast<const PDFAnnotationFreeText*>(annotation.get()))
        if (!freeText->font().family().isEmpty())
            font = freeText->font();
    return font;
}

std::shared_ptr<PDFAnnotation> YPDFView::addFreeTextWithContents(const QString& pasted,
                                                                 const std::shared_ptr<PDFPage>& page, QPointF origin)
{
    if (pasted.isEmpty() || !page)
        return nullptr;
    const QString contents = YExtensions::pastableText(pasted);
    const qreal width = pastedTextWidth(*page, displayBox());
    const int n = pasteCounter();
    setPasteCounter(n + 1);
    return addMeasuredFreeText(contents, page, origin, n, width, pastedTextHeight(contents, newFreeTextFont(), width));
}

void YPDFView::addFreeTextWithContentsLater(const QString& pasted, const std::shared_ptr<PDFPage>& page, QPointF origin)
{
    if (pasted.isEmpty() || !page)
        return;
    const QString contents = YExtensions::pastableText(pasted);
    const qreal width = pastedTextWidth(*page, displayBox());
    const QFont font = newFreeTextFont();
    const int n = pasteCounter();
    setPasteCounter(n + 1);
    QPointer<YPDFView> self(this);
    std::weak_ptr<PDFPage> weakPage = page;
    // Not Qt's global pool: the application waits for that one only after the fonts measured
    // here are gone.
    WorkerPool::named(QStringLiteral("PastedTextMeasure"), 1)
        ->start([self, weakPage, contents, font, width, origin, n] {
            const qreal height = pastedTextHeight(contents, font, width);
            MainQueue::async([self, weakPage, contents, width, height, origin, n] {
                if (auto page = weakPage.lock(); self && page)
                    self->addMeasuredFreeText(contents, page, origin, n, width, height);
            });
        });
}

std::shared_ptr<PDFAnnotation> YPDFView::addMeasuredFreeText(const QString& contents,
                                                             const std::shared_ptr<PDFPage>& page, QPointF origin,
                                                             int n, qreal width, qreal height)
{
    auto annotation = addAnnotationWithType(PDFAnnotationSubtypeFreeText, page, QRectF(origin, QSizeF(width, 0)));
    if (!annotation)
        return nullptr;
    // Hanging down from the point and along the text as the page shows them, turned or not; kept
    // on the shown box, as pasted annotations are.
    const QRectF asked = ZVPageRectForShownRect(QRectF(10 * n, 10 * n, width, height), origin, page->rotation());
    propertyEdits().change(annotation, [&](PDFAnnotation& a) {
        a.setContents(contents);
        a.setBounds(ZVMoveRectIntoRect(asked, page->boundsForBox(displayBox())));
    });
    return annotation;
}

// ---- Property changes -------------------------------------------------------------------------

ZVAnnotationPropertyEdits YPDFView::propertyEdits()
{
    return ZVAnnotationPropertyEdits(undoManager(), &m_propertyUndo, this);
}

void YPDFView::annotationDidChange(const std::shared_ptr<PDFAnnotation>& annotation, const QString& keyPath,
                                   const QVariant& oldValue, const QVariant& newValue)
{
    propertyEdits().recordChange(annotation, keyPath, oldValue, newValue);
}

bool YPDFView::watchesAnnotation(const PDFAnnotation& annotation) const
{
    return std::any_of(m_observedAnns.begin(), m_observedAnns.end(),
                       [&](const auto& observed) { return observed.get() == &annotation; });
}

void YPDFView::annotationPropertyDidChange(const std::shared_ptr<PDFAnnotation>& annotation, const QString& keyPath)
{
    if (keyPath != PDFAnnotationModificationDateKeyPath && keyPath != PDFAnnotationUserNameKeyPath)
        setNeedsDisplayForAnnotation(annotation);
    const auto page = annotation->page();
    if (page)
        annotationsChangedOnPage(page);
    NotificationCenter::defaultCenter().post(kPDFViewAnnotationDidChangeNotification, this,
                                             PDFViewAnnotationInfo{annotation, page}.toUserInfo());
}

void YPDFView::setAnnotationProperties(const std::shared_ptr<YPDFViewOldProperties>& values)
{
    if (values)
        propertyEdits().restore(*values);
}

// ---- Pages ------------------------------------------------------------------------------------

void YPDFView::rotatePageAtIndex(int index, int degrees)
{
    if (!ZVPageEdits::rotatePages(document(), undoManager(), {index}, degrees, localized("Rotate Page")))
        return;
    layoutDocumentView();
    viewport()->update();
}

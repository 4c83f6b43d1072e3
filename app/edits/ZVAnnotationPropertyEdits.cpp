/*
 * Changes an annotation's properties so that each change reaches the undo steps and the host once.
 * The setters check the annotation's kind and hand a small function to change(), which either
 * leaves the recording to a host that watches the annotation or compares the properties before and
 * after and passes the differences to recordChange(). Typed text goes another way: it is written
 * with undo registration off, and finishTypedText() then registers one step for the whole of it.
 * restore() puts old values back and records what it replaced.
 */
#include "edits/ZVAnnotationPropertyEdits.h"

#include "edits/ZVAnnotationPropertyUndo.h"
#include "annotations/ZVAnnotationKindDrawing.h"
#include "annotations/ZVAnnotationKinds.h"

#include "foundation/UndoManager.h"
#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfkit/core/PDFAnnotationKeyPaths.h"
#include "pdfkit/core/PDFAnnotationLine.h"
#include "pdfkit/core/PDFAnnotationShape.h"

#include <QDateTime>

#include <utility>
#include <vector>

namespace {

const QString& kModificationDate = PDFAnnotationModificationDateKeyPath;

// Runs `change` with undo registration off: the host's watch still shows and counts it, but no
// step is recorded.
template <class Change>
void unrecorded(UndoManager* undo, Change&& change)
{
    // A missing undo manager is allowed: the change then simply runs.
    if (undo)
        undo->disableUndoRegistration();
    change();
    if (undo)
        undo->enableUndoRegistration();
}

} // namespace

ZVAnnotationPropertyHost::~ZVAnnotationPropertyHost() = default;

ZVAnnotationPropertyEdits::ZVAnnotationPropertyEdits(UndoManager* undo, ZVAnnotationPropertyUndo* steps,
                                                     ZVAnnotationPropertyHost* host)
    : m_undo(undo)
    , m_steps(steps)
    , m_host(host)
{
}

void ZVAnnotationPropertyEdits::setColor(const std::shared_ptr<PDFAnnotation>& annotation, const QColor& color) const
{
    change(annotation, [&](PDFAnnotation& a) { a.setColor(color); });
}

void ZVAnnotationPropertyEdits::setFontColor(const std::shared_ptr<PDFAnnotation>& annotation,
                                             const QColor& color) const
{
    // The cast of a null annotation is null too, so this one test covers a missing annotation and
    // one of another kind, and makes the static_cast below valid.
    if (!dynamic_cast<PDFAnnotationFreeText*>(annotation.get()))
        return;
    change(annotation, [&](PDFAnnotation& a) { static_cast<PDFAnnotationFreeText&>(a).setFontColor(color); });
}

void ZVAnnotationPropertyEdits::setInteriorColor(const std::shared_ptr<PDFAnnotation>& annotation,
                                                 const QColor& color) const
{
    if (!dynamic_cast<PDFAnnotationShape*>(annotation.get()))
        return;
    change(annotation, [&](PDFAnnotation& a) { static_cast<PDFAnnotationShape&>(a).setInteriorColor(color); });
}

void ZVAnnotationPropertyEdits::setLineWidth(const std::shared_ptr<PDFAnnotation>& annotation, qreal width) const
{
    // The function below uses the border without a check, so an annotation that has none is left
    // as it is.
    if (!annotation || !annotation->border())
        return;
    change(annotation, [&](PDFAnnotation& a) { a.border()->setLineWidth(width); });
}

void ZVAnnotationPropertyEdits::setLineStyle(const std::shared_ptr<PDFAnnotation>& annotation, int style) const
{
    if (!annotation || !annotation->border())
        return;
    change(annotation, [&](PDFAnnotation& a) { a.border()->setStyle(style); });
}

void ZVAnnotationPropertyEdits::setArrows(const std::shared_ptr<PDFAnnotation>& annotation, bool atStart,
                                          bool atEnd) const
{
    if (!dynamic_cast<PDFAnnotationLine*>(annotation.get()))
        return;
    change(annotation, [&](PDFAnnotation& a) {
        auto& line = static_cast<PDFAnnotationLine&>(a);
        // Both ends are written each time: atStart true and atEnd false sets an arrow at the start
        // and clears whatever style the end had.
        line.setStartLineStyle(atStart ? kPDFLineStyleOpenArrow : kPDFLineStyleNone);
        line.setEndLineStyle(atEnd ? kPDFLineStyleOpenArrow : kPDFLineStyleNone);
    });
}

void ZVAnnotationPropertyEdits::setFont(const std::shared_ptr<PDFAnnotation>& annotation, const QFont& font) const
{
    if (!dynamic_cast<PDFAnnotationFreeText*>(annotation.get()))
        return;
    change(annotation, [&](PDFAnnotation& a) {
        auto& freeText = static_cast<PDFAnnotationFreeText&>(a);
        freeText.setFont(font);
        // Growing belongs to the same change, so what it alters is watched or compared together
        // with the font.
        YExtensions::growToFitText(freeText);
    });
}

void ZVAnnotationPropertyEdits::change(const std::shared_ptr<PDFAnnotation>& annotation,
                                       const std::function<void(PDFAnnotation&)>& apply) const
{
    if (!annotation || !apply)
        return;
    // The host's watch sees the change as it is made; comparing here as well would record it
    // twice.
    if (m_host && m_host->watchesAnnotation(*annotation)) {
        apply(*annotation);
        return;
    }
    // Nobody watches it: the properties an undo puts back are compared before and after. The date
    // comes last, as recording the first change may date the annotation now.
    QStringList keys = YExtensions::keysForValuesToObserveForUndo(*annotation);
    // Keys date, A, B become A, B, date. An annotation without the date among its keys does not
    // gain it.
    if (keys.removeAll(kModificationDate) > 0)
        keys.append(kModificationDate);
    std::vector<QVariant> before;
    before.reserve(keys.size());
    for (const QString& key : keys)
        before.push_back(annotation->valueForKeyPath(key));
    apply(*annotation);
    // Each new value is read only when its turn comes, not all at once, so a date set while an
    // earlier key was recorded is still seen as a change.
    for (qsizetype i = 0; i < keys.size(); ++i)
        recordChange(annotation, keys[i], before[size_t(i)], annotation->valueForKeyPath(keys[i]));
}

void ZVAnnotationPropertyEdits::recordChange(const std::shared_ptr<PDFAnnotation>& annotation, const QString& keyPath,
                                             const QVariant& oldValue, const QVariant& newValue) const
{
    // Equal values end here, so properties that the change did not touch leave no step and no
    // notice.
    if (!annotation || oldValue == newValue)
        return;
    // Only the old value is stored; the host hears of the change even when there is nothing to
    // record steps with.
    if (m_steps)
        m_steps->record(m_undo, annotation, keyPath, oldValue);
    if (m_host)
        m_host->annotationPropertyDidChange(annotation, keyPath);
}

void ZVAnnotationPropertyEdits::writeTypedText(const std::shared_ptr<PDFAnnotation>& annotation,
                                               const QString& text) const
{
    // Text that is already there causes no change, no growing and no notice to the host.
    if (!annotation || annotation->contents() == text)
        return;
    unrecorded(m_undo, [&] {
        change(annotation, [&](PDFAnnotation& a) {
            a.setContents(text);
            if (auto* freeText = dynamic_cast<PDFAnnotationFreeText*>(&a))
                YExtensions::growToFitText(*freeText);
        });
    });
}

void ZVAnnotationPropertyEdits::finishTypedText(const std::shared_ptr<PDFAnnotation>& annotation,
                                                const QVariantMap& oldValues, bool asUndoStep) const
{
    if (!annotation)
        return;
    // The new date is kept out of the undo steps, as the step for the typing is registered below.
    unrecorded(m_undo, [&] {
        change(annotation, [](PDFAnnotation& a) { a.setModificationDate(QDateTime::currentDateTime()); });
    });
    // Checked after unrecorded() has switched registration back on, so a refusal here means that
    // the caller had it off.
    if (!asUndoStep || !m_undo || !m_steps || !m_undo->isUndoRegistrationEnabled())
        return;
    auto values = std::make_shared<ZVAnnotationOldProperties>();
    // The caller supplies the values from before the typing: the text was written unrecorded, so
    // no comparison made now could find them.
    values->valuesFor(annotation) = oldValues;
    m_steps->registerStep(m_undo, values);
}

void ZVAnnotationPropertyEdits::restore(const ZVAnnotationOldProperties& values) const
{
    // Asked for each annotation at the time of the undo, as the watch may have changed since the
    // step was registered. A watched annotation is recorded by its watch, and recording it by hand
    // too would double the step.
    ZVAnnotationPropertyUndo::restoreProperties(
        values, [this](const PDFAnnotation& annotation) { return m_host && m_host->watchesAnnotation(annotation); },
        // Not watched any more (it was deselected since): recorded by hand.
        [this](const std::shared_ptr<PDFAnnotation>& annotation, const QString& keyPath, const QVariant& before,
               const QVariant& after) { recordChange(annotation, keyPath, before, after); });
}

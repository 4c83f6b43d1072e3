/*
 * Collects the values annotation properties had before an undo group changed them, and writes them
 * back on undo. record() registers one step at the first change of a group and then fills the
 * collection that step shares, so later changes reach a step already registered. Once no group is
 * open, the observer set up by watch() drops m_group, while the step keeps its values. Undoing
 * hands them to the owner's callback, and restoreProperties() reports what it replaces for the
 * redo.
 */
#include "edits/ZVAnnotationPropertyUndo.h"
#include "pdfkit/core/PDFAnnotationKeyPaths.h"

#include "edits/ZVUndoSteps.h"

#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "pdfkit/core/PDFAnnotation.h"

#include <QCoreApplication>
#include <QDateTime>

QVariantMap* ZVAnnotationOldProperties::find(const PDFAnnotation* annotation)
{
    for (auto& entry : entries) {
        if (entry.first.get() == annotation)
            return &entry.second;
    }
    return nullptr;
}

// The reference points into `entries`: adding another annotation can move the storage, so don't
// hold it across such a call.
QVariantMap& ZVAnnotationOldProperties::valuesFor(const std::shared_ptr<PDFAnnotation>& annotation)
{
    if (QVariantMap* found = find(annotation.get()))
        return *found;
    entries.emplace_back(annotation, QVariantMap());
    return entries.back().second;
}

ZVAnnotationPropertyUndo::ZVAnnotationPropertyUndo(QObject* owner, Restore restore)
    : m_owner(owner)
    , m_restore(std::move(restore))
{
}

void ZVAnnotationPropertyUndo::watch(UndoManager* undo)
{
    if (!undo || undo == m_watched)
        return;
    m_watched = undo;
    // The old values belong to one undo group: once it closes, the next change starts anew.
    NotificationCenter::defaultCenter().addObserver(
        m_owner,
        [this, undo](const Notification&) {
            // A nested group closes with the level still above 0, and the collection goes on.
            if (undo->groupingLevel() == 0)
                m_group.reset();
        },
        NSUndoManagerDidCloseUndoGroupNotification, undo);
}

void ZVAnnotationPropertyUndo::registerStep(UndoManager* undo, const std::shared_ptr<ZVAnnotationOldProperties>& values)
{
    if (!undo || !values)
        return;
    // The action has its own copy of the callback and a share of the values, so it reads neither
    // m_group nor this object when it runs.
    undo->registerUndo(m_owner, [restore = m_restore, values] { restore(values); });
    ZVUndoSteps::name(undo, QCoreApplication::translate("YPDFView", "Edit Note"));
}

void ZVAnnotationPropertyUndo::record(UndoManager* undo, const std::shared_ptr<PDFAnnotation>& annotation,
                                      const QString& keyPath, const QVariant& oldValue)
{
    if (!annotation || !undo || !undo->isUndoRegistrationEnabled())
        return;
    watch(undo);
    if (!m_group) {
        auto values = std::make_shared<ZVAnnotationOldProperties>();
        m_group = values;
        registerStep(undo, values);
        // Registration can be switched off; then there is no group to collect into.
        if (undo->groupingLevel() == 0)
            m_group.reset();
    }
    const auto values = m_group;
    if (!values)
        return;
    if (!values->find(annotation.get())) {
        // The entry comes before the new date: if setting the date leads back into record(), the
        // annotation is found and not dated a second time.
        values->valuesFor(annotation);
        if (!ZVUndoSteps::isReplaying(undo) && keyPath != PDFAnnotationModificationDateKeyPath
            && !UserDefaults::standard().boolValue(ZVKeepModificationDatesKey))
            annotation->setModificationDate(QDateTime::currentDateTime());
    }
    QVariantMap& recorded = values->valuesFor(annotation);
    // The first value wins: a width going from 1 to 2 to 3 in one group keeps 1, and undo returns
    // to 1.
    if (!recorded.contains(keyPath))
        recorded.insert(keyPath, oldValue);
}

void ZVAnnotationPropertyUndo::restoreProperties(
    const ZVAnnotationOldProperties& values, const std::function<bool(const PDFAnnotation&)>& isWatched,
    const std::function<void(const std::shared_ptr<PDFAnnotation>&, const QString&, const QVariant&, const QVariant&)>&
        recordByHand)
{
    for (const auto& [annotation, recorded] : values.entries) {
        if (!annotation)
            continue;
        const bool watched = isWatched(*annotation);
        for (auto it = recorded.constBegin(); it != recorded.constEnd(); ++it) {
            if (watched) {
                // The observation records what is replaced, for the redo.
                annotation->setValueForKeyPath(it.key(), it.value());
                continue;
            }
            const QVariant before = annotation->valueForKeyPath(it.key());
            annotation->setValueForKeyPath(it.key(), it.value());
            // The value is read back, so the report tells what the annotation now holds, even if
            // that differs from what was set.
            recordByHand(annotation, it.key(), before, annotation->valueForKeyPath(it.key()));
        }
    }
}

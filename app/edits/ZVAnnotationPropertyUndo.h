#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class PDFAnnotation;
class QObject;
class UndoManager;

// The values annotation properties had before their first change in one undo group, per
// annotation (compared by identity) and key path. An invalid QVariant stands for none.
struct ZVAnnotationOldProperties {
    std::vector<std::pair<std::shared_ptr<PDFAnnotation>, QVariantMap>> entries;
    QVariantMap* find(const PDFAnnotation* annotation);
    QVariantMap& valuesFor(const std::shared_ptr<PDFAnnotation>& annotation);
};

// The undo of annotation property changes, for the view that watches the annotations: the first
// change of each property in an undo group keeps the value before it, and the group's undo puts
// those values back (`restore`, which the owner passes to restoreProperties), named "Edit Note".
// The first change of an annotation in a group also dates it now, unless that change is its
// date, an undo or redo is replaying, or the setting "modificationDate" keeps dates as they are.
// Main thread only.
inline constexpr char ZVKeepModificationDatesKey[] = "modificationDate";

class ZVAnnotationPropertyUndo {
public:
    using Restore = std::function<void(const std::shared_ptr<ZVAnnotationOldProperties>&)>;
    // The steps are registered under `owner` and go with it.
    ZVAnnotationPropertyUndo(QObject* owner, Restore restore);

    // Records a change of the annotation's property from `oldValue`. A change made while
    // registration is off is no step of its own: recording it would name the step below it and
    // keep a collection no undo action reads.
    void record(UndoManager* undo, const std::shared_ptr<PDFAnnotation>& annotation, const QString& keyPath,
                const QVariant& oldValue);
    // The old values of the undo group being built; null between groups.
    std::shared_ptr<ZVAnnotationOldProperties> groupValues() const { return m_group; }
    // Registers the putting back of `values` as a step of its own, named "Edit Note", for a change
    // whose old values were kept elsewhere (the text typed in an editor).
    void registerStep(UndoManager* undo, const std::shared_ptr<ZVAnnotationOldProperties>& values);

    // Puts recorded values back. An annotation the owner watches records the values it replaces
    // by itself; for one it does not watch, `recordByHand` is told each change (key path, value
    // before, value after), or the redo of the step would be lost.
    static void restoreProperties(const ZVAnnotationOldProperties& values,
                                  const std::function<bool(const PDFAnnotation&)>& isWatched,
                                  const std::function<void(const std::shared_ptr<PDFAnnotation>&, const QString&,
                                                           const QVariant&, const QVariant&)>& recordByHand);

private:
    void watch(UndoManager* undo);

    QObject* m_owner;
    Restore m_restore;
    std::shared_ptr<ZVAnnotationOldProperties> m_group;
    QPointer<UndoManager> m_watched;
};

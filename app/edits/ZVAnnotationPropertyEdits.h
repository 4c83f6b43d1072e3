#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

class PDFAnnotation;
class UndoManager;
class ZVAnnotationPropertyUndo;
struct ZVAnnotationOldProperties;

// What the view that shows annotations does around a change of their properties.
class ZVAnnotationPropertyHost {
public:
    virtual ~ZVAnnotationPropertyHost();
    // Whether the host watches the annotation's properties: each change made on a watched
    // annotation reaches recordChange through the watch, so a command must not report it again.
    virtual bool watchesAnnotation(const PDFAnnotation& annotation) const = 0;
    // After a change was recorded: draws the annotation again, counts and announces the change.
    virtual void annotationPropertyDidChange(const std::shared_ptr<PDFAnnotation>& annotation,
                                             const QString& keyPath) = 0;
};

// The property edits of an annotation: its colours, its line, its font and its text, each an
// undo step named "Edit Note" (the changes of one undo group are one step, which undoes to the
// values before the group's first change and redoes). The values before each change are kept by
// `steps`, the undo of the view that owns them; the host hears of every change. Without an undo
// manager or `steps` the change is made and not recorded. Missing annotations, and kinds without
// the property, make them do nothing. A cheap value: make one per edit. Main thread only.
class ZVAnnotationPropertyEdits {
public:
    ZVAnnotationPropertyEdits(UndoManager* undo, ZVAnnotationPropertyUndo* steps, ZVAnnotationPropertyHost* host);

    // The annotation's colour: a shape's stroke, a text box's frame, a note's or markup's colour.
    void setColor(const std::shared_ptr<PDFAnnotation>& annotation, const QColor& color) const;
    // A text box's words.
    void setFontColor(const std::shared_ptr<PDFAnnotation>& annotation, const QColor& color) const;
    // A circle's or square's fill.
    void setInteriorColor(const std::shared_ptr<PDFAnnotation>& annotation, const QColor& color) const;
    void setLineWidth(const std::shared_ptr<PDFAnnotation>& annotation, qreal width) const;
    // Solid or dashed (the border's style).
    void setLineStyle(const std::shared_ptr<PDFAnnotation>& annotation, int style) const;
    // A line's ends, each an open arrow or nothing.
    void setArrows(const std::shared_ptr<PDFAnnotation>& annotation, bool atStart, bool atEnd) const;
    // A text box's font; a wider or taller font grows the box until all its words show again, as
    // typing does, in the same step.
    void setFont(const std::shared_ptr<PDFAnnotation>& annotation, const QFont& font) const;
    // Any other change of properties: `apply` changes the annotation, and every property it
    // changes is recorded with its value before.
    void change(const std::shared_ptr<PDFAnnotation>& annotation,
                const std::function<void(PDFAnnotation&)>& apply) const;

    // A change the host's watch reports (and the work behind the commands above): recorded with
    // the value before, unless the values are equal, then handed to the host.
    void recordChange(const std::shared_ptr<PDFAnnotation>& annotation, const QString& keyPath,
                      const QVariant& oldValue, const QVariant& newValue) const;
    // Text being typed: written into the annotation without a step of each keystroke (the host
    // still shows and counts it); a text box grows to show all of it.
    void writeTypedText(const std::shared_ptr<PDFAnnotation>& annotation, const QString& text) const;
    // The typing is over: the annotation is dated now and, with `asUndoStep`, all of it becomes
    // one step, which puts back `oldValues` (key path to the value before the typing). Without
    // it (the annotation is being removed, and the removal's undo brings it back as it is now),
    // or while registration is off, the text simply stays.
    void finishTypedText(const std::shared_ptr<PDFAnnotation>& annotation, const QVariantMap& oldValues,
                         bool asUndoStep) const;
    // The undo of a step: puts the recorded values back. A watched annotation's watch records
    // what they replace, as the redo; for one no longer watched it is recorded here.
    void restore(const ZVAnnotationOldProperties& values) const;

private:
    UndoManager* m_undo;
    ZVAnnotationPropertyUndo* m_steps;
    ZVAnnotationPropertyHost* m_host;
};

#pragma once

#include <QPointF>
#include <QRectF>

#include <memory>
#include <optional>

class PDFAnnotation;

// What the program's own annotation classes (ZVAnnotationText, ZVAnnotationFreeText, ...) add to
// the PDF layer's kinds. The engine's helpers ask an annotation for this interface and fall back
// to the plain kind's behaviour when it does not have it, so annotations of the PDF layer's own
// classes work everywhere too.
class ZVAnnotationBehaviour {
public:
    virtual ~ZVAnnotationBehaviour() = default;

    // Whether an in-place editor has the annotation open. Only notes and free texts keep it.
    virtual bool isEditing() const { return false; }
    virtual void setIsEditing(bool) {}

    // The rectangle holding what is drawn when it differs from the kind's own answer.
    virtual std::optional<QRectF> enclosedBoundsOverride() const { return std::nullopt; }
    // Whether a page-space point hits the annotation, when the class tests it its own way.
    virtual std::optional<bool> hitTestOverride(QPointF) const { return std::nullopt; }

    // A new annotation of the same class with nothing set: not on a page, not editing, no style
    // taken from the settings. Copies and pastes are rebuilt on it.
    virtual std::shared_ptr<PDFAnnotation> makeBlank() const = 0;
};

#pragma once

#include "annotations/ZVAnnotationBehaviour.h"

#include "pdfkit/core/PDFAnnotations.h"

#include <memory>

// The program's classes for the annotation kinds it edits. Open documents hold their ink, line,
// circle, square, free-text and note annotations as these; the engine's helpers
// (ZVAnnotationKinds.h) give them their behaviour. Each `create` makes a new annotation in the
// user's current style (the "Ann_" settings) for the tools; the plain constructors make blank
// ones, as reading a file or a paste needs.
//
// The PDF layer announces no visual change of its own for an annotation (the program's change
// notifications drive redrawing), so there is nothing here to silence.

class ZVAnnotationInk : public PDFAnnotationInk, public ZVAnnotationBehaviour {
public:
    using PDFAnnotationInk::PDFAnnotationInk;
    static std::shared_ptr<ZVAnnotationInk> create(const QRectF& bounds);
    std::shared_ptr<PDFAnnotation> makeBlank() const override;
};

class ZVAnnotationLine : public PDFAnnotationLine, public ZVAnnotationBehaviour {
public:
    using PDFAnnotationLine::PDFAnnotationLine;
    static std::shared_ptr<ZVAnnotationLine> create(const QRectF& bounds);
    std::shared_ptr<PDFAnnotation> makeBlank() const override;
};

class ZVAnnotationCircle : public PDFAnnotationCircle, public ZVAnnotationBehaviour {
public:
    using PDFAnnotationCircle::PDFAnnotationCircle;
    static std::shared_ptr<ZVAnnotationCircle> create(const QRectF& bounds);
    std::shared_ptr<PDFAnnotation> makeBlank() const override;
};

class ZVAnnotationSquare : public PDFAnnotationSquare, public ZVAnnotationBehaviour {
public:
    using PDFAnnotationSquare::PDFAnnotationSquare;
    static std::shared_ptr<ZVAnnotationSquare> create(const QRectF& bounds);
    std::shared_ptr<PDFAnnotation> makeBlank() const override;
};

// Nothing makes these yet; stamps read from files stay the PDF layer's own class.
class ZVAnnotationStamp : public PDFAnnotationStamp, public ZVAnnotationBehaviour {
public:
    using PDFAnnotationStamp::PDFAnnotationStamp;
    std::shared_ptr<PDFAnnotation> makeBlank() const override;
};

// A free text knows whether its in-place editor has it open (only in memory).
class ZVAnnotationFreeText : public PDFAnnotationFreeText, public ZVAnnotationBehaviour {
public:
    using PDFAnnotationFreeText::PDFAnnotationFreeText;
    static std::shared_ptr<ZVAnnotationFreeText> create(const QRectF& bounds);
    std::shared_ptr<PDFAnnotation> makeBlank() const override;

    bool isEditing() const override { return m_isEditing; }
    void setIsEditing(bool editing) override { m_isEditing = editing; }
    // The file shows the box as the program draws it, in the font it is set in: bold and italic
    // faces included, which the standard fonts MuPDF draws with would lose, and with the same
    // line breaks as on screen.
    std::optional<PDFAnnotationAppearance> customAppearance() const override;

private:
    bool m_isEditing = false;
};

// A note knows whether its editor has it open, and is hit up to 2 points around its bounds.
class ZVAnnotationText : public PDFAnnotationText, public ZVAnnotationBehaviour {
public:
    using PDFAnnotationText::PDFAnnotationText;
    // A zero size (a click) makes a 24 x 24 note at the point.
    static std::shared_ptr<ZVAnnotationText> create(const QRectF& bounds);
    std::shared_ptr<PDFAnnotation> makeBlank() const override;

    bool isEditing() const override { return m_isEditing; }
    void setIsEditing(bool editing) override { m_isEditing = editing; }
    // The bounds grown by 2 on every side, where the page shows the note (shownBounds).
    std::optional<QRectF> enclosedBoundsOverride() const override;
    // A new note from this one's record: on no page, not editing, the icon a new blank note has.
    std::shared_ptr<ZVAnnotationText> copy() const;
    // The file shows the note as the page overlay draws it (the framed box with the tinted
    // icon), so every reader sees what the program shows.
    std::optional<PDFAnnotationAppearance> customAppearance() const override;

private:
    bool m_isEditing = false;
};

// The blank annotation of the program's class that reads a clipboard format; null for unknown
// formats.
std::shared_ptr<PDFAnnotation> ZVAnnotationForPasteboardType(const QString& type);

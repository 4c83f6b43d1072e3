#pragma once

#include "pdfkit/core/PDFBorder.h"
#include "pdfkit/core/PDFKitTypes.h"
#include "foundation/KeyValueObservable.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class PDFPage;
class QPainter;
struct PDFAnnotationPrivate;

// PDF /Subtype names of the annotation kinds; PDFAnnotation::type() answers one of these (or
// any other subtype read from a file).
inline const QString PDFAnnotationSubtypeText = QStringLiteral("Text");
inline const QString PDFAnnotationSubtypeLink = QStringLiteral("Link");
inline const QString PDFAnnotationSubtypeFreeText = QStringLiteral("FreeText");
inline const QString PDFAnnotationSubtypeLine = QStringLiteral("Line");
inline const QString PDFAnnotationSubtypeSquare = QStringLiteral("Square");
inline const QString PDFAnnotationSubtypeCircle = QStringLiteral("Circle");
inline const QString PDFAnnotationSubtypeHighlight = QStringLiteral("Highlight");
inline const QString PDFAnnotationSubtypeUnderline = QStringLiteral("Underline");
inline const QString PDFAnnotationSubtypeStrikeOut = QStringLiteral("StrikeOut");
inline const QString PDFAnnotationSubtypeInk = QStringLiteral("Ink");
inline const QString PDFAnnotationSubtypeStamp = QStringLiteral("Stamp");
inline const QString PDFAnnotationSubtypePopup = QStringLiteral("Popup");
inline const QString PDFAnnotationSubtypeWidget = QStringLiteral("Widget");

// A look the program draws itself for an annotation: the first page of the PDF document in
// `pdf`, placed over `rect` (page space), which may reach past the annotation's bounds.
struct PDFAnnotationAppearance {
    QByteArray pdf;
    QRectF rect;
};

// An annotation on a page. Held by std::shared_ptr; its identity is stable: removed from its
// page it keeps every property and can be added again (to the same or another page).
//
// Geometry is in page space (see PDFKitTypes.h); kind-specific points (line ends, ink paths,
// quadrilaterals) are relative to the bounds origin.
//
// Kinds: PDFAnnotationMarkup, PDFAnnotationInk, PDFAnnotationLine, PDFAnnotationCircle,
// PDFAnnotationSquare, PDFAnnotationFreeText, PDFAnnotationText, PDFAnnotationStamp,
// PDFAnnotationLink, PDFAnnotationPopup; any other kind read from a file is a plain
// PDFAnnotation that answers its subtype. Appearances of the kinds the program draws are
// regenerated from the properties when they change; every other annotation keeps the look it
// has in the file and is written back as it was read, apart from the properties set on it.
//
// Change observation (KeyValueObservable) reports "bounds", "contents", "color", "border",
// "border.lineWidth", "border.style", "border.dashPattern", "modificationDate", "userName",
// "shouldPrint" and the kinds' own key paths, synchronously, with old and new values. Every
// change also makes the page redraw (PDFPage::invalidateDisplay).
//
// Display-only state — shouldDisplay, the popups' isOpen and displaysBorder — never reaches the
// file. Main thread only.
class PDFAnnotation : public KeyValueObservable, public std::enable_shared_from_this<PDFAnnotation> {
public:
    // A new annotation of the subtype with the bounds. Prefer the kind's own class for the
    // kinds that have one.
    explicit PDFAnnotation(const QString& type = QString(), const QRectF& bounds = QRectF());
    ~PDFAnnotation() override;

    // The PDF /Subtype name ("Highlight", "Ink", ...).
    virtual QString type() const;

    QRectF bounds() const { return m_bounds; }
    // Normalised: a rectangle with negative width or height is flipped.
    virtual void setBounds(const QRectF& bounds);

    // Null for none. Subclasses may answer text they derive when none is stored.
    virtual QString contents() const { return m_contents; }
    virtual void setContents(const QString& contents);

    // Invalid for none; a colour with alpha 0 is the clear colour (nothing drawn in it).
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    // The live border (see PDFBorder), or null for none.
    std::shared_ptr<PDFBorder> border() const { return m_border; }
    // Takes a copy of the values; null removes the border.
    void setBorder(const std::shared_ptr<PDFBorder>& border);
    void setBorder(const PDFBorder& border);

    QDateTime modificationDate() const { return m_modificationDate; }
    void setModificationDate(const QDateTime& date);
    QString userName() const { return m_userName; }
    void setUserName(const QString& name);

    // Whether printing shows the annotation (the PDF print flag).
    bool shouldPrint() const { return m_shouldPrint; }
    void setShouldPrint(bool print);

    // Whether the file's flags keep the annotation off the screen (Hidden or NoView): it is
    // neither drawn nor found under the pointer, and is written back as it was.
    bool isHiddenInFile() const;

    std::shared_ptr<PDFPage> page() const { return m_page.lock(); }
    // The pop-up window of this annotation read from the file, or null. It is on the same page
    // and follows the annotation when that is removed, added again or moved.
    std::shared_ptr<PDFAnnotation> popup() const;

    // ---- Display-only state (never written) -------------------------------------------------
    // False hides the annotation from what a view renders of its page (an overlay draws it
    // instead); printing, copying and thumbnails still show it.
    bool shouldDisplay() const { return m_shouldDisplay; }
    void setShouldDisplay(bool display);
    // False makes drawWithBox draw an annotation whose look follows its properties as if it had
    // no border; the border itself stays, in the model and in the file's appearance.
    bool displaysBorder() const { return m_displaysBorder; }
    void setDisplaysBorder(bool display);

    // ---- Appearance -----------------------------------------------------------------------------
    // Draws the annotation alone (also while shouldDisplay is false) as page renders show it.
    // The painter's coordinates are the display space of `box` (see PDFKitTypes.h), as for
    // PDFPage::drawWithBox; the painter's scale sets the resolution. Nothing is drawn for an
    // annotation on no page.
    void drawWithBox(PDFDisplayBox box, QPainter* painter) const;
    // Where the look lies on its page as shown (page space): the bounds, but a look of the file's
    // own that it keeps upright on a turned page (the no-rotate flag) is drawn by readers
    // unturned, the upper-left corner of its rectangle (as the unturned page has it) pinned where
    // the page shows that corner, and lies there. What is hit and framed is what is drawn.
    QRectF shownBounds() const { return shownBoundsFor(bounds()); }
    // Where the look would lie with these bounds, as shownBounds.
    virtual QRectF shownBoundsFor(const QRectF& bounds) const;
    // The bounds that show the look at `shown`: the inverse of shownBoundsFor, so the look can be
    // resized where it is drawn.
    QRectF boundsForShownBounds(const QRectF& shown) const;
    // Whether the annotation carries an appearance (the file's, or one the layer made).
    bool hasAppearanceStream() const;
    // Whether its look is still the appearance the file gave it: nothing drawn was changed since
    // it was read, so the file's look (text layout, opacity, rich text) is what it shows and
    // what is written back.
    bool showsFileAppearance() const;
    // Drops the appearance so it is drawn from the properties again. Only kinds whose
    // appearance the layer regenerates are affected: form fields, signatures, image stamps,
    // links and other kinds keep their look.
    void removeAllAppearanceStreams();
    // Whether the layer draws this annotation's appearance from its properties.
    virtual bool appearanceFollowsProperties() const { return false; }
    // Whether the look shows the text, so a change of text alone needs a new appearance.
    virtual bool drawsContents() const { return false; }
    // The program's own look, written as the normal appearance wherever the layer would draw
    // the appearance from the properties (so only for kinds that follow their properties). The
    // file's /Rect then covers the look's rectangle and reading the file back gives the bounds
    // again. None (the default), or a document the layer cannot read, keeps the generated look.
    // Asked on the main thread whenever the layer writes the annotation's appearance.
    virtual std::optional<PDFAnnotationAppearance> customAppearance() const { return std::nullopt; }

    // ---- Key-value access (for undo) ---------------------------------------------------------
    QVariant valueForKeyPath(const QString& keyPath) const override;
    bool setValueForKeyPath(const QString& keyPath, const QVariant& value) override;

    // Internal: the layer's private state.
    PDFAnnotationPrivate* privateData() const { return d.get(); }

protected:
    // Brackets a property change: observers, the appearance and the page's display follow.
    void propertyWillChange(const QString& key);
    void propertyDidChange(const QString& key);
    template <class T, class U>
    void changeProperty(const QString& key, T& storage, U&& value)
    {
        propertyWillChange(key);
        storage = std::forward<U>(value);
        propertyDidChange(key);
    }

private:
    friend class PDFPage;
    friend class PDFBorder;
    friend struct PDFAnnotationReader;
    void borderWillChange(const QString& key) { propertyWillChange(key); }
    void borderDidChange(const QString& key) { propertyDidChange(key); }

    QString m_type;
    QRectF m_bounds;
    QString m_contents;
    QColor m_color;
    std::shared_ptr<PDFBorder> m_border;
    QDateTime m_modificationDate;
    QString m_userName;
    bool m_shouldPrint = true;
    bool m_shouldDisplay = true;
    bool m_displaysBorder = true;
    std::weak_ptr<PDFPage> m_page;
    std::unique_ptr<PDFAnnotationPrivate> d;
};

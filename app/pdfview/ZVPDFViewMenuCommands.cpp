// The edit commands (copy, cut, paste, delete), the add commands the menus send, and the one
// rule for where something new goes on a page: the insertion point.

#include "pdfview/ZVPDFView.h"

#include "annotations/ZVAnnotationClasses.h"
#include "annotations/ZVAnnotationKinds.h"
#include "annotations/ZVAnnotationPasteboard.h"
#include "support/ZVGeometry.h"

#include "desktop/ExternalURL.h"
#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSelection.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>

namespace {

// New things land this far left of and above the place asked for, so they do not hide it.
constexpr qreal kInsertionInset = 10.0;
// Each further paste without moving the pointer lands this much further right and down.
constexpr qreal kPasteStep = 10.0;

const QAction* asMenuItem(const QObject* sender)
{
    return qobject_cast<const QAction*>(sender);
}

// The link address a menu item carries; empty for anything else.
QUrl linkOf(const QObject* sender)
{
    const QAction* item = asMenuItem(sender);
    if (!item || item->data().typeId() != QMetaType::QUrl)
        return {};
    return item->data().toUrl();
}

QString selectedText(const std::optional<PDFSelection>& selection)
{
    return selection && selection->hasCharacters() ? selection->string() : QString();
}

} // namespace

// ---- Insertion point --------------------------------------------------------------------------

ZVPDFView::InsertionPoint ZVPDFView::insertionPoint(const QObject* sender)
{
    const QPointF mouse = mouseLocation();
    if (mouse.x() != m_lastPasteMouseLocation.x() || mouse.y() != m_lastPasteMouseLocation.y()) {
        m_lastPasteMouseLocation = mouse;
        setPasteCounter(0);
    }
    QPointF location = mouse;
    if (const QAction* item = asMenuItem(sender); item && item->data().typeId() == QMetaType::QPointF)
        location = item->data().toPointF();

    InsertionPoint result;
    if (auto page = pageForPoint(location, true)) {
        result.page = page;
        result.point = PDFView::convertPointToPage(location, page.get());
    } else if (auto current = currentPage()) {
        // The middle of the shown box, wherever the box lies on the page.
        const QRectF box = current->boundsForBox(displayBox());
        result.page = current;
        result.point = QPointF(box.left() + box.width() / 2 - kInsertionInset, box.top() + box.height() / 2);
    }
    result.point += QPointF(-kInsertionInset, kInsertionInset);
    return result;
}

// ---- Add commands -----------------------------------------------------------------------------

void ZVPDFView::onAddHighlight()
{
    addAnnotationWithType(PDFAnnotationSubtypeHighlight, nullptr, QRectF());
}

void ZVPDFView::onAddUnderline()
{
    addAnnotationWithType(PDFAnnotationSubtypeUnderline, nullptr, QRectF());
}

void ZVPDFView::onAddStrikeout()
{
    addAnnotationWithType(PDFAnnotationSubtypeStrikeOut, nullptr, QRectF());
}

void ZVPDFView::onAddFreeText(const QObject* sender)
{
    const InsertionPoint at = insertionPoint(sender);
    addAnnotationWithType(PDFAnnotationSubtypeFreeText, at.page, QRectF(at.point, QSizeF(100, 30)));
}

void ZVPDFView::onAddText(const QObject* sender)
{
    const InsertionPoint at = insertionPoint(sender);
    addAnnotationWithType(PDFAnnotationSubtypeText, at.page, QRectF(at.point, QSizeF(0, 0)));
}

void ZVPDFView::onAddBookmark(const QObject* sender)
{
    if (const InsertionPoint at = insertionPoint(sender); at.page)
        bookmarkPage(at.page);
}

void ZVPDFView::onAddOutline(const QObject*)
{
    if (auto* delegate = toolModeDelegate())
        delegate->PDFViewPerformAddOutline(this);
}

// ---- Links ------------------------------------------------------------------------------------

void ZVPDFView::openLink(const QObject* sender)
{
    // The desktop refuses anything but web and mail addresses; a refusal is not reported.
    if (const QUrl url = linkOf(sender); !url.isEmpty())
        openExternalURL(url);
}

void ZVPDFView::copyLink(const QObject* sender)
{
    const QUrl url = linkOf(sender);
    if (url.isEmpty())
        return;
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(url.toString(QUrl::FullyEncoded));
}

// ---- Copy, cut, paste, delete -----------------------------------------------------------------

void ZVPDFView::copy(const QObject*)
{
    setPasteCounter(0);
    if (const auto selected = selectedAnn()) {
        copyToPasteboard(selected);
        return;
    }
    if (const QString text = selectedText(currentSelection()); !text.isEmpty()) {
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setText(text);
        return;
    }
    // Neither an annotation nor text: the selected area of the page, when there is one.
    if (toolMode() == PDFToolModeSelectArea && copyAreaSelection())
        return;
    PDFView::copy();
}

void ZVPDFView::copyToPasteboard(const std::shared_ptr<PDFAnnotation>& annotation)
{
    if (!annotation)
        return;
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    // Markup is the text it covers to other programs and to a paste: a free text of its words.
    if (YExtensions::isMarkup(*annotation)) {
        const QString contents = annotation->contents();
        clipboard->setText(contents.isNull() ? QString(QLatin1String("")) : contents);
        return;
    }
    auto mime = std::make_unique<QMimeData>();
    if (YExtensions::writeToMimeData(*annotation, *mime))
        clipboard->setMimeData(mime.release());
}

void ZVPDFView::paste(const QObject* sender)
{
    const InsertionPoint at = insertionPoint(asMenuItem(sender));
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    if (!clipboard || !at.page)
        return;
    if (auto annotation = YExtensions::readFromMimeData(*clipboard, ZVAnnotationForPasteboardType)) {
        const int n = pasteCounter();
        setPasteCounter(n + 1);
        const QSizeF size = annotation->bounds().size();
        const QRectF asked(QPointF(at.point.x() + kPasteStep * n, at.point.y() - size.height() - kPasteStep * n), size);
        // Stepped on by repeated pastes or asked for near an edge, it would hang off the page, out
        // of reach in every reader.
        annotation->setBounds(ZVMoveRectIntoRect(asked, at.page->boundsForBox(displayBox())));
        addAnnotation(annotation, at.page);
        setSelectedAnn(annotation);
        return;
    }
    if (clipboard->hasText())
        addFreeTextWithContentsLater(clipboard->text(), at.page, at.point);
}

void ZVPDFView::cut(const QObject* sender)
{
    copy(sender);
    deleteSelection(sender);
}

void ZVPDFView::deleteSelection(const QObject*)
{
    if (const auto selected = selectedAnn())
        removeAnnotation(selected);
}

QStringList ZVPDFView::pasteboardAnnTypes() const
{
    return YExtensions::allPasteboardTypes();
}

// ---- Keys -------------------------------------------------------------------------------------

bool ZVPDFView::performEditKey(const QKeyEvent* event, bool run)
{
    enum class Command { none, copy, cut, paste, remove, menu };
    Command command = Command::none;
    if (event->matches(QKeySequence::Copy))
        command = Command::copy;
    else if (event->matches(QKeySequence::Cut))
        command = Command::cut;
    else if (event->matches(QKeySequence::Paste))
        command = Command::paste;
    else if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
             && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
        command = Command::remove;
    else if (event->key() == Qt::Key_F10 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier)
        command = Command::menu;
    // Delete and Backspace mean something only with an annotation selected; otherwise they go
    // on to whoever else wants them.
    if (command == Command::none || (command == Command::remove && !selectedAnn()))
        return false;
    if (!run)
        return true;
    switch (command) {
    case Command::copy:
        copy(nullptr);
        break;
    case Command::cut:
        cut(nullptr);
        break;
    case Command::paste:
        paste(nullptr);
        break;
    case Command::remove:
        deleteSelection(nullptr);
        break;
    case Command::menu: {
        const QPointF mouse = mouseLocation();
        showContextMenu(viewport()->rect().contains(mouse.toPoint()) ? mouse : QPointF(viewport()->rect().center()));
        break;
    }
    case Command::none:
        break;
    }
    return true;
}

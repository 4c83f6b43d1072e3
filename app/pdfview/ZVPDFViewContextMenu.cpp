// The menu a secondary click (or the menu key) opens over the view, built for the spot under the
// pointer, and the enabled state of its items.

#include "pdfview/ZVPDFView.h"

#include "document/ZVPage.h"
#include "annotations/ZVAnnotationKinds.h"

#include "desktop/ExternalURL.h"
#include "pdfkit/core/PDFAnnotationLink.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSelection.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>

#include <functional>

namespace {

// A link's address in an item's title is cut to this many characters.
constexpr int kLinkTitleLength = 40;

QString linkTitle(const QString& prefix, const QUrl& url)
{
    return prefix + QLatin1Char('"') + url.toString(QUrl::FullyEncoded).left(kLinkTitleLength) + QLatin1String("...")
           + QLatin1Char('"');
}

// The markup commands go by the names the tools have everywhere else.
QString toolTitle(PDFToolMode mode)
{
    return QCoreApplication::translate("PDFToolMode", PDFToolModeTitle(mode));
}

} // namespace

QMenu* ZVPDFView::menuForLocation(QPointF viewPoint)
{
    // A secondary click in the view ends in-place editing as a primary one does (an empty new box
    // goes), so the menu is built for what stays, and its add commands are not refused because
    // something is still being edited.
    commitEditing();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PDFViewContextMenu"));
    menu->setAccessibleName(tr("Document view menu"));
    // Every item names its command by its object name; one that acts at a place carries the
    // click's place, a link item the link's address.
    auto add = [this, menu](const QString& title, const char* command, std::function<void(const QObject*)> run,
                            const QVariant& data = QVariant(),
                            QKeySequence::StandardKey key = QKeySequence::UnknownKey) {
        QAction* item = menu->addAction(title);
        item->setObjectName(QString::fromLatin1(command));
        item->setData(data);
        if (key != QKeySequence::UnknownKey)
            item->setShortcut(QKeySequence(key));
        connect(item, &QAction::triggered, this, [item, run = std::move(run)] { run(item); });
        return item;
    };
    const QVariant place = QVariant::fromValue(viewPoint);
    // Selecting an annotation clears the text selection; the menu is built for what the user saw.
    const auto selection = currentSelection();
    const bool hasText = selection && selection->hasCharacters();

    bool onAnnotation = false;
    if (const auto page = pageForPoint(viewPoint, true)) {
        const QPointF pagePoint = PDFView::convertPointToPage(viewPoint, page.get());
        const auto* zvPage = dynamic_cast<const ZVPage*>(page.get());
        if (const auto annotation = zvPage ? zvPage->annotationAtPoint(pagePoint) : nullptr) {
            onAnnotation = true;
            const auto* link = dynamic_cast<const PDFAnnotationLink*>(annotation.get());
            if (YExtensions::isValid(*annotation)) {
                setSelectedAnn(annotation);
                add(
                    tr("Copy"), "copy:", [this](const QObject* s) { copy(s); }, {}, QKeySequence::Copy);
                menu->addSeparator();
                add(
                    tr("Delete"), "delete:", [this](const QObject* s) { deleteSelection(s); }, {},
                    QKeySequence::Delete);
            } else if (link && !link->url().isEmpty()) {
                const QUrl url = link->url();
                // Only web and mail addresses go to the desktop; any other can still be copied.
                if (ExternalURL::isOpenable(url))
                    add(
                        linkTitle(tr("Open Link: "), url), "openLink:", [this](const QObject* s) { openLink(s); }, url);
                add(
                    linkTitle(tr("Copy Link: "), url), "copyLink:", [this](const QObject* s) { copyLink(s); }, url);
                menu->addSeparator();
            }
        }
    }
    if (!onAnnotation) {
        if (hasText) {
            add(
                tr("Copy"), "copy:", [this](const QObject* s) { copy(s); }, {}, QKeySequence::Copy);
            menu->addSeparator();
            add(toolTitle(PDFToolModeHighlight), "onAddHighlight", [this](const QObject*) { onAddHighlight(); });
            add(toolTitle(PDFToolModeUnderline), "onAddUnderline", [this](const QObject*) { onAddUnderline(); });
            add(toolTitle(PDFToolModeStrikeOut), "onAddStrikeout", [this](const QObject*) { onAddStrikeout(); });
        } else {
            add(
                tr("Paste"), "paste:", [this](const QObject* s) { paste(s); }, place, QKeySequence::Paste);
            menu->addSeparator();
            add(
                tr("Add Note"), "onAddText:", [this](const QObject* s) { onAddText(s); }, place);
            add(
                tr("Add Text"), "onAddFreeText:", [this](const QObject* s) { onAddFreeText(s); }, place);
        }
    }
    menu->addSeparator();
    add(
        tr("Add Bookmark"), "onAddBookmark:", [this](const QObject* s) { onAddBookmark(s); }, place);
    add(
        tr("Add Outline Item"), "onAddOutline:", [this](const QObject* s) { onAddOutline(s); }, place);
    if (hasText)
        menu->addSeparator();

    for (QAction* item : menu->actions())
        if (!item->isSeparator())
            item->setEnabled(validateMenuItem(item));
    return menu;
}

bool ZVPDFView::validateMenuItem(const QAction* item)
{
    if (!item)
        return false;
    const QString command = item->objectName();
    if (command == QLatin1String("onAddBookmark:")) {
        // The page the command would bookmark: the one the item points at, when it carries a place.
        const InsertionPoint at = insertionPoint(item);
        if (const auto* page = dynamic_cast<const ZVPage*>(at.page.get()))
            return !page->isBookmarked();
    }
    return validateMenuAction(command);
}

QMenu* ZVPDFView::menuForEvent(QMouseEvent* event)
{
    return menuForLocation(event->position());
}

void ZVPDFView::showContextMenu(QPointF viewPoint)
{
    QMenu* menu = menuForLocation(viewPoint);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(viewport()->mapToGlobal(viewPoint.toPoint()));
}

void ZVPDFView::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard the menu opens at the pointer when it is over the view, else in its middle.
    QPointF place = event->pos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QPointF mouse = mouseLocation();
        place = viewport()->rect().contains(mouse.toPoint()) ? mouse : QPointF(viewport()->rect().center());
    }
    showContextMenu(place);
    event->accept();
}

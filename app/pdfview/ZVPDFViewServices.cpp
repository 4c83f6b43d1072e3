/*
 * Connects the view to the rest of the program: it makes annotations and pages of the program's
 * classes, finds the outline item for a page, and routes keys, drops and links. Annotation makers
 * sit in one table shared by all views, filled by registration and read whenever an annotation is
 * made. The outline map belongs to the view; it is built on the first lookup and thrown away when
 * the outline changes. Link actions are sorted here into PDF files for a window, addresses for the
 * desktop, and the rest for the base view.
 */
#include "pdfview/ZVPDFView.h"

#include "controls/ZVThemedScrollBars.h"
#include "document/ZVPage.h"
#include "foundation/FileNames.h"
#include "pdfview/ZVDocumentOpener.h"
#include "pdfview/ZVPDFViewNotifications.h"
#include "theme/ZVThemeProvider.h"

#include "desktop/ExternalURL.h"
#include "pdfkit/core/PDFAction.h"
#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFPage.h"
#include "tabwin/DroppedFiles.h"
#include "tabwin/TabWindowController.h"

#include "VQNotificationCenter.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QMimeDatabase>

#include <functional>

namespace {

// A static inside the function is built on first use, so registrations that run while the library
// loads find the table ready, whatever order the files are initialised in.
QHash<QString, ZVPDFView::AnnotationMaker>& annotationMakers()
{
    static QHash<QString, ZVPDFView::AnnotationMaker> makers;
    return makers;
}

// Subtypes the program has classes of: those of its tools but the stamp; markup covers the
// three text markup subtypes.
bool hasProgramClass(const QString& subtype)
{
    return PDFToolModeForSubtype(subtype) != PDFToolModeAnnotationEnd && subtype != PDFAnnotationSubtypeStamp;
}

// The type is judged by file name and, where that does not settle it, by content; types derived
// from PDF count too.
bool isPDFFile(const QString& path)
{
    return QMimeDatabase().mimeTypeForFile(path).inherits(QStringLiteral("application/pdf"));
}

} // namespace

// ---- Types, modes and classes -----------------------------------------------------------------

PDFToolMode ZVPDFView::toolModeForType(const QString& type)
{
    return PDFToolModeForSubtype(type);
}

QString ZVPDFView::typeForToolMode(PDFToolMode mode)
{
    return PDFToolModeSubtype(mode);
}

QStringList ZVPDFView::pasteboardAnnClasses()
{
    return {"ZVAnnotationMarkup", "ZVAnnotationInk",      "ZVAnnotationLine", "ZVAnnotationCircle",
            "ZVAnnotationSquare", "ZVAnnotationFreeText", "ZVAnnotationText"};
}

// A later maker for the same subtype replaces the earlier one, and an empty maker takes the entry
// out. Subtypes without a program class are ignored silently.
void ZVPDFView::registerAnnotationMaker(const QString& subtype, AnnotationMaker maker)
{
    if (!hasProgramClass(subtype))
        return;
    if (maker)
        annotationMakers().insert(subtype, std::move(maker));
    else
        annotationMakers().remove(subtype);
}

// Null when no maker is registered for the type, so callers must check.
std::shared_ptr<PDFAnnotation> ZVPDFView::makeAnnotationOfType(const QString& type)
{
    const auto found = annotationMakers().constFind(type);
    return found != annotationMakers().constEnd() ? (*found)() : nullptr;
}

std::shared_ptr<PDFPage> ZVPDFView::makePage()
{
    return std::make_shared<ZVPage>();
}

std::shared_ptr<PDFAnnotation> ZVPDFView::makeAnnotation(const QString& subtype)
{
    return makeAnnotationOfType(subtype);
}

// ---- Outline map ------------------------------------------------------------------------------

void ZVPDFView::noteOutlineChanged()
{
    // Only drops the map; the next closestOutlineItemFor builds it again. The keys are page
    // indexes as they stood at building time, so a change in page order makes them stale too.
    m_mapPagesToOutlines.reset();
}

void ZVPDFView::buildOutlineMap()
{
    // Filled in before the document check, so the map exists, if empty, even without a document.
    m_mapPagesToOutlines.emplace();
    const auto document = this->document();
    if (!document)
        return;
    // A std::function because the lambda has to call itself for the children.
    std::function<void(const std::shared_ptr<PDFOutline>&)> visit = [&](const std::shared_ptr<PDFOutline>& item) {
        if (!item)
            return;
        const auto destination = item->targetDestination();
        const auto page = destination ? std::dynamic_pointer_cast<ZVPage>(destination->page()) : nullptr;
        const int index = page ? document->indexForPage(page) : -1;
        // Parents are visited before children and a later item overwrites an earlier one: when a
        // chapter and its first section both point to index 4, the section stays. Items without a
        // page in this document are left out, but their children are still visited.
        if (index >= 0)
            (*m_mapPagesToOutlines)[index] = item;
        for (int i = 0; i < item->numberOfChildren(); ++i)
            visit(item->childAtIndex(i));
    };
    visit(document->outlineRoot());
}

std::shared_ptr<PDFOutline> ZVPDFView::closestOutlineItemFor(const PDFPage* page)
{
    const auto document = this->document();
    if (!document)
        return nullptr;
    if (!m_mapPagesToOutlines)
        buildOutlineMap();
    const auto& map = *m_mapPagesToOutlines;
    const int index = page ? document->indexForPage(page) : -1;
    if (map.empty() || index < 0)
        return nullptr;
    // Finds the last entry at or before the page. With entries at 2, 5 and 9, index 6 gives the
    // one at 5, and so does index 5 itself; index 1 lies before the first entry and gives null.
    auto after = map.upper_bound(index);
    if (after == map.begin())
        return nullptr;
    // The map does not keep outline items alive, so this is null if the item has gone since.
    return std::prev(after)->second.lock();
}

// ---- Keys, focus and drops --------------------------------------------------------------------

void ZVPDFView::becomeFirstResponder()
{
    if (auto* delegate = toolModeDelegate())
        delegate->PDFViewDidBecomeFirstResponder(this);
    handleKeyStateChanged();
}

void ZVPDFView::keyPressEvent(QKeyEvent* event)
{
    // Escape is used up here even with no delegate to hear it. Edit keys come next, and what
    // performEditKey declines, such as Delete with no annotation selected, reaches the base view.
    if (event->key() == Qt::Key_Escape) {
        escape();
        event->accept();
        return;
    }
    if (performEditKey(event, true)) {
        event->accept();
        return;
    }
    YPDFView::keyPressEvent(event);
}

void ZVPDFView::escape()
{
    if (auto* delegate = toolModeDelegate())
        delegate->PDFViewESCKeyDown(this);
}

bool ZVPDFView::performDragOperation(const QMimeData* data)
{
    const QList<QUrl> files = droppedFileURLs(data);
    if (files.isEmpty())
        return false;
    // Only the first file of a drop is announced; the others are ignored.
    VQNotificationCenter::post(Global_UserDidDropFile, window(), UserDidDropFileInfo{files.first()}.toUserInfo());
    return true;
}

// ---- Links into other files -------------------------------------------------------------------

void ZVPDFView::openPDFInWindow(const QUrl& url)
{
    TabWindowController* controller = TabWindowController::fromView(this);
    if (!controller)
        return;
    // A window that no opener serves opens nothing, as one without a controller.
    if (auto* opener = ZVDocumentOpener::installed())
        opener->openPDFDocument(*controller, url, true, true);
}

namespace {

// A go-to into another file names it by its /F path; a relative path is relative
// to the folder of the file holding the link, never to the program's working folder. Links
// give them as "file:name", the outline as a bare path. Null for a relative path in a document
// that has no folder.
QUrl remoteFileURL(const QUrl& target, const QUrl& documentURL)
{
    // Stays empty for a target with another scheme, such as a web address, which is then returned
    // unchanged.
    QString path;
    if (target.isLocalFile())
        path = FileNames::pathFromFileURL(target);
    else if (target.scheme().isEmpty() && !target.path().isEmpty())
        path = target.path();
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return target;
    if (!documentURL.isLocalFile())
        return QUrl();
    // For a document at /docs/a/main.pdf, the path ../b/x.pdf becomes /docs/b/x.pdf.
    return FileNames::fileURLFromPath(
        QDir::cleanPath(QFileInfo(FileNames::pathFromFileURL(documentURL)).dir().absoluteFilePath(path)));
}

} // namespace

void ZVPDFView::performAction(const std::shared_ptr<PDFAction>& action)
{
    if (const auto* remote = dynamic_cast<const PDFActionRemoteGoTo*>(action.get())) {
        const QUrl url = remoteFileURL(remote->url(), fileURL());
        if (url.isEmpty())
            return;
        // Only PDF files open here; anything else goes to the desktop, which opens web and mail
        // addresses only and never runs a local file.
        if (!url.isLocalFile() || !isPDFFile(FileNames::pathFromFileURL(url))) {
            openExternalURL(url);
            return;
        }
        if (!FileNames::isReadable(FileNames::pathFromFileURL(url))) {
            openExternalURL(url);
            return;
        }
        // The page index travels to the opener as the URL's fragment: index 4 makes the URL end in
        // #4.
        QUrl withPage = url;
        withPage.setFragment(QString::number(remote->pageIndex()));
        openPDFInWindow(withPage);
        return;
    }
    if (const auto* link = dynamic_cast<const PDFActionURL*>(action.get())) {
        const QUrl url = link->url();
        // A local file is settled here and never reaches the base view: a readable PDF opens in a
        // window, anything else does nothing.
        if (url.isLocalFile()) {
            const QString path = FileNames::pathFromFileURL(url);
            if (isPDFFile(path) && FileNames::isReadable(path))
                openPDFInWindow(url);
            return;
        }
    }
    // Gets every other kind of action, and a null one, since the casts above fail on null.
    YPDFView::performAction(action);
}

// ---- Navigator, annotations, theme ------------------------------------------------------------

void ZVPDFView::setIsPageNavigatorHidden(bool hidden)
{
    // Stored before the post, so observers that ask the view read the new value.
    m_isPageNavigatorHidden = hidden;
    VQNotificationCenter::post(PDFView_PageNavigatorVisibilityDidChange, this);
}

void ZVPDFView::annotationsChangedOnPage(const std::shared_ptr<PDFPage>& page)
{
    YPDFView::annotationsChangedOnPage(page);
    // Counts calls, not annotations: each adds one, however many changed on the page.
    if (const auto document = zvDocument())
        document->setNumberOfAnnotationChanges(document->numberOfAnnotationChanges() + 1);
}

void ZVPDFView::setSelectedAnn(const std::shared_ptr<PDFAnnotation>& annotation)
{
    // Must come before the selection changes, so that the open editor commits while its annotation
    // is still the selected one.
    commitEditing();
    YPDFView::setSelectedAnn(annotation);
}

void ZVPDFView::onThemeChanged()
{
    ZVTheme* theme = ZVThemeProvider::current();
    // Page tints are picked from the current theme at drawing time, so pages already on screen
    // need a repaint.
    viewport()->update();
    setBackgroundColor(theme->contentViewBackgroundColor());
    applyThemeToScrollBars(*this, *theme);
}

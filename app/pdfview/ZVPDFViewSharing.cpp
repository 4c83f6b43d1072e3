// One document per file: the views of the process, the document one of them shows for a file,
// leaving a document that another view still shows, and telling the other views of an annotation
// edit made through one of them.

#include "pdfview/ZVPDFView.h"
#include "engine/YPDFViewNotificationKeys.h"

#include "engine/YPDFViewNotifications.h"
#include "foundation/FileNames.h"
#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFPage.h"
#include "tabwin/TabURL.h"

#include "VQNotificationCenter.h"

#include <algorithm>
#include <vector>

namespace {

// Every ZVPDFView alive, oldest first.
std::vector<ZVPDFView*>& liveViews()
{
    static std::vector<ZVPDFView*> views;
    return views;
}

// Marks an annotation notification that a view passed on from another view, so that it is not
// passed on again.
const QString kSharedFromViewKey = QStringLiteral("SharedFromView");

const char* const kSharedAnnotationNotifications[] = {
    kPDFViewAnnotationDidAddNotification,
    kPDFViewAnnotationDidRemoveNotification,
    kPDFViewAnnotationDidChangeNotification,
};

} // namespace

void ZVPDFView::registerLiveView(ZVPDFView* view)
{
    liveViews().push_back(view);
}

void ZVPDFView::unregisterLiveView(ZVPDFView* view)
{
    std::erase(liveViews(), view);
}

std::shared_ptr<ZVDocument> ZVPDFView::shownDocumentForURL(const QUrl& url)
{
    if (url.isEmpty())
        return nullptr;
    // The same comparison as the tabs' lookup: two spellings of one file (relative segments,
    // symbolic links) are one file.
    for (ZVPDFView* view : liveViews()) {
        const auto document = view->zvDocument();
        if (document && !document->fileURL().isEmpty()
            && tabURLMatches(document->fileURL().toString(QUrl::FullyEncoded), url))
            return document;
    }
    return nullptr;
}

std::shared_ptr<ZVDocument> ZVPDFView::shownDocumentWithFile(const QString& path)
{
    const auto file = path.isEmpty() ? std::nullopt : ZVFileIdentity::ofPath(path);
    if (!file)
        return nullptr;
    for (ZVPDFView* view : liveViews()) {
        const auto document = view->zvDocument();
        const QUrl url = document ? document->fileURL() : QUrl();
        if (!url.isLocalFile())
            continue;
        if (const auto shown = ZVFileIdentity::ofPath(FileNames::pathFromFileURL(url)); shown && shown->isSameFile(*file))
            return document;
    }
    return nullptr;
}

QList<ZVPDFView*> ZVPDFView::viewsSharingDocument() const
{
    QList<ZVPDFView*> views;
    const auto document = zvDocument();
    if (!document)
        return views;
    for (QObject* object : document->pdfViews())
        if (auto* view = qobject_cast<ZVPDFView*>(object); view && view != this && view->document() == document)
            views.append(view);
    return views;
}

bool ZVPDFView::leaveSharedDocument(ZVDocument& document)
{
    ZVPDFView* next = nullptr;
    for (QObject* object : document.pdfViews()) {
        auto* view = qobject_cast<ZVPDFView*>(object);
        if (view && view != this && view->document().get() == &document) {
            next = view;
            break;
        }
    }
    if (!next)
        return false;
    document.removePdfView(this);
    // The delegate makes the document's pages and annotations; it must be a view that stays.
    if (document.delegate() == this)
        document.adoptDelegate(next);
    return true;
}

void ZVPDFView::observeSharedAnnotations()
{
    for (const char* name : kSharedAnnotationNotifications)
        VQNotificationCenter::addObserver(this, &ZVPDFView::onSharedAnnotationNotification, QString::fromLatin1(name),
                                          nullptr);
}

void ZVPDFView::onSharedAnnotationNotification(const Notification& notification)
{
    auto* origin = qobject_cast<ZVPDFView*>(notification.object);
    if (!origin || origin == this || !document() || origin->document() != document()
        || notification.userInfo.contains(kSharedFromViewKey))
        return;
    const auto annotation = PDFViewAnnotationInfo::fromUserInfo(notification.userInfo).annotation;
    // What the other view took off the page cannot stay selected (or edited) here.
    if (notification.name == QLatin1String(kPDFViewAnnotationDidRemoveNotification) && annotation
        && selectedAnn() == annotation && !annotation->page())
        setSelectedAnn(nullptr);
    QVariantMap userInfo = notification.userInfo;
    userInfo.insert(kSharedFromViewKey, true);
    VQNotificationCenter::post(notification.name, this, userInfo);
}

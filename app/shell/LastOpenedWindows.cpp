// The list of open windows in the user defaults: written when it changed, when quitting starts
// and when the user closes the last window; read at launch to bring the windows back.

#include "shell/GlobalService.h"

#include "desktop/OpenFileArguments.h"
#include "document/ZVDefaults.h"
#include "foundation/FileNames.h"
#include "support/ZVBookmarkData.h"
#include "foundation/MainQueue.h"
#include "foundation/UserDefaults.h"
#include "shell/NewTabContents.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "shell/WindowFrameString.h"
#include "tabwin/TabStripModel.h"

#include <QMainWindow>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// Describes one tab as a map for the stored list. An empty map, as for a document with no file in
// either pane, makes recordOfWindow leave the tab out.
QVariantMap recordOfTab(TabContents* contents)
{
    if (qobject_cast<NewTabContents*>(contents))
        return {{GlobalService::kLOW_IsNewTab, true}};
    auto* document = qobject_cast<PDFContents*>(contents);
    if (!document)
        return {};
    QList<QUrl> urls;
    // The primary pane goes first: the restore opens the first URL as the tab's document and loads
    // the last one as its second pane.
    for (PDFContents::Pane pane : {PDFContents::Pane::primary, PDFContents::Pane::secondary}) {
        const QUrl url = document->paneURL(pane);
        if (!url.isEmpty())
            urls.append(url);
    }
    if (urls.isEmpty())
        return {};
    QVariantList items;
    for (const QByteArray& item : ZVBookmarkDataFromURLs(urls))
        items.append(item);
    return {
        {GlobalService::kLOW_IsNewTab, false},
        {GlobalService::kLOW_SplitMode, int(document->splitMode())},
        {GlobalService::kLOW_URLs, items},
    };
}

QVariantMap recordOfWindow(PDFWindowController* controller)
{
    TabStripModel* model = controller->tabStripModel();
    QVariantList tabs;
    // The selected index counts the written tabs only, so it names the same tab when they
    // come back. A selected tab that is not written hands the selection to the one before it.
    int selectedIndex = -1;
    for (int i = 0; i < model->count(); ++i) {
        const QVariantMap tab = recordOfTab(model->getTabContentsAtIndex(i));
        if (!tab.isEmpty())
            tabs.append(tab);
        // With tabs A, B and C where B is not written, selecting C finds two written tabs and
        // stores 1, while selecting B finds one and stores 0, which is A.
        if (i == model->selectedIndex())
            selectedIndex = int(tabs.size()) - 1;
    }
    // A selected tab that is not written and has no written tab before it leaves -1 here, so the
    // first written tab takes its place. A model without a selection keeps -1.
    if (selectedIndex < 0 && !tabs.isEmpty() && model->selectedIndex() >= 0)
        selectedIndex = 0;
    const QMainWindow* window = controller->window();
    return {
        {GlobalService::kLOW_Tabs, tabs},
        {GlobalService::kLOW_SelectedIndex, selectedIndex},
        {GlobalService::kLOW_Frame, window ? ZVStringFromRect(window->geometry()) : QString()},
    };
}

// Takes whole-number types alone: a bool, double or string in the stored list gives nullopt
// instead of being converted, and the restore then skips what depended on it.
std::optional<qint64> integerValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::ULongLong:
        // A value above the signed maximum would turn negative in the cast, so it counts as no
        // integer.
        return value.toULongLong() > qulonglong(std::numeric_limits<qint64>::max())
                   ? std::nullopt
                   : std::optional<qint64>(qint64(value.toULongLong()));
    default:
        return std::nullopt;
    }
}

// The types must match exactly, with no conversion. An empty list passes, so callers that need at
// least one item test for that themselves.
bool isListOf(const QVariant& value, QMetaType::Type type)
{
    if (value.typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList list = value.toList();
    return std::all_of(list.begin(), list.end(), [type](const QVariant& item) { return item.typeId() == type; });
}

// The files of a document tab's record that can still be opened, in order.
QList<QUrl> readableURLs(const QVariant& items)
{
    QList<QUrl> urls;
    // If the first of two files is gone, the second moves to the front, and the restore opens it
    // as the tab's document with no secondary one.
    for (const QUrl& url : ZVURLsFromBookmarkData(items.toList())) {
        // A file deleted or made unreadable since the list was written is left out.
        const QUrl accepted = OpenFileArguments::acceptedFileURL(FileNames::pathFromFileURL(url));
        if (!accepted.isEmpty())
            urls.append(accepted);
    }
    return urls;
}

// The queued block uses this later, when the tab may already be closed, hence the guarded pointer.
struct RestoredSplit {
    QPointer<PDFContents> contents;
    PDFSplitViewMode mode;
};

struct FramedWindow {
    QPointer<PDFWindowController> controller;
    QRect frame;
};

} // namespace

void GlobalService::saveLastOpenedWindows()
{
    QVariantList others;
    QVariantList main;
    // The main window's record goes last, and since framed windows are shown in record order, it
    // comes back in front of them.
    for (PDFWindowController* controller : PDFWindowController::all())
        (controller->isMainWindow() ? main : others).append(recordOfWindow(controller));
    UserDefaults::standard().setValue(QString::fromLatin1(ZVDefaults::LastOpenedWindowsKey), others + main);
}

// Rebuilds the windows from the stored list, skipping malformed tab records one by one rather than
// giving up on the whole. The result tells whether a tab was added.
bool GlobalService::restoreLastOpenedWindows()
{
    const QVariant stored = UserDefaults::standard().value(QString::fromLatin1(ZVDefaults::LastOpenedWindowsKey));
    if (!isListOf(stored, QMetaType::QVariantMap) || stored.toList().isEmpty())
        return false;

    // Stays set while windows and tabs are made. An early return added before the line that clears
    // it would leave it set.
    m_restoringLastOpenedWindows = true;
    bool appended = false;
    QList<RestoredSplit> splits;
    QList<FramedWindow> framed;

    const QVariantList windows = stored.toList().mid(0, kMaxRestoredWindows);
    for (const QVariant& windowValue : windows) {
        const QVariantMap record = windowValue.toMap();
        auto* controller = TabWindowController::create<PDFWindowController>();
        TabStripModel* model = controller->tabStripModel();

        const QVariant tabsValue = record.value(kLOW_Tabs);
        const std::optional<qint64> selectedIndex = integerValue(record.value(kLOW_SelectedIndex));
        // A malformed tab list or a missing selected index costs the window its tabs, not its
        // place: it gets one blank tab below.
        if (isListOf(tabsValue, QMetaType::QVariantMap) && selectedIndex) {
            for (const QVariant& tabValue : tabsValue.toList().mid(0, kMaxRestoredTabsPerWindow)) {
                const QVariantMap tab = tabValue.toMap();
                const QVariant isNewTab = tab.value(kLOW_IsNewTab);
                if (isNewTab.typeId() != QMetaType::Bool)
                    continue;
                if (isNewTab.toBool()) {
                    model->appendTabContents(controller->createBlankTabContents(), true);
                    appended = true;
                    continue;
                }
                const std::optional<qint64> splitMode = integerValue(tab.value(kLOW_SplitMode));
                const QVariant items = tab.value(kLOW_URLs);
                if (!splitMode || !isListOf(items, QMetaType::QByteArray) || items.toList().isEmpty())
                    continue;
                const QList<QUrl> urls = readableURLs(items);
                if (urls.isEmpty() || PDFWindowController::selectContentsBy(urls.constFirst()))
                    continue;
                auto* contents = new PDFContents(urls.constFirst());
                // A negative index means the model did not take the contents, so they are deleted
                // here.
                if (model->appendTabContents(contents, false) < 0) {
                    delete contents;
                    continue;
                }
                appended = true;
                // The range is tested before the cast to the enum. A mode outside 0 to 2 still
                // leaves the tab open, without a split.
                if (*splitMode >= 0 && *splitMode <= 2) {
                    const auto mode = PDFSplitViewMode(*splitMode);
                    splits.append({contents, mode});
                    if (mode != PDFSplitViewMode::none && urls.size() >= 2)
                        contents->loadSecondaryDocument(urls.constLast());
                }
            }
            // Measured against the tabs that came back. With 2 stored and two tabs restored,
            // nothing is selected here, and the check below falls back to tab 0 if the model has
            // no selection.
            if (*selectedIndex >= 0 && *selectedIndex < model->count())
                model->selectTabContentsAt(int(*selectedIndex), true);
        }
        if (model->count() == 0) {
            model->appendTabContents(controller->createBlankTabContents(), true);
            appended = true;
        }
        if (model->selectedIndex() < 0)
            model->selectTabContentsAt(0, true);

        const QVariant frameValue = record.value(kLOW_Frame);
        const std::optional<QRect> frame =
            frameValue.typeId() == QMetaType::QString ? ZVRectFromString(frameValue.toString()) : std::nullopt;
        if (frame)
            framed.append({controller, *frame});
        else
            controller->showWindow();
    }
    m_restoringLastOpenedWindows = false;

    // After the restore has returned: frames, then every restored split once, then the windows
    // in record order, so the one that was in front is shown last.
    MainQueue::async([framed, splits] {
        for (const FramedWindow& window : framed)
            if (window.controller) {
                // geometry() was saved without the window manager's border, and setGeometry reads
                // it the same way, so the border does not shift the window at each launch.
                window.controller->window()->setGeometry(ZVFrameOnScreen(window.frame));
                // Stored on a larger screen, or at another scale, it may reach past this one.
                window.controller->fitWindowOnScreen();
            }
        for (const RestoredSplit& split : splits)
            if (split.contents && !split.contents->isDestroyed())
                split.contents->setSplitMode(split.mode);
        for (const FramedWindow& window : framed)
            if (window.controller)
                window.controller->showWindow();
    });
    return appended;
}

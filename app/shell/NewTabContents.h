#pragma once

#include "controls/ZVDualButton.h"
#include "shell/NewTabDropFileArea.h"
#include "shell/RecentItem.h"
#include "shell/ZVContents.h"

#include <QAbstractButton>
#include <QLabel>
#include <QList>
#include <QListWidget>
#include <QPointer>
#include <QPropertyAnimation>

class PDFWindowController;
class RecentThumbnails;
struct Notification;

// The start tab of a window: the buttons that open, make and compress documents, and the
// desktop's recent PDF files as a grid of first-page thumbnails (a drop hint when there are
// none). Opening a document from it puts the document in its place.
//
// The grid shows the list as it was when the tab set itself up; the thumbnails arrive from a
// worker thread and show a generic page until then (and for files that cannot be drawn).
class NewTabContents : public ZVContents {
    Q_OBJECT
public:
    explicit NewTabContents(QObject* parent = nullptr);
    ~NewTabContents() override;

    QString nibName() const override;

    // ---- Button actions (in a tab outside any document window they do nothing) ------------
    // The open panel; the chosen file takes this tab's place.
    void onOpen();
    // A new untitled document in this tab's place.
    void onNew();
    void onMergeSplit() {}
    void onConvert() {}
    void onCompress();
    // Empties the desktop's list of this program's recent files, slides the grid out and
    // shows the drop hint.
    void onClear();

    // Rebuilds `recentItems` from the desktop's recent list and starts their thumbnails.
    void loadRecents();
    const QList<RecentItem>& recentItems() const { return m_recentItems; }
    // Opens the recent file at `index` in this tab's place (or selects the tab that shows it).
    void openRecentItemAt(int index);
    PDFWindowController* pdfWindowController() const;

    // ---- Views ("outlets") ------------------------------------------------------------------
    QWidget* contentsContainer() const { return m_contentsContainer; }
    NewTabDropFileArea* dragAndDropView() const { return m_dragAndDropView; }
    QWidget* recentsView() const { return m_recentsView; }
    QListWidget* recentsCollectionView() const { return m_recentsCollectionView; }
    QAbstractButton* clearButton() const { return m_clearButton; }
    ZVDualButton* openButton() const { return m_openButton; }
    ZVDualButton* newButton() const { return m_newButton; }
    ZVDualButton* mergeButton() const { return m_mergeButton; }
    ZVDualButton* convertButton() const { return m_convertButton; }
    ZVDualButton* compressButton() const { return m_compressButton; }
    // The view `contentsContainer` shows now: the recents view or the drop hint.
    QWidget* shownContents() const;
    // Thumbnails still being drawn.
    int pendingThumbnailCount() const;

    static constexpr int kClearAnimationDuration = 700; // ms

protected:
    QWidget* loadView() override;

private:
    void setUpContents();
    void showInContainer(QWidget* view);
    void applyThemeColors();
    void onThemeChanged(const Notification& notification);
    void onThumbnailFinished(const QUrl& url, const QImage& image);
    void updateCell(int index);

    QPointer<QWidget> m_contentsContainer;
    QPointer<NewTabDropFileArea> m_dragAndDropView;
    QPointer<QWidget> m_recentsView;
    QPointer<QListWidget> m_recentsCollectionView;
    QPointer<QAbstractButton> m_clearButton;
    QPointer<QLabel> m_recentLabel;
    QPointer<ZVDualButton> m_openButton;
    QPointer<ZVDualButton> m_newButton;
    QPointer<ZVDualButton> m_mergeButton;
    QPointer<ZVDualButton> m_convertButton;
    QPointer<ZVDualButton> m_compressButton;
    QList<RecentItem> m_recentItems;
    RecentThumbnails* m_thumbnails = nullptr;
    QPointer<QPropertyAnimation> m_clearAnimation;
};

/*
 * Builds the page of a new tab: a row of action buttons above either a grid of recent files or a
 * drop area. loadView makes the widgets, then setUpContents chooses between the two views by
 * whether RecentDocuments has any URLs. loadRecents fills m_recentItems and the grid in the same
 * order, so one index serves both, and requests thumbnails that onThumbnailFinished puts in later.
 * Open, New, Compress and a chosen recent file are passed to the tab's PDFWindowController, and do
 * nothing without one. Clearing empties the stored list first, slides the grid away and then runs
 * setUpContents again.
 */
#include "shell/NewTabContents.h"

#include "VQNotificationCenter.h"
#include "controls/ZVDualButton.h"
#include "controls/ZVThemedScrollBars.h"
#include "controls/ZVView.h"
#include "desktop/RecentDocuments.h"
#include "foundation/FileNames.h"
#include "shell/NewTabDropFileArea.h"
#include "shell/PDFWindowController.h"
#include "shell/RecentCollectionViewItem.h"
#include "shell/RecentThumbnails.h"
#include "theme/ZVTheme.h"
#include "theme/ZVThemeProvider.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Holds one shown view at a time, filling it (but leaves a view alone while it slides away).
class ContentsContainer : public QWidget {
public:
    using QWidget::QWidget;
    // Raised by onClear while the animation moves the recents view, and lowered by setUpContents.
    // Without it a resize during the slide would snap the view back to the full area.
    bool sliding = false;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (sliding)
            return;
        // Hidden children are resized as well, so the view that is not shown keeps the right size.
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->setGeometry(rect());
    }
};

// The style's standard icon stands in when the desktop's icon theme has none of that name.
QPixmap buttonImage(const char* themeName, QStyle::StandardPixmap fallback)
{
    const QIcon icon = QIcon::fromTheme(QString::fromLatin1(themeName), QApplication::style()->standardIcon(fallback));
    return icon.pixmap(QSize(18, 18));
}

ZVDualButton* makeDualButton(const QString& title, const QPixmap& image, int style, QWidget* parent)
{
    auto* button = new ZVDualButton(parent);
    button->setText(title);
    button->setAccessibleName(title);
    button->setImage(image);
    button->setStyle(style);
    // Narrow enough that five fit a 640-point window; they grow to their titles when there is room.
    button->setMinimumWidth(96);
    return button;
}

constexpr int kGridSpacing = 2;
constexpr int kGridLineSpacing = 20;

} // namespace

NewTabContents::NewTabContents(QObject* parent)
    : ZVContents(parent)
    , m_thumbnails(new RecentThumbnails(this))
{
    setTitle(tr("New Tab"));
    // Connected before the view is loaded, because loading already requests thumbnails through
    // loadRecents. For the same reason m_thumbnails is created in the initializer list.
    connect(m_thumbnails, &RecentThumbnails::finished, this, &NewTabContents::onThumbnailFinished);
    VQNotificationCenter::addObserver(this, &NewTabContents::onThemeChanged, QString::fromLatin1(Global_ThemeDidChange),
                                      nullptr);
    loadViewIfNeeded();
}

NewTabContents::~NewTabContents()
{
    VQNotificationCenter::removeObserver(this);
    // An animation stopped short of its end does not emit finished, so the handler that calls
    // setUpContents is not run on an object being destroyed.
    if (m_clearAnimation)
        m_clearAnimation->stop();
}

QString NewTabContents::nibName() const
{
    return QStringLiteral("NewTabContents");
}

// Returns a view without a parent, which owns the widgets made here, so the caller has to take it
// over. setUpContents must come after the container, both views and the grid exist, since it
// returns early while one of these four is missing.
QWidget* NewTabContents::loadView()
{
    auto* view = new ZVView;
    view->setObjectName(QStringLiteral("NewTabContents"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(20, 20, 20, 10);
    column->setSpacing(12);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    m_openButton = makeDualButton(tr("Open"), buttonImage("document-open", QStyle::SP_DialogOpenButton), 2, view);
    m_openButton->setObjectName(QStringLiteral("openButton"));
    m_newButton = makeDualButton(tr("New"), buttonImage("document-new", QStyle::SP_FileIcon), 1, view);
    m_newButton->setObjectName(QStringLiteral("newButton"));
    m_mergeButton = makeDualButton(tr("Merge"), buttonImage("insert-object", QStyle::SP_FileDialogNewFolder), 0, view);
    m_mergeButton->setObjectName(QStringLiteral("mergeButton"));
    m_convertButton = makeDualButton(tr("Convert"), buttonImage("document-export", QStyle::SP_BrowserReload), 0, view);
    m_convertButton->setObjectName(QStringLiteral("convertButton"));
    m_compressButton =
        makeDualButton(tr("Compress"), buttonImage("package-x-generic", QStyle::SP_DriveHDIcon), 1, view);
    m_compressButton->setObjectName(QStringLiteral("compressButton"));
    // No merging or converting stands behind these two yet; the plain style shows them dimmed.
    for (ZVDualButton* unavailable : {m_mergeButton.data(), m_convertButton.data()}) {
        unavailable->setEnabled(false);
        unavailable->setToolTip(tr("Not available yet"));
    }
    for (ZVDualButton* button : {m_openButton.data(), m_newButton.data(), m_mergeButton.data(), m_convertButton.data(),
                                 m_compressButton.data()})
        buttons->addWidget(button);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(m_openButton, &QAbstractButton::clicked, this, &NewTabContents::onOpen);
    connect(m_newButton, &QAbstractButton::clicked, this, &NewTabContents::onNew);
    connect(m_mergeButton, &QAbstractButton::clicked, this, &NewTabContents::onMergeSplit);
    connect(m_convertButton, &QAbstractButton::clicked, this, &NewTabContents::onConvert);
    connect(m_compressButton, &QAbstractButton::clicked, this, &NewTabContents::onCompress);

    auto* header = new QHBoxLayout;
    m_recentLabel = new QLabel(tr("Recent Files"), view);
    m_recentLabel->setObjectName(QStringLiteral("recentLabel"));
    header->addWidget(m_recentLabel);
    header->addStretch(1);
    auto* clear = new QPushButton(tr("Clear Recent Files"), view);
    clear->setObjectName(QStringLiteral("clearButton"));
    clear->setAccessibleName(tr("Clear Recent Files"));
    clear->setFlat(true);
    clear->setCursor(Qt::PointingHandCursor);
    m_clearButton = clear;
    connect(clear, &QAbstractButton::clicked, this, &NewTabContents::onClear);
    header->addWidget(clear);
    column->addLayout(header);

    auto* container = new ContentsContainer(view);
    container->setObjectName(QStringLiteral("contentsContainer"));
    m_contentsContainer = container;
    column->addWidget(container, 1);

    m_dragAndDropView = new NewTabDropFileArea(container);
    m_dragAndDropView->setObjectName(QStringLiteral("dragAndDropView"));
    // Both views start hidden, and showInContainer later shows one of them. shownContents relies
    // on these explicit hides to tell which.
    m_dragAndDropView->hide();

    auto* recents = new ZVView(container);
    recents->setObjectName(QStringLiteral("recentsView"));
    recents->hide();
    m_recentsView = recents;
    auto* recentsLayout = new QVBoxLayout(recents);
    recentsLayout->setContentsMargins(20, 10, 20, 10);
    auto* grid = new QListWidget(recents);
    grid->setObjectName(QStringLiteral("recentsCollectionView"));
    grid->setAccessibleName(tr("Recent files"));
    grid->setViewMode(QListView::IconMode);
    grid->setMovement(QListView::Static);
    grid->setResizeMode(QListView::Adjust);
    grid->setFlow(QListView::LeftToRight);
    grid->setWrapping(true);
    // Holds because loadRecents gives each cell the same size hint. Cells of different sizes would
    // be laid out wrongly with this set.
    grid->setUniformItemSizes(true);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setFrameShape(QFrame::NoFrame);
    grid->setIconSize(RecentCollectionViewItem::kThumbSize);
    // The gaps are part of the grid cell, which is 2 wider and 20 taller than the item itself.
    grid->setGridSize(RecentCollectionViewItem::kItemSize + QSize(kGridSpacing, kGridLineSpacing));
    grid->setItemDelegate(new RecentCollectionViewItem(grid));
    // Neither the grid nor its viewport takes drops, so Qt offers a file dragged over them to the
    // nearest parent that accepts drops.
    grid->setDragDropMode(QAbstractItemView::NoDragDrop);
    grid->setAcceptDrops(false);
    grid->viewport()->setAcceptDrops(false);
    recentsLayout->addWidget(grid);
    m_recentsCollectionView = grid;
    // Turns the clicked cell into its row, which is also its index in m_recentItems. The activated
    // signal is connected as well because it reports keyboard activation, which the clicked signal
    // does not.
    auto open = [this](QListWidgetItem* item) {
        if (m_recentsCollectionView)
            openRecentItemAt(m_recentsCollectionView->row(item));
    };
    connect(grid, &QListWidget::itemClicked, this, open);
    connect(grid, &QListWidget::itemActivated, this, open);

    m_recentsView->setParent(container);
    setUpContents();
    applyThemeColors();
    return view;
}

// Asks isHidden rather than isVisible, so the answer is right even while the tab itself is not on
// screen. Null means both views are hidden or not yet made.
QWidget* NewTabContents::shownContents() const
{
    if (m_recentsView && !m_recentsView->isHidden())
        return m_recentsView;
    if (m_dragAndDropView && !m_dragAndDropView->isHidden())
        return m_dragAndDropView;
    return nullptr;
}

int NewTabContents::pendingThumbnailCount() const
{
    return m_thumbnails->pendingCount();
}

// Hides the other view before showing the given one, so the two never overlap in the container. A
// null view just hides both.
void NewTabContents::showInContainer(QWidget* view)
{
    for (QWidget* other :
         {static_cast<QWidget*>(m_recentsView.data()), static_cast<QWidget*>(m_dragAndDropView.data())})
        if (other && other != view)
            other->hide();
    if (!view)
        return;
    // Set by hand because the container places its children only when it is resized. It also
    // brings back a view that had been slid out to the left.
    view->setGeometry(m_contentsContainer->rect());
    view->show();
}

void NewTabContents::setUpContents()
{
    if (!m_contentsContainer || !m_recentsView || !m_dragAndDropView || !m_recentsCollectionView)
        return;
    // Lowered on every pass, so the container fills its views again after a slide. The cast holds
    // because loadView stores a ContentsContainer in this member.
    static_cast<ContentsContainer*>(m_contentsContainer.data())->sliding = false;
    const bool hasRecents = !RecentDocuments::shared().recentDocumentURLs().isEmpty();
    if (m_recentLabel)
        m_recentLabel->setVisible(hasRecents);
    if (hasRecents) {
        showInContainer(m_recentsView);
        loadRecents();
    } else {
        showInContainer(m_dragAndDropView);
        m_clearButton->setEnabled(false);
    }
}

// Empties and refills the item list and the grid together. If one were changed without the other,
// clicks and thumbnails would reach the wrong row.
void NewTabContents::loadRecents()
{
    m_recentItems.clear();
    if (m_recentsCollectionView)
        m_recentsCollectionView->clear();
    // Only PDF files that still exist come back, newest first.
    const QList<QUrl> urls = RecentDocuments::shared().recentDocumentURLs();
    for (const QUrl& url : urls) {
        RecentItem item;
        // completeBaseName drops the last suffix alone: "report.v2.pdf" is shown as "report.v2".
        item.title = FileNames::displayedFileName(QFileInfo(FileNames::pathFromFileURL(url)).completeBaseName());
        item.URL = url;
        m_recentItems.append(item);
    }
    if (!m_recentsCollectionView)
        return;
    for (int i = 0; i < m_recentItems.size(); ++i) {
        auto* cell = new QListWidgetItem(m_recentItems[i].title, m_recentsCollectionView);
        cell->setToolTip(FileNames::displayedFileName(FileNames::pathFromFileURL(m_recentItems[i].URL)));
        cell->setData(Qt::AccessibleTextRole, m_recentItems[i].title);
        cell->setSizeHint(RecentCollectionViewItem::kItemSize);
        updateCell(i);
    }
    // Requested only once all the cells exist, so a thumbnail that arrives at once still finds its
    // row.
    for (const RecentItem& item : std::as_const(m_recentItems))
        m_thumbnails->request(item.URL);
}

void NewTabContents::updateCell(int index)
{
    if (!m_recentsCollectionView || index < 0 || index >= m_recentItems.size())
        return;
    QListWidgetItem* cell = m_recentsCollectionView->item(index);
    if (!cell)
        return;
    // The picture is made for the grid's own pixel ratio: at a ratio of 2, a thumbnail 100 points
    // wide needs 200 pixels to look sharp.
    const qreal ratio = m_recentsCollectionView->devicePixelRatioF();
    cell->setData(Qt::DecorationRole,
                  recentItemPicture(m_recentItems[index].thumb, RecentCollectionViewItem::kThumbSize, ratio));
}

// Finds the item by URL, not by a remembered row, since the list may have been cleared or reloaded
// in the meantime. An answer with no matching item is dropped.
void NewTabContents::onThumbnailFinished(const QUrl& url, const QImage& image)
{
    for (int i = 0; i < m_recentItems.size(); ++i) {
        RecentItem& item = m_recentItems[i];
        // Finished items are passed over, so if a URL were listed twice, the second answer would
        // fill the second cell.
        if (item.thumbFinished || item.URL != url)
            continue;
        item.thumb = image;
        // Set for whatever image arrives, a null one included, so the item is not filled again.
        item.thumbFinished = true;
        updateCell(i);
        return;
    }
}

// The colours are copied into palettes and do not follow the theme by themselves, so this runs
// once when the view is built and again on each theme change.
void NewTabContents::applyThemeColors()
{
    if (!m_recentsCollectionView)
        return;
    const ZVTheme* theme = ZVThemeProvider::current();
    QPalette palette = m_recentsCollectionView->palette();
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Window})
        palette.setColor(role, theme->contentViewBackgroundColor());
    palette.setColor(QPalette::Text, theme->labelColor());
    m_recentsCollectionView->setPalette(palette);
    m_recentsCollectionView->viewport()->setAutoFillBackground(true);
    m_recentsCollectionView->viewport()->setPalette(palette);
    applyThemeToScrollBars(*m_recentsCollectionView, *theme);
    if (m_recentLabel) {
        QPalette labelPalette = m_recentLabel->palette();
        labelPalette.setColor(QPalette::WindowText, theme->secondaryLabelColor());
        m_recentLabel->setPalette(labelPalette);
    }
}

void NewTabContents::onThemeChanged(const Notification&)
{
    applyThemeColors();
    // Asks for a repaint even if the new palette equals the old one, in which case Qt would not do
    // so itself.
    if (m_recentsCollectionView)
        m_recentsCollectionView->viewport()->update();
}

// Null when the tab has no window controller or one of another class, which each caller has to
// check.
PDFWindowController* NewTabContents::pdfWindowController() const
{
    return qobject_cast<PDFWindowController*>(windowController());
}

void NewTabContents::openRecentItemAt(int index)
{
    // The index comes from a grid row, and the items may have been cleared by the time it is used,
    // so it is checked against the list as it is now.
    if (isDestroyed() || index < 0 || index >= m_recentItems.size())
        return;
    if (PDFWindowController* controller = pdfWindowController())
        controller->openPDFDocumentWithURL(m_recentItems[index].URL, true, true);
}

void NewTabContents::onOpen()
{
    if (PDFWindowController* controller = pdfWindowController())
        controller->openDocument();
}

void NewTabContents::onNew()
{
    // Takes the same path as a recent file, with an empty URL in place of a file.
    if (PDFWindowController* controller = pdfWindowController())
        controller->openPDFDocumentWithURL(QUrl(), true, true);
}

void NewTabContents::onCompress()
{
    if (PDFWindowController* controller = pdfWindowController())
        controller->openCompressTab();
}

void NewTabContents::onClear()
{
    // A second click while the grid is still sliding is ignored, so two animations never move the
    // same view.
    if (m_clearAnimation)
        return;
    // Cleared before the slide, so that setUpContents finds no recent files at the end and shows
    // the drop area.
    RecentDocuments::shared().clearRecentDocuments();
    // With the recents view hidden or missing there is nothing to slide, so the page is switched
    // at once.
    if (!m_recentsView || m_recentsView->isHidden() || !m_contentsContainer) {
        m_recentItems.clear();
        setUpContents();
        return;
    }
    static_cast<ContentsContainer*>(m_contentsContainer.data())->sliding = true;
    auto* slide = new QPropertyAnimation(m_recentsView, "geometry", this);
    slide->setDuration(kClearAnimationDuration);
    const QRect from = m_recentsView->geometry();
    slide->setStartValue(from);
    // Moves the view left by the container's width: in a container 600 wide it goes from x 0 to x
    // -600, just out of sight.
    slide->setEndValue(from.translated(-m_contentsContainer->width(), 0));
    // The cells stay until the slide is over, so the grid moves out with its pictures still in it.
    // setUpContents then hides it and lowers the sliding flag.
    connect(slide, &QPropertyAnimation::finished, this, [this] {
        m_recentItems.clear();
        if (m_recentsCollectionView)
            m_recentsCollectionView->clear();
        setUpContents();
    });
    m_clearAnimation = slide;
    // The animation deletes itself when it stops. Having this object as its parent covers the case
    // where the tab goes first.
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

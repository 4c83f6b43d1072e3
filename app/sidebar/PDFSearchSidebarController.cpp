#include "sidebar/PDFSearchSidebarController.h"

#include "sidebar/PDFSearchResultsModel.h"
#include "sidebar/PDFSearchSidebarCellView.h"
#include "pdfview/ZVDocumentTabNotifications.h"

#include "VQNotificationCenter.h"
#include "foundation/MainQueue.h"
#include "controls/ZVCommonImageProvider.h"
#include "controls/ZVTableView.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFPageTextReading.h"
#include "pdfkit/core/PDFSelection.h"
#include "pdfview/PDFViewSearcher.h"
#include "pdfview/ZVDocumentTab.h"
#include "pdfview/ZVPDFView.h"
#include "support/ZVViewLayout.h"

#include <QApplication>
#include <QEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// The style reads its standard icons from image files each time it is asked; each new tab asked
// again, on the main thread.
QIcon standardIcon(const QWidget* widget, QStyle::StandardPixmap which)
{
    static QHash<int, QIcon> icons;
    // Icons hold pixmaps, which go before the application that made them.
    [[maybe_unused]] static const bool clearedAtExit = (qAddPostRoutine([] { icons.clear(); }), true);
    if (const auto found = icons.constFind(int(which)); found != icons.constEnd())
        return *found;
    return *icons.insert(int(which), (widget ? widget->style() : QApplication::style())->standardIcon(which));
}

constexpr QStyle::StandardPixmap kPreviousIcon = QStyle::SP_ArrowUp;
constexpr QStyle::StandardPixmap kNextIcon = QStyle::SP_ArrowDown;
constexpr QStyle::StandardPixmap kStopIcon = QStyle::SP_DialogCloseButton;

// Reading them (some 5 ms) is done a second after the first tab is made, while the window is idle,
// rather than in the step of the first search, which builds the results list.
void readButtonIconsSoon()
{
    static bool scheduled = false;
    if (std::exchange(scheduled, true))
        return;
    MainQueue::after(std::chrono::seconds(1), [] {
        for (const QStyle::StandardPixmap which : {kPreviousIcon, kNextIcon, kStopIcon})
            standardIcon(nullptr, which);
    });
}

QToolButton* makeButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& name)
{
    auto* button = new QToolButton(parent);
    button->setIcon(standardIcon(parent, icon));
    button->setAutoRaise(true);
    button->setAccessibleName(name);
    button->setToolTip(name);
    return button;
}

// How long a match waits for its page's text before the view goes to its page meanwhile.
constexpr int kGoToPageWhileReadingMs = 100;

} // namespace

PDFSearchSidebarController::PDFSearchSidebarController(QObject* parent)
    : QObject(parent)
{
    readButtonIconsSoon();
}

PDFSearchSidebarController::~PDFSearchSidebarController()
{
    VQNotificationCenter::removeObserver(this);
}

ZVPDFView* PDFSearchSidebarController::selectedPDFView() const
{
    ZVDocumentTab* tab = contents();
    return tab ? tab->selectedPDFView() : nullptr;
}

PDFViewSearcher* PDFSearchSidebarController::searcher() const
{
    ZVDocumentTab* tab = contents();
    if (!tab)
        return nullptr;
    return tab->selectedPDFView() == tab->primaryPDFView() ? tab->primarySearcher() : tab->secondarySearcher();
}

QWidget* PDFSearchSidebarController::view()
{
    if (m_view)
        return m_view;
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("PDFSearchSidebar"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(2);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 0, 4, 0);
    m_indicatorIconView = new QLabel(view);
    m_indicatorIconView->setObjectName(QStringLiteral("indicatorIconView"));
    ZVKeepPlaceWhileHidden(m_indicatorIconView);
    m_indicatorIconView->hide();
    bar->addWidget(m_indicatorIconView);
    m_titleLabel = new QLabel(view);
    m_titleLabel->setObjectName(QStringLiteral("searchStatus"));
    // No accessible name of its own, which would hide what it shows ("Found: 12") from assistive
    // technology; what the count is goes in its description.
    m_titleLabel->setAccessibleDescription(tr("Search status"));
    bar->addWidget(m_titleLabel, 1);
    m_prevButton = makeButton(view, kPreviousIcon, tr("Previous match"));
    m_nextButton = makeButton(view, kNextIcon, tr("Next match"));
    m_stopButton = makeButton(view, kStopIcon, tr("Stop searching"));
    for (QToolButton* button : {m_prevButton.data(), m_nextButton.data(), m_stopButton.data()})
        bar->addWidget(button);
    connect(m_prevButton, &QToolButton::clicked, this, &PDFSearchSidebarController::selectPreviousMatch);
    connect(m_nextButton, &QToolButton::clicked, this, &PDFSearchSidebarController::selectNextMatch);
    connect(m_stopButton, &QToolButton::clicked, this, &PDFSearchSidebarController::stop);
    column->addLayout(bar);
    // Stepping through the matches from anywhere in the window while the results show.
    for (auto [key, step] :
         {std::pair{QKeySequence(Qt::Key_F3), &PDFSearchSidebarController::selectNextMatch},
          std::pair{QKeySequence(Qt::SHIFT | Qt::Key_F3), &PDFSearchSidebarController::selectPreviousMatch}}) {
        auto* shortcut = new QShortcut(key, view);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, step);
    }

    m_tableView = new ZVTableView(view);
    m_tableView->setObjectName(QStringLiteral("searchResultsTable"));
    m_tableView->setAccessibleName(tr("Search results"));
    // One height for every row: a search can find tens of thousands of matches, and rows of
    // their own heights would each be measured, and laid out again with every batch.
    m_tableView->setRowHeight(PDFSearchSidebarCellView::rowHeight(m_tableView->font()));
    m_model = new PDFSearchResultsModel(this);
    m_tableView->setModel(m_model);
    m_cellView = new PDFSearchSidebarCellView(m_tableView);
    m_tableView->setItemDelegate(m_cellView);
    m_tableView->setShouldSelectRow([this](const QModelIndex& index) { return !isGroupRow(index.row()); });
    m_tableView->setRowViewProvider([this](const QModelIndex& index) {
        auto rowView = std::make_unique<ZVTableRowView>();
        const int next = index.row() + 1;
        rowView->setIsNextGroupRow(next >= m_model->rowCount() || isGroupRow(next));
        return rowView;
    });
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PDFSearchSidebarController::tableViewSelectionDidChange);
    // A long list holds rows back until it is scrolled to its end, or taken there by End, which
    // goes to the last match there is.
    QScrollBar* scrollBar = m_tableView->verticalScrollBar();
    connect(scrollBar, &QScrollBar::valueChanged, this, [this, scrollBar](int value) {
        if (value == scrollBar->maximum())
            m_model->listMoreRows();
    });
    m_tableView->installEventFilter(this);
    column->addWidget(m_tableView, 1);

    m_view = view;
    viewDidLoad();
    return m_view;
}

bool PDFSearchSidebarController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tableView && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_End)
        while (m_model->holdsRowsBack())
            m_model->listMoreRows();
    return QObject::eventFilter(watched, event);
}

void PDFSearchSidebarController::viewDidLoad()
{
    onPDFViewChanged();
}

void PDFSearchSidebarController::resetObservers()
{
    VQNotificationCenter::removeObserver(this);
    QObject* pdfView = selectedPDFView();
    QObject* tab = m_contents.object();
    VQNotificationCenter::addObserver(this, &PDFSearchSidebarController::onSearchBegin,
                                      QString::fromLatin1(PDFViewSearchDidBeginNotification), pdfView);
    VQNotificationCenter::addObserver(this, &PDFSearchSidebarController::onSearchMatched,
                                      QString::fromLatin1(PDFViewSearchDidFindMatchesNotification), pdfView);
    VQNotificationCenter::addObserver(this, &PDFSearchSidebarController::onSearchEnd,
                                      QString::fromLatin1(PDFViewSearchDidEndNotification), pdfView);
    VQNotificationCenter::addObserver(this, &PDFSearchSidebarController::onSearchCancel,
                                      QString::fromLatin1(PDFViewSearchDidCancelNotification), pdfView);
    VQNotificationCenter::addObserver(this, &PDFSearchSidebarController::onPDFViewChanged,
                                      PDFContents_SelectedPDFViewDidChange, tab);
    VQNotificationCenter::addObserver(this, &PDFSearchSidebarController::onSplitModeChanged,
                                      PDFContents_SplitModeDidChange, tab);
    VQNotificationCenter::addObserver(
        this, [this](const Notification&) { selectNextMatch(); }, PDFSearchSidebar_SelectNextMatch, tab);
    VQNotificationCenter::addObserver(
        this, [this](const Notification&) { selectPreviousMatch(); }, PDFSearchSidebar_SelectPreviousMatch, tab);
    // Swapped views take their searchers with them: the selected view's searcher is another one.
    VQNotificationCenter::addObserver(this, &PDFSearchSidebarController::onPDFViewChanged, PDFContents_PDFViewsDidSwap,
                                      tab);
}

void PDFSearchSidebarController::onPDFViewChanged()
{
    resetObservers();
    updateIndicatorIcon();
    m_model->setSearcher(searcher());
    updateButtons();
    updateStatus();
    PDFViewSearcher* current = searcher();
    const QScopedValueRollback restoring(m_isRestoringSelection, true);
    selectResultRow(current ? current->lastSelectedRow() : -1);
}

void PDFSearchSidebarController::onSplitModeChanged()
{
    updateIndicatorIcon();
}

void PDFSearchSidebarController::followSearcher()
{
    if (m_model->searcher() != searcher())
        onPDFViewChanged();
}

void PDFSearchSidebarController::onSearchBegin(const Notification&)
{
    ++m_matchTicket;
    followSearcher();
    setTitle(tr("Searching..."));
    m_model->reload();
}

void PDFSearchSidebarController::onSearchMatched(const Notification& notification)
{
    followSearcher();
    updateStatus();
    const auto range = PDFViewSearchIndexRange::fromUserInfo(notification.userInfo);
    if (!range)
        return;
    m_model->appendRows(range->first, range->end);
    if (range->first == 0)
        selectResultRow(1);
    updateButtons();
}

void PDFSearchSidebarController::onSearchEnd(const Notification&)
{
    // After the searcher's last batch has been handled.
    QTimer::singleShot(0, this, [this] {
        followSearcher();
        m_model->flushRows();
        updateStatus();
    });
}

void PDFSearchSidebarController::onSearchCancel(const Notification&)
{
    ++m_matchTicket;
    followSearcher();
    updateStatus();
    m_model->reload();
    updateButtons();
}

void PDFSearchSidebarController::tableViewSelectionDidChange()
{
    const int row = m_tableView->selectedRow();
    PDFViewSearcher* current = m_model->searcher();
    if (!m_isRestoringSelection && row >= 0) {
        const PDFViewSearchRow* item = m_model->rowAt(row);
        if (item && item->selection)
            showMatch(*item->selection);
    }
    if (current)
        current->setLastSelectedRow(row);
    updateButtons();
}

void PDFSearchSidebarController::showMatch(const PDFSelection& match)
{
    const quint64 ticket = ++m_matchTicket;
    const QPointer<ZVPDFView> pdfView = selectedPDFView();
    if (!pdfView)
        return;
    auto show = [pdfView, match] {
        if (!pdfView)
            return;
        pdfView->goToSelection(match);
        pdfView->setCurrentSelection(match, true);
    };
    const auto pages = match.pages();
    if (pages.empty() || PDFPageTextReading::isAtHand(*pages.front())) {
        show();
        return;
    }
    // Reading a dense page's text takes tens of milliseconds, and a search with tens of
    // thousands of matches keeps only the text of the pages it read last: the window must not
    // stop for it, however fast the user goes through the results.
    const std::shared_ptr<PDFPage> page = pages.front();
    PDFPageTextReading::readInBackground(*page, this, [this, ticket, show] {
        if (ticket == m_matchTicket)
            show();
    });
    QTimer::singleShot(kGoToPageWhileReadingMs, this, [this, ticket, pdfView, page] {
        if (ticket == m_matchTicket && pdfView && !PDFPageTextReading::isAtHand(*page))
            pdfView->goToPage(page);
    });
}

void PDFSearchSidebarController::setTitle(const QString& title)
{
    m_title = title;
    if (m_titleLabel) {
        m_titleLabel->setText(title);
        // Read as the words it shows, unless told otherwise after this.
        m_titleLabel->setAccessibleName(QString());
    }
}

void PDFSearchSidebarController::updateIndicatorIcon()
{
    ZVDocumentTab* tab = contents();
    if (!tab || !m_indicatorIconView)
        return;
    if (!tab->isSplit()) {
        // Nothing to tell apart: the badge goes, keeping its place and a name for screen
        // readers that list hidden things too.
        m_indicatorIconView->clear();
        m_indicatorIconView->hide();
        m_indicatorIconView->setAccessibleName(tr("The results are those of the tab's only view"));
        m_indicatorIconView->setToolTip(QString());
        return;
    }
    const bool primary = tab->selectedPDFView() == tab->primaryPDFView();
    ZVCommonImageProvider* images = ZVCommonImageProvider::shared();
    const ZVDrawnImage badge =
        primary ? images->primaryIndicatorOnStateIcon() : images->secondaryIndicatorOnStateIcon();
    m_indicatorIconView->setPixmap(badge.pixmap(m_indicatorIconView->devicePixelRatioF()));
    const QString text = primary ? tr("The results are those of view A") : tr("The results are those of view B");
    m_indicatorIconView->setAccessibleName(text);
    m_indicatorIconView->setToolTip(text);
    m_indicatorIconView->show();
}

void PDFSearchSidebarController::updateStatus()
{
    PDFViewSearcher* current = searcher();
    const int count = current ? current->realMatchedCount() : 0;
    bool finding = false;
    if (current && current->pdfView()) {
        if (const auto document = current->pdfView()->document())
            finding = document->isFinding();
    }
    const QString ellipsis = finding ? QStringLiteral("...") : QString();
    const QString found = tr("Found: %1").arg(count) + ellipsis;
    // Five digits and more leave no room for the words: the label shows the bare number, and
    // screen readers are told what it counts.
    const bool bare = count > 9999;
    setTitle(bare ? QString::number(count) + ellipsis : found);
    if (m_titleLabel && bare)
        m_titleLabel->setAccessibleName(found);
    updateButtons();
}

void PDFSearchSidebarController::updateButtons()
{
    PDFViewSearcher* current = m_model->searcher();
    if (!current || !current->matchedItems() || !m_tableView)
        return;
    m_stopButton->setVisible(true);
    const int selected = m_tableView->selectedRow();
    const int count = m_model->rowCount();
    m_prevButton->setEnabled(selected > 1);
    m_nextButton->setEnabled(selected < count - 1);
}

void PDFSearchSidebarController::selectResultRow(int row)
{
    PDFViewSearcher* current = m_model->searcher();
    // A row the list holds back (it lists more as it is scrolled to its end) is listed first.
    while (row >= m_model->rowCount() && m_model->holdsRowsBack())
        m_model->listMoreRows();
    if (!current || current->realMatchedCount() <= 0 || row < 0 || row == m_tableView->selectedRow()
        || row >= m_model->rowCount())
        return;
    m_tableView->selectRowIndexes({row}, false);
    m_tableView->scrollTo(m_tableView->rowIndex(row));
}

void PDFSearchSidebarController::moveSelection(int row)
{
    if (row >= 0) {
        m_tableView->selectRowIndexes({row}, false);
        m_tableView->scrollTo(m_tableView->rowIndex(row));
    }
    updateButtons();
}

int PDFSearchSidebarController::previousMatchRow() const
{
    for (int row = m_tableView->selectedRow() - 1; row >= 0; --row) {
        if (!isGroupRow(row))
            return row;
    }
    return -1;
}

int PDFSearchSidebarController::nextMatchRow() const
{
    const int count = m_model->rowCount();
    for (int row = m_tableView->selectedRow() + 1; row < count; ++row) {
        if (!isGroupRow(row))
            return row;
    }
    return -1;
}

void PDFSearchSidebarController::selectPreviousMatch()
{
    if (m_tableView)
        moveSelection(previousMatchRow());
}

void PDFSearchSidebarController::selectNextMatch()
{
    if (!m_tableView)
        return;
    // Stepping past the rows listed reaches those the search has found since, and those the
    // list holds back until it is scrolled to its end.
    if (nextMatchRow() < 0)
        m_model->flushRows();
    if (nextMatchRow() < 0)
        m_model->listMoreRows();
    moveSelection(nextMatchRow());
}

void PDFSearchSidebarController::stop()
{
    if (ZVDocumentTab* tab = contents())
        tab->setQueryString(QString());
}

bool PDFSearchSidebarController::isGroupRow(int row) const
{
    return m_model && m_model->isGroupRow(row);
}

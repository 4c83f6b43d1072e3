#include "ZVCollectionView.h"

#include "ZVKeyTests.h"
#include "ZVListPalette.h"
#include "ZVThemedScrollBars.h"
#include "ZVWindowTracker.h"

#include "VQNotificationCenter.h"
#include "theme/ZVThemeProvider.h"

#include <QKeyEvent>

ZVCollectionView::ZVCollectionView(QWidget* parent)
    : QListView(parent)
    , m_tracker(std::make_unique<ZVWindowTracker>(this, [this](QWidget* window) { viewDidMoveToWindow(window); }))
{
    // List mode wrapping from left to right draws the same grid as icon mode, and lays it out in
    // half the time: icon mode files every item in a spatial tree. What icon mode gave for free is
    // asked for: the selection rectangle and scrolling by the pixel. Tens of thousands of pages
    // are still a long step to lay out: they are laid out some thousands at a turn.
    setViewMode(QListView::ListMode);
    setLayoutMode(QListView::Batched);
    setBatchSize(kLayoutBatch);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionRectVisible(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(tr("Page grid"));
}

ZVCollectionView::~ZVCollectionView() = default;

QColor ZVCollectionView::backgroundColor() const
{
    return palette().color(QPalette::Base);
}

void ZVCollectionView::applyTheme()
{
    ZVTheme* theme = ZVThemeProvider::current();
    setPalette(listPalette(*this, *theme));
    applyThemeToScrollBars(*this, *theme);
    viewport()->update();
}

void ZVCollectionView::onThemeChanged(const Notification&)
{
    applyTheme();
}

void ZVCollectionView::viewDidMoveToWindow(QWidget* window)
{
    const QString name = QString::fromLatin1(Global_ThemeDidChange);
    if (!window) {
        VQNotificationCenter::removeObserver(this, name, nullptr);
        return;
    }
    VQNotificationCenter::addObserver(this, &ZVCollectionView::onThemeChanged, name, nullptr);
    applyTheme();
}

bool ZVCollectionView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && isListNavigationKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QListView::event(event);
}

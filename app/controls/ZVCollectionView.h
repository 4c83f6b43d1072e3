#pragma once

#include "foundation/NotificationCenter.h"

#include <QListView>

#include <memory>

class ZVWindowTracker;

// The themed grid of the pages editor: a QListView whose items are laid out in rows that wrap
// with the width (all items of one size, several selectable, by clicks or a rectangle dragged),
// on the theme's table colour. Items stay where the layout puts them: a drag and drop within the
// grid goes through the model, which moves the pages. It takes the colour on every move into a
// window and every theme switch while it is in one.
class ZVCollectionView : public QListView {
    Q_OBJECT

public:
    // Items laid out in one turn of the event loop (a few milliseconds' work).
    static constexpr int kLayoutBatch = 8192;

    explicit ZVCollectionView(QWidget* parent = nullptr);
    ~ZVCollectionView() override;

    // The colour the grid's background is painted in.
    QColor backgroundColor() const;

    virtual void applyTheme();

protected:
    // Takes its navigation keys before the window's shortcuts (see isListNavigationKey).
    bool event(QEvent* event) override;
    virtual void onThemeChanged(const Notification& notification);

private:
    void viewDidMoveToWindow(QWidget* window);

    std::unique_ptr<ZVWindowTracker> m_tracker;
};

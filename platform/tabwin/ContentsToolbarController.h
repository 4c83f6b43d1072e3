#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class TabContents;

// Controls a window's toolbar area, the band between the tab strip and the selected tab's
// view. Told about every change of the selected tab so it can show that tab's toolbar.
//
// Its view is built on first use by `loadView()`; the default is an empty widget with a
// margin-free vertical layout, so a toolbar added to `view()->layout()` fills the area and
// the area is as tall as its toolbar (no height when empty). The window owns the view.
class ContentsToolbarController : public QObject {
    Q_OBJECT
public:
    explicit ContentsToolbarController(QObject* parent = nullptr);
    ~ContentsToolbarController() override;

    virtual QString nibName() const;

    QWidget* view();
    bool isViewLoaded() const { return !m_view.isNull(); }

    // Hook: the selected tab is now `contents` (null when the window has no tab left).
    virtual void updateToolbarWithContents(TabContents* contents, bool shouldRestoreState);

protected:
    virtual QWidget* loadView();

private:
    QPointer<QWidget> m_view;
};

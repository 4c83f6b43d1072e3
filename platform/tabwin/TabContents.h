#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class TabStripModel;
class TabWindowController;

// What one tab shows: its view plus the title, URL and icon of the tab. A controller of its
// view, like a view controller: `view()` builds the view the first time it is asked for, with
// `loadView()`. A subclass that needs its widgets ("outlets") while it is being constructed
// calls `loadViewIfNeeded()` at the end of its own constructor.
//
// Ownership: the tab strip model that holds the contents owns it; when its tab goes away the
// contents gets `destroy()` and is deleted on a later turn of the event loop. A contents that
// never joined a strip belongs to whoever made it.
class TabContents : public QObject {
    Q_OBJECT
public:
    explicit TabContents(QObject* parent = nullptr);
    ~TabContents() override;

    // The name of the layout this contents builds; informational.
    virtual QString nibName() const;

    QWidget* view();
    bool isViewLoaded() const { return !m_view.isNull(); }
    void loadViewIfNeeded() { view(); }

    // The tab's address as a string; a null string means none. Tabs are looked up by it.
    QString url() const { return m_url; }
    void setUrl(const QString& url);
    // Whether the tab shows `wanted` (tabURLMatches against url()); the tab lookup asks this.
    // A tab that shows more than its own URL (a second pane) answers for that too.
    virtual bool showsURL(const QUrl& wanted) const;

    QString title() const { return m_title; }
    // A tab with a fixed title overrides this to keep it.
    virtual void setTitle(const QString& title);

    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon& icon);

    // The window whose tab strip holds this contents, or null.
    TabWindowController* windowController() const;
    TabStripModel* tabStripModel() const { return m_model; }
    bool isDestroyed() const { return m_destroyed; }

    // Hooks.
    // The tab is gone; `sender` is the tab strip model that removed it. Overrides call the base.
    virtual void destroy(QObject* sender);
    // Its tab became the selected one (also when an already selected tab is selected again).
    virtual void tabDidBecomeSelected();
    // Asked before the tab closes; false keeps it.
    virtual bool shouldClose();
    // Whether closing would ask the user something (unsaved changes and the like).
    virtual bool hasChangesToPromptUser();

signals:
    // Title, URL or icon changed.
    void appearanceChanged(TabContents* contents);

protected:
    // Builds the view; the default is an empty widget. Called once, by `view()`.
    virtual QWidget* loadView();

private:
    friend class TabStripModel;

    QPointer<QWidget> m_view;
    bool m_loadingView = false;
    QString m_url;
    QString m_title;
    QIcon m_icon;
    QPointer<TabStripModel> m_model;
    bool m_destroyed = false;
};

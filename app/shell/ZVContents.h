#pragma once

#include "tabwin/TabContents.h"
#include "tabwin/TabStripModel.h"

#include <QPointer>
#include <QWidget>

// The base of every tab of a document window. It gives the tab a toolbar view, which the
// window shows while the tab is selected, and tells the application that the set of windows and
// tabs changed whenever a tab is made, goes away or becomes the selected one, so the list of
// open windows is saved again.
class ZVContents : public TabContents {
    Q_OBJECT
public:
    explicit ZVContents(QObject* parent = nullptr);
    ~ZVContents() override;

    // The tab's toolbar, or null. The contents owns it, also while another tab's toolbar is
    // shown and this one is out of the window.
    QWidget* toolbar() const { return m_toolbar; }
    void setToolbar(QWidget* toolbar);

    // Subclasses that override these call them.
    void destroy(QObject* sender) override;
    void tabDidBecomeSelected() override;

protected:
    static void markWindowListChanged();

private:
    QPointer<QWidget> m_toolbar;
};

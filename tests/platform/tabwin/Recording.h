/*
 * Subclasses the tab contents, toolbar controller and window controller so that their hooks append
 * short strings such as "destroy:A" to a list they share through Log. Because the list is shared,
 * entries from different objects interleave in the order of the calls. Public fields and
 * std::function members let a test choose the answers, for example to refuse a close. Some hooks
 * keep a counter or list of their own instead of logging, and some replace the base behaviour
 * without calling it.
 */
#pragma once

#include "tabwin/ContentsToolbarController.h"
#include "tabwin/TabContents.h"
#include "tabwin/TabStripModel.h"
#include "tabwin/TabWindowController.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

// Test doubles that write every hook call into one shared log, so a test can check the order
// in which the framework asks and tells.
namespace tabwintest {

using Log = std::shared_ptr<QStringList>;

class RecordingContents : public TabContents {
    Q_OBJECT
public:
    RecordingContents(QString name, Log log)
        : m_name(std::move(name))
        , m_log(std::move(log))
    {
        setTitle(m_name);
    }

    QString name() const { return m_name; }

    bool allowClose = true;
    bool promptsUser = false;
    std::function<void()> onShouldClose;

    // Logged before the base call, so this entry comes ahead of anything the base class causes to
    // be logged.
    void destroy(QObject* sender) override
    {
        m_log->append("destroy:" + m_name);
        TabContents::destroy(sender);
    }
    void tabDidBecomeSelected() override { m_log->append("didBecomeSelected:" + m_name); }
    bool shouldClose() override
    {
        m_log->append("shouldClose:" + m_name);
        // Runs before allowClose is read, so the callback can still change the answer to the call
        // in progress.
        if (onShouldClose)
            onShouldClose();
        return allowClose;
    }
    bool hasChangesToPromptUser() override { return promptsUser; }

private:
    QString m_name;
    Log m_log;
};

class RecordingToolbarController : public ContentsToolbarController {
    Q_OBJECT
public:
    explicit RecordingToolbarController(Log log)
        : m_log(std::move(log))
    {
    }
    // Uses the current title, not a stored name, so a retitled tab logs its new title. Null
    // contents give "toolbar:none".
    void updateToolbarWithContents(TabContents* contents, bool) override
    {
        m_log->append("toolbar:" + (contents ? contents->title() : QStringLiteral("none")));
    }

private:
    Log m_log;
};

class RecordingController : public TabWindowController {
    Q_OBJECT
public:
    RecordingController(Key key, Log log)
        : TabWindowController(key)
        , m_log(std::move(log))
    {
    }

    // Both fields are needed to refuse: with this true and refusedIndex at 2, only the tab at
    // index 2 stays open.
    bool refuseTabCloseAt = false;
    int refusedIndex = -1;
    // When set, its answer replaces that of the base class; the call is logged either way.
    std::function<bool(QObject*)> windowShouldCloseOverride;
    QList<QUrl> droppedURLs;
    // Answers createWindowForDetachedTab; unset, the window makes none (the framework's default).
    std::function<TabWindowController*()> makeWindowForTab;
    int blankTabsMade = 0;
    int commonInitCount = 0;
    bool toolbarControllerExistedAtCommonInit = false;

    void commonInit() override
    {
        TabWindowController::commonInit();
        ++commonInitCount;
        // Read after the base commonInit has run, so it tells whether the toolbar controller
        // exists by the end of that step.
        toolbarControllerExistedAtCommonInit = contentsToolbarController() != nullptr;
    }
    TabContents* createBlankTabContents() override
    {
        // Counted first, so the first blank tab is named "blank1".
        ++blankTabsMade;
        return new RecordingContents(QString("blank%1").arg(blankTabsMade), m_log);
    }
    ContentsToolbarController* createToolbarController() override { return new RecordingToolbarController(m_log); }
    TabWindowController* createWindowForDetachedTab() override
    {
        return makeWindowForTab ? makeWindowForTab() : TabWindowController::createWindowForDetachedTab();
    }
    bool shouldCloseContentsAt(int index) override
    {
        m_log->append(QString("shouldCloseAt:%1").arg(index));
        return !(refuseTabCloseAt && index == refusedIndex);
    }
    void tabSelectedWithContents(TabContents* contents, TabContents* previous, int index, bool userGesture) override
    {
        // Going from A to B at index 1 by a user action logs "selected:B<-A@1 user". A first
        // selection at index 0 without a gesture logs "selected:A<-none@0".
        m_log->append(QString("selected:%1<-%2@%3%4")
                          .arg(contents ? contents->title() : "none", previous ? previous->title() : "none")
                          .arg(index)
                          .arg(userGesture ? " user" : ""));
        TabWindowController::tabSelectedWithContents(contents, previous, index, userGesture);
    }
    // Needs non-null contents, unlike the selection hook, and does not call the base class.
    void tabReplacedWithContents(TabContents* contents, int index) override
    {
        m_log->append(QString("replaced:%1@%2").arg(contents->title()).arg(index));
    }
    // Kept out of the log; whole URLs are stored in the order of the calls, so tests can compare
    // them directly.
    void userDropFileWithURL(const QUrl& url) override { droppedURLs.append(url); }
    bool windowShouldClose(QObject* sender) override
    {
        m_log->append("windowShouldClose");
        if (windowShouldCloseOverride)
            return windowShouldCloseOverride(sender);
        return TabWindowController::windowShouldClose(sender);
    }

private:
    Log m_log;
};

using zvtest::drainEvents;

} // namespace tabwintest

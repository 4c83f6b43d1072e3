#pragma once

#include "popover/PopoverPlacement.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class ZVDocumentTab;
class ZVPDFView;
class ZVPopover;
struct Notification;

// The base of the program's popovers (the pickers and the small editors). It owns one popover,
// never replaced, and shows its view in it beside a view, running the subclass's hooks before
// showing and on closing; it follows the colour theme while shown; and it finds the document tab
// the popover acts on from the view it was last shown from.
//
// A subclass builds its view in loadView() and is used through one shared instance,
// `ZVPopoverController::shared<MyPicker>()`, shown again and again from different buttons and
// windows. Main thread only.
class ZVPopoverController : public QObject {
    Q_OBJECT
public:
    explicit ZVPopoverController(QObject* parent = nullptr);
    ~ZVPopoverController() override;

    // The one instance of `T`, made on first use; it lives for the rest of the run.
    template <class T>
    static T& shared()
    {
        static T* instance = new T();
        return *instance;
    }

    ZVPopover* popover() const { return m_popover.get(); }
    bool isShown() const;

    // The view the popover was last shown from; closing keeps it, showing replaces it.
    QWidget* positioningView() const { return m_positioningView; }
    void setPositioningView(QWidget* view) { m_positioningView = view; }

    // The controller's view, built by loadView() the first time it is asked for.
    QWidget* view();
    bool isViewLoaded() const { return !m_view.isNull(); }

    // What accessibility tools call the popover.
    QString title() const { return m_title; }
    void setTitle(const QString& title);

    // The document tab the popover acts on: the selected tab of the window that holds the
    // positioning view, when it is a document tab. Null when the popover was never shown, its
    // view is gone, the view is in no tabbed window, or the selected tab is another kind (the
    // start tab). Asked afresh each time: never keep the answer.
    ZVDocumentTab* selectedContents() const;
    // That tab's selected PDF view, or null.
    ZVPDFView* selectedPDFView() const;

    // Shows the popover beside `rect` of `view` (its whole bounds without a rect), on the
    // `preferredEdge` side where there is room (see `placePopover`): the toolbar's pickers open
    // below their buttons, the annotation bar's pickers and a note's editor to their left. A popover shown from another view closes
    // first and opens again at the new one.
    void showPopoverRelativeToRect(const std::optional<QRect>& rect, QWidget* view, PopoverEdge preferredEdge);
    // Closes the popover, for subclasses ending an interaction.
    void close();

protected:
    // Builds the view; the default is an empty widget. Called once.
    virtual QWidget* loadView();
    // Called on every show once the popover is set up, before it appears.
    virtual void onWillShow() {}
    // Called first when the popover is about to close, however it closes.
    virtual void onWillClose() {}
    // Gives the popover the current theme's look; `notification` is null when called on
    // showing. Overrides call this first.
    virtual void onThemeChanged(const Notification* notification);

private:
    void viewWillAppear();
    void viewDidDisappear();
    void popoverWillClose();

    std::unique_ptr<ZVPopover> m_popover;
    QPointer<QWidget> m_positioningView;
    QPointer<QWidget> m_view;
    QString m_title;
};

#pragma once

#include "tabwin/TabWindowController.h"

#include <QWidget>

#include <QList>
#include <QPointer>
#include <QUrl>

struct Notification;
class PDFContents;
class ZVContents;
class ZVToolbarController;

// The controller of one document window: its start tab, its toolbar area, the rules for
// closing a tab and the whole window (changed documents are asked about first), opening files
// dropped on it, and the banner area across its top.
//
// Made with TabWindowController::create<PDFWindowController>(). Announces itself with
// PDFWindow_DidCreate one event-loop turn after it is set up, and its closing with
// PDFWindow_ShouldClose.
class PDFWindowController : public TabWindowController {
    Q_OBJECT
public:
    explicit PDFWindowController(Key key);
    ~PDFWindowController() override;

    // The framework's lists, as document windows.
    static PDFWindowController* main();
    static QList<PDFWindowController*> all();
    static PDFWindowController* fromView(const QWidget* view);
    // The contents of every tab of every window, window by window, tab by tab.
    static QList<TabContents*> allContents();
    // Selects the tab of any window that shows `url` and brings its window to the front;
    // false when no tab shows it.
    static bool selectContentsBy(const QUrl& url);

    // ---- Opening documents -------------------------------------------------------------
    // Selects a tab that already shows `url` (in any window; answers null then), else makes a
    // document tab for it (an empty URL: a new untitled document) that takes the place of a
    // selected start tab when `reuseNewTab`, or is appended.
    PDFContents* openPDFDocumentWithURL(const QUrl& url, bool reuseNewTab, bool foreground);
    PDFContents* newPDFDocument();
    // Asks for one PDF file with the open panel and opens it.
    void openDocument();
    // Appends a new start tab and selects it.
    void openNewTab();
    // A compress tab in place of a selected start tab (the window is not brought forward), or
    // appended and selected.
    void openCompressTab();

    // ---- State -------------------------------------------------------------------------
    bool isClosingTabByUser() const { return m_isClosingTabByUser; }
    ZVContents* selectedContents() const;
    PDFContents* selectedPDFContents() const;
    ZVToolbarController* toolbarController() const;

    // ---- Info banner -------------------------------------------------------------------
    static constexpr int kInfoBannerHeight = 40;
    // The area across the window for one banner; no height while none shows.
    QWidget* infoBannerContainer() const { return m_infoBannerContainer; }
    // Puts `banner` into the area (replacing another banner there) and opens the area. A
    // banner that already sits in another view is left where it is.
    void showInfoBanner(QWidget* banner);
    // Closes the area; the banner stays in it.
    void hideInfoBanner();

    // ---- Hooks -------------------------------------------------------------------------
    void commonInit() override;
    QString nibName() const override;
    TabContents* createBlankTabContents() override;
    ContentsToolbarController* createToolbarController() override;
    bool shouldCloseContentsAt(int index) override;
    void userDropFileWithURL(const QUrl& url) override;
    // Closes the tabs with changes to ask about first, each selected while it asks, then the
    // others from the last; any Cancel keeps the window open with the tabs left.
    bool windowShouldClose(QObject* sender) override;

private:
    void onUserDropFile(const Notification& notification);
    void buildMenus();
    bool closeTabsForWindowClose();

    QPointer<QWidget> m_infoBannerContainer;
    bool m_isClosingTabByUser = true;
};

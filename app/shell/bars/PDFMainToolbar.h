#pragma once

#include "shell/bars/PDFContentsBar.h"

#include <QPointer>

#include "controls/ZVButton.h"
#include "controls/ZVSearchField.h"
struct Notification;

// The toolbar of a document tab, in the window's toolbar area while the tab is selected: the
// sidebar toggle, the annotation-bar toggle, the pages editor, the layout and zoom pickers,
// share, print, the theme picker and the search field. It changes the tab's state and mirrors
// two of its flags (sidebar shown, annotation bar pinned) in its toggles; it follows the tab
// only while on screen and catches up whenever it appears. The window's Find command
// ("Global_PerformFindPanelAction") puts the focus into its search field.
class PDFMainToolbar : public PDFContentsBar {
    Q_OBJECT
public:
    explicit PDFMainToolbar(QObject* parent = nullptr);
    ~PDFMainToolbar() override;

    ZVButton* sidebarButton() const { return m_sidebarButton; }
    ZVSearchField* searchField() const { return m_searchField; }
    ZVButton* annBarButton() const { return m_annBarButton; }
    ZVButton* layoutButton() const { return m_layoutButton; }
    ZVButton* zoomButton() const { return m_zoomButton; }
    ZVButton* themeButton() const { return m_themeButton; }
    ZVButton* shareButton() const { return m_shareButton; }
    ZVButton* printButton() const { return m_printButton; }
    ZVButton* pagesEditorButton() const { return m_pagesEditorButton; }

    void focusSearchField();

    void onShareWithButton(ZVButton* button);
    void onPagesEditorButtonClickedWithButton(ZVButton* button);
    void onAnnBarButtonClickedWithButton(ZVButton* button);
    void onLayoutButtonClickedWithButton(ZVButton* button);
    void onZoomButtonClickedWithButton(ZVButton* button);
    void onThemeButtonClickedWithButton(ZVButton* button);
    void onSidebarButtonClickedWithButton(ZVButton* button);
    void performPrintAction();
    void onSearchBeginWithSearchField(ZVSearchField* field);
    // Return in the search field: a new search, or a step through the matches of the one shown.
    void onSearchFieldReturn(const QString& text, bool backwards);
    void onSearchCancel();

protected:
    QWidget* loadView() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;

private:
    void addObservers();
    void removeObservers();
    void onSecondaryToolbarVisibilityChanged();
    void onSidebarVisibilityChanged();

    QPointer<ZVButton> m_sidebarButton;
    QPointer<ZVSearchField> m_searchField;
    QPointer<ZVButton> m_annBarButton;
    QPointer<ZVButton> m_layoutButton;
    QPointer<ZVButton> m_zoomButton;
    QPointer<ZVButton> m_themeButton;
    QPointer<ZVButton> m_shareButton;
    QPointer<ZVButton> m_printButton;
    QPointer<ZVButton> m_pagesEditorButton;
};

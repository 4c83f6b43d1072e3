#pragma once

#include "controls/ZVView.h"

#include <QPointer>

#include <memory>

class PDFContents;
class PDFMainToolbar;
class PDFPagesEditor;

// A document tab's main content: the PDF views with their sidebars and bars (`mainView`) under
// the main toolbar, or, while the tab is in pages-editing mode, the pages editor under its own
// toolbar. The toolbar shown sits in `toolbarContainer`, which is the tab's toolbar view and so
// appears in the window's toolbar area, outside this container.
//
// It switches on "PDFContents_PagesEditingModeDidChange" while it is in a window, and lays
// itself out again each time it comes into one, so a change made while its tab was not shown
// is never missed. An editor already shown stays when the mode did not really change. The
// container owns the main view, the main toolbar and the editor, also while they are out of
// it.
//
// "Conainer" is the spelling the class was named with and is kept on purpose, file name
// included: the name is fixed, not a typo waiting to be corrected.
class PDFContentsConainer : public ZVView {
    Q_OBJECT
public:
    static constexpr int kToolbarHeight = 38;

    explicit PDFContentsConainer(QWidget* parent = nullptr);
    ~PDFContentsConainer() override;

    PDFContents* contents() const { return m_contents; }
    // Connects the tab, its main view and toolbar; the container owns both from now on.
    void setUp(PDFContents* contents, QWidget* mainView, std::unique_ptr<PDFMainToolbar> mainToolbar);

    QWidget* toolbarContainer() const { return m_toolbarContainer; }
    PDFMainToolbar* mainToolbar() const { return m_mainToolbar.get(); }
    QWidget* mainView() const { return m_mainView; }
    PDFPagesEditor* pagesEditor() const { return m_pagesEditor.get(); }

    // The view the container shows now, and the toolbar view the toolbar container shows.
    QWidget* shownView() const;
    QWidget* shownToolbar() const;

    // Shows what the tab's mode asks for.
    void layOut();

protected:
    void onViewWillShow() override;
    void onViewWillHide() override;
    void onThemeChanged(const std::optional<Notification>& notification) override;

private:
    void onPagesEditingModeChanged();
    static void showIn(QWidget* container, QWidget* view);

    QPointer<PDFContents> m_contents;
    QPointer<QWidget> m_toolbarContainer;
    std::unique_ptr<PDFMainToolbar> m_mainToolbar;
    QPointer<QWidget> m_mainView;
    std::unique_ptr<PDFPagesEditor> m_pagesEditor;
};

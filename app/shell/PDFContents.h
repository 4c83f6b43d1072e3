#pragma once

#include "shell/ZVContents.h"

#include <QUrl>

class QSplitter;
class ZVDocument;
class ZVPDFView;

enum class PDFSplitViewMode : int {
    none = 0,
    horizontal = 1,
    vertical = 2,
};

// A document tab: one file, or a new untitled document, shown in a primary pane and, in a
// split, a second file in a secondary pane.
//
// Each pane is a ZVPDFView; the tab's view holds them side by side in a split.
class PDFContents : public ZVContents {
    Q_OBJECT
public:
    enum class Pane { primary, secondary };

    // A tab for the file at `url`; an empty URL makes a new untitled document.
    explicit PDFContents(const QUrl& url = QUrl(), QObject* parent = nullptr);
    ~PDFContents() override;

    QString nibName() const override;

    // The file a pane shows or is about to show; empty for an untitled document or an
    // empty pane.
    QUrl paneURL(Pane pane) const;
    bool paneHasDocument(Pane pane) const;
    // Loads `url` into the secondary pane (an empty URL: a new untitled document).
    void loadSecondaryDocument(const QUrl& url);

    // Changes not saved yet of the pane's document; 0 for an empty pane.
    qint64 numberOfChanges(Pane pane) const;
    void setNumberOfChanges(Pane pane, qint64 changes);

    PDFSplitViewMode splitMode() const { return m_splitMode; }
    // Stores the mode; a split hides the sidebar. Posts PDFContents_SidebarVisibilityDidChange
    // when the sidebar was hidden for it, then PDFContents_SplitModeDidChange.
    void setSplitMode(PDFSplitViewMode mode);
    bool isSidebarHidden() const { return m_sidebarHidden; }

    bool hasChangesToPromptUser() override;
    bool shouldClose() override;
    void destroy(QObject* sender) override;

protected:
    QWidget* loadView() override;

    ZVPDFView* pdfView(Pane pane) const;

private:
    enum class CloseAnswer { save, dontSave, cancel };

    CloseAnswer askAboutClosing(ZVDocument& document);
    void updateTitle();
    void updatePanes();

    ZVPDFView* m_primaryView = nullptr;
    ZVPDFView* m_secondaryView = nullptr;
    QSplitter* m_split = nullptr;
    PDFSplitViewMode m_splitMode = PDFSplitViewMode::none;
    bool m_sidebarHidden = true;
};

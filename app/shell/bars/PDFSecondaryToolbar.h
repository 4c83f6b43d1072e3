#pragma once

#include "controls/ZVView.h"

#include <QPointer>

#include <memory>

class PDFAnnBar;
class PDFContents;
class PDFEditBar;

// The strip under a document tab's main toolbar, above its PDF views. It shows the annotation
// bar, or else the edit bar, as the tab's bar flags say, and collapses to no height when both
// are hidden. It follows "PDFContents_SecondaryTBVisibilityDidChange" from its first time in a
// window on, also while out of it. While its height changes the PDF views' pages keep their
// place on screen: the views scroll by as much as the strip moved them (their clip views are
// frozen, and their fit to the window held, until the next turn of the event loop), and so does
// the divider between two views side by side.
class PDFSecondaryToolbar : public ZVView {
    Q_OBJECT
public:
    static constexpr int kHeight = 38;
    // The holding priority of the second of the views side by side while the strip's height
    // changes: one below the default, so that pane gives way first.
    static constexpr float kYieldingHoldingPriority = 249.0f;

    explicit PDFSecondaryToolbar(QWidget* parent = nullptr);
    ~PDFSecondaryToolbar() override;

    PDFContents* contents() const { return m_contents; }
    void setContents(PDFContents* contents) { m_contents = contents; }

    PDFAnnBar* annController() const { return m_annController.get(); }
    PDFEditBar* editController() const { return m_editController.get(); }

    // The bar's view the strip shows now, or null.
    QWidget* shownBar() const;

    // Follows the tab's flags; `animated` (from a notification) freezes the views meanwhile.
    void update(bool fromNotification);
    using ZVView::update;

protected:
    void onViewInit() override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<PDFContents> m_contents;
    std::unique_ptr<PDFAnnBar> m_annController;
    std::unique_ptr<PDFEditBar> m_editController;
};

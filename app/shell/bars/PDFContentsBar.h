#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class PDFContents;
class ZVPDFView;

// The base of the controllers of a document tab's bars (the main toolbar, the annotation bar,
// the edit bar, the pages editor's toolbar). It gives them the tab they work on, held weakly,
// and a view built on first use, like a view controller: `loadView` builds it, `viewDidLoad`
// follows, and `viewWillAppear` / `viewWillDisappear` run whenever the view is shown or hidden
// (also with its window). The controller owns its view, wherever the view sits.
class PDFContentsBar : public QObject {
    Q_OBJECT
public:
    explicit PDFContentsBar(QObject* parent = nullptr);
    ~PDFContentsBar() override;

    PDFContents* contents() const { return m_contents; }
    // Stores only; subclasses read it when their view loads or comes on screen.
    void setContents(PDFContents* contents) { m_contents = contents; }
    // The tab's selected PDF view, or null without a tab.
    ZVPDFView* selectedPDFView() const;

    QWidget* view();
    bool isViewLoaded() const { return !m_view.isNull(); }

protected:
    virtual QWidget* loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear() {}
    virtual void viewWillDisappear() {}

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<PDFContents> m_contents;
    QPointer<QWidget> m_view;
    bool m_appeared = false;
};

// The bar that would hold editing commands under the main toolbar; it has none, and the tab
// never shows it, but the secondary toolbar keeps its place.
class PDFEditBar : public PDFContentsBar {
    Q_OBJECT
public:
    using PDFContentsBar::PDFContentsBar;
};

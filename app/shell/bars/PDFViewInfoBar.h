#pragma once

#include "controls/ZVView.h"

#include <QLabel>
#include <QObject>
#include <QPointer>

#include <memory>

class PDFContents;
#include "controls/ZVButton.h"
class ZVPDFView;
#include "controls/ZVTextField.h"

// The widgets of a pane's info bar: the pane badge, the document's title and the button that
// puts another document into the pane.
class PDFViewInfoBarController : public QObject {
    Q_OBJECT
public:
    PDFViewInfoBarController();
    ~PDFViewInfoBarController() override;

    QWidget* view() const { return m_view; }
    ZVTextField* titleTextField() const { return m_titleTextField; }
    QLabel* indicatorImgView() const { return m_indicatorImgView; }
    ZVButton* changeButton() const { return m_changeButton; }

private:
    QPointer<QWidget> m_view;
    QPointer<ZVTextField> m_titleTextField;
    QPointer<QLabel> m_indicatorImgView;
    QPointer<ZVButton> m_changeButton;
};

// The thin bar over a pane of a split document tab: a round badge "A" (the primary view) or "B"
// (the secondary one), lit while its view is the tab's selected view; the title of the pane's
// document; and a button that replaces the pane's document with a PDF file chosen in an open
// panel. It follows the tab's selected view, the swap of the two views and its view's document
// while it is in a window, and the theme.
class PDFViewInfoBarContainer : public ZVView {
    Q_OBJECT
public:
    explicit PDFViewInfoBarContainer(QWidget* parent = nullptr);
    ~PDFViewInfoBarContainer() override;

    PDFContents* contents() const { return m_contents; }
    void setContents(PDFContents* contents) { m_contents = contents; }
    ZVPDFView* pdfView() const { return m_pdfView; }
    void setPdfView(ZVPDFView* view) { m_pdfView = view; }
    PDFViewInfoBarController* contentViewController() const { return m_controller.get(); }

    // Whether the bar labels the primary view, and whether its view is the selected one.
    bool isPrimary() const;
    bool isSelected() const;

    void updateInfoBar();
    void onChangeButtonClicked();

protected:
    void onViewInit() override;
    void onViewWillShow() override;
    void onViewWillHide() override;
    void onThemeChanged(const std::optional<Notification>& notification) override;

private:
    void onPDFViewsSwap();

    QPointer<PDFContents> m_contents;
    QPointer<ZVPDFView> m_pdfView;
    std::unique_ptr<PDFViewInfoBarController> m_controller;
};

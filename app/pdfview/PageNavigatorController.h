#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QWidget>

class ZVPDFView;

// The page-number field of the page navigator. Tab and Shift+Tab do nothing: the focus stays in
// the panel, which would close if it left.
class PageNavigatorTextField : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    bool focusNextPrevChild(bool next) override;
};

// The dimmed backdrop that covers the PDF view while the navigator is open. A click on it
// closes the navigator.
class PageNavigatorOuterContainer : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// The rounded box that holds the field and, in its right cell, the number of pages.
class PageNavigatorInnerContainer : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    QWidget* rightCell() const { return m_rightCell; }
    void setRightCell(QWidget* cell) { m_rightCell = cell; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_rightCell;
};

// The small panel over a PDF view in which the user types a page number: Return goes to that
// page, and Return, Escape or the field losing the focus close the panel. Closing sets the
// view's isPageNavigatorHidden, whose notification lets the host remove the panel; a navigator
// is used once.
class PageNavigatorController : public QObject {
    Q_OBJECT
public:
    explicit PageNavigatorController(QObject* parent = nullptr);
    ~PageNavigatorController() override;

    ZVPDFView* pdfView() const;
    // Before the view is loaded.
    void setPdfView(ZVPDFView* view);

    // The panel, made on first request (owned by the caller once it is given a parent).
    QWidget* view();
    bool isViewLoaded() const { return m_view; }
    PageNavigatorTextField* pageField() const { return m_pageField; }
    QLabel* totalLabel() const { return m_totalLabel; }

    // Goes to the page typed in the field when it is a page of the document.
    void goToTypedPage();
    // Tells the view the navigator is to close (once).
    void close();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadView();
    void viewDidLoad();

    QPointer<ZVPDFView> m_pdfView;
    QPointer<QWidget> m_view;
    QPointer<PageNavigatorTextField> m_pageField;
    QPointer<QLabel> m_totalLabel;
    bool m_closed = false;
};

// Shows the page navigator of one PDF view over a host widget (the view's pane) while the
// view's isPageNavigatorHidden is false, and removes it when it turns true, giving the keyboard
// back to the widget that had it before the navigator opened (the view, when that is gone).
class PageNavigatorHost : public QObject {
    Q_OBJECT
public:
    PageNavigatorHost(ZVPDFView* view, QWidget* host);
    ~PageNavigatorHost() override;

    PageNavigatorController* controller() const { return m_controller; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onVisibilityChanged();
    void returnFocusFrom(QWidget* panel);

    QPointer<ZVPDFView> m_view;
    QPointer<QWidget> m_host;
    QPointer<PageNavigatorController> m_controller;
    // Where the keyboard was when the navigator opened, for it to go back there.
    QPointer<QWidget> m_focusBefore;
    int m_pageBefore = -1;
};

#pragma once

#include "popover/ZVPopoverController.h"

#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;

// The small popover in which the user changes an outline item's title and the page it leads
// to. It knows nothing of outlines: it edits a text and a page number for an object its caller
// hands in, shows pages counted from 1 while the caller counts from 0, and hands the values
// back when it closes, however it closes (Return, a click elsewhere, Escape, another show).
// There is no cancel; a page outside the document is handed back as it is, for the caller to
// refuse. A popover of the popover base: it follows the theme and closes on a click outside it.
// One shared instance serves every window.
class PDFDestinationEditor : public ZVPopoverController {
    Q_OBJECT
public:
    // Title, page index counted from 0, and the object the editor was shown for.
    using CompletionHandler =
        std::function<void(const QString& label, int pageIndex, const std::shared_ptr<void>& object)>;

    PDFDestinationEditor();

    static PDFDestinationEditor* shared();

    // The fields, built with the view.
    QLineEdit* labelField();
    QLineEdit* pageIndexField();

    QString label();
    void setLabel(const QString& label);
    // Counted from 1. An empty field keeps the number shown when the editor opened.
    int pageIndex() const;
    void setPageIndex(int pageIndex);
    // "of " and the page count, beside the page field.
    QString numberOfPages();
    void setNumberOfPages(const QString& text);

    // Shows the editor beside `rect` (in `view`'s coordinates), on its `preferredEdge` side where
    // there is room, for `object`, holding it weakly: when it is gone by the time the editor
    // closes, the handler is not called. An editor still open for an earlier object closes first
    // and completes that edit.
    void showOf(QWidget* view, const QRect& rect, PopoverEdge preferredEdge, const QString& label, int numberOfPages,
                int pageIndex, const std::weak_ptr<void>& object, CompletionHandler completion);
    // Return in either field: closes the editor, which hands the values back.
    void onFieldEnter();

protected:
    QWidget* loadView() override;
    void onWillShow() override;
    void onWillClose() override;

private:
    QPointer<QLineEdit> m_labelField;
    QPointer<QLineEdit> m_pageIndexField;
    QPointer<QLabel> m_numberOfPagesLabel;
    int m_pageIndex = 0;
    std::weak_ptr<void> m_reprentedObject;
    CompletionHandler m_completionHandler;
};

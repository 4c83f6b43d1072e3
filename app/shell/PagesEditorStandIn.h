#pragma once

#include "shell/bars/PDFContentsBar.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class PDFContents;

// Holds the place of the pages editor in a document tab until the real one exists: what the
// tab's container needs of an editor — a view, and a toolbar whose "Done" button leaves
// pages-editing mode. Replace it with the pages editor and its toolbar.
class PagesEditorStandIn : public QObject {
    Q_OBJECT
public:
    explicit PagesEditorStandIn(QObject* parent = nullptr);
    ~PagesEditorStandIn() override;

    PDFContents* contents() const { return m_contents; }
    // Set by the creator before the view loads.
    void setContents(PDFContents* contents);

    QWidget* view();
    PDFContentsBar* editorToolbar() const { return m_toolbar.get(); }

private:
    QPointer<PDFContents> m_contents;
    QPointer<QWidget> m_view;
    std::unique_ptr<PDFContentsBar> m_toolbar;
};

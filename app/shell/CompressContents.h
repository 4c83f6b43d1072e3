#pragma once

#include "shell/ZVContents.h"

class PDFWindowController;

// The compress tab: a page of its own under the fixed title "Compress".
class CompressContents : public ZVContents {
    Q_OBJECT
public:
    explicit CompressContents(QObject* parent = nullptr);

    QString nibName() const override;
    // Ignored: the tab is always "Compress".
    void setTitle(const QString&) override {}

    // The document window whose strip holds the tab, or null.
    PDFWindowController* windowController() const;

protected:
    QWidget* loadView() override;
};

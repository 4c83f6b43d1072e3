#pragma once

#include "shell/ZVContents.h"

// The start tab of a window: a way to open a file. Opening a document while it is selected
// puts the document in its place.
class NewTabContents : public ZVContents {
    Q_OBJECT
public:
    explicit NewTabContents(QObject* parent = nullptr);

    QString nibName() const override;

protected:
    QWidget* loadView() override;
};

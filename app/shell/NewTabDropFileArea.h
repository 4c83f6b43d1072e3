#pragma once

#include "controls/ZVView.h"

// The start tab's hint when there are no recent files: a dashed frame, three soft circles and
// "Drop PDF here", in the current theme (redrawn at every theme switch). It only draws; files
// dropped on the window are taken by the window itself.
class NewTabDropFileArea : public ZVView {
    Q_OBJECT
public:
    explicit NewTabDropFileArea(QWidget* parent = nullptr);

    static inline const QString kHintText = QStringLiteral("Drop PDF here");

protected:
    void paintEvent(QPaintEvent* event) override;
};

#pragma once

#include <QLabel>

// A document preview in the layout picker: a dashed grey frame with the image centred over it.
class ZVLayoutPreviewImageView : public QLabel {
    Q_OBJECT
public:
    explicit ZVLayoutPreviewImageView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

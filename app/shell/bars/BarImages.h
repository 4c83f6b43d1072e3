#pragma once

#include <QPixmap>

// The images of the document tab's bars that have no annotation type: 18-point black shapes on a
// clear ground, tinted by the buttons that show them.
enum class BarImage {
    sidebar,
    annotate,
    pages,
    layout,
    zoom,
    share,
    print,
    theme,
    select,
    font,
    colour,
    lineAspect,
    openDocument,
};

QPixmap barImage(BarImage image);
// The annotation tool's image ("Highlight", "Ink", ...), from the annotation-type icons.
QPixmap annotationToolImage(const QString& type);

#pragma once

#include <QString>

// The key paths of annotation properties (PDFAnnotation.h and the kinds' headers): what
// valueForKeyPath() and setValueForKeyPath() take and change observation reports. One spelling
// for the layer that answers them and the program that observes and undoes them.

// Every annotation.
inline const QString PDFAnnotationBoundsKeyPath = QStringLiteral("bounds");
inline const QString PDFAnnotationContentsKeyPath = QStringLiteral("contents");
inline const QString PDFAnnotationColorKeyPath = QStringLiteral("color");
inline const QString PDFAnnotationBorderKeyPath = QStringLiteral("border");
inline const QString PDFAnnotationBorderLineWidthKeyPath = QStringLiteral("border.lineWidth");
inline const QString PDFAnnotationBorderStyleKeyPath = QStringLiteral("border.style");
inline const QString PDFAnnotationBorderDashPatternKeyPath = QStringLiteral("border.dashPattern");
inline const QString PDFAnnotationModificationDateKeyPath = QStringLiteral("modificationDate");
inline const QString PDFAnnotationUserNameKeyPath = QStringLiteral("userName");
inline const QString PDFAnnotationShouldPrintKeyPath = QStringLiteral("shouldPrint");

// Text markup (PDFAnnotationMarkup).
inline const QString PDFAnnotationMarkupTypeKeyPath = QStringLiteral("markupType");
inline const QString PDFAnnotationQuadrilateralPointsKeyPath = QStringLiteral("quadrilateralPoints");
// Ink (PDFAnnotationInk).
inline const QString PDFAnnotationPathsKeyPath = QStringLiteral("paths");
// Lines (PDFAnnotationLine).
inline const QString PDFAnnotationStartPointKeyPath = QStringLiteral("startPoint");
inline const QString PDFAnnotationEndPointKeyPath = QStringLiteral("endPoint");
inline const QString PDFAnnotationStartLineStyleKeyPath = QStringLiteral("startLineStyle");
inline const QString PDFAnnotationEndLineStyleKeyPath = QStringLiteral("endLineStyle");
// Circles and squares (PDFAnnotationShape).
inline const QString PDFAnnotationInteriorColorKeyPath = QStringLiteral("interiorColor");
// Free text (PDFAnnotationFreeText).
inline const QString PDFAnnotationFontKeyPath = QStringLiteral("font");
inline const QString PDFAnnotationFontColorKeyPath = QStringLiteral("fontColor");
inline const QString PDFAnnotationAlignmentKeyPath = QStringLiteral("alignment");
inline const QString PDFAnnotationTextRotationKeyPath = QStringLiteral("textRotation");
// Notes (PDFAnnotationText).
inline const QString PDFAnnotationIconTypeKeyPath = QStringLiteral("iconType");
inline const QString PDFAnnotationIsOpenKeyPath = QStringLiteral("isOpen");
// Stamps (PDFAnnotationStamp).
inline const QString PDFAnnotationStampNameKeyPath = QStringLiteral("name");

#pragma once

#include "pdfkit/core/PDFAnnotation.h"

#include "QpdfObjects.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class PDFDocument;
class PDFPage;

namespace annottest {

// A new one-page (US Letter) document, or a fixture's pages when a name is given.
std::shared_ptr<PDFDocument> blankDocument(int pages = 1);

// Saves to a file in `dir` and reopens it through the layer.
std::shared_ptr<PDFDocument> saveAndReopen(const std::shared_ptr<PDFDocument>& doc, const QString& path);

// Whether two property values agree, with rounding the file brings (reals to 1e-3, colours to
// 1/255 per component).
bool sameValue(const QVariant& a, const QVariant& b);
QString describe(const QVariant& v);

} // namespace annottest

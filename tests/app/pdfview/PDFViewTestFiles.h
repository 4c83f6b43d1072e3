#pragma once

#include "document/ZVDocument.h"

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace pdfviewapptest {

// One page of a generated file: its size in points and its lines of text (Helvetica, 12 pt,
// from the top).
struct TextPage {
    QStringList lines;
    QSizeF size{612, 792};
};

// Writes a small, valid PDF with the given pages; answers its path.
QString writeTextPDF(const QString& path, const std::vector<TextPage>& pages);

// Stands in for the application view as the delegate documents need.
class PlainDelegate : public QObject, public PDFDocumentDelegate {};

// Opens `path` as the application's document.
std::shared_ptr<ZVDocument> openDocument(const QString& path, PDFDocumentDelegate* delegate);

} // namespace pdfviewapptest

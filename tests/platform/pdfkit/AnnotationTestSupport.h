#pragma once

#include "pdfkit/core/PDFAnnotation.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class PDFDocument;
class PDFPage;

namespace annottest {

// A file's objects as `qpdf --json` sees them, with stream data inline (decoded).
class QpdfObjects {
public:
    // Empty (valid() false) when qpdf cannot read the file.
    explicit QpdfObjects(const QString& path);
    bool valid() const { return !m_objects.isEmpty(); }

    // The object a reference ("12 0 R") or a direct value stands for.
    QJsonValue resolve(const QJsonValue& value) const;
    // The annotation dictionaries of a page (0-based), in /Annots order.
    std::vector<QJsonObject> annotations(int pageIndex) const;
    // The annotations of one /Subtype ("/Square").
    std::vector<QJsonObject> annotations(int pageIndex, const QString& subtype) const;
    // The value with references resolved, page references replaced by "page" and back
    // references (/P, /Parent, /Popup, /IRT) left out: two files agree on it when their
    // objects mean the same.
    QJsonValue canonical(const QJsonValue& value, int depth = 0) const;
    // The decoded data of the stream a value refers to ("" when it is none).
    QByteArray streamData(const QJsonValue& value) const;

private:
    QJsonObject m_objects;
    QJsonObject m_pages;
    QStringList m_pageRefs;
};

// A new one-page (US Letter) document, or a fixture's pages when a name is given.
std::shared_ptr<PDFDocument> blankDocument(int pages = 1);

// Saves to a file in `dir` and reopens it through the layer.
std::shared_ptr<PDFDocument> saveAndReopen(const std::shared_ptr<PDFDocument>& doc, const QString& path);

// Whether two property values agree, with rounding the file brings (reals to 1e-3, colours to
// 1/255 per component).
bool sameValue(const QVariant& a, const QVariant& b);
QString describe(const QVariant& v);

} // namespace annottest

#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <vector>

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

} // namespace annottest

#pragma once

#include <QByteArray>

#include <vector>

// A PDF file of the given objects, numbered from 1 in order (object 1 is the catalog), with a
// cross-reference table: for fixtures a test builds to show one exact layout, and for the
// benchmarks' generated documents. Header only, so that the benchmarks need no test library.
namespace zvtest {

inline QByteArray assemblePDF(const std::vector<QByteArray>& objects)
{
    QByteArray file = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    std::vector<qsizetype> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(file.size());
        file += QByteArray::number(qsizetype(i) + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = file.size();
    const QByteArray size = QByteArray::number(qsizetype(objects.size()) + 1);
    file += "xref\n0 " + size + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        file += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    file += "trailer\n<< /Size " + size + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return file;
}

} // namespace zvtest

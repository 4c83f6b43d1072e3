// What keeping the opened bytes of a changed document costs: the time from the first change to
// the document reading its copy, and the room the copy takes (none where the file system shares
// blocks). Run on fullrefman.pdf and on a generated file of the size given (a PDF padded with an
// unused stream), in a folder on the disk to measure.
// Not a test: run it by hand (see bench/README.md).
#include "BenchTiming.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFFileDigest.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/statvfs.h>

namespace {

// A one-page PDF of about `megabytes`, nearly all of it a stream nothing uses, written in parts.
bool writePaddedPDF(const QString& path, qint64 megabytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const qint64 length = megabytes << 20;
    QByteArray head = "%PDF-1.7\n";
    std::vector<qint64> offsets;
    auto object = [&](const QByteArray& body) {
        offsets.push_back(file.pos());
        file.write(QByteArray::number(qint64(offsets.size())) + " 0 obj\n" + body + "\nendobj\n");
    };
    file.write(head);
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /PieceInfo << /Pad << /Private 4 0 R >> >> >>");
    offsets.push_back(file.pos());
    file.write("4 0 obj\n<< /Length " + QByteArray::number(length) + " >>\nstream\n");
    const QByteArray part(1 << 20, 'x');
    for (qint64 done = 0; done < length; done += part.size())
        if (file.write(part) != part.size())
            return false;
    file.write("\nendstream\nendobj\n");
    const qint64 xref = file.pos();
    QByteArray table = "xref\n0 " + QByteArray::number(qint64(offsets.size()) + 1) + "\n0000000000 65535 f \n";
    for (qint64 offset : offsets)
        table += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    table += "trailer\n<< /Size " + QByteArray::number(qint64(offsets.size()) + 1) + " /Root 1 0 R >>\nstartxref\n"
             + QByteArray::number(xref) + "\n%%EOF\n";
    return file.write(table) == table.size() && file.flush();
}

double freeMegabytes(const QString& folder)
{
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return 0;
    return double(st.f_bavail) * double(st.f_frsize) / (1 << 20);
}

void measure(const QString& path)
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    std::vector<double> times;
    double room = 0;
    bool kept = true;
    for (int run = 0; run < 3; ++run) {
        auto document = PDFDocument::documentWithFile(path);
        if (!document) {
            std::printf("%s: cannot be opened\n", qPrintable(path));
            return;
        }
        const double freeBefore = freeMegabytes(cache);
        times.push_back(timeMs([&] {
            PDFFileDigest::keepOpenedFileBytes(*document);
            kept = PDFFileDigest::readsKeptFileBytes(*document) && kept;
        }));
        room = std::max(room, freeBefore - freeMegabytes(cache));
    }
    std::printf("%-60s %8.1f MB  copy held in %9.1f ms (median of 3, slowest %.1f)  room taken ~%.0f MB%s\n",
                qPrintable(path), double(QFile(path).size()) / (1 << 20), median(times),
                *std::max_element(times.begin(), times.end()), room, kept ? "" : "  NOT KEPT");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString manual = args.value(0, QStringLiteral("/usr/share/R/doc/manual/fullrefman.pdf"));
    const qint64 largeMegabytes = args.value(1, QStringLiteral("2048")).toLongLong();
    measure(manual);
    // Beside the cache, on the disk the copy goes to.
    QTemporaryDir dir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/kept-bytes-XXXXXX");
    const QString large = dir.filePath(QStringLiteral("large.pdf"));
    if (largeMegabytes > 0 && writePaddedPDF(large, largeMegabytes))
        measure(large);
    return 0;
}

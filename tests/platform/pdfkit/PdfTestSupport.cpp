/*
 * Gives the PDF tests their shared means of opening, saving, checking and inspecting documents.
 * Saving helpers take the check from the document first, then write, then run that check on the
 * file on disk, so the order within them matters. Written files are judged from outside by running
 * qpdf or python3 and reading their output. Counts of parsed objects come from inside instead,
 * read from MuPDF's own document while its mutex is held.
 */
#include "PdfTestSupport.h"

#include "TestSupport.h"

#include "pdfkit/core/PDFSaveSerialisers.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/Private.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace pdftest {

std::shared_ptr<PDFDocument> openFixture(const QString& name)
{
    return PDFDocument::documentWithFile(zvtest::fixturePath(name));
}

bool readAhead(PDFDocument& document)
{
    // The wait keeps handling this thread's events, so a callback queued to `receiver` can run
    // meanwhile; it gives up after 30 seconds.
    QObject receiver;
    bool read = false;
    document.readPagesInBackground(&receiver, [&] { read = true; });
    return QTest::qWaitFor([&] { return read; }, 30000);
}

QString qpdfProblems(const QString& path, const QString& password)
{
    QStringList args;
    if (!password.isEmpty())
        args << QStringLiteral("--password=%1").arg(password);
    args << QStringLiteral("--check") << path;
    QString output;
    // The exit code goes into the answer, so a failure is never an empty string, even when the
    // tool printed nothing.
    const int code = zvtest::runTool(QStringLiteral("qpdf"), args, &output);
    // 0: clean; 3: warnings only (qpdf's own convention). Errors are 2.
    return (code == 0 || code == 3) ? QString() : QStringLiteral("qpdf exit %1: %2").arg(code).arg(output);
}

QByteArray everyByteInflated(const QByteArray& pdf)
{
    // Inflating starts right after each "stream" line and ends where the zlib data ends, so no
    // /Length is needed. The pattern also matches the tail of "endstream"; what follows that, or
    // any stream that is not zlib data, raises an error and is passed over.
    static const char* script = "import re, sys, zlib\n"
                                "data = sys.stdin.buffer.read()\n"
                                "out = [data]\n"
                                "for m in re.finditer(rb'stream\\r?\\n', data):\n"
                                "    try:\n"
                                "        out.append(zlib.decompressobj().decompress(data[m.end():]))\n"
                                "    except zlib.error:\n"
                                "        pass\n"
                                "sys.stdout.buffer.write(b'\\n'.join(out))\n";
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script)});
    if (!python.waitForStarted())
        return {};
    python.write(pdf);
    // The script reads its input to the end, so without this it would wait for more until the time
    // below ran out.
    python.closeWriteChannel();
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {};
    return python.readAllStandardOutput();
}

std::unique_ptr<QTemporaryDir> tempDir()
{
    auto dir = std::make_unique<QTemporaryDir>(zvtest::xattrCapableTempRoot() + QStringLiteral("/pdfkit-XXXXXX"));
    return dir;
}

// A file that cannot be written fails the test without ending it, and the answer is then not
// passed, with no error filled in.
CheckedFile checkWrittenBytes(const PDFDocument::WrittenFileCheck& check, const QTemporaryDir& dir,
                              const QString& name, const QByteArray& bytes)
{
    CheckedFile checked;
    const QString path = dir.filePath(name);
    if (!zvtest::writeFile(path, bytes)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return checked;
    }
    checked.passed = check(path, &checked.error);
    return checked;
}

void writeChecked(PDFDocument& document, const QString& path)
{
    // Taken before the save, so the check comes from the document as it stood then.
    const PDFDocument::WrittenFileCheck check = document.writtenFileCheck();
    ASSERT_TRUE(document.writeToFile(path)) << document.error().message.toStdString();
    PDFError error;
    EXPECT_TRUE(check(path, &error)) << error.message.toStdString();
}

CheckedFile saveAsTheProgramDoes(PDFDocument& document, const QTemporaryDir& dir, const QString& name)
{
    const PDFDocument::WrittenFileCheck check = document.writtenFileCheck();
    const PDFSaveSerialisers serialise = PDFPrepareSaveSerialisers(document);
    CheckedFile checked;
    if (!serialise.bytes) {
        checked.error = document.error();
        return checked;
    }
    // Empty bytes end the save here with the serialiser's error; the whole file is tried only
    // after the check refuses bytes that were written.
    const QByteArray bytes = serialise.bytes(&checked.error, nullptr);
    if (bytes.isEmpty())
        return checked;
    checked = checkWrittenBytes(check, dir, name, bytes);
    if (checked.passed)
        return checked;
    const QByteArray whole = serialise.wholeFile(&checked.error, nullptr);
    return whole.isEmpty() ? checked : checkWrittenBytes(check, dir, name, whole);
}

namespace {

// The lock is declared after `core`, so it is released before that pointer is let go. MuPDF
// documents must not be used by two threads at once, hence the lock around the count.
int countUnderLock(const PDFDocument& document, int (*count)(fz_context*, pdf_document*))
{
    const zvmu::DocCorePtr core = document.privateData()->core;
    std::lock_guard lock(core->mutex);
    return count(zvmu::ctx(), core->doc);
}

} // namespace

int parsedPages(const PDFDocument& document)
{
    return countUnderLock(document, zvmu::parsedPageObjects);
}

int parsedPageTreeNodes(const PDFDocument& document)
{
    return countUnderLock(document, zvmu::parsedPageTreeNodes);
}

int parsedObjects(const PDFDocument& document)
{
    return countUnderLock(document, zvmu::parsedObjects);
}

QJsonObject qpdfObjectsOf(const QString& path)
{
    // The exit code is not looked at: output that is not JSON simply gives an empty object.
    QString output;
    zvtest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), path}, &output);
    QJsonObject objects;
    for (const auto& section :
         QJsonDocument::fromJson(output.toUtf8()).object().value(QStringLiteral("qpdf")).toArray()) {
        const QJsonObject part = section.toObject();
        for (auto it = part.begin(); it != part.end(); ++it)
            objects.insert(it.key(), it.value());
    }
    return objects;
}

// Follows one reference only: "12 0 R" is looked up as "obj:12 0 R". Anything else comes back
// unchanged, so resolving a dictionary twice does no harm.
QJsonValue resolved(const QJsonObject& objects, const QJsonValue& value)
{
    if (!value.isString() || !value.toString().endsWith(QStringLiteral(" R")))
        return value;
    const QJsonObject object = objects.value(QStringLiteral("obj:") + value.toString()).toObject();
    if (object.contains(QStringLiteral("stream")))
        return object.value(QStringLiteral("stream")).toObject().value(QStringLiteral("dict"));
    return object.value(QStringLiteral("value"));
}

// From "3 0 R" with keys /Resources and /Font, it looks up object 3, takes /Resources, follows
// that if it is a reference, then does the same for /Font. Only dictionaries are stepped through:
// an array or a missing key on the way leaves the result undefined.
QJsonValue at(const QJsonObject& objects, QJsonValue value, const QStringList& keys)
{
    for (const QString& key : keys)
        value = resolved(objects, resolved(objects, value).toObject().value(key));
    return resolved(objects, value);
}

} // namespace pdftest

#pragma once

#include "pdfkit/core/PDFDocument.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace pdftest {

std::shared_ptr<PDFDocument> openFixture(const QString& name);

// Reads the document's pages ahead on a worker, as the program does once a document is open, and
// waits for the end; false if it did not come.
bool readAhead(PDFDocument& document);

// Runs `qpdf --check` (with a password when given); answers the tool's output on failure and
// an empty string when the file passes (warnings included).
QString qpdfProblems(const QString& path, const QString& password = QString());

// A PDF file's raw bytes followed by every stream in them inflated, found by scanning the bytes
// rather than by following the file's structure (as a forensic reader would): what any reader
// could get out of the file, objects packed in object streams and unreferenced ones included.
QByteArray everyByteInflated(const QByteArray& pdf);

// A temporary folder on a real file system, removed at the end of the test.
std::unique_ptr<QTemporaryDir> tempDir();

// What the check of a written file said of a file: whether it passed, and why not.
struct CheckedFile {
    bool passed = false;
    PDFError error;
};
// Writes `bytes` as `name` in `dir` and runs `check` on that file, as a save runs it on the file it
// wrote.
CheckedFile checkWrittenBytes(const PDFDocument::WrittenFileCheck& check, const QTemporaryDir& dir,
                              const QString& name, const QByteArray& bytes);

// Writes the document to `path` and runs the check of the written file on it, as a save does;
// either failing fails the test (call it inside ASSERT_NO_FATAL_FAILURE).
void writeChecked(PDFDocument& document, const QString& path);

// Saves `document` as `name` in `dir` as the program's saver does: the bytes its serialiser
// writes, checked by the written-file check; where the check refuses them, the whole file,
// checked again. Answers what the last check said.
CheckedFile saveAsTheProgramDoes(PDFDocument& document, const QTemporaryDir& dir, const QString& name);

// What MuPDF holds parsed for the document, counted under the document's lock: its page
// dictionaries, the nodes of its page tree, and objects of any kind.
int parsedPages(const PDFDocument& document);
int parsedPageTreeNodes(const PDFDocument& document);
int parsedObjects(const PDFDocument& document);

// A written file's objects as qpdf reads them ("obj:12 0 R" and "trailer"), to follow references
// through: `resolved` is what a reference names (a stream's dictionary for a stream), null or
// nothing where it names no object of the file; `at` follows `keys` down from `value`.
QJsonObject qpdfObjectsOf(const QString& path);
QJsonValue resolved(const QJsonObject& objects, const QJsonValue& value);
QJsonValue at(const QJsonObject& objects, QJsonValue value, const QStringList& keys);

} // namespace pdftest

#pragma once

#include "PdfAssembly.h"

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace zvtest {

// Points HOME and the XDG folders at a private temporary folder for the whole test run, so no
// test reads or writes the user's settings, recent files or caches.
void isolateUserState();

// A temporary folder on a file system that keeps `user.` extended attributes (tmpfs may not).
QString xattrCapableTempRoot();

QString fixturePath(const QString& name);
// Copies a fixture (or, given an absolute path, another file the tests read, such as a corpus
// file) to `target` (replacing a file there), readable by everyone and writable by its owner, and
// answers the copy's path; a copy that fails fails the test and answers an empty path.
QString copyFixture(const QString& fixture, const QString& target);
// The same into `folder` as `name`.
QString copyFixture(const QString& fixture, const QString& folder, const QString& name);
QString corpusPath(const QString& name);
// The corpus folder itself (ZV_CORPUS_DIR when it names a folder); empty when there is none.
QString corpusFolder();

// The whole of a file, or nothing where it cannot be read.
QByteArray fileBytes(const QString& path);
// Writes `bytes` as the whole of the file at `path`, made where there is none: answers whether
// all of them were written.
bool writeFile(const QString& path, const QByteArray& bytes);
// The same into a file that is there, as another program rewriting it in place would (no new
// file renamed over it).
bool rewriteInPlace(const QString& path, const QByteArray& bytes);
// Whether a mapping of this process names `name` (a library loaded, among others).
bool isMappedInThisProcess(const QByteArray& name);

// An environment variable given back its earlier value (or unset again) when the scope ends; set
// to `value` meanwhile where one is given.
class ScopedEnvironmentVariable {
public:
    explicit ScopedEnvironmentVariable(const char* name);
    ScopedEnvironmentVariable(const char* name, const QByteArray& value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    const char* m_name;
    QByteArray m_was; // null where it was not set
};

// Runs an external program and returns its exit code; stdout/stderr go to `output` when given.
int runTool(const QString& program, const QStringList& arguments, QString* output = nullptr);

// Runs the file-system permission checks of its scope as an ordinary user would, also when the
// tests run as root (whom the kernel lets write everywhere). Affects only the calling thread's
// file-system identity.
class AsOrdinaryUser {
public:
    AsOrdinaryUser();
    ~AsOrdinaryUser();
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

private:
    bool m_switched = false;
};

// Lets the events that are already due settle: runs the work queued on the main thread, then the
// deletions it deferred (deleteLater from a test's own code waits for an event loop that never
// comes otherwise), a few times over, since each pass may queue more.
void drainEvents();

// Expects each edge of `actual` within `tolerance` of `expected`'s.
void expectRect(const QRectF& actual, const QRectF& expected, qreal tolerance = 1e-9);

// A parameterised test's name for a file name: letters and digits kept, anything else '_'.
std::string testNameForFile(const char* fileName);

} // namespace zvtest

#pragma once

#include "document/ZVDocument.h"
#include "foundation/UndoManager.h"

#include <QObject>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace editstest {

// The delegate of the documents the edits act on: no view, as the pages editor's.
class PlainDelegate : public QObject, public PDFDocumentDelegate {};

// A document opened from a copy of a fixture in a temporary folder, with an undo manager whose
// steps are made explicitly (one `step` is one undo step), as one event makes them in the
// program.
struct Bench {
    explicit Bench(const QString& fixture);

    // Runs `change` as one undo step.
    void step(const std::function<void()>& change);
    // The document written out and read again.
    std::shared_ptr<PDFDocument> reread();

    QTemporaryDir folder;
    PlainDelegate delegate;
    std::shared_ptr<ZVDocument> document;
    UndoManager undo;
};

} // namespace editstest

#pragma once

#include "document/ZVSaveFailure.h"

#include <QString>

#include <memory>
#include <vector>

class ZVDocument;

// A closing tab's changes go into their files while the tab is still there, so that a save that
// fails (a full disk, a folder that can no longer be written) keeps the tab and lets the user
// decide: "Save As…" another file, "Don't Save", or "Cancel" the close. The program waits for
// the saves with the windows' input held back; a save that takes long shows what it writes, with
// "Quit Anyway" during a quit and "Keep Open" otherwise.
namespace ClosingSaves {

// Saves each document that has changes and waits for every save of them, also for ones queued
// before. True when the tab may close: every change is in its file, or the user chose not to
// save it. False when the tab stays: the user cancelled, kept it open, quit anyway, or changes
// came back without a save that failed (another program changed the file; its question follows).
// Main thread.
bool saveBeforeClosing(const std::vector<std::shared_ptr<ZVDocument>>& documents);

// What the user chose for changes whose save gave up with `error`.
enum class FailureAnswer {
    // Queued into the file the user chose (ZVDocument::saveAs), to be awaited again.
    savingElsewhere,
    // The changes are dropped (the document counts as unchanged).
    dropped,
    // The document keeps its changes, and what was closing stays.
    cancelled,
};
// Asks "Save As…", "Cancel" or "Don't Save" and does what the answer says; where the document
// cannot be written with its changes into any file (ZVSaveFailure::isDocumentUnwritable), says so
// and asks only "Cancel" or "Don't Save". Main thread.
FailureAnswer answerFailedSave(const std::shared_ptr<ZVDocument>& document, const ZVSaveFailure& failure);

} // namespace ClosingSaves

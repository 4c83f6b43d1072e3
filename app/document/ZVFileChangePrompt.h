#pragma once

#include "document/ZVFileIdentity.h"

#include <QUrl>

#include <functional>
#include <memory>

class ZVDocument;

// What the layers above do for the answers that need them: opening the file anew in the views
// that show the document, and the save panel of "Save As…". Without them those answers do
// nothing more than drop the changes (Reload) or nothing at all (Save As…).
struct ZVFileChangeActions {
    std::function<void(const std::shared_ptr<ZVDocument>& document)> reload;
    // The chosen file; empty when the user cancelled.
    std::function<QUrl(const std::shared_ptr<ZVDocument>& document)> chooseSaveAsURL;
};
void ZVSetFileChangeActions(ZVFileChangeActions actions);

// Asks the user, through the alert presenter, what to do about a document whose file another
// program changed; nothing has been written. A replaced file: "Reload" (after a confirmation
// when the document has changes, which it then drops), "Save As…", "Overwrite" or "Cancel"
// (nothing is written; the document keeps its changes). A file rewritten in place can no longer
// be written from: "Reload" or "Cancel". Main thread.
void ZVAskAboutFileChange(const std::shared_ptr<ZVDocument>& document, ZVFileChange change);

// The answers to the question asked before a changed document's tab closes.
enum class ZVFileChangeCloseAnswer {
    // Into the file chosen in the save panel; the other program's file stays as it is.
    saveAs,
    // Over the other program's file.
    overwrite,
    // The changes made here go.
    dontSave,
    // Nothing closes; the document keeps its changes.
    cancel,
};

// Asks, through the alert presenter, what to do with the changes of a document about to close
// whose file another program changed: "Save As…" (the chosen file in *chosenURL; cancelling the
// save panel cancels), "Overwrite", "Don't Save" or "Cancel". Changes to a file rewritten in place
// cannot be saved: "Don't Save" or "Cancel". Nothing is done here: closing acts on the answer, once
// every document of the tab has been asked about. Main thread.
ZVFileChangeCloseAnswer ZVAskAboutFileChangeBeforeClosing(const std::shared_ptr<ZVDocument>& document,
                                                          ZVFileChange change, QUrl* chosenURL);

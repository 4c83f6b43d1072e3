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

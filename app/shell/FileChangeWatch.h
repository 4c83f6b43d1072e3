#pragma once

class PDFWindowController;

// Documents whose files other programs change. Installs what the saver's question needs from the
// windows (opening a file anew in the views that show its document, the save panel of
// "Save As…"), and asks about the documents of a document window whenever it comes forward, once
// per change of a file. Main thread.
namespace FileChangeWatch {

// Idempotent; the program calls it at launch.
void install();

// Asks about each document shown in the window whose file changed since the user was last asked
// about it (on a later turn of the main loop).
void checkDocumentsOf(PDFWindowController* controller);

} // namespace FileChangeWatch

#pragma once

#include <QtGlobal>

#include <functional>

class PDFPage;
class QObject;

// A page's text read ahead of its use, so that the main thread does not read it itself: reading a
// dense page takes tens of milliseconds, and a long search keeps the text of only the pages it
// read last.
namespace PDFPageTextReading {

// Whether the page's text is read already, so that its characters and the selections on it are
// measured without reading the page. A page found so stays so for a while: a selection made on
// it at once is drawn without reading it.
bool isAtHand(const PDFPage& page);
// Reads the page's text on a worker, ahead of the other workers waiting for the document (a
// search), then calls `done` on the main thread unless `receiver` is gone by then.
void readInBackground(const PDFPage& page, QObject* receiver, std::function<void()> done);
// How many times the main thread has read a page's text itself, in this process.
quint64 readsOnMainThread();

} // namespace PDFPageTextReading

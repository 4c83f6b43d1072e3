#pragma once

#include <QUrl>

#include <memory>

class ZVDocumentReader;

// Files read before any view asks for them: the ones the program was launched with are read
// while their window is being made, so that the view finds its document read (or well on the
// way) when it comes to load it. Main thread only.
namespace ZVDocumentReadAhead {

// Starts reading `file` (a local file URL), unless it is being read ahead already.
void start(const QUrl& file);
// The read of `file` (its fragment aside), now the caller's, or null when none was started.
std::unique_ptr<ZVDocumentReader> take(const QUrl& file);
// Gives up the reads nobody took (a read's document goes with it).
void dropAll();
// Reads started and not taken or dropped.
int count();

} // namespace ZVDocumentReadAhead

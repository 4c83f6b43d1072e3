#pragma once

#include <QByteArray>

#include <vector>

namespace zvmu {

// MuPDF's whole file of an unencrypted document (every object on its own, numbered as the
// document numbers them) written again as compactly as its objects allow: the objects that are
// not streams packed into compressed object streams, the cross-reference table a stream, and
// only what the trailer reaches kept, numbered from one without gaps; streams keep their stored
// bytes. `numbers` receives for each object number of the packed file the number the object had
// in `pdf` (0 for none).
// With `pagesRemoved`, whatever still refers to a page that is out of the page tree stops doing
// so (references in arrays become null, dictionary entries go), and the page goes with its
// content. Empty where the file cannot be read so, is encrypted, or had to be repaired.
QByteArray packObjectStreams(const QByteArray& pdf, bool pagesRemoved, std::vector<int>* numbers);

} // namespace zvmu

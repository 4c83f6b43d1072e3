#pragma once

#include <QByteArray>

#include <vector>

namespace zvmu {

// A whole PDF file written again as compactly as its objects allow: numbered from one without
// gaps, the objects that are not streams packed into compressed object streams, and only what
// the trailer reaches kept. An encrypted file keeps its encryption, unlocked here with
// `password`; given `encryptedSource`, the file it came from, an unencrypted `pdf` is encrypted
// as that file is (its key, passwords and permissions). With `pagesRemoved`, whatever still
// refers to a page that is out of the page tree stops doing so, and the page goes with its
// content. Empty where the file cannot be read or
// written so; MuPDF's own whole-file writer leaves every object on its own, which makes a file
// that had object streams about twice as big. Given `numbers`, it receives for each object number
// of the packed file the number the object had in `pdf` (0 for none).
QByteArray compactFile(const QByteArray& pdf, const QByteArray& encryptedSource, const QByteArray& password,
                       bool pagesRemoved, std::vector<int>* numbers = nullptr);

} // namespace zvmu

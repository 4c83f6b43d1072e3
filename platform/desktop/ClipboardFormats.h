#pragma once

#include <QString>
#include <QStringList>

// What the system clipboard offers, for enabling Paste. Reading the clipboard's formats is a
// round trip to the X server and, when another program owns the clipboard, to that program,
// which may be slow to answer: the list is asked for once after each change of the clipboard
// (and each time the program comes to the front), not at every key press that brings the menus
// up to date. Main thread only.
namespace ClipboardFormats {

// The MIME types the clipboard offers now.
QStringList offered();
// Goes up at each change of the clipboard (and each time the program comes to the front): an
// answer worked out from what the clipboard holds stays good while this stays the same.
quint64 changeCount();
bool offers(const QString& mimeType);
// Plain text, in any of its encodings.
bool offersText();

} // namespace ClipboardFormats

#pragma once

#include <QString>

// Libraries of our own that bring heavy dependencies (qpdf and its TLS libraries, CUPS and its
// Kerberos and service discovery libraries) are modules, loaded by the first use of what needs
// them rather than with the program. Each stands in the folder of the library that loads it, as
// the build and an installation place them.
namespace ModuleEntry {

// Any thread: loads `library` from the folder of the library that holds `anchor` (an address
// of the caller's own code), keeps it loaded, and answers its function `entry`; null where it
// cannot be loaded or has no such function, with `problem` (where given) saying why.
void* load(const void* anchor, const char* library, const char* entry, QString* problem);

} // namespace ModuleEntry

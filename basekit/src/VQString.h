#pragma once

#include <QString>

// The text with every character above U+D7FF removed: private-use characters, U+FFFD, and all
// characters outside the Basic Multilingual Plane (and any stray surrogate) go; U+0000 to
// U+D7FF stay, in order.
QString plain(const QString& text);

#pragma once

#include <QUrl>

// Tells the user that a file they asked to open cannot be read ("Can't read file: " and the URL in
// quotes), whether a view failed to load it or a launch handed it over. Shown from the event loop,
// never inside the caller's turn.
void presentUnreadableFileAlert(const QUrl& url);

#pragma once

#include <QUrl>

// Tells the user that a file they asked to open cannot be read, with the same alert a view
// shows when a file fails to load. Shown from the event loop, never inside the caller's turn.
void presentUnreadableFileAlert(const QUrl& url);

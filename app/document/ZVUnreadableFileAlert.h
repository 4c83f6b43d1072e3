#pragma once

#include "pdfkit/core/PDFError.h"

#include <QUrl>

// Tells the user that a file they asked to open cannot be read ("Can't read file: " and the URL in
// quotes), whether a view failed to load it or a launch handed it over. Shown from the event loop,
// never inside the caller's turn. The alert names the file alone; why it cannot be read, `reason`,
// goes to the log, where a report of the failure finds it.
void presentUnreadableFileAlert(const QUrl& url, const PDFError& reason);

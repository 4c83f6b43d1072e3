#pragma once

#include "pdfkit/core/internal/Mu.h"

#include <QString>

namespace zvmu {

// What MuPDF's reason for failing to write a document means for the user. MuPDF names what it
// met ("malloc of 18446744073709551612 bytes failed" where a stream's length lies), which says
// nothing to someone saving their file: the file is damaged, or there was not enough memory.
// MuPDF's own words go to the log, for a report.
QString writeFailureMessage(const MuError& e);

} // namespace zvmu

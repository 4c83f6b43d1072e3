#pragma once

#include <QString>
#include <QUrl>

// The file a print to a PDF file is offered to go into: beside the document, named after it
// ("R-exts (printed).pdf"), so that pressing Print never means writing pictures of the pages
// over the document. A document without a file, or in a folder that cannot take a new file (or
// whose name the print dialog could not hand back byte for byte), gets the name in the home
// folder. Never the document's own path.
QString ZVProposedPrintOutputFile(const QUrl& document, const QString& title);

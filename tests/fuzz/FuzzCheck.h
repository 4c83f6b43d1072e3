#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// One input through the PDF layer the way the program uses it: open, read the first page (or
// every page), the outline and the annotations, add a square to page 1, save with the program's
// own writer and written-file check, then open the saved file and the input again and compare
// every page: its text, its annotations (kind, place, look) and its label.
struct FuzzOutcome {
    enum class Kind {
        notOpened,   // the layer refused the input, with a reason: fine
        locked,      // needs a password: nothing more to try
        saveRefused, // the writer or the written-file check refused, with a reason: fine
        saved,       // written, reopened and every check held
        violated,    // written, but the reopened file lost something (see violations)
    };
    Kind kind = Kind::notOpened;
    QString reason;         // why it was not opened or not saved
    QStringList violations; // "class: detail", one per fault found
    int pages = 0;
};

struct FuzzOptions {
    // Pages read in full (text, annotations, thumbnail) and compared after the save; a lying
    // /Count must not turn one input into hours of work.
    int maxPages = 200;
    QString tempDir; // where the saved copy is written; a fresh temporary folder when empty
    // Whether every page compared is read before the save (as after a search), or only the
    // first (as where a user looked at the first page alone).
    bool readEveryPageFirst = false;
};

FuzzOutcome fuzzCheckFile(const QString& path, const FuzzOptions& options = {});
FuzzOutcome fuzzCheckData(const QByteArray& data, const FuzzOptions& options = {});

QString fuzzKindName(FuzzOutcome::Kind kind);

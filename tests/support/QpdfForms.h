#pragma once

#include <QString>
#include <QStringList>

namespace formtest {

// A saved file's form and annotation links as qpdf reads them.
struct FormReport {
    bool checks = false;      // `qpdf --check` passes
    bool readsAsJson = false; // `qpdf --json` succeeds
    // Each top-level field of /AcroForm /Fields as its name and number of kids ("choice 2"),
    // sorted.
    QStringList topLevelFields;
    // Broken links, one line each: an annotation whose /P is not the page holding it, a pop-up
    // without its note, a field whose /Parent is not the field listing it, a widget no field
    // of the form reaches, a widget the form reaches that is on no page, two top-level fields of
    // one name.
    QStringList problems;
};

FormReport readForm(const QString& path);

// Expects the file at `path` to pass qpdf's checks with no broken link and `fields` as its
// top-level fields (as FormReport::topLevelFields spells them).
void expectWholeForm(const QString& path, const QStringList& fields);

} // namespace formtest

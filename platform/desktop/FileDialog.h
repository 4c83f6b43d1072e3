#pragma once

#include <QFileDialog>
#include <QList>
#include <QUrl>

// Qt's file dialog, answering the files chosen with their names' own bytes (foundation/FileNames).
//
// A desktop's dialog hands over URLs that carry the bytes of a name that is not UTF-8. Qt's own
// dialog lists such a name with U+FFFD, and then finds no file of that name when it checks the
// choice; the file it listed is still there, and is matched back to the name shown. A file
// chosen to be written keeps its name as typed (replacing an existing file is Qt's question to
// ask, and it cannot see that one); only the folder it goes into is matched back.
class FileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // The files chosen, once the dialog was accepted.
    QList<QUrl> chosenFileURLs() const;

    void accept() override;
};

#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// What an open or save panel asks for. Only files are ever chosen, one at a time.
struct ZVFilePanel {
    QString title;
    // Extensions without the dot ("pdf", "PDF"); empty allows every file.
    QStringList allowedFileTypes;
    // The name a save panel proposes.
    QString nameFieldStringValue;
};

// Runs the program's open and save panels. The program uses file dialogs; tests install a
// presenter that records the request and answers as scripted.
class ZVPanelPresenter {
public:
    virtual ~ZVPanelPresenter() = default;

    // The chosen file, or an empty URL when the user cancelled.
    virtual QUrl runOpenPanel(const ZVFilePanel& panel) = 0;
    virtual QUrl runSavePanel(const ZVFilePanel& panel) = 0;

    // The presenter in force: the one set last, else the file-dialog presenter.
    static ZVPanelPresenter& current();
    // Not owned; null returns to the file-dialog presenter. Answers the previous one (null when
    // that was the file-dialog presenter).
    static ZVPanelPresenter* setCurrent(ZVPanelPresenter* presenter);
};

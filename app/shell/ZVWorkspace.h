#pragma once

#include <QList>
#include <QUrl>

// Hands things to the desktop: a web page to the user's browser, files to the file manager.
// The program uses the desktop; tests install one that records what was asked.
class ZVWorkspace {
public:
    virtual ~ZVWorkspace() = default;

    // Opens a web page (http, https or mailto); false when it was refused or could not open.
    virtual bool openURL(const QUrl& url);
    // Shows the files selected in the file manager.
    virtual bool activateFileViewerSelectingURLs(const QList<QUrl>& urls);

    // The workspace in force: the one set last, else the desktop's.
    static ZVWorkspace& shared();
    // Not owned; null returns to the desktop's. Answers the previous one (null for the
    // desktop's).
    static ZVWorkspace* setShared(ZVWorkspace* workspace);
};

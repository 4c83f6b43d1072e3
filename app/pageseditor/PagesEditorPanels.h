#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// The dialogs and desktop services the pages editor calls on, each replaceable (tests answer
// them from a script): file dialogs, the delete confirmation and showing a file in the file
// manager.
struct PagesEditorPanels {
    // Files to add: several, of the given name filter; empty when cancelled.
    std::function<QList<QUrl>(const QString& title, const QString& nameFilter)> chooseFiles;
    // Where to write extracted pages, proposing the file `suggestedPath` (folder and name);
    // empty when cancelled.
    std::function<QUrl(const QString& suggestedPath)> chooseSaveURL;
    // Whether the user confirms the question.
    std::function<bool(const QString& message, const QString& details, const QString& button)> confirm;
    // Tells the user something went wrong.
    std::function<void(const QString& message, const QString& details)> report;
    std::function<void(const QUrl& file)> reveal;

    // The ones in force; changing them changes what every editor calls.
    static PagesEditorPanels& current();
    // The dialogs and services of the desktop.
    static PagesEditorPanels standard();
};

#include "desktop/FileDialog.h"

#include "foundation/FileNames.h"

#include <QFileInfo>

#include <algorithm>

QList<QUrl> FileDialog::chosenFileURLs() const
{
    QList<QUrl> chosen;
    for (const QUrl& url : selectedUrls()) {
        if (!url.isLocalFile()) {
            chosen.append(url);
            continue;
        }
        const QString path = FileNames::pathFromFileURL(url);
        if (acceptMode() == AcceptOpen) {
            chosen.append(FileNames::fileURLFromPath(FileNames::pathForShownPath(path)));
        } else {
            const QFileInfo typed(path);
            const QString folder = FileNames::pathForShownPath(typed.absolutePath());
            const QString separator = folder.endsWith(u'/') ? QString() : QStringLiteral("/");
            chosen.append(FileNames::fileURLFromPath(folder + separator + typed.fileName()));
        }
    }
    return chosen;
}

void FileDialog::accept()
{
    const bool existing = fileMode() == ExistingFile || fileMode() == ExistingFiles;
    const QStringList files = selectedFiles();
    const auto readByQt = [](const QString& file) { return FileNames::exists(file); };
    const auto listedByQt = [](const QString& file) {
        return FileNames::exists(file) || FileNames::isRegularFile(FileNames::pathForShownPath(file));
    };
    if (existing && !files.isEmpty() && !std::all_of(files.begin(), files.end(), readByQt)
        && std::all_of(files.begin(), files.end(), listedByQt)) {
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
}

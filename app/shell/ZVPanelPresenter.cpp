#include "shell/ZVPanelPresenter.h"

#include "foundation/FileNames.h"

#include <QApplication>
#include <QFileDialog>

namespace {

QString nameFilter(const ZVFilePanel& panel)
{
    if (panel.allowedFileTypes.isEmpty())
        return QString();
    QStringList patterns;
    for (const QString& type : panel.allowedFileTypes)
        patterns.append(QStringLiteral("*.") + type);
    return QObject::tr("PDF documents (%1)").arg(patterns.join(u' '));
}

// QFileDialog's filter matches names only; a name typed by the user may still name something
// else, so the answer is checked against the allowed types too.
bool hasAllowedType(const ZVFilePanel& panel, const QString& path)
{
    if (panel.allowedFileTypes.isEmpty())
        return true;
    const QString suffix = QFileInfo(path).suffix();
    return panel.allowedFileTypes.contains(suffix);
}

// Qt's own dialog reads a name that is not UTF-8 with U+FFFD, and then finds no file of that
// name when it checks the choice; the file it listed is still there under its own bytes.
class OpenFileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (chosen.size() == 1 && !FileNames::exists(chosen.constFirst())
            && FileNames::isRegularFile(FileNames::pathForShownPath(chosen.constFirst()))) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

class FileDialogPresenter final : public ZVPanelPresenter {
public:
    QUrl runOpenPanel(const ZVFilePanel& panel) override
    {
        OpenFileDialog dialog(QApplication::activeWindow(), panel.title);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setNameFilter(nameFilter(panel));
        // The URL, not the file name: a desktop's own dialog hands over the name's bytes in it,
        // where the name alone would have lost those that are not UTF-8. Qt's own dialog read
        // them as U+FFFD already, and the path is matched back to the file it shows.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().size() != 1)
            return {};
        const QString path = FileNames::pathForShownPath(FileNames::pathFromFileURL(dialog.selectedUrls().constFirst()));
        return hasAllowedType(panel, path) ? FileNames::fileURLFromPath(path) : QUrl();
    }

    QUrl runSavePanel(const ZVFilePanel& panel) override
    {
        QFileDialog dialog(QApplication::activeWindow(), panel.title);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(nameFilter(panel));
        if (!panel.allowedFileTypes.isEmpty())
            dialog.setDefaultSuffix(panel.allowedFileTypes.constFirst());
        dialog.selectFile(panel.nameFieldStringValue);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().size() != 1)
            return {};
        // The folder it goes into, or the file it replaces, may have a name that is not UTF-8.
        const QString path = FileNames::pathForShownPath(FileNames::pathFromFileURL(dialog.selectedUrls().constFirst()));
        return hasAllowedType(panel, path) ? FileNames::fileURLFromPath(path) : QUrl();
    }
};

ZVPanelPresenter* installed = nullptr;

} // namespace

ZVPanelPresenter& ZVPanelPresenter::current()
{
    static FileDialogPresenter fileDialogs;
    return installed ? *installed : fileDialogs;
}

ZVPanelPresenter* ZVPanelPresenter::setCurrent(ZVPanelPresenter* presenter)
{
    ZVPanelPresenter* previous = installed;
    installed = presenter;
    return previous;
}

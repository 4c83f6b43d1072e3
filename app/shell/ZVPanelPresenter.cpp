#include "shell/ZVPanelPresenter.h"

#include "desktop/FileDialog.h"
#include "foundation/FileNames.h"

#include <QApplication>
#include <QFileInfo>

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

class FileDialogPresenter final : public ZVPanelPresenter {
public:
    QUrl runOpenPanel(const ZVFilePanel& panel) override
    {
        FileDialog dialog(QApplication::activeWindow(), panel.title);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setNameFilter(nameFilter(panel));
        // Not the file name: the name alone would have lost its bytes that are not UTF-8.
        if (dialog.exec() != QDialog::Accepted || dialog.chosenFileURLs().size() != 1)
            return {};
        const QString path = FileNames::pathFromFileURL(dialog.chosenFileURLs().constFirst());
        return hasAllowedType(panel, path) ? FileNames::fileURLFromPath(path) : QUrl();
    }

    QUrl runSavePanel(const ZVFilePanel& panel) override
    {
        FileDialog dialog(QApplication::activeWindow(), panel.title);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(nameFilter(panel));
        if (!panel.allowedFileTypes.isEmpty())
            dialog.setDefaultSuffix(panel.allowedFileTypes.constFirst());
        dialog.selectFile(panel.nameFieldStringValue);
        if (dialog.exec() != QDialog::Accepted || dialog.chosenFileURLs().size() != 1)
            return {};
        const QString path = FileNames::pathFromFileURL(dialog.chosenFileURLs().constFirst());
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

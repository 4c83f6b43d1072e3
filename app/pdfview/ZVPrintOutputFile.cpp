#include "pdfview/ZVPrintOutputFile.h"

#include "foundation/FileNames.h"

#include <QDir>
#include <QObject>

#include <unistd.h>

namespace {

bool folderTakesNewFiles(const QString& folder)
{
    return !folder.isEmpty() && !FileNames::holdsRawBytes(folder)
           && ::access(FileNames::bytesFromFileName(folder).constData(), W_OK | X_OK) == 0;
}

// The name without its last extension; a leading dot is part of the name.
QString stem(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

} // namespace

QString ZVProposedPrintOutputFile(const QUrl& document, const QString& title)
{
    const QString path = FileNames::pathFromFileURL(document);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QString folder = slash > 0 ? path.left(slash) : (slash == 0 ? QStringLiteral("/") : QString());
    QString name = slash >= 0 ? stem(path.mid(slash + 1)) : QString();
    if (name.isEmpty())
        name = title.isEmpty() ? QObject::tr("Untitled") : title;
    if (!folderTakesNewFiles(folder))
        folder = QDir::homePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The document's name ends in its extension, this one in " (printed).pdf": the two never meet.
    return folder + FileNames::displayedFileName(name) + QObject::tr(" (printed)") + QStringLiteral(".pdf");
}

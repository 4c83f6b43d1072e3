#include "desktop/FileBackedMimeData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

std::unique_ptr<QTemporaryFile> FileBackedMimeData::spool(const QByteArray& bytes)
{
    // Empty where $TMPDIR names no folder: the file would land in the root folder.
    const QString folder = QDir::tempPath();
    if (folder.isEmpty())
        return nullptr;
    auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/zelvado-copied-XXXXXX"));
    if (!file->open() || file->write(bytes) != bytes.size() || !file->flush())
        return nullptr;
    file->close();
    // Made on a worker, kept and deleted on the main thread with the clipboard's data.
    if (QCoreApplication* application = QCoreApplication::instance())
        file->moveToThread(application->thread());
    return file;
}

FileBackedMimeData::FileBackedMimeData(const QString& mimeType, std::unique_ptr<QTemporaryFile> file)
    : m_mimeType(mimeType), m_file(std::move(file))
{
}

FileBackedMimeData::~FileBackedMimeData() = default;

QString FileBackedMimeData::filePath() const
{
    return m_file ? m_file->fileName() : QString();
}

QStringList FileBackedMimeData::formats() const
{
    QStringList all = QMimeData::formats();
    if (m_file && !all.contains(m_mimeType))
        all.prepend(m_mimeType);
    return all;
}

QVariant FileBackedMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (!m_file || mimeType != m_mimeType)
        return QMimeData::retrieveData(mimeType, type);
    // Another handle on the file: the temporary file's own stays closed, so that each request
    // reads from the start and nothing of it is buffered here in between.
    QFile file(m_file->fileName());
    if (!file.open(QIODevice::ReadOnly))
        return QVariant();
    return file.readAll();
}

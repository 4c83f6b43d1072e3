#pragma once

#include <QMimeData>
#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryFile;

// Clipboard data that offers one format's bytes from a private temporary file rather than from
// memory: what is copied for other programs (thousands of pages as one PDF, tens of megabytes)
// stays on offer for as long as the program owns the clipboard, but is read back only when some
// program asks for it. The file goes with the data, i.e. once anything else is copied.
class FileBackedMimeData : public QMimeData {
public:
    // Any thread: `bytes` written whole into a new temporary file (readable by this user alone)
    // and closed; nullptr when they could not be written. Hand the file to the main thread.
    static std::unique_ptr<QTemporaryFile> spool(const QByteArray& bytes);

    // Main thread: offers the file's bytes as `mimeType`, beside whatever setData adds.
    FileBackedMimeData(const QString& mimeType, std::unique_ptr<QTemporaryFile> file);
    ~FileBackedMimeData() override;

    QString filePath() const;
    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QString m_mimeType;
    std::unique_ptr<QTemporaryFile> m_file;
};

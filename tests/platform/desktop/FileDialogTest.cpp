#include "desktop/FileDialog.h"

#include "foundation/FileNames.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QByteArray bytesOf(const QUrl& url)
{
    return FileNames::bytesFromFileName(FileNames::pathFromFileURL(url));
}

// Qt's own dialog, as a user meets it where the desktop offers none of its own.
class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = FileNames::bytesFromFileName(dir.path()) + "/dir \xe9";
        ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
        for (const QByteArray& name : {QByteArray("caf\xe9.pdf"), QByteArray("we\nird \xff\xfe name.pdf")})
            ::close(::open((folder + "/" + name).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // Qt tells the user of a name it refuses in a message box of its own; it is closed and
        // counted here, so that no case waits on it.
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++messageBoxes;
                box->done(QMessageBox::Ok);
            }
        });
        closer.start(20);
    }

    // What a user types into the dialog's name field, as the dialog lists the folder and the name.
    void type(const QByteArray& name)
    {
        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        field->setText(QFile::decodeName(folder + "/" + name));
    }

    QTemporaryDir dir;
    QByteArray folder;
    FileDialog dialog;
    QTimer closer;
    int messageBoxes = 0;
};

// A file whose name Qt could not read is chosen as listed, and is the file itself.
TEST_F(FileDialogTest, AFileListedWithReplacementCharactersOpens)
{
    dialog.setFileMode(QFileDialog::ExistingFiles);
    type("caf\xe9.pdf");
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const QList<QUrl> chosen = dialog.chosenFileURLs();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(bytesOf(chosen[0]), folder + "/caf\xe9.pdf");
    EXPECT_EQ(messageBoxes, 0);
}

// A name that names nothing is still refused as Qt refuses it.
TEST_F(FileDialogTest, ANameThatNamesNothingIsNotTaken)
{
    dialog.setFileMode(QFileDialog::ExistingFile);
    type("missing \xff.pdf");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(messageBoxes, 1);
}

// A file to write goes into the folder itself, under the name typed; an existing file whose name
// Qt could not read is not written over unasked.
TEST_F(FileDialogTest, AFileToWriteGoesIntoTheFolderUnderTheTypedName)
{
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    type("new.pdf");
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(dialog.chosenFileURLs().size(), 1);
    EXPECT_EQ(bytesOf(dialog.chosenFileURLs()[0]), folder + "/new.pdf");

    type("caf\xe9.pdf");
    ASSERT_EQ(dialog.chosenFileURLs().size(), 1);
    EXPECT_EQ(bytesOf(dialog.chosenFileURLs()[0]), folder + "/caf\xef\xbf\xbd.pdf");
}

} // namespace

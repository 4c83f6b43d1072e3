#include "desktop/SharingServicePicker.h"
#include "desktop/SharingServices.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "DesktopTestPrinters.h"
#include "TestSupport.h"

namespace {

QStringList identifiers(const QList<SharingService>& services)
{
    QStringList ids;
    for (const SharingService& s : services)
        ids.append(s.identifier);
    return ids;
}

// Puts a stand-in xdg-email first on PATH: it writes each argument it gets on a line of its own.
class FakeMailer {
public:
    FakeMailer()
        : m_savedPath(qgetenv("PATH"))
    {
        QFile script(m_bin.filePath("xdg-email"));
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$ZV_EMAIL_LOG.tmp\"\n"
                     "mv \"$ZV_EMAIL_LOG.tmp\" \"$ZV_EMAIL_LOG\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", m_bin.path().toUtf8() + ":" + m_savedPath);
        qputenv("ZV_EMAIL_LOG", log().toUtf8());
    }
    ~FakeMailer()
    {
        qputenv("PATH", m_savedPath);
        qunsetenv("ZV_EMAIL_LOG");
    }
    QString log() const { return m_bin.filePath("arguments.txt"); }

private:
    QTemporaryDir m_bin{zvtest::xattrCapableTempRoot() + "/mailer-XXXXXX"};
    QByteArray m_savedPath;
};

class SharingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile f(dir.filePath(hostileName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QFile g(dir.filePath("plain.pdf"));
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    }
    QUrl file(const QString& name) const { return QUrl::fromLocalFile(dir.filePath(name)); }

    // A name a shell would act on, were one ever involved.
    const QString hostileName = "report $(touch PWNED) `touch PWNED2`; rm -rf x.pdf";
    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/share-XXXXXX"};
};

TEST_F(SharingTest, ServicesAreOfferedForLocalFilesOnly)
{
    const QStringList withoutMail = identifiers(SharingServices::servicesForItems({file("plain.pdf")}));
    EXPECT_TRUE(withoutMail.contains(SharingServices::kCopy));
    EXPECT_TRUE(withoutMail.contains(SharingServices::kShowInFileManager));

    FakeMailer mailer;
    EXPECT_EQ(identifiers(SharingServices::servicesForItems({file("plain.pdf")})),
              (QStringList{SharingServices::kEmail, SharingServices::kCopy, SharingServices::kShowInFileManager}));
    EXPECT_TRUE(SharingServices::servicesForItems({QUrl("https://example.com/a.pdf")}).isEmpty());
    EXPECT_TRUE(SharingServices::servicesForItems({file("missing.pdf")}).isEmpty());
    EXPECT_TRUE(SharingServices::servicesForItems({}).isEmpty());
}

TEST_F(SharingTest, EmailAttachesTheFileWithoutAShell)
{
    FakeMailer mailer;
    const QList<SharingService> services = SharingServices::servicesForItems({file(hostileName)});
    ASSERT_FALSE(services.isEmpty());
    ASSERT_EQ(services.first().identifier, SharingServices::kEmail);
    ASSERT_TRUE(services.first().perform({file(hostileName)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(mailer.log()); }, 10000));
    QFile log(mailer.log());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()), "--attach\n" + dir.filePath(hostileName) + "\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("PWNED")));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("PWNED")));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("PWNED2")));
}

TEST_F(SharingTest, CopyPutsTheFilesOnTheClipboardForFileManagers)
{
    const QList<QUrl> files = {file("plain.pdf"), file(hostileName)};
    for (const SharingService& s : SharingServices::servicesForItems(files)) {
        if (s.identifier == SharingServices::kCopy) {
            ASSERT_TRUE(s.perform(files));
        }
    }
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->urls(), files);
    EXPECT_EQ(data->data("x-special/gnome-copied-files"), "copy\n" + files[0].toEncoded() + "\n" + files[1].toEncoded());
}

TEST_F(SharingTest, PickerPerformsTheChoiceAndReportsEachPickerOnce)
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    const QRect button(20, 10, 40, 24);

    SharingServicePicker chosen({file("plain.pdf")});
    SharingServicePicker dismissed({file("plain.pdf")});
    QSignalSpy chosenSpy(&chosen, &SharingServicePicker::didChooseSharingService);
    QSignalSpy dismissedSpy(&dismissed, &SharingServicePicker::didChooseSharingService);
    chosen.showRelativeToRect(button, &window, Qt::BottomEdge);
    dismissed.showRelativeToRect(button, &window, Qt::BottomEdge);
    ASSERT_NE(chosen.menu(), nullptr);
    ASSERT_NE(dismissed.menu(), nullptr);
    EXPECT_TRUE(chosen.menu()->isVisible());
    EXPECT_GE(chosen.menu()->pos().y(), window.mapToGlobal(button.bottomLeft()).y());

    QApplication::clipboard()->clear();
    QAction* copy = nullptr;
    for (QAction* action : chosen.menu()->actions())
        if (action->text() == "Copy")
            copy = action;
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    chosen.menu()->hide();
    dismissed.menu()->close();
    QTest::qWait(20);

    ASSERT_EQ(chosenSpy.count(), 1);
    EXPECT_EQ(chosenSpy.at(0).at(0).value<SharingServicePicker*>(), &chosen);
    EXPECT_EQ(chosenSpy.at(0).at(1).toString(), SharingServices::kCopy);
    EXPECT_EQ(QApplication::clipboard()->mimeData()->urls(), QList<QUrl>{file("plain.pdf")});
    ASSERT_EQ(dismissedSpy.count(), 1);
    EXPECT_EQ(dismissedSpy.at(0).at(1).toString(), QString());
}

TEST_F(SharingTest, PickerWithNothingToShareReportsAtOnce)
{
    SharingServicePicker picker({QUrl("https://example.com/a.pdf")});
    QSignalSpy spy(&picker, &SharingServicePicker::didChooseSharingService);
    picker.showRelativeToRect(QRect(0, 0, 10, 10), nullptr, Qt::BottomEdge);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toString(), QString());
    EXPECT_EQ(picker.menu(), nullptr);
}

} // namespace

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

#include <memory>

#include "DesktopTestPrinters.h"
#include "PrivateBus.h"
#include "StandInPortal.h"
#include "TestSupport.h"

namespace {

QStringList identifiers(const QList<SharingService>& services)
{
    QStringList ids;
    for (const SharingService& s : services)
        ids.append(s.identifier);
    return ids;
}

// Puts stand-ins for desktop commands alone on PATH: each writes every argument it gets on a
// line of its own into <name>.log beside it. Commands not given are missing.
class FakePrograms {
public:
    explicit FakePrograms(const QStringList& names)
        : m_savedPath(qgetenv("PATH"))
    {
        for (const QString& name : names) {
            QFile script(m_bin.filePath(name));
            script.open(QIODevice::WriteOnly);
            // The log is written under a temporary name and then renamed, so once it exists it is
            // complete. /bin/mv is spelled out because PATH holds nothing but these scripts. Given
            // the arguments --attach and /x/a b.pdf, the log reads "--attach\n/x/a b.pdf\n", so a
            // name split at its space would show as an extra line.
            script.write(QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"%1.tmp\"\n"
                                 "/bin/mv \"%1.tmp\" \"%1\"\n")
                             .arg(log(name))
                             .toUtf8());
            // Closed before use: the text has to be flushed, and starting a program that is still
            // open for writing can fail.
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // PATH is replaced, not extended, so a command really installed on the machine cannot make
        // an entry look available.
        qputenv("PATH", m_bin.path().toUtf8());
    }
    // The destructor's body runs before the members are destroyed, so PATH is restored before the
    // scripts' folder is deleted.
    ~FakePrograms() { qputenv("PATH", m_savedPath); }
    QString log(const QString& name) const { return m_bin.filePath(name + ".log"); }
    // The arguments the command was started with, once it ran.
    QString arguments(const QString& name) const
    {
        // The command runs as a process of its own, so its log may appear after perform() has
        // returned. The placeholder text makes the caller's comparison fail readably when nothing
        // ran within ten seconds.
        if (!QTest::qWaitFor([&] { return QFile::exists(log(name)); }, 10000))
            return "(not run)";
        QFile file(log(name));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

private:
    QTemporaryDir m_bin{zvtest::xattrCapableTempRoot() + "/programs-XXXXXX"};
    QByteArray m_savedPath;
};

// The result points into the caller's list, so it is valid only while that list lives unchanged;
// it is null when the identifier is absent.
const SharingService* find(const QList<SharingService>& services, const QString& identifier)
{
    for (const SharingService& s : services)
        if (s.identifier == identifier)
            return &s;
    return nullptr;
}

// Gives each test a fresh folder with two empty files, one of them with a name full of shell
// syntax.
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
    // Builds the URL without looking at the disk, so it also serves for files that are meant to be
    // missing.
    QUrl file(const QString& name) const { return QUrl::fromLocalFile(dir.filePath(name)); }

    // A name a shell would act on, were one ever involved.
    const QString hostileName = "report $(touch PWNED) `touch PWNED2`; rm -rf x.pdf";
    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/share-XXXXXX"};
};

TEST_F(SharingTest, EveryEntryIsOfferedForLocalFilesAndDisabledWithoutItsService)
{
    zvtest::PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QDBusConnection client = bus.connect("share-entries");
    const QStringList order = {SharingServices::kEmail, SharingServices::kCopy, SharingServices::kShowInFileManager,
                               SharingServices::kOpenWith};
    struct Case {
        const char* what;
        bool portal;
        QStringList programs;
        bool email, show, openWith;
    };
    // Email and open-with need either the commands or the portal. Show-in-file-manager stays
    // disabled with the portal alone, which is why the last row differs from the one above it in
    // that column.
    const Case cases[] = {
        {"nothing on the desktop", false, {}, false, false, false},
        {"only the commands", false, {"xdg-email", "xdg-open"}, true, true, true},
        {"only the portal", true, {}, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Programs and portal live for one turn of the loop, so a case does not inherit the
        // services of the one before it.
        FakePrograms programs(c.programs);
        std::unique_ptr<zvtest::StandInPortal> portal;
        if (c.portal) {
            // The case's text becomes part of the connection name, which keeps it apart from the
            // client's connection on the same bus.
            portal = std::make_unique<zvtest::StandInPortal>(bus.connect(QString("portal-%1").arg(c.what)));
            ASSERT_TRUE(portal->ok);
        }
        const QList<SharingService> services = SharingServices::servicesForItems({file("plain.pdf")}, client);
        EXPECT_EQ(identifiers(services), order);
        // Stops here on a wrong count, because the lines below index four entries.
        ASSERT_EQ(services.size(), 4);
        EXPECT_EQ(services[0].enabled, c.email);
        EXPECT_TRUE(services[1].enabled);
        EXPECT_EQ(services[2].enabled, c.show);
        EXPECT_EQ(services[3].enabled, c.openWith);
    }
    // With a remote URL, a missing file or no items the list is empty, unlike a missing service,
    // which leaves the entry in place but disabled.
    EXPECT_TRUE(SharingServices::servicesForItems({QUrl("https://example.com/a.pdf")}, client).isEmpty());
    EXPECT_TRUE(SharingServices::servicesForItems({file("missing.pdf")}, client).isEmpty());
    EXPECT_TRUE(SharingServices::servicesForItems({}, client).isEmpty());
}

TEST_F(SharingTest, EmailAndOpenWithGoThroughThePortalWithTheFileHandedOver)
{
    zvtest::PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    zvtest::StandInPortal portal(bus.connect("portal"));
    ASSERT_TRUE(portal.ok);
    // The commands are present as well, so this shows that the portal is preferred, not merely
    // that it works.
    FakePrograms programs({"xdg-email", "xdg-open"});
    const QList<SharingService> services =
        SharingServices::servicesForItems({file(hostileName)}, bus.connect("client"));

    ASSERT_TRUE(find(services, SharingServices::kEmail)->perform({file(hostileName)}));
    // The request reaches the portal over the bus, so the event loop has to turn before it is
    // recorded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.requests.size() == 1; }, 10000));
    EXPECT_EQ(portal.requests[0].method, "ComposeEmail");
    EXPECT_EQ(portal.requests[0].files, QStringList{dir.filePath(hostileName)});

    ASSERT_TRUE(find(services, SharingServices::kOpenWith)->perform({file(hostileName)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.requests.size() == 2; }, 10000));
    EXPECT_EQ(portal.requests[1].method, "OpenFile");
    EXPECT_EQ(portal.requests[1].files, QStringList{dir.filePath(hostileName)});
    // With "ask" set, the portal lets the user choose the application instead of opening the
    // default one.
    EXPECT_EQ(portal.requests[1].options.value("ask"), QVariant(true));

    // That something did not happen can only be seen after giving it time; a wrongly started
    // script would leave its log meanwhile.
    QTest::qWait(50);
    EXPECT_FALSE(QFile::exists(programs.log("xdg-email"))) << "the command runs only without a portal";
    EXPECT_FALSE(QFile::exists(programs.log("xdg-open")));
}

TEST_F(SharingTest, WithoutAPortalTheCommandsGetTheFileWithoutAShell)
{
    zvtest::PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    FakePrograms programs({"xdg-email", "xdg-open"});
    const QList<SharingService> services =
        SharingServices::servicesForItems({file(hostileName)}, bus.connect("lonely"));
    ASSERT_TRUE(find(services, SharingServices::kEmail)->perform({file(hostileName)}));
    ASSERT_TRUE(find(services, SharingServices::kOpenWith)->perform({file(hostileName)}));
    // The whole name arrives on one line, so its spaces, quotes and semicolon were passed as a
    // single argument.
    EXPECT_EQ(programs.arguments("xdg-email"), "--attach\n" + dir.filePath(hostileName) + "\n");
    EXPECT_EQ(programs.arguments("xdg-open"), dir.filePath(hostileName) + "\n");
    // A shell's touch would create its file in the command's working directory, so both likely
    // folders are searched.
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
    // The format GNOME's file manager reads: the action on the first line, then one encoded URL a
    // line, with no newline at the end. A space in a name appears here as %20, while the plain
    // text below keeps it as it is.
    EXPECT_EQ(data->data("x-special/gnome-copied-files"),
              "copy\n" + files[0].toEncoded() + "\n" + files[1].toEncoded());
    EXPECT_EQ(data->text(), files[0].toLocalFile() + "\n" + files[1].toLocalFile());
    EXPECT_TRUE(data->hasFormat("text/uri-list"));
}

TEST_F(SharingTest, PickerPerformsTheChoiceAndReportsEachPickerOnce)
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    const QRect button(20, 10, 40, 24);

    // Two pickers take the same steps up to the end, where one gets a choice and the other is
    // closed without any.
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

    // Cleared because the clipboard is shared by the whole process: files left by an earlier test
    // could pass for this copy.
    QApplication::clipboard()->clear();
    // Entries without a service stay in the menu, disabled.
    EXPECT_EQ(chosen.menu()->actions().size(), 4);
    QAction* copy = nullptr;
    for (QAction* action : chosen.menu()->actions())
        if (action->text() == "Copy")
            copy = action;
    ASSERT_NE(copy, nullptr);
    // trigger() runs the action without closing the menu as a click would, so the menu is hidden
    // by hand. That hiding must not count as a dismissal and send a second report.
    copy->trigger();
    chosen.menu()->hide();
    dismissed.menu()->close();
    // Lets deferred work run, so that a late second report would be counted below.
    QTest::qWait(20);

    ASSERT_EQ(chosenSpy.count(), 1);
    EXPECT_EQ(chosenSpy.at(0).at(0).value<SharingServicePicker*>(), &chosen);
    EXPECT_EQ(chosenSpy.at(0).at(1).toString(), SharingServices::kCopy);
    EXPECT_EQ(QApplication::clipboard()->mimeData()->urls(), QList<QUrl>{file("plain.pdf")});
    ASSERT_EQ(dismissedSpy.count(), 1);
    // An empty identifier is how a dismissal is told from a choice.
    EXPECT_EQ(dismissedSpy.at(0).at(1).toString(), QString());
}

TEST_F(SharingTest, PickerWithNothingToShareReportsAtOnce)
{
    SharingServicePicker picker({QUrl("https://example.com/a.pdf")});
    QSignalSpy spy(&picker, &SharingServicePicker::didChooseSharingService);
    picker.showRelativeToRect(QRect(0, 0, 10, 10), nullptr, Qt::BottomEdge);
    // Checked without waiting: the report is sent from within showRelativeToRect(), and no menu is
    // created.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toString(), QString());
    EXPECT_EQ(picker.menu(), nullptr);
}

} // namespace

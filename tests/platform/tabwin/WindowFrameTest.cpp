#include "Recording.h"

#include "foundation/UserDefaults.h"

#include "TestSupport.h"

#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tabwintest;

namespace {

class WindowFrame : public ::testing::Test {
protected:
    void SetUp() override { UserDefaults::standard().setStorageFolder(dir.path()); }
    void TearDown() override
    {
        for (auto& c : made)
            delete c.data();
        drainEvents();
    }
    RecordingController* make()
    {
        auto* c = TabWindowController::create<RecordingController>(log);
        made.append(c);
        return c;
    }

    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/frames-XXXXXX"};
    Log log = std::make_shared<QStringList>();
    QList<QPointer<RecordingController>> made;
};

TEST_F(WindowFrame, AnAutosavedFrameIsTakenByTheNextWindowOfThatName)
{
    RecordingController* first = make();
    first->setWindowFrameAutosaveName("MainFrame");
    first->showWindow();
    first->window()->setGeometry(40, 50, 640, 480);
    const QSize size = first->window()->size();
    ASSERT_TRUE(first->close());

    RecordingController* second = make();
    second->setWindowFrameAutosaveName("MainFrame");
    EXPECT_EQ(second->window()->size(), size);
    EXPECT_EQ(second->windowFrameAutosaveName(), "MainFrame");

    RecordingController* other = make();
    const QSize before = other->window()->size();
    other->setWindowFrameAutosaveName("OtherFrame");
    EXPECT_EQ(other->window()->size(), before);
}

TEST_F(WindowFrame, AMalformedStoredFrameIsIgnored)
{
    UserDefaults::standard().setValue("WindowFrame Broken", QByteArray("\x01\xd9\xd0\xcb garbage", 12));
    RecordingController* controller = make();
    const QSize before = controller->window()->size();
    controller->setWindowFrameAutosaveName("Broken");
    EXPECT_EQ(controller->window()->size(), before);
    UserDefaults::standard().setValue("WindowFrame Broken", "not bytes at all");
    controller->setWindowFrameAutosaveName("Broken");
    EXPECT_EQ(controller->window()->size(), before);
}

} // namespace

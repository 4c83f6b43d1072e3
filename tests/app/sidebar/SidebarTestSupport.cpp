/*
 * Drives a real document tab for the sidebar tests. Setup moves the settings into a fresh
 * temporary folder; a test then copies a fixture there, opens the copy and reaches the sidebar
 * through the shown window. Teardown goes the other way round: tab, pending saves, deferred
 * deletions, and the folder last.
 */
#include "SidebarTestSupport.h"

#include "TestSupport.h"
#include "controls/ZVTableView.h"
#include "document/PDFSavingService.h"
#include "document/ZVDefaults.h"
#include "foundation/UserDefaults.h"
#include "pdfview/ZVPDFView.h"
#include "sidebar/PDFSidebarContainer.h"

#include <QFile>
#include <QTest>

namespace sidebartest {

void SidebarTest::SetUp()
{
    m_dir = std::make_unique<QTemporaryDir>(zvtest::xattrCapableTempRoot() + QStringLiteral("/sidebar-XXXXXX"));
    ASSERT_TRUE(m_dir->isValid());
    UserDefaults::standard().setStorageFolder(m_dir->filePath(QStringLiteral("settings")));
    ZVDefaults::registerDefaults();
    // Tabs that go save their changed documents, as in the program.
    PDFSavingService::shared();
}

void SidebarTest::TearDown()
{
    if (contents) {
        contents->destroy(nullptr);
        contents.reset();
    }
    // A changed document is saved as its tab goes: its folder must outlive the save.
    EXPECT_TRUE(QTest::qWaitFor([] { return PDFSavingService::shared().numberOfTasks() == 0; }, 30000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_dir.reset();
}

QString SidebarTest::copyOf(const QString& source, const QString& name)
{
    const QString path = m_dir->filePath(name);
    EXPECT_FALSE(zvtest::copyFixture(source, path).isEmpty()) << qPrintable(source);
    // Owner write is added to whatever permissions the copy has, so that a read-only copy can
    // still be changed and saved.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    return path;
}

PDFContents* SidebarTest::openTab(const QString& path, int tab)
{
    contents = std::make_unique<PDFContents>(QUrl::fromLocalFile(path));
    QWidget* view = contents->view();
    view->resize(1200, 900);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
    // The document arrives while events run, so the sidebar tab is chosen only once the view has
    // it, or after 20 seconds with a failure recorded.
    EXPECT_TRUE(QTest::qWaitFor([&] { return contents->primaryPDFView()->document() != nullptr; }, 20000));
    contents->chooseSidebarTab(tab);
    EXPECT_NE(sidebar(), nullptr);
    return contents.get();
}

PDFSidebarController* SidebarTest::sidebar() const
{
    // Null before openTab() and when the view holds no container, which is what openTab() checks
    // for.
    auto* container = contents ? contents->view()->findChild<PDFSidebarContainer*>() : nullptr;
    return container ? container->controller() : nullptr;
}

ZVDocument* SidebarTest::document() const
{
    return contents->primaryPDFView()->zvDocument().get();
}

void SidebarTest::clickRow(ZVTableView* table, int row)
{
    const QModelIndex index = table->rowIndex(row);
    table->scrollTo(index);
    QCoreApplication::processEvents();
    // The rectangle is in viewport coordinates and changes with scrolling, so it is read after the
    // scroll has been processed.
    const QRect rect = table->visualRect(index);
    ASSERT_TRUE(rect.isValid());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace sidebartest

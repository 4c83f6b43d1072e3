/*
 * Runs the start tab in real windows against a recent-documents list that the tests write
 * themselves as XBEL, the desktop's bookmark format. Opening a tab reads that list, drops files
 * that do not exist and starts a thumbnail for each one left; the tests wait for these in the
 * event loop and then look at the grid, the cache folder and the window's tabs. The renderer and
 * its time limit are static and can be replaced, which lets tests count drawings or hold one back.
 * Setup and teardown therefore reset both, along with the list file.
 */
#include "ShellTestSupport.h"

#include "TestSupport.h"

#include "desktop/RecentDocuments.h"
#include "desktop/ThumbnailCache.h"
#include "shell/CompressContents.h"
#include "shell/NewTabContents.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "shell/RecentCollectionViewItem.h"
#include "shell/RecentThumbnails.h"
#include "tabwin/TabStripModel.h"
#include "theme/ZVThemeProvider.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace shelltest;

namespace {

// One entry of the desktop's recently-used list, as GLib writes it for this program.
QByteArray entry(const QString& path, const QString& time)
{
    // The list stores file addresses percent-encoded, so a space in a path becomes %20.
    const QByteArray href = QUrl::fromLocalFile(path).toEncoded();
    // One time serves as added, modified and visited, so the order of entries does not depend on
    // which of them is read.
    const QByteArray stamp = time.toUtf8();
    return "  <bookmark href=\"" + href + "\" added=\"" + stamp + "\" modified=\"" + stamp + "\" visited=\"" + stamp
           + "\">\n"
             "    <info>\n"
             "      <metadata owner=\"http://freedesktop.org\">\n"
             "        <mime:mime-type type=\"application/pdf\"/>\n"
             "        <bookmark:applications>\n"
             "          <bookmark:application name=\"Zelvado\" exec=\"&apos;zelvado %u&apos;\" modified=\""
           + stamp
           + "\" count=\"1\"/>\n"
             "        </bookmark:applications>\n"
             "      </metadata>\n"
             "    </info>\n"
             "  </bookmark>\n";
}

// An entry of another program, which clearing must leave alone.
const char kForeignEntry[] =
    R"(  <bookmark href="file:///elsewhere/photo.png" added="2024-01-02T10:00:00Z" modified="2024-01-02T10:00:00Z" visited="2024-01-02T10:00:00Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="image/png"/>
        <bookmark:applications>
          <bookmark:application name="Image Viewer" exec="&apos;eog %u&apos;" modified="2024-01-02T10:00:00Z" count="3"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
)";

class StartTabTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Must follow the base setup, which creates the folder. With the cache inside it, each
        // test starts without thumbnails and leaves none behind.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(folder() + "/cache"));
        QFile::remove(RecentDocuments::shared().filePath());
        // Renderer and limit are static, so a replacement would otherwise carry over into the next
        // test.
        RecentThumbnails::setRenderer(&RecentThumbnails::renderFirstPage);
        RecentThumbnails::setTimeLimit(RecentThumbnails::kDefaultTimeLimit);
    }

    void TearDown() override
    {
        // The base teardown closes the windows first, so no start tab is open when the list and
        // the renderer are reset.
        ShellTest::TearDown();
        QFile::remove(RecentDocuments::shared().filePath());
        RecentThumbnails::setRenderer(&RecentThumbnails::renderFirstPage);
        RecentThumbnails::setTimeLimit(RecentThumbnails::kDefaultTimeLimit);
    }

    // Writes the recent list with these files, the first the most recent, and another program's entry.
    void writeRecentList(const QStringList& paths)
    {
        QByteArray xbel = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<xbel version=\"1.0\"\n"
                          "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
                          "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n";
        xbel += kForeignEntry;
        const QDateTime newest = QDateTime::currentDateTimeUtc();
        // Each entry is a minute older than the one before: with three files the last is stamped
        // 120 seconds before the first.
        for (int i = 0; i < paths.size(); ++i)
            xbel += entry(paths[i], newest.addSecs(-60 * i).toString(Qt::ISODateWithMs));
        xbel += "</xbel>\n";
        const QString listPath = RecentDocuments::shared().filePath();
        // The list's folder may not exist yet, and opening a file for writing does not create it.
        QDir().mkpath(QFileInfo(listPath).absolutePath());
        QFile list(listPath);
        // A fatal failure here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        list.write(xbel);
    }

    // Has a PDF header, but its catalog refers to an object 9 that is not there, so no page can be
    // drawn from it.
    QString damagedFile(const QString& name)
    {
        const QString path = folder() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 9 0 R >>\nthis is no PDF at all\n%%EOF\n");
        return path;
    }

    // The file exists and is listed like any other, but the tests expect drawing it to fail.
    QString encryptedFile(const QString& name)
    {
        const QString path = folder() + "/" + name;
        EXPECT_FALSE(zvtest::copyFixture("encrypted.pdf", path).isEmpty());
        return path;
    }

    // A window whose only tab is a new start tab, with every thumbnail drawn.
    NewTabContents* startTab(PDFWindowController** windowOut = nullptr)
    {
        // Returns without waiting, so thumbnails may still be pending; a test that needs them
        // calls waitForThumbnails.
        PDFWindowController* window = newWindow();
        // The cast is unchecked and relies on a blank tab of this window being a start tab.
        auto* tab = static_cast<NewTabContents*>(window->createBlankTabContents());
        window->tabStripModel()->appendTabContents(tab, true);
        if (windowOut)
            *windowOut = window;
        return tab;
    }

    static bool waitForThumbnails(NewTabContents* tab)
    {
        // qWaitFor keeps the event loop running, which lets finished thumbnails reach the tab. It
        // gives false if some are still pending after 30 seconds.
        return QTest::qWaitFor([tab] { return tab->pendingThumbnailCount() == 0; }, 30000);
    }

    static QStringList titles(const NewTabContents* tab)
    {
        QStringList result;
        for (const RecentItem& item : tab->recentItems())
            result << item.title;
        return result;
    }

    static QString thumbnailText(const QString& pngPath, const QString& key)
    {
        // Reads a text entry stored inside the PNG; a file that cannot be read gives an empty
        // string.
        QImageReader reader(pngPath);
        return reader.read().text(key);
    }
};

TEST_F(StartTabTest, TheGridShowsTheRecentPDFsThatExistAndOpensOneInPlace)
{
    const QString good = pdfFile("good.pdf");
    const QString damaged = damagedFile("damaged.pdf");
    const QString encrypted = encryptedFile("locked.pdf");
    // The second path is listed but was never created, so three of the four entries should appear,
    // in the order of the list.
    writeRecentList({good, folder() + "/missing.pdf", damaged, encrypted});

    PDFWindowController* window = nullptr;
    NewTabContents* tab = startTab(&window);
    EXPECT_EQ(tab->shownContents(), tab->recentsView());
    EXPECT_TRUE(tab->clearButton()->isEnabled());
    EXPECT_EQ(titles(tab), QStringList({"good", "damaged", "locked"}));
    EXPECT_EQ(tab->recentsCollectionView()->count(), 3);

    // Items may change until nothing is pending, so they are looked at only after this.
    ASSERT_TRUE(waitForThumbnails(tab));
    const QList<RecentItem>& items = tab->recentItems();
    for (const RecentItem& item : items)
        EXPECT_TRUE(item.thumbFinished) << qPrintable(item.title);
    // Page 1 of the good file, in the page's shape; the others keep the generic page.
    EXPECT_FALSE(items[0].thumb.isNull());
    // Only the longer side is limited, since a page keeps its proportions.
    EXPECT_LE(qMax(items[0].thumb.width(), items[0].thumb.height()),
              ThumbnailCache::pixelSize(ThumbnailCache::Size::large));
    EXPECT_TRUE(items[1].thumb.isNull());
    EXPECT_TRUE(items[2].thumb.isNull());
    const ThumbnailCache cache;
    // Failures are remembered in the cache, which is a separate matter from the item having no
    // picture.
    EXPECT_TRUE(cache.hasFailed(damaged));
    EXPECT_TRUE(cache.hasFailed(encrypted));
    // Every cell has an icon, including the two whose own thumbnail is null.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(tab->recentsCollectionView()->item(i)->data(Qt::DecorationRole).value<QPixmap>().isNull());

    // A click on the good file's cell puts the document where the start tab was.
    QListWidget* grid = tab->recentsCollectionView();
    // The rectangle is in the viewport's coordinates, so the click below goes to the viewport and
    // not to the list widget.
    const QRect cell = grid->visualItemRect(grid->item(0));
    ASSERT_FALSE(cell.isEmpty());
    // A QPointer becomes null when its object is destroyed, so it can tell later whether the start
    // tab was really deleted.
    QPointer<NewTabContents> startTabGone = tab;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // Replacing the tab may be finished only in the event loop, so the window is checked after
    // this.
    drainEvents();
    ASSERT_EQ(window->tabStripModel()->count(), 1);
    auto* document = qobject_cast<PDFContents*>(window->tabStripModel()->getSelectedTabContents());
    ASSERT_TRUE(document);
    EXPECT_EQ(QUrl(document->url()).toLocalFile(), good);
    EXPECT_TRUE(startTabGone.isNull());
}

TEST_F(StartTabTest, AFileAlreadyOpenIsSelectedThereAndTheStartTabStays)
{
    const QString good = pdfFile("good.pdf");
    writeRecentList({good});
    PDFWindowController* other = newWindow();
    // The file is open in another window before the start tab exists.
    other->openPDFDocumentWithURL(QUrl::fromLocalFile(good), true, true);
    PDFWindowController* window = nullptr;
    NewTabContents* tab = startTab(&window);
    ASSERT_EQ(tab->recentItems().size(), 1);

    // Opening has to find the existing tab: no second one is added to the other window, and that
    // window comes to the front while the start tab stays selected in its own.
    tab->openRecentItemAt(0);
    drainEvents();
    EXPECT_EQ(window->tabStripModel()->getSelectedTabContents(), tab);
    EXPECT_EQ(other->tabStripModel()->count(), 1);
    EXPECT_EQ(PDFWindowController::main(), other);
}

TEST_F(StartTabTest, AnEmptyListShowsTheDropHintAndNoGrid)
{
    // Setup removed the list file, so the tab finds nothing to show.
    NewTabContents* tab = startTab();
    EXPECT_EQ(tab->shownContents(), tab->dragAndDropView());
    EXPECT_TRUE(tab->recentsView()->isHidden());
    EXPECT_FALSE(tab->clearButton()->isEnabled());
    EXPECT_TRUE(tab->recentItems().isEmpty());
    EXPECT_EQ(tab->dragAndDropView()->accessibleName(), "Drop PDF here");
    EXPECT_TRUE(tab->view()->findChild<QLabel*>("recentLabel")->isHidden());
}

TEST_F(StartTabTest, ClearingEmptiesOurEntriesOfTheListFileAndShowsTheDropHint)
{
    writeRecentList({pdfFile("a.pdf"), pdfFile("b.pdf")});
    NewTabContents* tab = startTab();
    ASSERT_EQ(tab->recentItems().size(), 2);
    // Taken before the click, as the position from which the slide to the left is measured.
    const int startX = tab->recentsView()->x();

    QTest::mouseClick(tab->clearButton(), Qt::LeftButton);
    // The grid slides out to the left, then the hint takes its place.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tab->recentsView()->x() < startX; }, 5000));
    // The hint appears only after the slide has ended, so the checks that follow must wait for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->shownContents() == tab->dragAndDropView(); }, 5000));
    EXPECT_FALSE(tab->clearButton()->isEnabled());
    EXPECT_TRUE(tab->recentItems().isEmpty());

    EXPECT_TRUE(RecentDocuments::shared().recentDocumentURLs().isEmpty());
    // The raw file is read as well, because an empty answer from RecentDocuments alone would not
    // show whether the other program's entry survived.
    QFile list(RecentDocuments::shared().filePath());
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QByteArray text = list.readAll();
    EXPECT_FALSE(text.contains("a.pdf")) << text.constData();
    EXPECT_FALSE(text.contains("b.pdf")) << text.constData();
    EXPECT_TRUE(text.contains("file:///elsewhere/photo.png")) << "another program's entry stays";

    // A later start tab starts with the hint too.
    NewTabContents* later = startTab();
    EXPECT_EQ(later->shownContents(), later->dragAndDropView());
}

TEST_F(StartTabTest, ThumbnailsAreReusedFromTheDesktopCacheUntilTheFileChanges)
{
    const QString good = pdfFile("good.pdf");
    writeRecentList({good});
    // Atomic because the renderer runs on another thread than the test.
    std::atomic<int> draws{0};
    // Counts each drawing and leaves the work to the real renderer, so the cache receives a
    // genuine picture.
    RecentThumbnails::setRenderer([&draws](const QString& path, const QSize& size) {
        ++draws;
        return RecentThumbnails::renderFirstPage(path, size);
    });

    NewTabContents* first = startTab();
    ASSERT_TRUE(waitForThumbnails(first));
    EXPECT_EQ(draws.load(), 1);
    const ThumbnailCache cache;
    const QString png = cache.thumbnailPath(good, ThumbnailCache::Size::large);
    ASSERT_TRUE(QFile::exists(png));
    EXPECT_TRUE(png.startsWith(folder() + "/cache/thumbnails/large/")) << qPrintable(png);
    EXPECT_EQ(thumbnailText(png, "Thumb::URI"), QString::fromUtf8(ThumbnailCache::fileURI(good)));
    // The PNG carries the PDF's modification time in whole seconds; comparing it with the file
    // tells whether the picture is still current.
    EXPECT_EQ(thumbnailText(png, "Thumb::MTime").toLongLong(), QFileInfo(good).lastModified().toSecsSinceEpoch());
    // Nobody but the owner may read the picture, as it shows a page of a private document.
    EXPECT_EQ(QFile(png).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // Marked as written long ago, so a rewrite would show.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-2);
    {
        // The time can be set only through an open file; the inner scope closes it before the next
        // tab reads the cache.
        QFile stamp(png);
        ASSERT_TRUE(stamp.open(QIODevice::ReadWrite));
        ASSERT_TRUE(stamp.setFileTime(old, QFileDevice::FileModificationTime));
    }

    // A second start: the cached picture, nothing drawn, the cache file untouched.
    NewTabContents* second = startTab();
    ASSERT_TRUE(waitForThumbnails(second));
    // Still 1: the second tab got its picture without a drawing. The file time below rules out a
    // rewrite with the same contents.
    EXPECT_EQ(draws.load(), 1);
    EXPECT_FALSE(second->recentItems()[0].thumb.isNull());
    EXPECT_EQ(QFileInfo(png).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());

    // The PDF changes: drawn again and stored with the new time.
    const QDateTime changed = QDateTime::currentDateTimeUtc().addSecs(90);
    {
        QFile pdf(good);
        ASSERT_TRUE(pdf.open(QIODevice::ReadWrite));
        ASSERT_TRUE(pdf.setFileTime(changed, QFileDevice::FileModificationTime));
    }
    NewTabContents* third = startTab();
    ASSERT_TRUE(waitForThumbnails(third));
    // The first and the third tab each caused one drawing.
    EXPECT_EQ(draws.load(), 2);
    EXPECT_EQ(thumbnailText(png, "Thumb::MTime").toLongLong(), changed.toSecsSinceEpoch());
}

TEST_F(StartTabTest, ASlowThumbnailShowsTheGenericPageAndNeverHoldsUpTheTab)
{
    const QString slow = pdfFile("slow.pdf");
    writeRecentList({slow});
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<bool> finished{false};
    // Blocks until the test sets release, which stands for a file that takes very long to draw.
    RecentThumbnails::setRenderer([&](const QString& path, const QSize& size) {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
        QImage image = RecentThumbnails::renderFirstPage(path, size);
        finished = true;
        return image;
    });
    // Must be set before the tab is made, so that it applies to the drawing the tab starts.
    RecentThumbnails::setTimeLimit(50);

    NewTabContents* tab = startTab();
    // The tab is back although the renderer cannot have finished, so making it does not wait for
    // the picture.
    EXPECT_EQ(tab->pendingThumbnailCount(), 1);
    // Succeeds while the renderer is still held, so it is the time limit that ends the wait. The
    // item then counts as finished without a picture.
    ASSERT_TRUE(waitForThumbnails(tab));
    ASSERT_EQ(tab->recentItems().size(), 1);
    EXPECT_TRUE(tab->recentItems()[0].thumbFinished);
    EXPECT_TRUE(tab->recentItems()[0].thumb.isNull());

    {
        // Changed under the lock, so the renderer cannot miss the wake-up between testing the flag
        // and going to sleep.
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    // The renderer uses the mutex and flags of this function by reference, so the test has to
    // outlast it. The flag is set just before the picture is returned; the cached file awaited
    // next shows that it was handed over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.load(); }, 30000));
    // The late picture is kept for the next start; this tab keeps its generic page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ThumbnailCache().thumbnail(slow, ThumbnailCache::Size::large).isNull(); },
                                30000));
    // Delivers a late result if one is queued, so the check below would notice a tab that took it.
    drainEvents();
    EXPECT_TRUE(tab->recentItems()[0].thumb.isNull());
}

TEST_F(StartTabTest, TheButtonsOpenInPlaceOfTheStartTab)
{
    ScriptedPanels panels;
    // Pairs a button with a test of the tab that should stand in its place. An opened file is told
    // from a new document by its address: the first has the chosen path, the second has none.
    struct Case {
        const char* name;
        std::function<ZVDualButton*(NewTabContents*)> button;
        std::function<bool(TabContents*)> replacedBy;
    };
    const QString chosen = pdfFile("chosen.pdf");
    const std::vector<Case> cases = {
        {"open", [](NewTabContents* t) { return t->openButton(); },
         [&](TabContents* c) { return qobject_cast<PDFContents*>(c) && QUrl(c->url()).toLocalFile() == chosen; }},
        {"new", [](NewTabContents* t) { return t->newButton(); },
         [](TabContents* c) { return qobject_cast<PDFContents*>(c) && c->url().isNull(); }},
        {"compress", [](NewTabContents* t) { return t->compressButton(); },
         [](TabContents* c) { return qobject_cast<CompressContents*>(c) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned and not appended, so an answer the previous case did not use is dropped.
        panels.answers = {QUrl::fromLocalFile(chosen)};
        PDFWindowController* window = nullptr;
        NewTabContents* tab = startTab(&window);
        ZVDualButton* button = c.button(tab);
        EXPECT_TRUE(button->isEnabled());
        EXPECT_FALSE(button->accessibleName().isEmpty());
        QTest::mouseClick(button, Qt::LeftButton);
        drainEvents();
        // Still a single tab, so the new contents replaced the start tab and were not added beside
        // it.
        ASSERT_EQ(window->tabStripModel()->count(), 1);
        EXPECT_TRUE(c.replacedBy(window->tabStripModel()->getSelectedTabContents()));
        // Each case starts with a window of its own, so this one is closed first.
        window->close();
        drainEvents();
    }

    // No merging or converting stands behind these two.
    NewTabContents* tab = startTab();
    EXPECT_FALSE(tab->mergeButton()->isEnabled());
    EXPECT_FALSE(tab->convertButton()->isEnabled());

    // Outside a window the buttons do nothing.
    NewTabContents loose;
    // Removes the requests of the cases above, so any that is found below comes from the loose
    // tab.
    panels.openRequests.clear();
    loose.onOpen();
    loose.onCompress();
    loose.onNew();
    EXPECT_TRUE(panels.openRequests.empty());
}

TEST_F(StartTabTest, AFileDroppedOnTheWindowReplacesTheStartTab)
{
    PDFWindowController* window = nullptr;
    // Only the window matters here; the tab is expected to be replaced by the drop.
    startTab(&window);
    window->userDropFileWithURL(pdfURL("dropped.pdf"));
    drainEvents();
    ASSERT_EQ(window->tabStripModel()->count(), 1);
    EXPECT_EQ(window->tabStripModel()->getSelectedTabContents()->title(), "dropped");
}

TEST_F(StartTabTest, TheDropHintDrawsItsCirclesInTheThemesShade)
{
    struct Case {
        ZVTheme* theme;
        int low;
        int high;
    };
    // The theme is shared by the whole program and is put back at the end. The checks in the loop
    // are not fatal, so a failure still reaches that line.
    ZVTheme* before = ZVThemeProvider::current();
    // The smallest circle is white 0.85 (light themes) or 0.15 (night) at 0.9 over the view.
    for (const Case& c : {Case{ZVThemeProvider::blue(), 200, 235}, Case{ZVThemeProvider::night(), 20, 70}}) {
        ZVThemeProvider::setCurrent(c.theme);
        NewTabDropFileArea hint;
        hint.resize(800, 600);
        const QImage image = hint.grab().toImage();
        // Eighty pixels left of the middle lies within the smallest circle.
        const QColor centreLeft = image.pixelColor(image.width() / 2 - 80, image.height() / 2);
        // For the light theme 0.85 x 255 x 0.9 is about 195, and the view beneath adds at most
        // 25.5, which gives up to about 221. For the night theme the same sum gives about 34 to
        // 60. The two ranges are far apart, so a circle in the other theme's shade fails.
        EXPECT_GE(centreLeft.red(), c.low);
        EXPECT_LE(centreLeft.red(), c.high);
    }
    ZVThemeProvider::setCurrent(before);
}

} // namespace

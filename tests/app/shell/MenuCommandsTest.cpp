/*
 * Drives the menu bar of a real window and checks that the items are enabled, checked, worded and
 * run as the selected tab, its document and the focused widget require. A shared fixture opens a
 * window on a start tab, finds items by the command name and tag they carry, and sends them
 * through the window's validation before triggering them, as an opening menu would. The tests then
 * read the result from the document view, the tab strip, the notification log, the recorded
 * workspace or panel requests, or the file on disk. Validation has to come first because it also
 * refreshes an item's text, check mark and enabled state. The theme, the user defaults and the
 * clipboard are shared beyond one window, so tests set what they depend on and the fixture puts
 * the theme back.
 */
#include "ShellTestSupport.h"
#include "TestSupport.h"

#include "controls/ZVControlsNotifications.h"
#include "document/PDFSavingService.h"
#include "document/ZVDocument.h"
#include "document/ZVPage.h"
#include "engine/PDFToolMode.h"
#include "annotations/ZVAnnotationClasses.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfview/ZVAnnotationEditor.h"
#include "pdfview/ZVPDFView.h"
#include "pdfview/ZVLastPositionRecord.h"
#include "pdfview/ZVPDFViewNotifications.h"
#include "pickers/ZVThemePicker.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "shell/ZVMenuItem.h"
#include "shell/ZVWorkspace.h"
#include "support/ZVXAttr.h"
#include "tabwin/TabStripModel.h"
#include "theme/ZVTheme.h"
#include "theme/ZVThemeProvider.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHash>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace shelltest;

namespace {

// Stands in for the shared workspace as long as it lives: requests to open or reveal URLs are
// noted and reported as done, so no outside program starts. Instances have to be destroyed in the
// reverse order of their creation, since each puts back the one it replaced.
class RecordingWorkspace : public ZVWorkspace {
public:
    // Publishes itself while its members are being initialized. The two lists are declared before
    // m_previous, so they already exist when the pointer becomes visible to other code; moving
    // m_previous above them would change that.
    RecordingWorkspace()
        : m_previous(ZVWorkspace::setShared(this))
    {
    }
    ~RecordingWorkspace() override { ZVWorkspace::setShared(m_previous); }
    bool openURL(const QUrl& url) override
    {
        opened << url;
        return true;
    }
    bool activateFileViewerSelectingURLs(const QList<QUrl>& urls) override
    {
        // Appends the URLs one by one, so several calls end up in one flat list in call order.
        revealed << urls;
        return true;
    }
    QList<QUrl> opened;
    QList<QUrl> revealed;

private:
    ZVWorkspace* m_previous;
};

// Gives each test a window with a start tab as its first tab, and the means to find, judge and run
// its menu items by command name.
class MenuCommandsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        window = newWindow();
        window->openNewTab();
        // The current theme belongs to the process, not to the window, and several tests change it
        // through the menu. It is remembered here so that the next test starts from the same one.
        m_theme = ZVThemeProvider::current();
    }
    void TearDown() override
    {
        // Runs before the base class tears down, so the theme is put back while what ShellTest set
        // up still exists.
        ZVThemeProvider::setCurrent(m_theme);
        ShellTest::TearDown();
    }

    // Every item of the menu bar, nested menus included.
    QList<QAction*> items() const
    {
        QList<QAction*> all;
        // A std::function can call itself through the captured reference, which is what lets the
        // walk go down any depth of nesting. An entry that opens a submenu is entered but not
        // listed itself, and separators are skipped, so the result holds just the items that can
        // be chosen.
        std::function<void(QMenu*)> walk = [&](QMenu* menu) {
            for (QAction* a : menu->actions()) {
                if (a->menu())
                    walk(a->menu());
                else if (!a->isSeparator())
                    all << a;
            }
        };
        // Every entry of the bar must carry a menu: its pointer is used without a check. Items
        // come out in the order the menus show them, which the tag comparisons rely on.
        for (QAction* top : window->window()->menuBar()->actions())
            walk(top->menu());
        return all;
    }
    QList<QAction*> itemsFor(const QString& action) const
    {
        // Items of a group, such as the themes or the tools, share one command name and differ by
        // tag, so several may be found. An unknown name gives an empty list.
        QList<QAction*> found;
        for (QAction* a : items())
            if (PDFWindowController::menuItemAction(a) == action)
                found << a;
        return found;
    }
    QAction* item(const QString& action, int tag = 0) const
    {
        // The first item with the tag wins. A missing one records a failure and gives null, so
        // callers that use the pointer straight away do so for items that must exist.
        for (QAction* a : itemsFor(action))
            if (ZVSenderTag(a) == tag)
                return a;
        ADD_FAILURE() << "no item " << action.toStdString() << " tag " << tag;
        return nullptr;
    }
    // Chooses the item as a user does: its menu judges it as it opens, then the click.
    void choose(const QString& action, int tag = 0)
    {
        QAction* a = item(action, tag);
        ASSERT_TRUE(a);
        // A disabled QAction ignores trigger(), so validating first makes the click count or not
        // according to the present state rather than the one left by an earlier check.
        window->validateMenuItem(a);
        a->trigger();
    }
    // The item as its menu shows it now.
    bool enabled(const QString& action, int tag = 0)
    {
        QAction* a = item(action, tag);
        // Validation also rewrites the item's text and check mark, so a test that wants to read
        // those calls this first and then looks at the action.
        return a && window->validateMenuItem(a);
    }

    PDFContents* openDocument(const QString& name)
    {
        PDFContents* contents = window->openPDFDocumentWithURL(pdfURL(name), true, true);
        drainEvents();
        // The helper returns a value, and GoogleTest's ASSERT macros need a void function, so a
        // failed opening is recorded here but does not stop the caller.
        EXPECT_TRUE(contents && contents->selectedPDFView() && contents->selectedPDFView()->zvDocument());
        return contents;
    }

    QString bigFile(const QString& name, int pages)
    {
        // Objects are numbered from 1 by their place in the vector: the catalog is 1 and refers to
        // the page tree as 2, so page i is object i + 3. Two pages give the kids "3 0 R 4 0 R ".
        // Putting another object in between would break these references.
        std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
        QByteArray kids;
        for (int i = 0; i < pages; ++i)
            kids += QByteArray::number(i + 3) + " 0 R ";
        objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
        for (int i = 0; i < pages; ++i)
            objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
        const QString path = folder() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is flushed and closed by its destructor as the function returns, so the path
        // handed back names a complete document.
        file.write(zvtest::assemblePDF(objects));
        return path;
    }

    PDFWindowController* window = nullptr;

private:
    ZVTheme* m_theme = nullptr;
};

} // namespace

TEST_F(MenuCommandsTest, EveryItemHasAClearNameAndACommandTheWindowKnows)
{
    const QList<QAction*> all = items();
    // Guards the loops below: with an empty or badly shortened walk they would pass without having
    // checked much.
    ASSERT_GT(all.size(), 60);
    // Every item runs a command of the table, which says how it runs and when it can.
    for (QAction* a : all) {
        const QString action = PDFWindowController::menuItemAction(a);
        SCOPED_TRACE(action.toStdString());
        EXPECT_FALSE(a->text().remove(u'&').trimmed().isEmpty());
        EXPECT_TRUE(action.endsWith(u':'));
        const PDFWindowController::Command* command = PDFWindowController::command(action);
        // Has to stop the test, because the next two lines go through the pointer.
        ASSERT_TRUE(command);
        EXPECT_TRUE(command->perform);
        EXPECT_TRUE(command->validate);
    }
    // And every command of the table has an item.
    ASSERT_GE(PDFWindowController::commands().size(), 47u);
    for (const PDFWindowController::Command& command : PDFWindowController::commands()) {
        SCOPED_TRACE(command.name.toStdString());
        EXPECT_FALSE(itemsFor(command.name).isEmpty());
    }
    // A key shared by two items would fire neither.
    QHash<QKeySequence, QString> owners;
    for (QAction* a : all) {
        // An item may have several shortcuts or none, and each one is entered with its command.
        // The failure text can then name both claimants of a key.
        for (const QKeySequence& key : a->shortcuts()) {
            SCOPED_TRACE(key.toString().toStdString());
            EXPECT_FALSE(owners.contains(key))
                << owners.value(key).toStdString() << " and " << PDFWindowController::menuItemAction(a).toStdString();
            owners.insert(key, PDFWindowController::menuItemAction(a));
        }
    }
    // For these keys it is enough that some item owns them; the table further down also ties its
    // keys to a command.
    for (const char* key :
         {"Ctrl+O",       "Ctrl+S",    "Ctrl+Shift+S", "Ctrl+P", "Ctrl+W",    "Ctrl+Shift+W", "Ctrl+Q",   "Ctrl+Z",
          "Ctrl+Shift+Z", "Ctrl+Y",    "Ctrl+F",       "Ctrl++", "Ctrl+-",    "Ctrl+0",       "Home",     "End",
          "Alt+Left",     "Alt+Right", "Ctrl+G",       "F9",     "Ctrl+PgUp", "Ctrl+PgDown",  "Ctrl+Tab", "Ctrl+D"})
        EXPECT_TRUE(owners.contains(QKeySequence(QString::fromLatin1(key)))) << key;
    // The keys a menu shows for the tools, the fits, turning pages, the window's areas and the
    // preferences.
    const std::pair<const char*, const char*> shown[] = {
        {"Alt+1", "PDF_onChangeToolMode:"},   {"Alt+2", "PDF_onChangeToolMode:"},
        {"Alt+0", "PDF_onChangeToolMode:"},   {"Ctrl+1", "PDF_onZoomFitPage:"},
        {"Ctrl+2", "PDF_onZoomFitWidth:"},    {"Ctrl+Up", "PDF_onGoToPreviousPage:"},
        {"Ctrl+Down", "PDF_onGoToNextPage:"}, {"F6", "focusNextArea:"},
        {"Shift+F6", "focusPreviousArea:"},   {"Ctrl+,", "onShowPrefWindow:"}};
    // value() gives an empty string for a key nobody owns, so a missing shortcut fails here as
    // well as one that went to another command.
    for (const auto& [key, action] : shown)
        EXPECT_EQ(owners.value(QKeySequence(QString::fromLatin1(key))), QString::fromLatin1(action)) << key;
    for (QAction* a : itemsFor("PDF_onChangeToolMode:"))
        EXPECT_EQ(a->shortcuts().size(), 1) << "every tool has its key: " << a->text().toStdString();

    // The groups carry their enumerations' values as tags.
    auto tags = [&](const QString& action) {
        QList<int> found;
        for (QAction* a : itemsFor(action))
            found << ZVSenderTag(a);
        return found;
    };
    // The lists are compared in order, so this pins the order of the items in the menu along with
    // their tags. The tool values have gaps, for instance between 105 and 110, and a tag inside a
    // gap must not be taken for a tool.
    EXPECT_EQ(tags("PDF_onChangeSplitMode:"), QList<int>({0, 1, 2}));
    EXPECT_EQ(tags("PDF_onChangeSidebarMode:"), QList<int>({0, 1, 2, 3}));
    EXPECT_EQ(tags("onChangeTheme:"), QList<int>({0, 1, 2, 3, 4}));
    EXPECT_EQ(tags("PDF_onChangeToolMode:"), QList<int>({0, 101, 102, 103, 104, 105, 110, 111, 112, 120}));
    EXPECT_EQ(tags("PDF_onChangeDisplayMode:"), QList<int>({0, 1}));
}

// Alt and a letter reach every menu, and a letter then every item of it: one letter each.
TEST_F(MenuCommandsTest, EveryMenuAndItemHasItsOwnAccessLetter)
{
    openDocument("a.pdf");
    // Some texts depend on the state, such as Show and Hide for the sidebar. Validating everything
    // first means the letters are taken from the texts a reader would see with this document open.
    window->validateMenuItems();
    const auto accessLetter = [](const QString& text) {
        // A doubled ampersand stands for a literal one and marks no letter. It is replaced by two
        // other characters so that positions stay the same as in the original text: in "A && &B"
        // the search finds 5, and the letter is then read at 6, giving 'b'.
        const qsizetype at = QString(text).replace(QStringLiteral("&&"), QStringLiteral("__")).indexOf(u'&');
        // A text without a marker, or with one at its very end, gives a null character, which the
        // caller reports as a missing letter.
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
    };
    std::function<void(const QList<QAction*>&, const QString&)> check = [&](const QList<QAction*>& actions,
                                                                            const QString& path) {
        // The map is new for each menu, because letters need to differ just among entries shown
        // together. A submenu's title takes a letter in its parent menu, and its contents then
        // start afresh.
        QHash<QChar, QString> taken;
        for (QAction* a : actions) {
            if (a->isSeparator())
                continue;
            const QString where = path + " > " + a->text();
            const QChar letter = accessLetter(a->text());
            EXPECT_FALSE(letter.isNull()) << "no access letter: " << where.toStdString();
            if (!letter.isNull()) {
                EXPECT_FALSE(taken.contains(letter))
                    << "'" << QString(letter).toStdString() << "' taken twice: " << taken.value(letter).toStdString()
                    << " and " << where.toStdString();
                taken.insert(letter, where);
            }
            if (a->menu())
                check(a->menu()->actions(), where);
        }
    };
    check(window->window()->menuBar()->actions(), QStringLiteral("menu bar"));
}

TEST_F(MenuCommandsTest, DocumentCommandsAreEnabledOnlyForADocumentTabOutOfPagesEditing)
{
    // The feedback item is off without a web address, and the expectation below is that items
    // outside the document commands stay on in every case.
    UserDefaults::standard().setValue("FeedbackURL", "https://feedback.example/zelvado");
    PDFContents* contents = nullptr;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool documentCommands;
        // Find goes to the search field of the views, which the pages editor hides.
        bool find;
    };
    // The cases run in order on one window and build on each other: the second sets contents,
    // which the third and fourth use. Reordering them would use a null pointer.
    const std::vector<Case> cases = {
        {"the start tab selected", [&] { window->tabStripModel()->selectTabContentsAt(0, true); }, false, true},
        {"a document tab",
         [&] {
             contents = openDocument("a.pdf");
             contents->setSplitMode(PDFSplitViewMode::horizontal); // swap has something to swap
         },
         true, true},
        {"the same tab in pages editing", [&] { contents->setIsPagesEditingMode(true); }, false, false},
        {"out of pages editing again", [&] { contents->setIsPagesEditingMode(false); }, true, true},
    };
    // The items whose state depends on more than the tab (changes, file, choices, edit targets).
    const QStringList judgedElsewhere = {"PDF_saveDocument:",
                                         "PDF_onAddBookmark:",
                                         "undo:",
                                         "redo:",
                                         "cut:",
                                         "copy:",
                                         "paste:",
                                         "delete:",
                                         "selectAll:",
                                         "performMoveTabToNewWindowAction:"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        for (QAction* a : items()) {
            const QString action = PDFWindowController::menuItemAction(a);
            // Checkable items are left out since the choice in force is itself disabled, so their
            // state follows the group and not just the tab.
            if (judgedElsewhere.contains(action) || a->isCheckable())
                continue;
            SCOPED_TRACE(action.toStdString());
            // On the start tab, for example, a PDF_ command is expected off, Find on and anything
            // else on; in pages editing Find goes off too.
            const bool expected = action.startsWith(u"PDF_")             ? c.documentCommands
                                  : action == u"performFindPanelAction:" ? c.find
                                                                         : true;
            EXPECT_EQ(window->validateMenuItem(a), expected);
            // The answer of the validation and the state it leaves on the action must agree, since
            // the menu shows the latter.
            EXPECT_EQ(a->isEnabled(), expected);
        }
        // Where document commands are off there is no exception: this pass takes in the checkable
        // items and those judged elsewhere that the first pass skipped, such as Save and Add
        // Bookmark.
        for (QAction* a : items()) {
            const QString action = PDFWindowController::menuItemAction(a);
            if (!action.startsWith(u"PDF_") || c.documentCommands)
                continue;
            SCOPED_TRACE(action.toStdString());
            EXPECT_FALSE(window->validateMenuItem(a));
        }
    }
}

TEST_F(MenuCommandsTest, SaveSaveAsAndShowInFilesFollowChangesAndTheFile)
{
    RecordingWorkspace workspace;
    ScriptedPanels panels;
    PDFContents* file = openDocument("a.pdf");
    PDFContents* untitled = window->newPDFDocument();
    drainEvents();
    // In pages editing the document commands are all disabled, which would hide the differences
    // the table is about.
    untitled->setIsPagesEditingMode(false);
    struct Case {
        const char* name;
        PDFContents* tab;
        qint64 changes;
        bool save, saveAs, showInFiles;
    };
    const std::vector<Case> cases = {
        {"a file without changes", file, 0, false, true, true},
        {"a file with changes", file, 2, true, true, true},
        {"an untitled document with changes", untitled, 1, true, false, false},
        {"an untitled document without changes", untitled, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->tabStripModel()->selectTabContentsAt(window->tabStripModel()->getIndexOfTabContents(c.tab), true);
        // Set anew for each case because the same two tabs are used twice. Save follows this
        // number alone, while Save As and Show in Files follow whether the document has a file.
        c.tab->setNumberOfChanges(PDFContents::Pane::primary, c.changes);
        EXPECT_EQ(enabled("PDF_saveDocument:"), c.save);
        EXPECT_EQ(enabled("PDF_saveDocumentAs:"), c.saveAs);
        EXPECT_EQ(enabled("PDF_showInFinder:"), c.showInFiles);
    }

    // Save of an untitled document asks where, proposing "Untitled"; cancelled, nothing happens.
    untitled->setNumberOfChanges(PDFContents::Pane::primary, 1);
    choose("PDF_saveDocument:");
    ASSERT_EQ(panels.saveRequests.size(), 1u);
    EXPECT_EQ(panels.saveRequests[0].nameFieldStringValue, "Untitled");
    EXPECT_EQ(panels.saveRequests[0].allowedFileTypes, QStringList({"pdf", "PDF"}));

    // Save As of a file proposes its name without the extension; Show in Files shows it.
    window->tabStripModel()->selectTabContentsAt(window->tabStripModel()->getIndexOfTabContents(file), true);
    choose("PDF_saveDocumentAs:");
    ASSERT_EQ(panels.saveRequests.size(), 2u);
    EXPECT_EQ(panels.saveRequests[1].nameFieldStringValue, "a");
    choose("PDF_showInFinder:");
    EXPECT_EQ(workspace.revealed, QList<QUrl>{pdfURL("a.pdf")});
}

TEST_F(MenuCommandsTest, SavingSendsMoreThanAThousandPagesToTheSlowExecutor)
{
    PDFSavingService& saver = PDFSavingService::shared();
    // The two sides of the limit: 1000 pages still go to the fast executor, 1001 to the slow one.
    for (const int pages : {1000, 1001}) {
        SCOPED_TRACE(pages);
        const QString path = bigFile(QStringLiteral("pages-%1.pdf").arg(pages), pages);
        PDFContents* contents = window->openPDFDocumentWithURL(QUrl::fromLocalFile(path), true, true);
        drainEvents();
        ASSERT_TRUE(contents->primaryPDFView()->zvDocument());
        contents->setNumberOfChanges(PDFContents::Pane::primary, 1);
        // The executors belong to a shared service, so their counts are taken before and after and
        // just the difference is judged. The second reading follows the command directly, with no
        // events handled in between, while the task is still counted.
        const qint64 fastBefore = saver.fastExcutor().numberOfTasks();
        const qint64 slowBefore = saver.slowExcutor().numberOfTasks();
        choose("PDF_saveDocument:");
        EXPECT_EQ(saver.slowExcutor().numberOfTasks() - slowBefore, pages > 1000 ? 1 : 0);
        EXPECT_EQ(saver.fastExcutor().numberOfTasks() - fastBefore, pages > 1000 ? 0 : 1);
        // Waits with the event loop running until no save is left, because the file and the change
        // count are examined next.
        QTRY_COMPARE_WITH_TIMEOUT(saver.numberOfTasks(), qint64(0), 60000);
        // Save being disabled again shows that the change count went back to zero, which tells
        // that the save was completed and not merely ended.
        EXPECT_FALSE(enabled("PDF_saveDocument:"));
        QString output;
        EXPECT_EQ(zvtest::runTool("pdfinfo", {path}, &output), 0) << output.toStdString();
        // pdfinfo pads its labels to a fixed column, so the run of spaces is part of what is
        // matched.
        EXPECT_TRUE(output.contains(QStringLiteral("Pages:           %1").arg(pages))) << output.toStdString();
    }
}

TEST_F(MenuCommandsTest, TheReadingPositionIsWrittenAsTheTabLetsAChangedDocumentGoNotBySave)
{
    const QUrl url = pdfURL("a.pdf");
    const QString attribute = QString::fromLatin1(ZVLastPositionAttributeName);
    // On a timeout the macro records a failure and leaves this lambda, not the test, so the checks
    // after a call still run.
    auto waitForSaves = [] { QTRY_COMPARE_WITH_TIMEOUT(PDFSavingService::shared().numberOfTasks(), qint64(0), 30000); };
    // Reads the position back from the file's extended attribute. No attribute, or one that can't
    // be decoded, gives nullopt; a record without a destination gives an empty string instead, so
    // the two are told apart. The page index is the part of the destination before its first
    // comma.
    auto pageOnFile = [&]() -> std::optional<QString> {
        const auto data = ZVGetXAttr(url, attribute);
        const auto record = data ? ZVLastPositionRecord::fromArchive(*data) : std::nullopt;
        if (!record)
            return std::nullopt;
        return record->destination.value_or(QString()).section(',', 0, 0);
    };
    auto readPage = [&](PDFContents* contents, int index) {
        ZVPDFView* view = contents->selectedPDFView();
        view->goToPage(view->document()->pageAtIndex(index));
        ASSERT_EQ(view->currentPageIndex(), index);
    };

    // File › Save writes the changes and nothing of where the reader is.
    PDFContents* contents = openDocument("a.pdf");
    // Each step reads a different page, 2, then 3, then 1. If a position were written at the wrong
    // moment, its number would tell which step did it.
    readPage(contents, 2);
    contents->setNumberOfChanges(PDFContents::Pane::primary, 1);
    choose("PDF_saveDocument:");
    waitForSaves();
    EXPECT_FALSE(enabled("PDF_saveDocument:")) << "the save did not succeed";
    EXPECT_EQ(pageOnFile(), std::nullopt);

    // Nor does closing the tab once Save has written every change.
    readPage(contents, 3);
    // Save left no changes, so this closing has nothing to write, and the position of page 3 is
    // not a reason to touch the file.
    ASSERT_TRUE(window->tabStripModel()->closeTabContentsAtIndex(window->tabStripModel()->selectedIndex()));
    waitForSaves();
    EXPECT_EQ(pageOnFile(), std::nullopt);

    // Closing the tab of a changed document saves it with its position.
    contents = openDocument("a.pdf");
    readPage(contents, 1);
    // The change is what makes closing the tab save the document; the position travels with that
    // save.
    contents->setNumberOfChanges(PDFContents::Pane::primary, 1);
    ASSERT_TRUE(window->tabStripModel()->closeTabContentsAtIndex(window->tabStripModel()->selectedIndex()));
    waitForSaves();
    EXPECT_EQ(pageOnFile(), QStringLiteral("1"));
}

TEST_F(MenuCommandsTest, EachGroupChecksAndDisablesTheChoiceInForce)
{
    PDFContents* contents = openDocument("a.pdf");
    ZVPDFView* view = contents->selectedPDFView();
    struct Case {
        const char* name;
        QString action;
        std::function<void()> choose;
        std::optional<int> checkedTag; // none: no item of the group checked
    };
    auto send = [&](const QString& action, int tag = 0) {
        QAction* a = item(action, tag);
        ASSERT_TRUE(a);
        window->validateMenuItem(a);
        a->trigger();
    };
    // The cases share one document and run in order. Most go through the menu and then go back to
    // the first choice, so each group is seen moving both ways.
    const std::vector<Case> cases = {
        {"tool: highlight", "PDF_onChangeToolMode:", [&] { send("PDF_onChangeToolMode:", PDFToolModeHighlight); },
         PDFToolModeHighlight},
        {"tool: select", "PDF_onChangeToolMode:", [&] { send("PDF_onChangeToolMode:", PDFToolModeSelect); },
         PDFToolModeSelect},
        {"two pages", "PDF_onChangeDisplayMode:", [&] { send("PDF_onChangeDisplayMode:", 1); }, 1},
        {"single page", "PDF_onChangeDisplayMode:", [&] { send("PDF_onChangeDisplayMode:", 0); }, 0},
        {"a non-continuous layout names no item",
         "PDF_onChangeDisplayMode:", [&] { view->setDisplayMode(kPDFDisplaySinglePage); }, std::nullopt},
        {"split stacked", "PDF_onChangeSplitMode:", [&] { send("PDF_onChangeSplitMode:", 2); }, 2},
        {"no split", "PDF_onChangeSplitMode:", [&] { send("PDF_onChangeSplitMode:", 0); }, 0},
        {"bookmarks tab", "PDF_onChangeSidebarMode:", [&] { send("PDF_onChangeSidebarMode:", 3); }, 3},
        {"thumbnails tab", "PDF_onChangeSidebarMode:", [&] { send("PDF_onChangeSidebarMode:", 0); }, 0},
        {"night theme", "onChangeTheme:", [&] { send("onChangeTheme:", 4); }, 4},
        {"red theme", "onChangeTheme:", [&] { send("onChangeTheme:", 0); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.choose();
        for (QAction* a : itemsFor(c.action)) {
            // An empty checkedTag makes this false for each item, so the whole group is expected
            // to be enabled and unchecked. Testing it first also keeps the empty optional from
            // being read.
            const bool current = c.checkedTag && ZVSenderTag(a) == *c.checkedTag;
            SCOPED_TRACE(ZVSenderTag(a));
            // The choice in force is checked and can't be chosen again, while the rest are the
            // reverse: after tag 2 of the split group, item 2 is checked and disabled, and 0 and 1
            // are enabled and unchecked.
            EXPECT_EQ(window->validateMenuItem(a), !current);
            EXPECT_EQ(a->isChecked(), current);
        }
    }
    EXPECT_EQ(contents->sidebarMode(), PDFSidebarMode::thumbnails);
    EXPECT_EQ(ZVThemeProvider::current()->id(), 0);
}

TEST_F(MenuCommandsTest, ZoomItemsFollowTheScaleMode)
{
    PDFContents* contents = openDocument("a.pdf");
    ZVPDFView* view = contents->selectedPDFView();
    // Validates the three exclusive zoom items and returns the names of the checked ones. For
    // each, being enabled must be the opposite of being checked; zooming in and out must stay
    // possible in every state visited.
    auto state = [&] {
        QStringList checked;
        for (const char* action : {"PDF_onZoom100:", "PDF_onZoomFitWidth:", "PDF_onZoomFitPage:"}) {
            QAction* a = item(action);
            const bool enabledNow = window->validateMenuItem(a);
            EXPECT_NE(enabledNow, a->isChecked()) << action;
            if (a->isChecked())
                checked << action;
        }
        EXPECT_TRUE(enabled("PDF_onZoomIn:"));
        EXPECT_TRUE(enabled("PDF_onZoomOut:"));
        return checked;
    };
    choose("PDF_onZoomFitWidth:");
    EXPECT_EQ(view->scaleMode(), PDFViewScaleMode::fitWidth);
    EXPECT_EQ(state(), QStringList{"PDF_onZoomFitWidth:"});
    choose("PDF_onZoomIn:");
    // A step of zoom ends the fit, so none of the three items is checked afterwards.
    EXPECT_EQ(view->scaleMode(), PDFViewScaleMode::none);
    EXPECT_EQ(state(), QStringList());
    choose("PDF_onZoomFitPage:");
    EXPECT_EQ(state(), QStringList{"PDF_onZoomFitPage:"});
    choose("PDF_onZoom100:");
    // The comparison is exact because the menu's own check for actual size is.
    EXPECT_EQ(view->scaleFactor(), 1.0);
    EXPECT_EQ(state(), QStringList{"PDF_onZoom100:"});
    // Actual size is exactly 1.0, nothing near it.
    view->setScaleFactor(1.25);
    EXPECT_EQ(state(), QStringList());
    choose("PDF_onZoomOut:");
    EXPECT_LT(view->scaleFactor(), 1.25);
}

TEST_F(MenuCommandsTest, TheSidebarItemSaysWhatItWillDo)
{
    PDFContents* contents = openDocument("a.pdf");
    NotificationLog log({PDFContents_SidebarVisibilityDidChange, PDFContents_PagesEditingModeDidChange});
    QAction* sidebar = item("PDF_onShowSidebar:");
    for (const bool hidden : {true, false, true}) {
        contents->setIsSidebarHidden(hidden);
        // The text is brought up to date by validation, so it has to run after the sidebar was set
        // and before the text is read.
        EXPECT_TRUE(window->validateMenuItem(sidebar));
        EXPECT_EQ(sidebar->text(), hidden ? "&Show" : "&Hide");
        // Setting the sidebar above may have posted the same notification, so the log is emptied
        // to count just the one the click causes.
        log.entries.clear();
        sidebar->trigger();
        EXPECT_EQ(contents->isSidebarHidden(), !hidden);
        EXPECT_EQ(log.count(PDFContents_SidebarVisibilityDidChange), 1);
        contents->setIsSidebarHidden(hidden);
    }
    // The pages editor item flips the mode and says so; in the mode every document item is off,
    // itself included.
    log.entries.clear();
    choose("PDF_onShowPagesEditor:");
    EXPECT_TRUE(contents->isPagesEditingMode());
    EXPECT_EQ(log.count(PDFContents_PagesEditingModeDidChange), 1);
    EXPECT_FALSE(enabled("PDF_onShowPagesEditor:"));
}

TEST_F(MenuCommandsTest, TagsOutsideTheirEnumerationsDoNothing)
{
    PDFContents* contents = openDocument("a.pdf");
    // Chosen to differ from tag 0, the thumbnails, so that a bad tag falling back to the first
    // value would show. It is set before the log is created and so leaves no entry there.
    contents->setSidebarMode(PDFSidebarMode::toc);
    ZVTheme* theme = ZVThemeProvider::current();
    NotificationLog log(
        {PDFContents_SplitModeDidChange, PDFContents_SidebarModeDidChange, PDFContents_ToolModeDidChange});
    // No menu item carries these tags, so a plain object with a "tag" property plays the sender
    // and the commands are called directly, without validation in front of them.
    QObject sender;
    PDFWindowController* controller = window;
    struct Case {
        std::function<void(QObject*)> command;
        QList<int> tags;
    };
    // The tags lie just past both ends of each range, for example -1 and 3 for a split mode of 0
    // to 2, and further off. For the tools they also fall in the gaps between valid values, such
    // as 106.
    const std::vector<Case> cases = {
        {[controller](QObject* s) { controller->PDF_onChangeSplitMode(s); }, {-1, 3, 7, 99}},
        {[controller](QObject* s) { controller->PDF_onChangeSidebarMode(s); }, {-1, 4, 99}},
        {[controller](QObject* s) { controller->onChangeTheme(s); }, {-1, 5, 99}},
        {[controller](QObject* s) { controller->PDF_onChangeToolMode(s); }, {-1, 4, 6, 99, 106, 200, 1000}},
    };
    for (const Case& c : cases) {
        for (const int tag : c.tags) {
            SCOPED_TRACE(tag);
            sender.setProperty("tag", tag);
            c.command(&sender);
        }
    }
    EXPECT_EQ(contents->splitMode(), PDFSplitViewMode::none);
    EXPECT_EQ(contents->sidebarMode(), PDFSidebarMode::toc);
    EXPECT_EQ(contents->toolMode(), PDFToolModeSelect);
    EXPECT_EQ(ZVThemeProvider::current(), theme);
    EXPECT_TRUE(log.entries.empty());
    // Without a document tab the document commands do nothing at all.
    window->openNewTab();
    // The tag is a valid split mode here, so what stops the command is the lack of a document and
    // not the number.
    sender.setProperty("tag", 1);
    window->PDF_onChangeSplitMode(&sender);
    window->PDF_onShowSidebar(&sender);
    window->PDF_saveDocument(&sender);
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(MenuCommandsTest, WindowAndApplicationCommandsReachTheirTargets)
{
    RecordingWorkspace workspace;
    NotificationLog log({Global_PerformFindPanelAction});
    choose("performFindPanelAction:");
    ASSERT_EQ(log.entries.size(), 1u);
    // The notification carries the window it was sent for, which lets a receiver tell several
    // windows apart.
    EXPECT_EQ(log.entries[0].object, window->window());

    // Feedback needs an address; the page learns which program sends the user.
    EXPECT_FALSE(enabled("onSendFeedback:"));
    UserDefaults::standard().setValue("FeedbackURL", "not a web address");
    // A value that is present but is no web address counts the same as no value.
    EXPECT_FALSE(enabled("onSendFeedback:"));
    UserDefaults::standard().setValue("FeedbackURL", "https://feedback.example/form");
    ASSERT_TRUE(enabled("onSendFeedback:"));
    choose("onSendFeedback:");
    ASSERT_EQ(workspace.opened.size(), 1);
    EXPECT_EQ(workspace.opened[0].toString(), "https://feedback.example/form?source=test_app_shell");

    // Tabs: New Tab appends a start tab; next and previous wrap; Close Tab closes the selected.
    openDocument("a.pdf");
    // Opening the document took the place of the start tab, so the new tab becomes the second, at
    // index 1. From there next wraps to 0 and previous wraps back to 1.
    choose("newDocument:");
    EXPECT_EQ(tabTitles(window), QStringList({"a", "New Tab"}));
    EXPECT_EQ(window->tabStripModel()->selectedIndex(), 1);
    choose("performSelectNextTabAction:");
    EXPECT_EQ(window->tabStripModel()->selectedIndex(), 0);
    choose("performSelectPreviousTabAction:");
    EXPECT_EQ(window->tabStripModel()->selectedIndex(), 1);
    choose("performCloseTabAction:");
    EXPECT_EQ(tabTitles(window), QStringList({"a"}));
    // Comes last, since the earlier steps need an open window.
    choose("performCloseWindowAction:");
    EXPECT_TRUE(window->isClosed());
}

TEST_F(MenuCommandsTest, GoCommandsMoveTheSelectedViewAndBookmarkOncePerPage)
{
    PDFContents* contents = openDocument("a.pdf");
    ZVPDFView* view = contents->selectedPDFView();
    view->resize(400, 300);
    // The document has four pages, so the last is index 3. The moves then go 3, 2, 0, 1, and the
    // jump that follows starts from index 1.
    choose("PDF_onGoToLastPage:");
    EXPECT_EQ(view->currentPageIndex(), 3);
    choose("PDF_onGoToPreviousPage:");
    EXPECT_EQ(view->currentPageIndex(), 2);
    choose("PDF_onGoToFirstPage:");
    EXPECT_EQ(view->currentPageIndex(), 0);
    choose("PDF_onGoToNextPage:");
    EXPECT_EQ(view->currentPageIndex(), 1);
    // A jump (a link, an outline item) is remembered; back and forward retrace it.
    view->goToPage(view->document()->pageAtIndex(3));
    choose("PDF_onGoBack:");
    EXPECT_EQ(view->currentPageIndex(), 1);
    choose("PDF_onGoForward:");
    EXPECT_EQ(view->currentPageIndex(), 3);

    NotificationLog log({PDFView_PageNavigatorVisibilityDidChange});
    // Hiding the navigator first gives the command something to change, and emptying the log
    // afterwards leaves one notification to expect.
    view->setIsPageNavigatorHidden(true);
    log.entries.clear();
    choose("PDF_onGoToPage:");
    EXPECT_FALSE(view->isPageNavigatorHidden());
    EXPECT_EQ(log.count(PDFView_PageNavigatorVisibilityDidChange), 1);

    ASSERT_TRUE(enabled("PDF_onAddBookmark:"));
    choose("PDF_onAddBookmark:");
    // The view hands out pages by their base type, and the bookmark state is known to ZVPage
    // alone.
    const auto* page = dynamic_cast<const ZVPage*>(view->currentPage().get());
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isBookmarked());
    // A page that already has a bookmark turns the item off, so choosing it twice can't add a
    // second one.
    EXPECT_FALSE(enabled("PDF_onAddBookmark:"));
}

TEST_F(MenuCommandsTest, UndoAndRedoNameTheStepOfTheSelectedView)
{
    PDFContents* contents = openDocument("a.pdf");
    ZVPDFView* view = contents->selectedPDFView();
    UndoManager* undo = view->undoManager();
    ASSERT_TRUE(undo);
    EXPECT_FALSE(enabled("undo:"));
    EXPECT_EQ(item("undo:")->text(), "&Undo");

    int value = 1;
    // Each call registers its own inverse, which is how redo comes about: set(2) registers set(1);
    // undoing runs set(1), which registers set(2) as the redo step. The lambda refers to set
    // itself, so these steps can be run just within this test.
    std::function<void(int)> set = [&](int to) {
        const int old = value;
        value = to;
        undo->registerUndo(view, [&set, old] { set(old); });
        undo->setActionName("Move");
    };
    // The explicit group closes the step at once, so it can be undone on the next line without
    // waiting for the event loop.
    undo->beginUndoGrouping();
    set(2);
    undo->endUndoGrouping();
    ASSERT_TRUE(enabled("undo:"));
    // The name is read after enabled(), whose validation put the action name into the text.
    EXPECT_EQ(item("undo:")->text(), "&Undo Move");
    choose("undo:");
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(enabled("undo:"));
    EXPECT_TRUE(enabled("redo:"));
    EXPECT_EQ(item("redo:")->text(), "&Redo Move");
    choose("redo:");
    EXPECT_EQ(value, 2);

    // Nothing is selected: nothing to copy, cut or delete.
    EXPECT_FALSE(enabled("copy:"));
    EXPECT_FALSE(enabled("cut:"));
    EXPECT_FALSE(enabled("delete:"));
}

// Edit › Undo and Redo while a text box's editor is open act as their keys do there: the typing
// first, then the document's steps with the editor closed first; never the document's step under
// an editor left open on it.
TEST_F(MenuCommandsTest, UndoAndRedoFromTheMenuReachAnOpenEditorsTypingFirst)
{
    PDFContents* contents = openDocument("a.pdf");
    ZVPDFView* view = contents->selectedPDFView();
    UndoManager* undo = view->undoManager();
    auto box = std::make_shared<ZVAnnotationFreeText>();
    box->setBounds(QRectF(100, 400, 200, 40));
    box->setContents(QStringLiteral("first words"));
    // Adding the box registers a step with the document's undo manager. It is the step the second
    // Undo below has to reach.
    view->addAnnotation(box, view->document()->pageAtIndex(0));
    view->setSelectedAnn(box);
    view->editSelectedAnnotation();
    drainEvents();
    ASSERT_TRUE(view->annEditor());
    // The field belongs to the open editor, so it is used up to the point where the editing ends
    // and not after it.
    QPlainTextEdit* field = view->annEditor()->textView();
    ASSERT_TRUE(field);
    // The typing has to go into the focused field, as does the first Undo from the menu.
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("!"));
    drainEvents();

    // The typing is undone in the field; the box stays, its editor open.
    ASSERT_TRUE(enabled("undo:"));
    choose("undo:");
    drainEvents();
    ASSERT_TRUE(view->annEditor());
    EXPECT_EQ(field->toPlainText(), QStringLiteral("first words"));
    // Had the document's own step been undone instead, it would now be waiting to be redone.
    EXPECT_FALSE(undo->canRedo());

    // Nothing typed is left to undo: the editing ends and the document's step (the box added)
    // is undone.
    ASSERT_TRUE(enabled("undo:"));
    choose("undo:");
    drainEvents();
    EXPECT_EQ(view->annEditor(), nullptr);
    // Without a page the box is out of the document; the test's own pointer keeps it alive so that
    // redo can be checked on the same object.
    EXPECT_EQ(box->page(), nullptr);
    ASSERT_TRUE(enabled("redo:"));
    choose("redo:");
    drainEvents();
    EXPECT_TRUE(box->page());
    EXPECT_EQ(box->contents(), QStringLiteral("first words"));
}

TEST_F(MenuCommandsTest, ShortcutsRunTheirCommandsOnlyWhileTheirItemsAreEnabled)
{
    PDFContents* contents = openDocument("a.pdf");
    ZVPDFView* view = contents->selectedPDFView();
    QMainWindow* main = window->window();
    // A preferences window still open from elsewhere would hold the focus and would make the check
    // for Ctrl+, true before the key is pressed.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QStringLiteral("PrefWindow"))
            top->close();
    main->activateWindow();
    // Shortcuts are delivered to the active window, so without this wait the key presses could go
    // nowhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    view->setFocus();
    // The sidebar and the navigator start hidden so that the checks on F9 and Ctrl+G are false
    // until their keys are pressed.
    contents->setIsSidebarHidden(true);
    view->setIsPageNavigatorHidden(true);

    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<bool()> happened;
    };
    // These run after documentCases. Their order matters: End gives Home something to undo, and
    // the new tab, selected at index 1, is what Ctrl+Page Up leaves and Ctrl+Tab returns to.
    const std::vector<Case> cases = {
        {"F9 shows the sidebar", Qt::Key_F9, Qt::NoModifier, [&] { return !contents->isSidebarHidden(); }},
        {"Ctrl+G opens the page navigator", Qt::Key_G, Qt::ControlModifier,
         [&] { return !view->isPageNavigatorHidden(); }},
        {"End goes to the last page", Qt::Key_End, Qt::NoModifier, [&] { return view->currentPageIndex() == 3; }},
        {"Ctrl+D bookmarks the page", Qt::Key_D, Qt::ControlModifier,
         [&] {
             const auto* page = dynamic_cast<const ZVPage*>(view->currentPage().get());
             return page && page->isBookmarked();
         }},
        {"Home goes to the first page", Qt::Key_Home, Qt::NoModifier, [&] { return view->currentPageIndex() == 0; }},
        {"Ctrl+T opens a new tab", Qt::Key_T, Qt::ControlModifier,
         [&] { return tabTitles(window).size() == 2 && tabTitles(window)[1] == "New Tab"; }},
        {"Ctrl+Page Up selects the tab before", Qt::Key_PageUp, Qt::ControlModifier,
         [&] { return window->tabStripModel()->selectedIndex() == 0; }},
        {"Ctrl+Tab selects the next tab", Qt::Key_Tab, Qt::ControlModifier,
         [&] { return window->tabStripModel()->selectedIndex() == 1; }},
    };
    // Each case sets the stage for the next: the highlighter comes before selecting, which is the
    // tool at the start, and turning down comes before turning up. Preferences are last because
    // they open another window.
    const std::vector<Case> documentCases = {
        {"Alt+2 chooses the highlighter", Qt::Key_2, Qt::AltModifier,
         [&] { return contents->toolMode() == PDFToolModeHighlight; }},
        {"Alt+1 chooses selecting", Qt::Key_1, Qt::AltModifier,
         [&] { return contents->toolMode() == PDFToolModeSelect && contents->isAnnBarPinned(); }},
        {"Ctrl+2 fits the width", Qt::Key_2, Qt::ControlModifier,
         [&] { return view->scaleMode() == PDFViewScaleMode::fitWidth; }},
        {"Ctrl+1 fits the page", Qt::Key_1, Qt::ControlModifier,
         [&] { return view->scaleMode() == PDFViewScaleMode::fitPage; }},
        {"Ctrl+Down turns to the next page", Qt::Key_Down, Qt::ControlModifier,
         [&] { return view->currentPageIndex() == 1; }},
        {"Ctrl+Up turns back", Qt::Key_Up, Qt::ControlModifier, [&] { return view->currentPageIndex() == 0; }},
        {"Ctrl+, opens the preferences", Qt::Key_Comma, Qt::ControlModifier,
         [&] {
             for (QWidget* top : QApplication::topLevelWidgets())
                 if (top->isVisible() && top->objectName() == QStringLiteral("PrefWindow"))
                     return true;
             return false;
         }},
    };
    window->tabStripModel()->selectTabContentsAt(0, true);
    drainEvents();
    view->setFocus();
    for (const Case& c : documentCases) {
        SCOPED_TRACE(c.name);
        // The effect must be absent beforehand, otherwise its presence afterwards would say
        // nothing about the key.
        EXPECT_FALSE(c.happened());
        QTest::keyClick(main, c.key, c.modifiers);
        EXPECT_TRUE(c.happened());
    }
    // The last case opened the preferences. They are closed and the main window made active again
    // so that the following keys reach it.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QStringLiteral("PrefWindow"))
            top->close();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    view->setFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.happened());
        QTest::keyClick(main, c.key, c.modifiers);
        EXPECT_TRUE(c.happened());
    }

    // In pages editing the sidebar item is disabled, and so is its key.
    window->tabStripModel()->selectTabContentsAt(0, true);
    contents->setIsPagesEditingMode(true);
    const bool hidden = contents->isSidebarHidden();
    QTest::keyClick(main, Qt::Key_F9);
    EXPECT_EQ(contents->isSidebarHidden(), hidden);
    contents->setIsPagesEditingMode(false);
    // The same key works again once the mode is left, which shows that the mode, and not the focus
    // or the window, had stopped it.
    QTest::keyClick(main, Qt::Key_F9);
    EXPECT_EQ(contents->isSidebarHidden(), !hidden);
}

TEST_F(MenuCommandsTest, AMenuJudgesItsItemsAsItOpens)
{
    PDFContents* contents = openDocument("a.pdf");
    QAction* showHide = item("PDF_onShowSidebar:");
    QAction* save = item("PDF_saveDocument:");
    ASSERT_TRUE(showHide && save);
    // The items are children of the menus that show them, so the parent is the menu to open.
    auto* sidebarMenu = qobject_cast<QMenu*>(showHide->parent());
    auto* fileMenu = qobject_cast<QMenu*>(save->parent());
    ASSERT_TRUE(sidebarMenu && fileMenu);

    for (const bool hidden : {true, false}) {
        SCOPED_TRACE(hidden);
        contents->setIsSidebarHidden(hidden);
        // One flag drives two unrelated states: with the sidebar hidden there is one change to
        // save, with it shown there is none.
        contents->setNumberOfChanges(PDFContents::Pane::primary, hidden ? 1 : 0);
        // popup() returns at once, unlike exec(), so the item can be examined while its menu is
        // open. Nothing here validates the items by hand; opening the menu has to do it.
        sidebarMenu->popup(window->window()->geometry().center());
        EXPECT_EQ(showHide->text(), hidden ? "&Show" : "&Hide");
        sidebarMenu->close();
        fileMenu->popup(window->window()->geometry().center());
        EXPECT_EQ(save->isEnabled(), hidden);
        fileMenu->close();
    }
}

TEST_F(MenuCommandsTest, TheThemeButtonShowsTheThemePickerFromItself)
{
    ZVThemePicker& picker = ZVPopoverController::shared<ZVThemePicker>();
    QPushButton button("Theme", window->window());
    button.show();
    window->onThemeButtonClickedWithButton(&button);
    EXPECT_TRUE(picker.isShown());
    EXPECT_EQ(picker.positioningView(), &button);
    // The picker still refers to the button, which is a local of this test, so it is closed before
    // the button goes away.
    picker.close();
    // A theme chosen from the menu becomes current and checks its item.
    choose("onChangeTheme:", 3);
    EXPECT_EQ(ZVThemeProvider::current()->id(), 3);
    EXPECT_FALSE(enabled("onChangeTheme:", 3));
    EXPECT_TRUE(item("onChangeTheme:", 3)->isChecked());
}

// Select All (its key or its item) selects what the focused view holds, and no edit command
// sends itself its own key again: that ran the command inside itself until the stack ran out.
TEST_F(MenuCommandsTest, SelectAllSelectsWhatTheFocusedViewHoldsAndEditKeysRunOnce)
{
    const QString path = folder() + QStringLiteral("/outline.pdf");
    // copyFixture gives an empty result on failure. Working on a copy keeps the edit keys below
    // away from the fixture itself.
    ASSERT_FALSE(zvtest::copyFixture(QStringLiteral("outline.pdf"), path).isEmpty());
    PDFContents* contents = window->openPDFDocumentWithURL(QUrl::fromLocalFile(path), true, true);
    drainEvents();
    ZVPDFView* view = contents->selectedPDFView();
    ASSERT_TRUE(view && view->document());
    QMainWindow* main = window->window();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));

    auto selectedRows = [](QAbstractItemView* list) {
        // -1 sets a list without a selection model apart from one with no row selected.
        return list->selectionModel() ? int(list->selectionModel()->selectedRows().size()) : -1;
    };
    auto focusOn = [&](QWidget* widget) {
        ASSERT_TRUE(widget);
        widget->setFocus(Qt::OtherFocusReason);
        drainEvents();
        QWidget* focus = QApplication::focusWidget();
        // The focus may settle on a child of the widget, which counts as well. A failure leaves
        // this lambda, not the test, and names the widget that has the focus instead.
        ASSERT_TRUE(focus == widget || widget->isAncestorOf(focus))
            << (focus ? focus->metaObject()->className() : "none") << " "
            << (focus ? qPrintable(focus->objectName()) : "");
    };
    // Paste comes first, on an empty clipboard: it adds nothing to the document.
    auto pressEditKeys = [&](QWidget* widget) {
        QApplication::clipboard()->clear();
        for (const QKeySequence::StandardKey key : {QKeySequence::Paste, QKeySequence::Copy, QKeySequence::Cut}) {
            // Takes the first key combination the platform binds to the command, so the keys
            // aren't tied to one platform's layout.
            const QKeyCombination combination = QKeySequence(key)[0];
            QTest::keyClick(widget, combination.key(), combination.keyboardModifiers());
        }
    };

    // The page view: every word of every page.
    contents->setSidebarMode(PDFSidebarMode::toc);
    drainEvents();
    focusOn(view);
    ASSERT_TRUE(enabled("selectAll:"));
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(view->currentSelection());
    EXPECT_TRUE(view->currentSelection()->string().contains("Outline page 1"));
    EXPECT_TRUE(view->currentSelection()->string().contains("Outline page 4"));
    // Emptied first, so the text found afterwards must come from this copy.
    QApplication::clipboard()->clear();
    choose("copy:");
    EXPECT_TRUE(QApplication::clipboard()->text().contains("Outline page 4"));
    // Cleared between the key and the menu item, so that each has to make the selection by itself.
    view->clearSelection();
    choose("selectAll:");
    ASSERT_TRUE(view->currentSelection());
    EXPECT_TRUE(view->currentSelection()->string().contains("Outline page 4"));
    pressEditKeys(view);

    // The table of contents: every top-level row (the chapters are closed).
    auto* outline = main->findChild<QAbstractItemView*>(QStringLiteral("PDFSidebar_TocOutline"));
    ASSERT_TRUE(outline && outline->isVisible());
    focusOn(outline);
    outline->clearSelection();
    const int topLevelItems = outline->model()->rowCount();
    // With a single row, selecting all would look the same as selecting one.
    ASSERT_GT(topLevelItems, 1);
    QTest::keyClick(outline, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selectedRows(outline), topLevelItems);
    outline->clearSelection();
    choose("selectAll:");
    EXPECT_EQ(selectedRows(outline), topLevelItems);
    // The list's other commands are still the document's.
    view->selectAll();
    QApplication::clipboard()->clear();
    choose("copy:");
    EXPECT_TRUE(QApplication::clipboard()->text().contains("Outline page 4"));
    pressEditKeys(outline);

    // A list that holds one row at a time has nothing to select all of.
    contents->setSidebarMode(PDFSidebarMode::thumbnails);
    drainEvents();
    auto* thumbnails = main->findChild<QAbstractItemView*>(QStringLiteral("PDFSidebar_Thumb"));
    ASSERT_TRUE(thumbnails && thumbnails->isVisible());
    focusOn(thumbnails);
    EXPECT_FALSE(enabled("selectAll:"));
    QTest::keyClick(thumbnails, Qt::Key_A, Qt::ControlModifier);
    // The list may keep its current row selected, so up to one row is accepted.
    EXPECT_LE(selectedRows(thumbnails), 1);
    pressEditKeys(thumbnails);

    // The pages editor's grid: every page.
    contents->setIsPagesEditingMode(true);
    drainEvents();
    auto* grid = main->findChild<QAbstractItemView*>(QStringLiteral("primaryPageGrid"));
    ASSERT_TRUE(grid && grid->isVisible());
    focusOn(grid);
    grid->clearSelection();
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    // One row for each of the document's four pages.
    EXPECT_EQ(selectedRows(grid), 4);
    grid->clearSelection();
    choose("selectAll:");
    EXPECT_EQ(selectedRows(grid), 4);
    contents->setIsPagesEditingMode(false);
    drainEvents();
}

TEST_F(MenuCommandsTest, DeleteReachesTheFocusedSidebarList)
{
    // Edit › Delete runs what the list's Delete key and its context menu run, on its selected row,
    // and leaves the page view's annotations alone.
    struct Case {
        const char* fixture;
        PDFSidebarMode mode;
        const char* list;
        bool addBookmark;
    };
    const Case cases[] = {
        {"outline.pdf", PDFSidebarMode::toc, "PDFSidebar_TocOutline", false},
        {"outline.pdf", PDFSidebarMode::bookmarks, "PDFSidebar_BM", true},
        {"notes.pdf", PDFSidebarMode::annotations, "PDFSidebar_Ann", false},
    };
    QMainWindow* main = window->window();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    int copy = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // The counter makes each path new: 1-outline.pdf, 2-outline.pdf, 3-notes.pdf. Two cases
        // use the same fixture, and the earlier tab is still open when the second begins.
        const QString path = folder() + QStringLiteral("/%1-%2").arg(++copy).arg(QLatin1String(c.fixture));
        ASSERT_FALSE(zvtest::copyFixture(QLatin1String(c.fixture), path).isEmpty());
        PDFContents* contents = window->openPDFDocumentWithURL(QUrl::fromLocalFile(path), false, true);
        drainEvents();
        ZVPDFView* view = contents ? contents->selectedPDFView() : nullptr;
        ASSERT_TRUE(view && view->document());
        // The bookmark list needs a row to delete. This also comes before the annotations are
        // counted, so it doesn't disturb that comparison.
        if (c.addBookmark)
            choose("PDF_onAddBookmark:");
        contents->setSidebarMode(c.mode);
        drainEvents();
        // Searches within this tab's own view, because the tabs of earlier cases remain in the
        // window with lists of the same names.
        auto* list = contents->view()->findChild<QAbstractItemView*>(QLatin1String(c.list));
        ASSERT_TRUE(list && list->isVisible());
        const int rowsBefore = list->model()->rowCount();
        ASSERT_GT(rowsBefore, 0);
        list->setFocus(Qt::OtherFocusReason);
        drainEvents();
        ASSERT_EQ(QApplication::focusWidget(), list);
        list->clearSelection();
        EXPECT_FALSE(enabled("delete:")) << "nothing selected";

        // A click on a row goes to its page, and the list may then select what that page shows
        // (the annotation list's headings select nothing): the first row that stays selected.
        for (int r = 0; r < rowsBefore && !list->selectionModel()->hasSelection(); ++r) {
            // Item views take their mouse events on the viewport, and visualRect() is given in its
            // coordinates.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(r, 0)).center());
            drainEvents();
        }
        ASSERT_TRUE(list->selectionModel()->hasSelection());
        ASSERT_EQ(QApplication::focusWidget(), list);
        int annotationsBefore = 0;
        for (int p = 0; p < view->document()->pageCount(); ++p)
            annotationsBefore += int(view->document()->pageAtIndex(p)->annotations().size());
        ASSERT_TRUE(enabled("delete:"));
        choose("delete:");
        drainEvents();
        // Less is enough here, as just the rows at the top level are counted; the exact effect is
        // judged on the annotations below.
        EXPECT_LT(list->model()->rowCount(), rowsBefore);
        int annotationsAfter = 0;
        for (int p = 0; p < view->document()->pageCount(); ++p)
            annotationsAfter += int(view->document()->pageAtIndex(p)->annotations().size());
        // Deleting from the annotation list removes exactly one annotation from the document.
        // Deleting an outline entry or a bookmark leaves their number as it was.
        EXPECT_EQ(annotationsAfter, annotationsBefore - (c.mode == PDFSidebarMode::annotations ? 1 : 0));
    }
}

TEST_F(MenuCommandsTest, MoveTabToNewWindowTakesTheSelectedDocumentAsItIs)
{
    // The start tab alone has nowhere to go.
    EXPECT_FALSE(enabled("performMoveTabToNewWindowAction:"));
    openDocument("a.pdf");
    EXPECT_FALSE(enabled("performMoveTabToNewWindowAction:")) << "a window's only tab";
    window->openPDFDocumentWithURL(pdfURL("b.pdf"), false, true);
    drainEvents();
    // The pointer is kept so that the tab in the new window can be shown to be this very object
    // and not the file opened again.
    PDFContents* moved = window->selectedPDFContents();
    ASSERT_TRUE(moved && moved->selectedPDFView());
    // Makes a real unsaved change, which would be lost if the move opened the document anew from
    // its file.
    choose("PDF_onAddBookmark:");
    const int changes = moved->selectedPDFView()->zvDocument()->numberOfChanges();
    ASSERT_GT(changes, 0);

    ASSERT_TRUE(enabled("performMoveTabToNewWindowAction:"));
    choose("performMoveTabToNewWindowAction:");
    drainEvents();
    EXPECT_EQ(tabTitles(window), QStringList({"a"}));
    const QList<PDFWindowController*> windows = PDFWindowController::all();
    ASSERT_EQ(windows.size(), 2);
    // Relies on all() listing the newest window last.
    PDFWindowController* other = windows.last();
    // The same tab, its unsaved change with it (its title marks it), in front.
    EXPECT_EQ(other->tabStripModel()->count(), 1);
    EXPECT_EQ(other->selectedPDFContents(), moved);
    EXPECT_EQ(moved->selectedPDFView()->zvDocument()->numberOfChanges(), changes);
    EXPECT_EQ(PDFWindowController::main(), other);
    EXPECT_TRUE(other->window()->isVisible());
    EXPECT_TRUE(other->window()->isAncestorOf(moved->selectedPDFView()));
    // Opening the file again finds it in its new window.
    window->makeKeyAndOrderFront();
    EXPECT_TRUE(PDFWindowController::selectContentsBy(pdfURL("b.pdf")));
    EXPECT_EQ(PDFWindowController::main(), other);
    EXPECT_EQ(window->tabStripModel()->count(), 1);
}

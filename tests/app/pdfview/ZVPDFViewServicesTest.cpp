/*
 * Checks the PDF view's services on real documents: tool mode names, annotation classes, outline
 * lookup, focus and drop reports, theme colours, change counts and links. The service tests load
 * copies of files into views owned by a plain window, with a recording delegate in the tab's
 * place. The link tests put the view inside a tab window controller and install a recording
 * opener, so a followed link ends as a recorded call. What the view posts is collected by a log
 * that must exist before the action under test. The theme, the working folder and the installed
 * opener are shared by the whole process, so the tests that change them put them back.
 */
#include "pdfview/ZVPDFView.h"

#include "ZVPDFViewTestSupport.h"

#include "annotations/ZVAnnotationClasses.h"
#include "document/ZVDocumentNotifications.h"
#include "document/ZVPage.h"
#include "pdfview/ZVDocumentOpener.h"
#include "foundation/UndoManager.h"
#include "pdfkit/core/PDFAction.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFPage.h"
#include "tabwin/TabWindowController.h"
#include "theme/ZVThemeProvider.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

using namespace zvpdfviewtest;

namespace {

class ZVPDFViewServicesTest : public ::testing::Test {
protected:
    // The window gets a size but is never shown; the tests send key and focus events straight to
    // the view.
    void SetUp() override { window.resize(800, 900); }

    // Shows a copy: a view hands a changed document to the saving service when it goes.
    ZVPDFView* viewShowing(const QString& fixture) { return viewShowingCopyOf(zvtest::fixturePath(fixture)); }

    // The copy keeps the source's file name, and one that is already there is reused, so two views
    // asked for the same source share a file. The window owns the returned view, though a test may
    // delete it sooner.
    ZVPDFView* viewShowingCopyOf(const QString& source)
    {
        const QString copy = dir.filePath(QFileInfo(source).fileName());
        if (!QFile::exists(copy))
            zvtest::copyFixture(source, copy);
        auto* view = new ZVPDFView(&window);
        view->resize(600, 800);
        view->setToolModeDelegate(&delegate);
        view->loadDocument(QUrl::fromLocalFile(copy));
        return view;
    }

    // Members go in reverse order: the window first, deleting its views, while the delegate they
    // point to and the folder holding their files still exist. Keep the window declared last.
    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/services-XXXXXX"};
    TestDelegate delegate;
    QWidget window;
};

// Sends each type name to a mode and back, so the two directions cannot disagree for any of the
// ten names without a failure.
TEST(ZVPDFViewTypes, ToolModesAndTypeNamesAreInverse)
{
    const QStringList types = {"Highlight", "Underline", "StrikeOut", "Ink",  "Line",
                               "Circle",    "Square",    "FreeText",  "Text", "Stamp"};
    for (const QString& type : types) {
        const PDFToolMode mode = ZVPDFView::toolModeForType(type);
        EXPECT_TRUE(YPDFView::isAnnToolMode(mode)) << type.toStdString();
        EXPECT_EQ(ZVPDFView::typeForToolMode(mode), type);
    }
    // The round trip would still pass if two modes were swapped in both directions, so two of them
    // are tied to their constants.
    EXPECT_EQ(ZVPDFView::toolModeForType("Ink"), PDFToolModeInk);
    EXPECT_EQ(ZVPDFView::toolModeForType("Text"), PDFToolModeText);
    // PDFToolModeAnnotationEnd is the answer for a name without a tool. The match is exact:
    // "highlight" in lower case is refused, and so is an empty name.
    for (const QString other : {"Link", "Popup", "", "highlight"})
        EXPECT_EQ(ZVPDFView::toolModeForType(other), PDFToolModeAnnotationEnd) << other.toStdString();
    // Modes without an annotation type must give an empty name, not that of some neighbouring
    // mode.
    for (int mode : {0, 1, 2, 3, 5, 100, 106, 200})
        EXPECT_TRUE(ZVPDFView::typeForToolMode(PDFToolMode(mode)).isEmpty()) << mode;
    EXPECT_EQ(ZVPDFView::pasteboardAnnClasses().size(), 7);
}

// Makers are held per type name for all views, not in one view: they are registered before the
// view exists, and a later change shows in its very next makeAnnotation call.
TEST_F(ZVPDFViewServicesTest, PagesAreZVPagesAndAnnotationsTheRegisteredClasses)
{
    // A class known only to this test, so the cast below succeeds only if the registered maker was
    // really used.
    class ProgramSquare : public PDFAnnotationSquare {};
    ZVPDFView::registerAnnotationMaker("Square", [] { return std::make_shared<ProgramSquare>(); });
    // Registered only to show that it is passed over: makeAnnotation must still answer null for
    // "Link".
    ZVPDFView::registerAnnotationMaker("Link", [] { return std::make_shared<ProgramSquare>(); });
    ZVPDFView* view = viewShowing("text.pdf");
    EXPECT_TRUE(std::dynamic_pointer_cast<ProgramSquare>(view->makeAnnotation("Square")));
    EXPECT_EQ(view->makeAnnotation("Link"), nullptr) << "links keep the layer's class";
    EXPECT_EQ(view->makeAnnotation("Stamp"), nullptr) << "stamps keep the layer's class";
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVAnnotationCircle>(view->makeAnnotation("Circle")));
    // A null maker takes the registration away, and makeAnnotation then answers null for the type.
    ZVPDFView::registerAnnotationMaker("Square", nullptr);
    EXPECT_EQ(view->makeAnnotation("Square"), nullptr);
    // The registration outlives this test, and the test that reads annotations from files expects
    // ZVAnnotationSquare, so that class goes back in.
    ZVPDFView::registerAnnotationMaker("Square", [] { return std::make_shared<ZVAnnotationSquare>(); });
    for (int i = 0; i < view->document()->pageCount(); ++i)
        EXPECT_TRUE(std::dynamic_pointer_cast<ZVPage>(view->document()->pageAtIndex(i)));
}

TEST_F(ZVPDFViewServicesTest, AnnotationsReadFromFilesAreTheProgramsClasses)
{
    struct Row {
        const char* file;
        const char* subtype;
        // Each row casts to a different class, which a plain function pointer can hide; the
        // lambdas convert to one because they capture nothing.
        bool (*isProgramClass)(const std::shared_ptr<PDFAnnotation>&);
    };
    const Row rows[] = {
        {"pdfjs-annotation-ink-without-appearance.pdf", "Ink",
         [](const std::shared_ptr<PDFAnnotation>& a) { return bool(std::dynamic_pointer_cast<ZVAnnotationInk>(a)); }},
        {"pdfjs-annotation-line.pdf", "Line",
         [](const std::shared_ptr<PDFAnnotation>& a) { return bool(std::dynamic_pointer_cast<ZVAnnotationLine>(a)); }},
        {"pdfjs-annotation-square-circle.pdf", "Circle",
         [](const std::shared_ptr<PDFAnnotation>& a) {
             return bool(std::dynamic_pointer_cast<ZVAnnotationCircle>(a));
         }},
        {"pdfjs-annotation-square-circle.pdf", "Square",
         [](const std::shared_ptr<PDFAnnotation>& a) {
             return bool(std::dynamic_pointer_cast<ZVAnnotationSquare>(a));
         }},
        {"qpdf-form-fields-and-annotations.pdf", "FreeText",
         [](const std::shared_ptr<PDFAnnotation>& a) {
             return bool(std::dynamic_pointer_cast<ZVAnnotationFreeText>(a));
         }},
        {"pdfjs-annotation-link-text-popup.pdf", "Text",
         [](const std::shared_ptr<PDFAnnotation>& a) { return bool(std::dynamic_pointer_cast<ZVAnnotationText>(a)); }},
    };
    for (const Row& row : rows) {
        const QString source = zvtest::corpusPath(row.file);
        // Two rows name the square and circle file; the second opens the copy made for the first.
        ZVPDFView* view = viewShowingCopyOf(source);
        ASSERT_TRUE(view->document()) << row.file;
        // Counts the matches, because a file without the wanted subtype would otherwise pass with
        // nothing checked.
        int found = 0;
        for (int i = 0; i < view->document()->pageCount(); ++i) {
            for (const auto& annotation : view->document()->pageAtIndex(i)->annotations()) {
                if (annotation->type() != QLatin1String(row.subtype))
                    continue;
                ++found;
                EXPECT_TRUE(row.isProgramClass(annotation)) << row.file << " " << row.subtype;
            }
        }
        EXPECT_GT(found, 0) << row.file << " " << row.subtype;
    }
}

// Each of the four pages has an item of its own here, so this settles which item wins when several
// lead to one page. Pages without an item are the next test's matter.
TEST_F(ZVPDFViewServicesTest, OutlineMapFindsTheItemOfTheNearestPageBefore)
{
    ZVPDFView* view = viewShowing("outline.pdf");
    const auto document = view->document();
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 4);
    struct Case {
        int page;
        const char* label;
    };
    // Chapter 2 and its sections: the item met last in the walk wins its page; "Action only",
    // last of all, reaches the last page through its go-to action.
    const Case cases[] = {{0, "Chapter 1"}, {1, "Chapter 2"}, {2, "Section 2.2"}, {3, "Action only"}};
    for (const Case& c : cases) {
        const auto item = view->closestOutlineItemFor(document->pageAtIndex(c.page).get());
        ASSERT_TRUE(item) << c.page;
        EXPECT_EQ(item->label(), c.label);
    }
    // No page gives no item, rather than the first one in the map.
    EXPECT_EQ(view->closestOutlineItemFor(nullptr), nullptr);
}

TEST_F(ZVPDFViewServicesTest, OutlineMapWithGapsAndItsDropOnANewDocument)
{
    ZVPDFView* view = viewShowing("outline.pdf");
    const auto document = view->document();
    // A new outline with items on pages 1 and 3 only.
    auto root = PDFOutline::create();
    for (int index : {1, 3}) {
        auto item = PDFOutline::create();
        item->setLabel(QString("On %1").arg(index));
        item->setDestination(std::make_shared<PDFDestination>(document->pageAtIndex(index), QPointF(0, 0)));
        root->insertChild(item, root->numberOfChildren());
    }
    // An item that leads nowhere must stay out of the map. If it were taken for page 0, the first
    // lookup below would find "Nowhere" instead of null.
    auto noPage = PDFOutline::create();
    noPage->setLabel("Nowhere");
    root->insertChild(noPage, root->numberOfChildren());
    document->setOutlineRoot(root);
    // The view answers from a map it keeps, so it has to be told after the outline is replaced and
    // before the next lookup.
    view->noteOutlineChanged();

    // Page 0 has no item at or before it, so the answer is null and not the nearest item after it.
    // Page 2 has none of its own and falls back to page 1, hence "On 1" twice.
    EXPECT_EQ(view->closestOutlineItemFor(document->pageAtIndex(0).get()), nullptr);
    EXPECT_EQ(view->closestOutlineItemFor(document->pageAtIndex(1).get())->label(), "On 1");
    EXPECT_EQ(view->closestOutlineItemFor(document->pageAtIndex(2).get())->label(), "On 1");
    EXPECT_EQ(view->closestOutlineItemFor(document->pageAtIndex(3).get())->label(), "On 3");
    // A map is held at this point; without that, finding none after the next load would prove
    // nothing.
    EXPECT_TRUE(view->hasOutlineMap());

    // Another document: the old map must not answer for it.
    delete viewShowing("text.pdf");
    // The view deleted just above served only to put a copy of text.pdf into the folder; that copy
    // is now loaded into the view under test.
    view->loadDocument(QUrl::fromLocalFile(dir.filePath("text.pdf")));
    EXPECT_FALSE(view->hasOutlineMap());
    // The old map had "On 1" for page 1, so null here shows that nothing of it was carried over.
    EXPECT_EQ(view->closestOutlineItemFor(view->document()->pageAtIndex(1).get()), nullptr);
}

TEST_F(ZVPDFViewServicesTest, FocusAndEscapeAreReportedToTheTab)
{
    ZVPDFView* view = viewShowing("text.pdf");
    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
    // The event is sent by hand, since real focus would need a shown and active window.
    QCoreApplication::sendEvent(view, &focusIn);
    EXPECT_EQ(delegate.becameFirstResponder, 1);

    delegate.mode = PDFToolModeInk;
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(delegate.escapes, 1);
    // TestDelegate went back to the select mode while handling the key, and the view must report
    // that same mode.
    EXPECT_EQ(view->toolMode(), PDFToolModeSelect);

    // A direct call takes the same way to the delegate as the key does: the count goes from 1 to
    // 2.
    view->escape();
    EXPECT_EQ(delegate.escapes, 2);

    // Without a tab nothing happens, and the key goes nowhere else.
    view->setToolModeDelegate(nullptr);
    QTest::keyClick(view, Qt::Key_Escape);
    QCoreApplication::sendEvent(view, &focusIn);
    EXPECT_EQ(delegate.escapes, 2);
    EXPECT_EQ(delegate.becameFirstResponder, 1);
}

TEST_F(ZVPDFViewServicesTest, TheFirstDroppedFileGoesToTheWindow)
{
    // Hides the fixture's member of the same name inside this test; viewShowing still copies into
    // the member.
    QTemporaryDir dir(zvtest::xattrCapableTempRoot() + "/drop-XXXXXX");
    QList<QUrl> urls;
    for (const char* name : {"one.pdf", "two.pdf", "three.pdf"}) {
        zvtest::copyFixture("text.pdf", dir.filePath(name));
        urls << QUrl::fromLocalFile(dir.filePath(name));
    }
    ZVPDFView* view = viewShowing("text.pdf");
    NotificationLog drops({"Global_UserDidDropFile"});
    QMimeData data;
    data.setUrls(urls);
    EXPECT_TRUE(view->performDragOperation(&data));
    ASSERT_EQ(drops.entries.size(), 1u);
    // The notification carries the window that holds the view, not the view itself, and of the
    // three dropped files only the first: one drop, one entry.
    EXPECT_EQ(drops.entries[0].object, &window);
    EXPECT_EQ(drops.entries[0].userInfo.value("URL").toUrl(), urls[0]);

    QMimeData empty;
    empty.setText("not a file");
    // Data without file URLs is refused and posts nothing, so the log stays at one entry.
    EXPECT_FALSE(view->performDragOperation(&empty));
    EXPECT_EQ(drops.entries.size(), 1u);
}

TEST_F(ZVPDFViewServicesTest, ThemeIsFollowedWhileInAWindow)
{
    ZVPDFView* view = viewShowing("text.pdf");
    ZVTheme* original = ZVThemeProvider::current();
    EXPECT_EQ(view->backgroundColor(), original->contentViewBackgroundColor());

    // Picks a theme other than the current one, whichever that is when the test starts.
    ZVTheme* other = original == ZVThemeProvider::night() ? ZVThemeProvider::red() : ZVThemeProvider::night();
    // With equal background colours the checks below would pass even if the view never followed
    // the theme.
    ASSERT_NE(other->contentViewBackgroundColor(), original->contentViewBackgroundColor());
    ZVThemeProvider::setCurrent(other);
    EXPECT_EQ(view->backgroundColor(), other->contentViewBackgroundColor());

    // Out of its window it stops following.
    view->setParent(nullptr);
    // Also puts back the theme the test began with. The view has no parent now and must keep the
    // other theme's colour.
    ZVThemeProvider::setCurrent(original);
    EXPECT_EQ(view->backgroundColor(), other->contentViewBackgroundColor());
    // Returning to a window must fetch the current theme at once, not wait for the next change. It
    // also gives the view its owner back.
    view->setParent(&window);
    EXPECT_EQ(view->backgroundColor(), original->contentViewBackgroundColor());
}

TEST_F(ZVPDFViewServicesTest, AnnotationChangesAreCountedInTheDocument)
{
    ZVPDFView* view = viewShowing("text.pdf");
    const auto document = view->zvDocument();
    ASSERT_TRUE(document);
    NotificationLog counted({PDFView_DocumentAnnDidChange});
    // The pages themselves are left alone: the call is what counts. Two calls give a count of 2
    // and two notifications, each posted once the log is listening.
    view->annotationsChangedOnPage(document->pageAtIndex(0));
    view->annotationsChangedOnPage(document->pageAtIndex(1));
    EXPECT_EQ(document->numberOfAnnotationChanges(), 2);
    ASSERT_EQ(counted.entries.size(), 2u);
    EXPECT_EQ(counted.entries[0].object, view);
}

// A turn is a change of the document; undone, and with it every edit, the document is as its
// file holds it again.
TEST_F(ZVPDFViewServicesTest, TurningAPageIsADocumentChangeAndItsUndoTakesItBack)
{
    // The view is asked for an undo manager first, as undo and redo below are driven through it
    // directly.
    ZVPDFView* view = viewShowing("text.pdf");
    const auto document = view->zvDocument();
    ASSERT_TRUE(document && view->undoManager());
    NotificationLog counted({PDFView_DocumentPageDidChange});
    view->rotatePageAtIndex(1, 90);
    drainEvents();
    EXPECT_EQ(document->pageAtIndex(1)->rotation(), 90);
    EXPECT_EQ(document->numberOfPageChanges(), 1);
    EXPECT_GT(document->numberOfChanges(), 0) << "a turn alone must reach the file";
    view->undoManager()->undo();
    EXPECT_EQ(document->pageAtIndex(1)->rotation(), 0);
    // Undo lowers the count to 0 instead of adding a second change, so an undone document no
    // longer counts as changed. Redo must raise it again.
    EXPECT_EQ(document->numberOfChanges(), 0);
    // The turn, its undo, and the count going back to 0.
    EXPECT_EQ(std::count_if(counted.entries.begin(), counted.entries.end(),
                            [view](const Notification& n) { return n.object == view; }),
              3);
    view->undoManager()->redo();
    EXPECT_EQ(document->pageAtIndex(1)->rotation(), 90);
    EXPECT_GT(document->numberOfChanges(), 0);
}

TEST_F(ZVPDFViewServicesTest, PageNavigatorFlagPostsOnEverySet)
{
    ZVPDFView* view = viewShowing("text.pdf");
    NotificationLog visibility({PDFView_PageNavigatorVisibilityDidChange});
    EXPECT_TRUE(view->isPageNavigatorHidden());
    // The navigator is hidden already, so this set alters nothing and must still post; with the
    // next one that makes two entries.
    view->setIsPageNavigatorHidden(true);
    view->setIsPageNavigatorHidden(false);
    EXPECT_FALSE(view->isPageNavigatorHidden());
    ASSERT_EQ(visibility.entries.size(), 2u);
    EXPECT_EQ(visibility.entries[1].object, view);
}

// Installed for its lifetime in place of any opener before it; takes every window or none and
// records what it is asked.
class RecordingOpener : public ZVDocumentOpener {
public:
    // The opener in place is read before this one replaces it, and the destructor puts it back.
    // Instances must therefore go in the reverse order of their making, as nested scopes ensure.
    explicit RecordingOpener(bool takesWindows)
        : m_takesWindows(takesWindows)
        , m_previous(ZVDocumentOpener::installed())
    {
        ZVDocumentOpener::install(this);
    }
    ~RecordingOpener() override { ZVDocumentOpener::install(m_previous); }

    // Opens nothing: it notes the request and gives the fixed answer, so a caller can be tested
    // against both outcomes.
    bool openPDFDocument(TabWindowController& window, const QUrl& url, bool reuseNewTab, bool foreground) override
    {
        calls.push_back({&window, url, reuseNewTab, foreground});
        return m_takesWindows;
    }

    struct Call {
        // Kept as an address for comparison; the entry does not keep the window alive.
        TabWindowController* window;
        QUrl url;
        bool reuseNewTab;
        bool foreground;
    };
    std::vector<Call> calls;

private:
    bool m_takesWindows;
    ZVDocumentOpener* m_previous;
};

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller = TabWindowController::create<TabWindowController>();
        view = new ZVPDFView(controller->tabContentArea());
        // Opened in place and not as a copy, so tests here must not change this document: a
        // changed one is handed to the saving service when the view goes.
        view->loadDocument(QUrl::fromLocalFile(zvtest::fixturePath("text.pdf")));
        other = dir.filePath("other.pdf");
        zvtest::copyFixture("outline.pdf", other);
        notPDF = dir.filePath("script.sh");
        QFile script(notPDF);
        script.open(QIODevice::WriteOnly);
        // If it ever ran, the script would leave a file named after itself, script.sh.ran, which a
        // test looks for.
        script.write("#!/bin/sh\ntouch \"$0.ran\"\n");
        script.close();
        // Made executable so that a missing .ran file cannot be put down to file permissions.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    // The controller stays: closing the last window runs the shell's end-of-run handling.
    void TearDown() override { delete view; }

    // Stands in for the shell's opener, which the tests do not make.
    RecordingOpener opener{true};
    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/links-XXXXXX"};
    TabWindowController* controller = nullptr;
    ZVPDFView* view = nullptr;
    QString other;
    QString notPDF;

    // Follows a link to the fourth page of the other file; answers what the window should open.
    QUrl followLinkIntoOtherFile()
    {
        view->performAction(std::make_shared<PDFActionRemoteGoTo>(3, QPointF(10, 20), QUrl::fromLocalFile(other)));
        QUrl expected = QUrl::fromLocalFile(other);
        // Pages count from 0, so index 3 is the fourth page and the fragment is "3". The point
        // (10, 20) has no place in the expected URL.
        expected.setFragment("3");
        return expected;
    }
};

TEST_F(LinkTest, LinksToLocalPDFsOpenInTheWindowOthersAreNotRun)
{
    // The opener is handed the controller found from the view, so the checks below rest on this
    // lookup.
    ASSERT_EQ(TabWindowController::fromView(view), controller);
    const QUrl expected = followLinkIntoOtherFile();
    ASSERT_EQ(opener.calls.size(), 1u);
    EXPECT_EQ(opener.calls[0].window, controller);
    EXPECT_EQ(opener.calls[0].url, expected);
    EXPECT_TRUE(opener.calls[0].reuseNewTab);
    EXPECT_TRUE(opener.calls[0].foreground);

    view->performAction(std::make_shared<PDFActionURL>(QUrl::fromLocalFile(other)));
    ASSERT_EQ(opener.calls.size(), 2u);
    // This action names no page, so the URL arrives without a fragment.
    EXPECT_EQ(opener.calls[1].url, QUrl::fromLocalFile(other));

    // A missing PDF and a program: nothing opens, nothing runs.
    view->performAction(
        std::make_shared<PDFActionRemoteGoTo>(0, QPointF(), QUrl::fromLocalFile(dir.filePath("gone.pdf"))));
    view->performAction(std::make_shared<PDFActionRemoteGoTo>(0, QPointF(), QUrl::fromLocalFile(notPDF)));
    view->performAction(std::make_shared<PDFActionURL>(QUrl::fromLocalFile(notPDF)));
    drainEvents();
    // Still the two calls from above: the missing file added none, nor did the script through
    // either kind of action.
    EXPECT_EQ(opener.calls.size(), 2u);
    EXPECT_FALSE(QFile::exists(notPDF + ".ran"));
}

TEST_F(LinkTest, LinksAskTheInstalledOpenerWhetherOrNotItTakesTheWindow)
{
    for (const bool takesWindows : {true, false}) {
        SCOPED_TRACE(takesWindows ? "the opener takes the window" : "the opener declines the window");
        // Takes the place of the fixture's opener for one pass; its destructor puts that one back
        // before the next pass.
        RecordingOpener asked(takesWindows);

        const QUrl expected = followLinkIntoOtherFile();
        // A refusal must not lead to a second try: one call is expected whether the answer was
        // true or false.
        ASSERT_EQ(asked.calls.size(), 1u);
        EXPECT_EQ(asked.calls[0].window, controller);
        EXPECT_EQ(asked.calls[0].url, expected);
        EXPECT_TRUE(asked.calls[0].reuseNewTab);
        EXPECT_TRUE(asked.calls[0].foreground);
        EXPECT_TRUE(opener.calls.empty()) << "only the opener installed last is asked";
    }
}

TEST_F(LinkTest, RelativeRemoteGoToIsRelativeToTheDocumentsFolder)
{
    // A document with a link to page 3 of "other.pdf" beside it, read while the working folder
    // is elsewhere (and holds no such file).
    QDir(dir.path()).mkdir("sub");
    QFile::copy(other, dir.filePath("sub/third.pdf"));
    const QString linking = dir.filePath("linking.pdf");
    {
        // The inner scope closes the file, and so writes it out, before the view loads it.
        QFile out(linking);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Objects refer to one another by their position in this list, counted from 1. The page
        // number in a remote destination counts from 0, so [2 /Fit] is the third page and ends as
        // the fragment "2".
        out.write(zvtest::assemblePDF({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
            "<< /Type /Annot /Subtype /Link /Rect [72 72 200 100] /Border [0 0 0] "
            "/A << /S /GoToR /F (other.pdf) /D [2 /Fit] >> >>",
        }));
    }
    view->loadDocument(QUrl::fromLocalFile(linking));
    ASSERT_TRUE(view->document());
    const std::vector<PDFLink> links = view->document()->pageAtIndex(0)->links();
    ASSERT_EQ(links.size(), 1u);
    ASSERT_TRUE(std::dynamic_pointer_cast<PDFActionRemoteGoTo>(links[0].action));
    QTemporaryDir elsewhere;
    // Remembers the folder on creation and returns to it even when an assertion ends the test
    // early. Declared after the temporary folder, it leaves that folder before it is deleted.
    struct WorkingFolder {
        const QString previous = QDir::currentPath();
        ~WorkingFolder() { QDir::setCurrent(previous); }
    } restore;
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));

    struct Row {
        const char* what;
        std::shared_ptr<PDFAction> action;
        QString file;
        int page;
    };
    // Each form must resolve against the folder of linking.pdf, not the working folder: the link
    // as read, a URL without a scheme, and a relative file URL whose "." step must be gone from
    // the result.
    const Row rows[] = {
        {"a link in the file", links[0].action, other, 2},
        {"a bare path, as the outline gives it", std::make_shared<PDFActionRemoteGoTo>(1, QPointF(), QUrl("other.pdf")),
         other, 1},
        {"into a subfolder", std::make_shared<PDFActionRemoteGoTo>(0, QPointF(), QUrl("file:sub/./third.pdf")),
         dir.filePath("sub/third.pdf"), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Emptied so that each row can expect exactly one call.
        opener.calls.clear();
        view->performAction(row.action);
        ASSERT_EQ(opener.calls.size(), 1u);
        QUrl expected = QUrl::fromLocalFile(row.file);
        // The page is always part of the URL, even the first one, which gives "0".
        expected.setFragment(QString::number(row.page));
        EXPECT_EQ(opener.calls[0].url, expected);
    }
}

// A view without a parent has no controller to hand over, so the opener must not be asked at all.
// The target exists and this opener would accept, so neither can be the reason for the empty list.
TEST(ZVPDFViewLinks, WithoutAWindowControllerNothingOpens)
{
    ZVPDFView loose;
    RecordingOpener opener(true);
    loose.performAction(
        std::make_shared<PDFActionRemoteGoTo>(1, QPointF(), QUrl::fromLocalFile(zvtest::fixturePath("outline.pdf"))));
    EXPECT_TRUE(opener.calls.empty());
}

} // namespace

#include "../controls/ControlsTestSupport.h"

#include "pdfview/PDFPageIndicator.h"
#include "pdfview/PageNavigatorController.h"
#include "pdfview/ZVPDFView.h"

#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include "TestSupport.h"
#include "VQNotificationCenter.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A shown view of a copy of the four-page text fixture.
struct ShownView {
    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + QStringLiteral("/navXXXXXX")};
    std::unique_ptr<ZVPDFView> view;

    ShownView()
    {
        const QString path = dir.filePath(QStringLiteral("shown.pdf"));
        zvtest::copyFixture(QStringLiteral("text.pdf"), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        view.reset(ZVPDFView::createStandalone(QUrl::fromLocalFile(path)));
        view->resize(800, 900);
        view->show();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        zvtest::drainEvents();
    }
    ~ShownView()
    {
        if (const auto document = view ? view->zvDocument() : nullptr)
            document->setNumberOfChanges(0);
    }
    std::shared_ptr<PDFPage> page(int index) const { return view->document()->pageAtIndex(index); }
};

// Posts of the navigator notification for one view, with the flag at each post.
struct NavigatorPosts : QObject {
    std::vector<bool> hidden;
    explicit NavigatorPosts(ZVPDFView* view)
    {
        VQNotificationCenter::addObserver(
            this, [this, view](const Notification&) { hidden.push_back(view->isPageNavigatorHidden()); },
            PDFView_PageNavigatorVisibilityDidChange, view);
    }
    ~NavigatorPosts() override { VQNotificationCenter::removeObserver(this); }
};

class PageIndicatorTest : public zvcontrols::ThemedTest {};
class PageNavigatorTest : public zvcontrols::ThemedTest {};

} // namespace

TEST_F(PageIndicatorTest, ShowsAtEachPageChangeAndFadesThreeSecondsAfterTheLast)
{
    ShownView shown;
    PDFPageIndicator* indicator = PDFPageIndicator::attachTo(shown.view.get());
    EXPECT_EQ(indicator->accessibleDescription(), QStringLiteral("Go to Page…"));
    EXPECT_EQ(indicator->toolTip(), QStringLiteral("Go to Page…"));
    EXPECT_EQ(indicator->alpha(), 0.0) << "hidden until the page changes";
    // At the bottom middle of the visible area, also after the view was resized.
    for (QSize size : {QSize(800, 900), QSize(500, 600)}) {
        shown.view->resize(size);
        zvtest::drainEvents();
        const QRect area = shown.view->viewport()->geometry();
        EXPECT_TRUE(area.contains(indicator->geometry()));
        EXPECT_NEAR(indicator->geometry().center().x(), area.center().x(), 1);
        EXPECT_NEAR(indicator->geometry().bottom(), area.bottom() - 20, 2);
    }

    shown.view->goToPage(shown.page(2));
    EXPECT_EQ(indicator->alpha(), 1.0);
    EXPECT_EQ(indicator->text(), QStringLiteral("3 / 4"));
    EXPECT_EQ(indicator->accessibleName(), QStringLiteral("3 / 4"));
    EXPECT_TRUE(indicator->timer()->isActive());
    EXPECT_EQ(indicator->timer()->interval(), 3000);

    // The timer's end fades the badge out over a second.
    indicator->onTimeOut();
    ASSERT_TRUE(indicator->fadeAnimation());
    EXPECT_EQ(indicator->fadeAnimation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(indicator->fadeAnimation()->duration(), 1000);
    EXPECT_EQ(indicator->fadeAnimation()->endValue().toDouble(), 0.0);
    // A page change meanwhile shows it again and starts the three seconds anew.
    shown.view->goToPage(shown.page(3));
    EXPECT_EQ(indicator->fadeAnimation()->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(indicator->alpha(), 1.0);
    EXPECT_EQ(indicator->text(), QStringLiteral("4 / 4"));

    // With the pointer on it the timer does nothing; leaving fades it at once.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), indicator->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(indicator, &enter);
    EXPECT_TRUE(indicator->isMouseInside());
    indicator->onTimeOut();
    EXPECT_EQ(indicator->fadeAnimation()->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(indicator->alpha(), 1.0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(indicator, &leave);
    EXPECT_FALSE(indicator->isMouseInside());
    EXPECT_EQ(indicator->fadeAnimation()->state(), QAbstractAnimation::Running);

    // While a document loads, page changes do not show it.
    indicator->fadeAnimation()->stop();
    indicator->setAlpha(0.0);
    shown.view->setIsLoading(true);
    shown.view->goToPage(shown.page(0));
    EXPECT_EQ(indicator->alpha(), 0.0);
    shown.view->setIsLoading(false);
}

// The real pointer: entering a faded badge brings it back, and while it rests there the badge
// stays through page changes and their timers; leaving fades it.
TEST_F(PageIndicatorTest, RealWindowThePointerEnteringAFadedBadgeShowsItAndKeepsItThroughPageChanges)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a window system (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    ShownView shown;
    PDFPageIndicator* indicator = PDFPageIndicator::attachTo(shown.view.get());
    QTest::mouseMove(shown.view.get(), QPoint(10, 10));
    shown.view->goToPage(shown.page(1));
    indicator->onTimeOut();
    indicator->fadeAnimation()->setCurrentTime(indicator->fadeAnimation()->duration());
    ASSERT_EQ(indicator->alpha(), 0.0);

    QTest::mouseMove(indicator, indicator->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return indicator->isMouseInside(); }, 3000)) << "the pointer entered unseen";
    EXPECT_EQ(indicator->alpha(), 1.0);
    EXPECT_TRUE(indicator->timer()->isActive());

    // Resting there: a page change shows it, its timer ends, and it stays.
    shown.view->goToPage(shown.page(2));
    indicator->onTimeOut();
    EXPECT_EQ(indicator->alpha(), 1.0);
    EXPECT_FALSE(indicator->fadeAnimation()->state() == QAbstractAnimation::Running);

    QTest::mouseMove(shown.view.get(), QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !indicator->isMouseInside(); }, 3000));
    EXPECT_EQ(indicator->fadeAnimation()->state(), QAbstractAnimation::Running);
}

// The badge sits on the view beside its viewport; assistive technology reads the page shown
// from it, as its name, so the view's accessible lists it with the viewport and the scroll bars.
// Without a view it keeps a name of its own.
TEST_F(PageIndicatorTest, AssistiveTechnologyReachesItThroughTheView)
{
    ShownView shown;
    PDFPageIndicator* indicator = PDFPageIndicator::attachTo(shown.view.get());
    shown.view->goToPage(shown.page(1));
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(shown.view.get());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->text(QAccessible::Name), QStringLiteral("Document view"));
    QAccessibleInterface* badge = nullptr;
    bool viewportListed = false;
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface* child = view->child(i);
        ASSERT_TRUE(child);
        EXPECT_EQ(child->parent(), view);
        if (child->object() == indicator)
            badge = child;
        viewportListed = viewportListed || child->object() == shown.view->viewport();
    }
    EXPECT_TRUE(viewportListed);
    ASSERT_TRUE(badge) << "the page badge is among the view's accessible children";
    EXPECT_GE(view->indexOfChild(badge), 0);
    EXPECT_EQ(badge->text(QAccessible::Name), QStringLiteral("2 / 4"));
    EXPECT_EQ(badge->text(QAccessible::Description), QStringLiteral("Go to Page…"));
    shown.view->goToPage(shown.page(3));
    EXPECT_EQ(badge->text(QAccessible::Name), QStringLiteral("4 / 4"));
    indicator->setPdfView(nullptr);
    EXPECT_EQ(badge->text(QAccessible::Name), QStringLiteral("Page indicator"));
}

// The badge is there before the document is: it is named by its page as soon as the view has
// one, without waiting for a page change, and it is a button that a screen reader can press to
// go to a page. Pages taken away, here by moving one into another document as the pages editor
// does, change its text at once.
TEST_F(PageIndicatorTest, ReadsItsPageFromTheStartAsAButtonAndFollowsThePages)
{
    QTemporaryDir dir(zvtest::xattrCapableTempRoot() + QStringLiteral("/badgeXXXXXX"));
    const auto copy = [&](const QString& name) {
        const QString path = dir.filePath(name);
        zvtest::copyFixture(QStringLiteral("text.pdf"), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return QUrl::fromLocalFile(path);
    };
    // Loaded once the view is shown, as a tab's view is.
    std::unique_ptr<ZVPDFView> view(ZVPDFView::createStandalone(copy(QStringLiteral("a.pdf"))));
    PDFPageIndicator* indicator = PDFPageIndicator::attachTo(view.get());
    EXPECT_EQ(indicator->accessibleName(), QStringLiteral("Page indicator"));
    view->resize(800, 900);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    zvtest::drainEvents();
    ASSERT_TRUE(view->document());
    EXPECT_EQ(indicator->accessibleName(), QStringLiteral("1 / 4"));

    QAccessibleInterface* badge = QAccessible::queryAccessibleInterface(indicator);
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->role(), QAccessible::Button);
    EXPECT_EQ(badge->text(QAccessible::Name), QStringLiteral("1 / 4"));
    QAccessibleActionInterface* actions = badge->actionInterface();
    ASSERT_TRUE(actions);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    NavigatorPosts posts(view.get());
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(posts.hidden, (std::vector<bool>{false})) << "pressing it opens Go to Page";
    view->setIsPageNavigatorHidden(true);

    view->goToPage(view->document()->pageAtIndex(2));
    EXPECT_EQ(indicator->accessibleName(), QStringLiteral("3 / 4"));
    ShownView other;
    ASSERT_TRUE(other.view->document()->insertPage(view->document()->pageAtIndex(0), 0));
    ASSERT_EQ(view->document()->pageCount(), 3);
    EXPECT_EQ(indicator->accessibleName(), QStringLiteral("2 / 3"));
    EXPECT_EQ(indicator->text(), QStringLiteral("2 / 3"));
    view->zvDocument()->setNumberOfChanges(0);
    other.view->zvDocument()->setNumberOfChanges(0);
}

TEST_F(PageIndicatorTest, AClickOpensTheNavigatorEveryTime)
{
    ShownView shown;
    PDFPageIndicator* indicator = PDFPageIndicator::attachTo(shown.view.get());
    NavigatorPosts posts(shown.view.get());
    shown.view->goToPage(shown.page(1));
    QTest::mouseClick(indicator, Qt::LeftButton, {}, indicator->rect().center());
    QTest::mouseClick(indicator, Qt::LeftButton, {}, indicator->rect().center());
    EXPECT_EQ(posts.hidden, (std::vector<bool>{false, false}));
    EXPECT_FALSE(shown.view->isPageNavigatorHidden());

    // Without a view there is nothing to show or open.
    PDFPageIndicator alone;
    EXPECT_TRUE(alone.text().isEmpty());
    alone.onPageChanged();
    EXPECT_EQ(alone.alpha(), 0.0);
}

TEST_F(PageNavigatorTest, ReturnGoesToTheTypedPageOfTheDocumentAndCloses)
{
    ShownView shown;
    ZVPDFView& view = *shown.view;
    PageNavigatorHost host(&view, &view);
    view.goToPage(shown.page(1));

    struct Case {
        const char* typed;
        int expectedPage; // 0-based, after Return
    } cases[] = {
        {"4", 3}, {"1", 0}, {"5", 0}, {"0", 0}, {"-2", 0}, {"", 0}, {"+3", 2}, {" 2 ", 1}, {"99999999999999999999", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const int before = view.currentPageIndex();
        view.setIsPageNavigatorHidden(false);
        PageNavigatorController* navigator = host.controller();
        ASSERT_TRUE(navigator);
        ASSERT_TRUE(navigator->view()->isVisible());
        EXPECT_EQ(navigator->pageField()->text(), QString::number(before + 1));
        EXPECT_EQ(navigator->totalLabel()->text(), QStringLiteral("4"));
        zvtest::drainEvents();
        EXPECT_TRUE(navigator->pageField()->hasFocus()) << "the field takes the focus";
        navigator->pageField()->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(navigator->pageField(), Qt::Key_Return);
        EXPECT_TRUE(view.isPageNavigatorHidden());
        EXPECT_FALSE(host.controller());
        zvtest::drainEvents();
        EXPECT_EQ(view.currentPageIndex(), c.expectedPage);
    }
}

TEST_F(PageNavigatorTest, TheFieldTakesIntegersOnlyAndTabStaysInIt)
{
    ShownView shown;
    ZVPDFView& view = *shown.view;
    PageNavigatorHost host(&view, &view);
    view.setIsPageNavigatorHidden(false);
    PageNavigatorController* navigator = host.controller();
    ASSERT_TRUE(navigator);
    zvtest::drainEvents();
    QLineEdit* field = navigator->pageField();
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Page number"));
    // The count is read as it shows, what it counts beside it.
    QAccessibleInterface* total = QAccessible::queryAccessibleInterface(navigator->totalLabel());
    ASSERT_TRUE(total);
    EXPECT_EQ(total->text(QAccessible::Name), navigator->totalLabel()->text());
    EXPECT_FALSE(total->text(QAccessible::Description).isEmpty());
    field->clear();
    QTest::keyClicks(field, QStringLiteral("2a.x3"));
    EXPECT_EQ(field->text(), QStringLiteral("23"));
    QTest::keyClick(field, Qt::Key_Tab);
    QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->text(), QStringLiteral("23"));
    EXPECT_EQ(host.controller(), navigator);

    // Opening it again keeps the open navigator and what was typed.
    view.setIsPageNavigatorHidden(false);
    EXPECT_EQ(host.controller(), navigator);
    EXPECT_EQ(field->text(), QStringLiteral("23"));

    // The label takes the theme's colour for selected text.
    EXPECT_EQ(navigator->totalLabel()->palette().color(QPalette::WindowText),
              ZVThemeProvider::current()->selectedTextColor());
}

TEST_F(PageNavigatorTest, EscapeFocusLossAndAClickBesideTheBoxCloseWithoutMoving)
{
    ShownView shown;
    ZVPDFView& view = *shown.view;
    PageNavigatorHost host(&view, &view);
    view.goToPage(shown.page(2));
    NavigatorPosts posts(&view);
    QLineEdit elsewhere(&view);
    elsewhere.setGeometry(0, 0, 10, 10);
    elsewhere.show();

    enum class Close { escape, focusLoss, backdropClick };
    for (Close how : {Close::escape, Close::focusLoss, Close::backdropClick}) {
        SCOPED_TRACE(int(how));
        posts.hidden.clear();
        view.setIsPageNavigatorHidden(false);
        PageNavigatorController* navigator = host.controller();
        ASSERT_TRUE(navigator);
        zvtest::drainEvents();
        ASSERT_TRUE(navigator->pageField()->hasFocus());
        navigator->pageField()->setText(QStringLiteral("1"));
        switch (how) {
        case Close::escape:
            QTest::keyClick(navigator->pageField(), Qt::Key_Escape);
            break;
        case Close::focusLoss:
            elsewhere.setFocus(Qt::MouseFocusReason);
            break;
        case Close::backdropClick:
            QTest::mouseClick(navigator->view(), Qt::LeftButton, {}, QPoint(5, 5));
            break;
        }
        EXPECT_TRUE(view.isPageNavigatorHidden());
        EXPECT_FALSE(host.controller());
        // Opened once, closed once.
        EXPECT_EQ(posts.hidden, (std::vector<bool>{false, true}));
        zvtest::drainEvents();
        EXPECT_EQ(view.currentPageIndex(), 2);
    }
}

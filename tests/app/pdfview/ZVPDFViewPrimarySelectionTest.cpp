// Text selected with the mouse becomes the desktop's primary selection, so a middle click in
// another program pastes it. Only X has one: the test runs under the window-system entry
// (QT_QPA_PLATFORM=xcb under xvfb-run) and skips elsewhere.

#include "OverlayTestSupport.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSelection.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace overlaytest;

namespace {

TEST(PrimarySelectionTest, RealWindowSelectingTextFillsThePrimarySelection)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a window system (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    ShownCopy shown(QStringLiteral("text.pdf"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.view.get()));
    QClipboard* clipboard = QApplication::clipboard();
    ASSERT_TRUE(clipboard->supportsSelection());
    clipboard->setText(QStringLiteral("before"), QClipboard::Selection);
    clipboard->setText(QStringLiteral("kept on the clipboard"), QClipboard::Clipboard);

    const auto found = shown.view->document()->findString(QStringLiteral("alpha beta"));
    ASSERT_FALSE(found.empty());
    const QRectF words = found.front().boundsForPage(shown.page().get());
    QWidget* viewport = shown.view->viewport();
    const auto at = [&](QPointF pagePoint) {
        return shown.view->convertPointFromPage(pagePoint, shown.page().get()).toPoint();
    };
    const QPoint from = at(QPointF(words.left() + 1, words.center().y()));
    const QPoint to = at(QPointF(words.right() - 1, words.center().y()));

    // A drag across the two words.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(viewport, from + (to - from) * step / 4);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clipboard->text(QClipboard::Selection) != QLatin1String("before"); }));
    EXPECT_EQ(clipboard->text(QClipboard::Selection).simplified(), QStringLiteral("alpha beta"));
    // The clipboard itself is only for Copy.
    EXPECT_EQ(clipboard->text(QClipboard::Clipboard), QStringLiteral("kept on the clipboard"));

    // Select All fills it too.
    shown.view->selectAll();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return clipboard->text(QClipboard::Selection).contains(QLatin1String("omega")); }));
}

} // namespace

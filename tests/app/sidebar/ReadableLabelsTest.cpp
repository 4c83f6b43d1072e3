// A label that shows something (a title, a count, a page) is read by assistive tools as what it
// shows: a name of its own set in place of its text would hide the text from them.

#include "SidebarTestSupport.h"

#include "TestSupport.h"
#include "pdfview/ZVPDFView.h"
#include "sidebar/PDFDestinationEditor.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTextDocument>

#include <functional>
#include <utility>

using namespace sidebartest;

namespace {

class ReadableLabelsTest : public SidebarTest {};

// What a label shows, as plain text without its access-key marks.
QString shownText(const QLabel* label)
{
    QString text = label->text();
    if (Qt::mightBeRichText(text)) {
        QTextDocument document;
        document.setHtml(text);
        text = document.toPlainText();
    }
    return text.remove(QLatin1Char('&'));
}

// Every label showing text in the document tab and its popups, in each state of the tab that
// brings labels up.
TEST_F(ReadableLabelsTest, EveryLabelShowingTextIsReadAsThatText)
{
    const QString path = copyOf(zvtest::fixturePath(QStringLiteral("outline.pdf")), QStringLiteral("outline.pdf"));
    openTab(path);
    ZVPDFView* view = contents->primaryPDFView();
    const std::pair<const char*, std::function<void()>> states[] = {
        {"the thumbnails", [&] { contents->setSidebarMode(PDFSidebarMode::thumbnails); }},
        {"the table of contents", [&] { contents->setSidebarMode(PDFSidebarMode::toc); }},
        {"the annotations", [&] { contents->setSidebarMode(PDFSidebarMode::annotations); }},
        {"the bookmarks", [&] { contents->setSidebarMode(PDFSidebarMode::bookmarks); }},
        {"the outline item editor",
         [&] {
             PDFDestinationEditor::shared()->showOf(view, QRect(0, 0, 100, 24), PopoverEdge::right,
                                                    QStringLiteral("Chapter"), 4, 1,
                                                    std::weak_ptr<void>(), [](auto&&...) {});
         }},
        {"the page navigator", [&] { view->setIsPageNavigatorHidden(false); }},
        {"a split tab", [&] { contents->setSplitMode(PDFSplitViewMode::horizontal); }},
    };
    int read = 0;
    for (const auto& [state, bringUp] : states) {
        bringUp();
        QTest::qWait(50);
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* label = qobject_cast<QLabel*>(widget);
            if (!label || !label->isVisible() || shownText(label).trimmed().isEmpty())
                continue;
            QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(label);
            ASSERT_TRUE(readable);
            EXPECT_EQ(readable->text(QAccessible::Name).remove(QLatin1Char('&')).toStdString(),
                      shownText(label).toStdString())
                << state << ": " << qPrintable(label->objectName());
            ++read;
        }
        PDFDestinationEditor::shared()->close();
        view->setIsPageNavigatorHidden(true);
        QTest::qWait(20);
    }
    // The sidebar's title in four states, the editor's captions and count, the navigator's
    // count and the panes' titles at least.
    EXPECT_GE(read, 10);
}

} // namespace

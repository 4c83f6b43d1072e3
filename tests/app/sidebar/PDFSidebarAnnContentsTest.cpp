/*
 * Tests a sidebar list that groups a document's annotations under page rows, and the text wrapping
 * its cells use. Most tests write a small PDF to a temporary folder, open it with the annotations
 * tab showing, and then compare the list with the view and the document behind it. Changes are
 * driven from both sides: clicks and keys in the table must reach the view, while selections,
 * additions, removals and undo in the view must reach the table. Row numbers in the expectations
 * count page rows too, so they shift with each step inside a test. Pending events are run between
 * steps where grouping or layout depends on it.
 */
#include "SidebarTestSupport.h"

#include "TestSupport.h"
#include "VQNotificationCenter.h"
#include "controls/ZVTableView.h"
#include "annotations/ZVAnnotationKinds.h"
#include "foundation/UndoManager.h"
#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfview/ZVPDFView.h"
#include "sidebar/PDFAnnotationListCellView.h"
#include "sidebar/PDFSidebarAnnContents.h"

#include "theme/ZVTheme.h"
#include "theme/ZVThemeProvider.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QMenu>
#include <QTest>

using namespace sidebartest;

namespace {

// Three pages: a highlight and a note (with its pop-up) on page 1, nothing on page 2, a square,
// a blue free text and a link on page 3.
QByteArray annotatedPDF()
{
    // The position of a string is its object number, counted from 1: the font is object 3, the
    // pages are 4 to 6, the shared content stream is 7 and the annotations are 8 to 13. Inserting
    // or moving an entry shifts the later numbers, so the references such as "4 0 R" would have to
    // change with it.
    return zvtest::assemblePDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R] /Count 3 /MediaBox [0 0 612 792] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents 7 0 R /Annots [8 0 R 9 0 R 10 0 "
        "R] >>",
        "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Contents 7 0 R /Annots [11 0 R 12 0 R 13 0 R] >>",
        "<< /Length 44 >>\nstream\nBT /F1 12 Tf 72 700 Td (Marked words) Tj ET\nendstream",
        "<< /Type /Annot /Subtype /Highlight /Rect [70 690 200 715] /QuadPoints [70 715 200 715 70 690 200 690] "
        "/C [1 1 0] /Contents (Marked words) /T (Ann) /M (D:20241231120000Z) /P 4 0 R >>",
        "<< /Type /Annot /Subtype /Text /Rect [400 600 424 624] /Contents (Remember the milk) /C [1 1 0] /T () "
        "/Popup 10 0 R /P 4 0 R >>",
        "<< /Type /Annot /Subtype /Popup /Rect [430 500 600 600] /Parent 9 0 R >>",
        "<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] /C [1 0 0] /P 6 0 R >>",
        "<< /Type /Annot /Subtype /FreeText /Rect [100 500 300 560] /Contents (Hello box) /DA (/Helv 14 Tf 0 0 1 rg) "
        "/P 6 0 R >>",
        "<< /Type /Annot /Subtype /Link /Rect [70 300 200 320] /Border [0 0 0] /A << /S /URI /URI "
        "(https://example.org/) >> >>",
    });
}

// The accessors fetch the tab, table and view anew on each call instead of keeping pointers, so
// they are meaningful only after openAnnotated() has opened the document.
class PDFSidebarAnnContentsTest : public SidebarTest {
protected:
    // A failed ASSERT here leaves only this helper, not the test that called it, so the test would
    // go on without an open document.
    void openAnnotated()
    {
        const QString path = m_dir->filePath(QStringLiteral("annotated.pdf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(annotatedPDF());
        // Closing flushes the buffered bytes, so the complete file is on disk before the tab reads
        // it.
        file.close();
        openTab(path, PDFSidebarController::annotations);
        QCoreApplication::processEvents();
    }

    PDFSidebarAnnContents* tab() const
    {
        // The cast is unchecked and relies on the annotations tab's contents being of this class.
        return static_cast<PDFSidebarAnnContents*>(sidebar()->tabContents(PDFSidebarController::annotations));
    }
    ZVTableView* table() const { return tab()->tableView(); }
    ZVPDFView* view() const { return contents->primaryPDFView(); }
    // The index is zero-based while the list shows numbers from 1: page(2) is the page that rows()
    // calls "p3".
    std::shared_ptr<PDFPage> page(int index) const { return view()->document()->pageAtIndex(index); }

    // Searches the page itself rather than the list, so it also works for an annotation that has
    // no row. With several of one type on the page, the first in the page's order is returned;
    // null means there is none.
    std::shared_ptr<PDFAnnotation> annotationOfType(int pageIndex, const QString& type) const
    {
        for (const auto& annotation : page(pageIndex)->annotations())
            if (annotation->type() == type)
                return annotation;
        return nullptr;
    }

    // The list as text: "p1" for a page row, the annotation's type for an annotation row.
    std::string rows() const { return rowList().join(QLatin1Char(' ')).toStdString(); }
    // Besides building the text, each call checks that the table and the tab agree on the number
    // of rows, and that exactly the rows carrying a page are marked as group rows. So each
    // comparison of rows() after a change also verifies that the two have stayed in step.
    QStringList rowList() const
    {
        QStringList shown;
        EXPECT_EQ(table()->numberOfRows(), tab()->numberOfItems());
        for (int row = 0; row < tab()->numberOfItems(); ++row) {
            const auto item = tab()->itemAtRow(row);
            const QModelIndex index = table()->rowIndex(row);
            EXPECT_EQ(index.data(ZVTableView::GroupRowRole).toBool(), item.page != nullptr) << row;
            shown << (item.page ? QStringLiteral("p%1").arg(item.page->pageIndex() + 1) : item.annotation->type());
        }
        return shown;
    }

    // Takes the height from the table's layout, not from the tab's own calculation, so it shows
    // what the table really applied.
    int shownHeight(int row) const { return table()->visualRect(table()->rowIndex(row)).height(); }
    QString title() const { return sidebar()->titleTextField()->text(); }
};

// The file holds six annotations, but the pop-up and the link are left out, which gives the count
// of 4. Page 2 has none and so gets no page row, which puts page 3 at row 3.
TEST_F(PDFSidebarAnnContentsTest, ListsTheAnnotationsOfEachPageBelowItsPageRowWithoutPopupsAndLinks)
{
    openAnnotated();
    EXPECT_EQ(rows(), std::string("p1 Highlight Text p3 Square FreeText"));
    EXPECT_EQ(tab()->annCount(), 4);
    EXPECT_EQ(title(), QStringLiteral("Annotations ( 4 )"));
    EXPECT_EQ(table()->rowIndex(0).data().toInt(), 1) << "the first page's row shows the number 1";
    EXPECT_EQ(table()->rowIndex(3).data().toInt(), 3);

    EXPECT_EQ(shownHeight(0), int(PDFSidebarTabContents::sectionRowHeight));
    EXPECT_EQ(shownHeight(3), int(PDFSidebarTabContents::sectionRowHeight));
    EXPECT_EQ(shownHeight(4), int(PDFAnnotationListCellView::nonLiteralRowHeight)) << "a square is not measured";
    // The highlight's height depends on its text and the font, so no exact value is expected.
    EXPECT_GT(shownHeight(1), 0);

    // The last row and every row right above a page row close their group.
    const bool closesGroup[] = {false, false, true, false, false, true};
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(table()->makeRowView(table()->rowIndex(row))->isNextGroupRow(), closesGroup[row]) << row;
    // Whatever the table assigns, rows are painted in the theme's row colour.
    auto rowView = table()->makeRowView(table()->rowIndex(1));
    rowView->setBackgroundColor(Qt::red);
    EXPECT_EQ(rowView->backgroundColor(), ZVThemeProvider::current()->tableRowViewBackgroundColor());
    // The six rows are numbered 0 to 5, so 6 is the first index past the end.
    EXPECT_EQ(tab()->itemAtRow(6).page, nullptr) << "rows beyond the list answer nothing";
    EXPECT_EQ(tab()->calcRowHeightWithRow(6), 0);
}

TEST_F(PDFSidebarAnnContentsTest, CellsShowTextAuthorDateAndTheColourTheTextIsDrawnIn)
{
    openAnnotated();
    struct Case {
        int row;
        QString text;
        QString author;
        QString date;
        QColor textColor;
    };
    // Row 2 has an empty author entry and rows 4 and 5 have none; both cases become "Anonymous".
    // The colour comes from the annotation's /C entry, except for the free text of row 5, which
    // has no /C and takes the blue "0 0 1 rg" of its default appearance.
    const Case cases[] = {
        // The last week of 2024 counts as the first of 2025; the list shows the calendar year.
        {1, "Marked words", "Ann", "12/31/24", QColor(255, 255, 0)},
        {2, "Remember the milk", "Anonymous", "", QColor(255, 255, 0)},
        {4, "", "Anonymous", "", QColor(255, 0, 0)},
        {5, "Hello box", "Anonymous", "", QColor(0, 0, 255)},
    };
    for (const Case& c : cases) {
        const auto annotation = tab()->itemAtRow(c.row).annotation;
        ASSERT_NE(annotation, nullptr) << c.row;
        const auto item = PDFAnnotationListItem::fromAnnotation(*annotation, 1.0);
        EXPECT_EQ(item.text, c.text) << c.row;
        EXPECT_EQ(item.author, c.author) << c.row;
        // An empty date in the table means that the date is not checked, not that the item must
        // have none.
        if (!c.date.isEmpty()) {
            EXPECT_EQ(item.date, c.date) << c.row;
        }
        // Comparing rgb() values leaves out alpha and the colour's internal representation, which
        // QColor's own equality would take into account.
        EXPECT_EQ(item.textColor.rgb(), c.textColor.rgb()) << c.row;
        EXPECT_FALSE(item.typeIcon.isNull()) << c.row;
    }
    // The second of January tells the order apart: the month comes first, and both numbers are
    // padded to two digits.
    EXPECT_EQ(PDFAnnotationListItem::formattedDate(QDateTime(QDate(2025, 1, 2), QTime(12, 0))),
              QStringLiteral("01/02/25"));

    // A literal kind without text says so; the others stay blank.
    const auto note = tab()->itemAtRow(2).annotation;
    // The note is of a literal kind, so clearing its text gives the placeholder, while the square
    // of row 4 above has no text and stays blank.
    note->setContents(QString());
    EXPECT_EQ(PDFAnnotationListItem::fromAnnotation(*note, 1.0).text, QStringLiteral("(empty)"));
}

TEST_F(PDFSidebarAnnContentsTest, ChoosingARowSelectsItsAnnotationAndTheViewsSelectionSelectsTheRow)
{
    openAnnotated();
    const auto square = annotationOfType(2, QStringLiteral("Square"));
    const auto note = annotationOfType(0, QStringLiteral("Text"));

    clickRow(table(), 4);
    EXPECT_EQ(view()->selectedAnn(), square);
    EXPECT_EQ(view()->currentPageIndex(), 2) << "the view went to the annotation";
    EXPECT_EQ(table()->selectedRow(), 4);

    // Row 3 is the page row of page 3; clicking it must leave both the view's selection and the
    // table's row as they were.
    clickRow(table(), 3);
    EXPECT_EQ(view()->selectedAnn(), square) << "page rows are not chosen";
    EXPECT_EQ(table()->selectedRow(), 4);

    view()->setSelectedAnn(note);
    EXPECT_EQ(table()->selectedRow(), 2);
    view()->setSelectedAnn(nullptr);
    EXPECT_EQ(table()->selectedRow(), 2) << "no selection in the view leaves the row";

    table()->setFocus();
    // The view has no selection at this point and the table is still on row 2, so the highlight
    // found selected below can only have come from the key press.
    QTest::keyClick(table(), Qt::Key_Up);
    EXPECT_EQ(table()->selectedRow(), 1);
    EXPECT_EQ(view()->selectedAnn(), tab()->itemAtRow(1).annotation) << "the keys choose rows too";
}

// The steps build on one another: each expected list is the previous one with a single change, so
// a step can't be moved or removed without reworking those after it.
TEST_F(PDFSidebarAnnContentsTest, AddingRemovingAndUndoingChangeOnlyTheirRows)
{
    openAnnotated();
    UndoManager* undo = view()->undoManager();
    // Each step is an event of its own, so each is an undo step of its own.
    const auto endEvent = [] { QCoreApplication::processEvents(); };
    const auto square = annotationOfType(2, QStringLiteral("Square"));
    const auto freeText = annotationOfType(2, QStringLiteral("FreeText"));

    view()->removeAnnotation(square);
    EXPECT_EQ(rows(), std::string("p1 Highlight Text p3 FreeText"));
    endEvent();
    view()->removeAnnotation(freeText);
    EXPECT_EQ(rows(), std::string("p1 Highlight Text")) << "the emptied page row goes too";
    EXPECT_EQ(title(), QStringLiteral("Annotations ( 2 )"));
    endEvent();

    // Undo runs backwards through the two removals. The free text returns first and brings its
    // page row with it, so it lands on row 4, below p3 on row 3; the square then returns above it.
    undo->undo();
    EXPECT_EQ(rows(), std::string("p1 Highlight Text p3 FreeText"));
    EXPECT_EQ(table()->selectedRow(), 4) << "a row that comes back is selected";
    undo->undo();
    EXPECT_EQ(rows(), std::string("p1 Highlight Text p3 Square FreeText"));
    EXPECT_EQ(title(), QStringLiteral("Annotations ( 4 )"));
    endEvent();

    // The first annotation of page 2 comes between the groups of pages 1 and 3.
    const auto added = view()->addAnnotationWithType(QStringLiteral("Circle"), page(1), QRectF(100, 100, 50, 50));
    // Stops the test here if nothing was added, since the later row numbers count on the circle.
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(rows(), std::string("p1 Highlight Text p2 Circle p3 Square FreeText"));
    EXPECT_EQ(table()->selectedRow(), 4);
    EXPECT_EQ(title(), QStringLiteral("Annotations ( 5 )"));
    endEvent();

    // On a page that has rows already: directly below its page row.
    view()->addAnnotationWithType(QStringLiteral("Square"), page(0), QRectF(300, 300, 40, 40));
    EXPECT_EQ(rows(), std::string("p1 Square Highlight Text p2 Circle p3 Square FreeText"));
    EXPECT_EQ(table()->selectedRow(), 1);
    endEvent();

    // The context menu's and the Delete key's commands remove through the view, undoably.
    const auto actions = tab()->contextMenu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Copy"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Delete"));
    // Starts from an empty clipboard, so a format left there by something else can't pass for a
    // copied annotation.
    QGuiApplication::clipboard()->clear();
    tab()->copyAnn(0);
    tab()->copyAnn(-1);
    // Reads the clipboard anew on each call and accepts any of the formats the view names as its
    // own. The null check has to come first because the search dereferences the data.
    const auto hasCopiedAnnotation = [&] {
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        const QStringList types = view()->pasteboardAnnTypes();
        return copied
               && std::any_of(types.begin(), types.end(), [&](const QString& t) { return copied->hasFormat(t); });
    };
    EXPECT_FALSE(hasCopiedAnnotation()) << "a page row and no row copy nothing";
    tab()->copyAnn(1);
    EXPECT_TRUE(hasCopiedAnnotation()) << "the square of row 1";
    tab()->deleteAnn(0);
    tab()->deleteAnn(-1);
    // Three page rows and six annotations make nine rows.
    EXPECT_EQ(rowList().size(), 9) << "a page row and no row delete nothing";
    // Row 5 is the circle, the only annotation of page 2, so the p2 row disappears with it and the
    // list shrinks by two.
    tab()->deleteAnn(5);
    EXPECT_EQ(rows(), std::string("p1 Square Highlight Text p3 Square FreeText"));
    endEvent();
    table()->setFocus();
    // Row 2 is now the highlight, below the square that was added on row 1.
    table()->selectRowIndexes({2}, false);
    QTest::keyClick(table(), Qt::Key_Delete);
    EXPECT_EQ(rows(), std::string("p1 Square Text p3 Square FreeText"));
    endEvent();
    // The highlight comes back directly below its page row, as a new annotation would, and not on
    // row 2 where it was before. The rebuild further down is what brings the list into the page's
    // own order.
    undo->undo();
    EXPECT_EQ(rows(), std::string("p1 Highlight Square Text p3 Square FreeText"));
    const auto highlight = annotationOfType(0, QStringLiteral("Highlight"));
    ASSERT_TRUE(highlight);
    EXPECT_EQ(highlight->userName(), QStringLiteral("Ann")) << "the undone removal keeps the file's author";
    EXPECT_EQ(highlight->modificationDate(), QDateTime(QDate(2024, 12, 31), QTime(12, 0), Qt::UTC)) << "and its date";

    // Page changes rebuild the list in each page's own order.
    VQNotificationCenter::post(PDFView_DocumentPageDidChange, view());
    const auto pageOne = YExtensions::validAnnotations(*page(0));
    // Page 1 holds four annotations by now, and the pop-up is not among the valid ones. The size
    // must be right before the loop indexes the vector.
    ASSERT_EQ(pageOne.size(), 3u);
    // Row 0 is the page row, so row 1 corresponds to element 0 of the page's annotations.
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(tab()->itemAtRow(row).annotation, pageOne[size_t(row - 1)]) << row;
}

// Needs no document, so it runs without the sidebar fixture. Widths are measured from sample text
// in the application's font rather than given in pixels, which keeps the expected breaks valid for
// whatever font is installed.
TEST(PDFAnnotationListCellViewTest, WrappedTextBreaksBetweenWordsAndInsideOnlyAWordWiderThanTheLine)
{
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    struct Case {
        QString text;
        QString fits; // the line is one pixel wider than this
        QStringList lines;
    };
    // In the first case the line has room for "written for th", yet "the" moves down whole and the
    // space at the break is dropped. "JavaScript" has no space to break at, so it is split after
    // the last letter that fits. In the last case everything would fit on one line, and only the
    // newline breaks it.
    const Case cases[] = {
        {QStringLiteral("written for the reader"),
         QStringLiteral("written for th"),
         {QStringLiteral("written for"), QStringLiteral("the reader")}},
        {QStringLiteral("it was obtained"),
         QStringLiteral("it was obtaine"),
         {QStringLiteral("it was"), QStringLiteral("obtained")}},
        {QStringLiteral("JavaScript"), QStringLiteral("JavaScri"), {QStringLiteral("JavaScri"), QStringLiteral("pt")}},
        {QStringLiteral("one\ntwo"), QStringLiteral("one two three"), {QStringLiteral("one"), QStringLiteral("two")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const int width = metrics.horizontalAdvance(c.fits) + 1;
        EXPECT_EQ(PDFAnnotationListCellView::wrappedLines(c.text, width, font), c.lines);
    }
}

TEST_F(PDFSidebarAnnContentsTest, RowsOfWrappedTextGrowWithTheirTextAndShrinkWithAWiderList)
{
    openAnnotated();
    const auto note = annotationOfType(0, QStringLiteral("Text"));
    // The view follows the edits of its selected annotation, as its editors make them.
    view()->setSelectedAnn(note);
    // The baseline is the height of the row with the file's own text, "Remember the milk". Null
    // contents must give the same height, since the cell then shows the one-line "(empty)".
    const int oneLine = shownHeight(2);
    const QString words = QStringLiteral("buy milk and bread and eggs ");
    struct Case {
        QString contents;
        bool taller;
    };
    const Case cases[] = {
        {QString(), false},
        {QStringLiteral("short"), false},
        {words.repeated(4), true},
        {QStringLiteral("x").repeated(400), true}, // one long word wraps too
        {QStringLiteral("one\ntwo\nthree"), true},
    };
    for (const Case& c : cases) {
        note->setContents(c.contents);
        // The heights are read only after the pending events have run, so that a new measurement
        // following the edit can take effect.
        QCoreApplication::processEvents();
        if (c.taller) {
            EXPECT_GT(shownHeight(2), oneLine) << c.contents.toStdString();
        } else {
            EXPECT_EQ(shownHeight(2), oneLine) << c.contents.toStdString();
        }
    }

    // Six repeats make 168 characters, enough to wrap over several lines. The text then stays the
    // same, so only the table's width can change the height between the two measurements.
    note->setContents(words.repeated(6));
    QCoreApplication::processEvents();
    const int narrow = shownHeight(2);
    const int wider = table()->width() + 300;
    table()->setFixedWidth(wider);
    QCoreApplication::processEvents();
    EXPECT_LT(shownHeight(2), narrow) << "a wider list measures every row again";
}

} // namespace

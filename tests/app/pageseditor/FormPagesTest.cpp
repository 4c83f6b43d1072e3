// Pages with form fields brought in through the pages editor, each way it copies pages between
// documents: the saved file has one form holding every copy's fields (renamed where a name is
// taken), radio groups stay one field, and widgets and pop-ups keep their links.

#include "PagesEditorTestSupport.h"

#include "QpdfForms.h"
#include "TestSupport.h"
#include "pageseditor/PDFCollectionView.h"
#include "pageseditor/PDFPagesEditor.h"
#include "pageseditor/PagesEditorConstants.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfview/ZVPDFView.h"
#include "shell/PDFContents.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTest>

#include <functional>

using namespace shelltest;
using namespace pagestest;

namespace {

// forms.pdf: a text field "name" and a radio group "choice" of two buttons.
const QStringList kFormOnce{"choice 2", "name 0"};
// The second copy's fields each take the suffix "_2" because "name" and "choice" are already in
// use, and the renamed group must still show two buttons, as the first does.
const QStringList kFormTwice{"choice 2", "choice_2 2", "name 0", "name_2 0"};

// The cases below are plain lambdas outside the class, so whatever they call has to be public
// here. That is why `editor` is re-exported and the grids get public wrappers.
class FormPagesTest : public PagesEditorTest {
public:
    using PagesEditorTest::editor;
    void SetUp() override
    {
        // The base set-up runs first, before the fixtures are copied and the editor opened. A
        // failed ASSERT here makes GoogleTest skip the test body, so the tests can use `editor()`
        // without a null check.
        PagesEditorTest::SetUp();
        path = zvtest::copyFixture(QStringLiteral("text.pdf"), testFolder(), QStringLiteral("Target.pdf"));
        formsPath = zvtest::copyFixture(QStringLiteral("forms.pdf"), testFolder(), QStringLiteral("Form.pdf"));
        ASSERT_TRUE(openInEditor(path));
        ASSERT_TRUE(editor());
    }
    // Tells the editor directly which grid is in use instead of moving keyboard focus, so the
    // result does not hang on the test window being active.
    void focus(PDFCollectionView* grid) { editor()->collectionViewDidBecomeFirstResponder(grid); }
    // Makes row `row` of the target's grid the selection pages go in after.
    void selectTarget(int row)
    {
        // The focus moves before the selection does, since a case may have just copied from the
        // other grid and its paste must land in this one.
        focus(primaryGrid());
        primaryGrid()->selectRows({row});
    }
    ZVPDFView* target() const { return contents->primaryPDFView(); }
    PDFCollectionView* targetGrid() const { return primaryGrid(); }
    PDFCollectionView* formGrid() const { return secondaryGrid(); }
    void showForms()
    {
        // An ASSERT in a helper leaves only that helper, so a caller carries on after a failure
        // here, although the test is still marked failed.
        showSecond(formsPath);
        ASSERT_EQ(formGrid()->itemCount(), 1);
    }

    QString path;
    QString formsPath;
};

// One way the form page goes into the target after row `row`.
struct BringCase {
    const char* name;
    // The page must end up directly after `row`, at index `row + 1`; the test body relies on that
    // when it works out where the form pages are.
    std::function<void(FormPagesTest&, int row)> bring;
    int times;
    QStringList fields;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const BringCase& c, std::ostream* os)
{
    *os << c.name;
}

class FormPagesBroughtIn : public FormPagesTest, public testing::WithParamInterface<BringCase> {};

TEST_P(FormPagesBroughtIn, JoinTheTargetsFormAndKeepTheirLinks)
{
    const BringCase& c = GetParam();
    for (int i = 0; i < c.times; ++i) {
        // Twice the turn number keeps the copies apart. Turn 0 inserts after row 0, at index 1;
        // turn 1 inserts after row 2, which is by then the target's second page, and lands at
        // index 3.
        c.bring(*this, 2 * i);
        // A paste goes in between turns of the event loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor()->isPasting(); }, 30000));
        drainEvents();
    }
    // The target starts with four pages and each turn adds one, so two turns give 6 and the single
    // drag gives 5.
    ASSERT_EQ(target()->document()->pageCount(), 4 + c.times);
    ASSERT_TRUE(saveAndWait(target()));
    formtest::expectWholeForm(path, c.fields);

    // Extracting the form pages again writes them with their form.
    std::vector<int> formRows;
    // Matches the insertion rows above: two turns give rows 1 and 3, one turn gives row 1.
    for (int i = 0; i < c.times; ++i)
        formRows.push_back(2 * i + 1);
    focus(targetGrid());
    targetGrid()->selectRows(formRows);
    // The destination has to be set before `onExtract()`, which picks it up in place of an answer
    // from a save dialog.
    saveURL = QUrl::fromLocalFile(QDir(testFolder()).filePath(QStringLiteral("extract.pdf")));
    editor()->onExtract();
    // Checked with no event loop turn in between, so the extraction has to be finished when
    // `onExtract()` returns, and exactly one file may be revealed.
    ASSERT_EQ(revealed, QList<QUrl>{saveURL});
    // The same list as for the whole document: fields renamed on the way in keep their new names
    // on the way out.
    formtest::expectWholeForm(saveURL.toLocalFile(), c.fields);
}

INSTANTIATE_TEST_SUITE_P(PagesEditor, FormPagesBroughtIn,
                         testing::Values(BringCase{"AddedFromThePDFFile",
                                                   [](FormPagesTest& t, int row) {
                                                       t.selectTarget(row);
                                                       t.filesToChoose = {QUrl::fromLocalFile(t.formsPath)};
                                                       t.editor()->onAddPagesWithPDF();
                                                   },
                                                   2, kFormTwice},
                                         BringCase{"PastedFromTheOtherDocumentsGrid",
                                                   [](FormPagesTest& t, int row) {
                                                       // On the second turn the other document is already
                                                       // showing, so it is opened only once.
                                                       if (t.formGrid() == nullptr || !t.formGrid()->isVisible())
                                                           t.showForms();
                                                       // Copy reads from the form's grid and paste writes
                                                       // to the target's, so each needs its own focus and
                                                       // selection, in this order.
                                                       t.focus(t.formGrid());
                                                       t.formGrid()->selectRows({0});
                                                       t.editor()->copy();
                                                       t.selectTarget(row);
                                                       t.editor()->paste();
                                                   },
                                                   2, kFormTwice},
                                         BringCase{"PastedAsPDFFromAnotherProgram",
                                                   [](FormPagesTest& t, int row) {
                                                       QFile file(t.formsPath);
                                                       ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                                                       auto* data = new QMimeData;
                                                       // Only the PDF format is offered, without the
                                                       // editor's own page format, so the paste has to work
                                                       // from the bytes alone.
                                                       data->setData(PagesEditor::kPDFMimeType, file.readAll());
                                                       // The clipboard takes ownership of the data, which
                                                       // is why it is not deleted here.
                                                       QApplication::clipboard()->setMimeData(data);
                                                       t.selectTarget(row);
                                                       t.editor()->paste();
                                                   },
                                                   2, kFormTwice},
                                         BringCase{"DraggedFromTheOtherDocumentsGrid",
                                                   [](FormPagesTest& t, int row) {
                                                       t.showForms();
                                                       std::unique_ptr<QMimeData> data(
                                                           t.editor()->beginDrag(t.formGrid(), {0}));
                                                       // A drop position names the item the pages go in
                                                       // front of, so "after `row`" becomes `row + 1`. The
                                                       // check is an EXPECT so that the drag is still ended
                                                       // if the drop is refused.
                                                       EXPECT_TRUE(t.targetGrid()->dropMimeData(data.get(), row + 1));
                                                       t.editor()->endDrag();
                                                   },
                                                   1, kFormOnce}),
                         [](const testing::TestParamInfo<BringCase>& info) { return std::string(info.param.name); });

} // namespace

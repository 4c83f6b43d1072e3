// Pages copied between documents keep their form fields and annotation links: the fields join
// the target's form (renamed where a top-level name is taken), a radio group stays one field,
// widgets and pop-ups point at the new page and pop-ups at their notes.

#include "PdfTestSupport.h"
#include "QpdfForms.h"

#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QFile>

#include <functional>

#include <gtest/gtest.h>

using pdftest::openFixture;

namespace {

// forms.pdf holds a text field "name" and a radio group "choice" of two buttons.
const QStringList kFormTwice{"choice 2", "choice_2 2", "name 0", "name_2 0"};

// The documents a case opens, kept open until the test ends.
using Sources = std::vector<std::shared_ptr<PDFDocument>>;

// A way of bringing the first page of a freshly opened forms.pdf into `target` at `index`.
struct ArrivalCase {
    const char* name;
    std::function<bool(PDFDocument& target, int index, Sources& sources)> bring;
};

void PrintTo(const ArrivalCase& c, std::ostream* os)
{
    *os << c.name;
}

class FormPagesArriving : public testing::TestWithParam<ArrivalCase> {};

TEST_P(FormPagesArriving, TwiceKeepOneFormWithRenamedFieldsAndLinkedAnnotations)
{
    Sources sources;
    auto target = openFixture("text.pdf");
    ASSERT_TRUE(target);
    ASSERT_TRUE(GetParam().bring(*target, 1, sources)) << target->error().message.toStdString();
    ASSERT_TRUE(GetParam().bring(*target, 3, sources)) << target->error().message.toStdString();
    ASSERT_EQ(target->pageCount(), 6);
    // MuPDF reads the copied widgets as the page's own.
    EXPECT_EQ(target->pageAtIndex(3)->annotations().size(), 5u);

    auto dir = pdftest::tempDir();
    const QString out = dir->filePath("target.pdf");
    ASSERT_TRUE(target->writeToFile(out));
    formtest::expectWholeForm(out, kFormTwice);
    // Written again after reading back, the form is the same.
    auto back = PDFDocument::documentWithFile(out);
    ASSERT_TRUE(back);
    const QString again = dir->filePath("again.pdf");
    ASSERT_TRUE(back->writeToFile(again));
    formtest::expectWholeForm(again, kFormTwice);
}

std::shared_ptr<PDFPage> freshFormPage(Sources& sources)
{
    sources.push_back(openFixture("forms.pdf"));
    return sources.back() ? sources.back()->pageAtIndex(0) : nullptr;
}

INSTANTIATE_TEST_SUITE_P(PageCopy, FormPagesArriving,
                         testing::Values(ArrivalCase{"MovedFromAnOpenDocument",
                                                     [](PDFDocument& target, int index, Sources& sources) {
                                                         return target.insertPage(freshFormPage(sources), index);
                                                     }},
                                         ArrivalCase{"PastedAsTheBytesOfACopy",
                                                     [](PDFDocument& target, int index, Sources& sources) {
                                                         auto copy = PDFDocument::documentWithData(
                                                             PDFPage::dataRepresentationOfPages(
                                                                 {freshFormPage(sources)}));
                                                         sources.push_back(copy);
                                                         return copy && target.insertPage(copy->pageAtIndex(0), index);
                                                     }}),
                         [](const testing::TestParamInfo<ArrivalCase>& info) { return std::string(info.param.name); });

TEST(PageCopy, PagesOfTwoDocumentsInOneNewFileKeepTheirFieldsApart)
{
    auto first = openFixture("forms.pdf");
    auto second = openFixture("forms.pdf");
    auto plain = openFixture("text.pdf");
    const QByteArray data =
        PDFPage::dataRepresentationOfPages({first->pageAtIndex(0), plain->pageAtIndex(0), second->pageAtIndex(0)});
    ASSERT_FALSE(data.isEmpty());
    auto dir = pdftest::tempDir();
    const QString out = dir->filePath("extract.pdf");
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    formtest::expectWholeForm(out, kFormTwice);
    // The sources are left as they were.
    EXPECT_EQ(first->pageCount(), 1);
    EXPECT_EQ(first->pageAtIndex(0)->annotations().size(), 5u);
}

// The new file's page tree is made in one go, each run of one document's pages after the one
// before: the pages come in the order asked, a page asked for twice twice, and the file is sound.
TEST(PageCopy, PagesOfSeveralRunsComeInTheOrderAsked)
{
    auto text = openFixture("text.pdf"); // four pages
    auto forms = openFixture("forms.pdf");
    ASSERT_TRUE(text && forms && text->pageCount() >= 4);
    const std::vector<std::shared_ptr<PDFPage>> asked{text->pageAtIndex(2), text->pageAtIndex(0), forms->pageAtIndex(0),
                                                      text->pageAtIndex(3), text->pageAtIndex(3), text->pageAtIndex(1)};
    auto copy = PDFDocument::documentWithData(PDFPage::dataRepresentationOfPages(asked));
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->pageCount(), int(asked.size()));
    for (int i = 0; i < copy->pageCount(); ++i)
        EXPECT_EQ(copy->pageAtIndex(i)->string(), asked[size_t(i)]->string()) << i;
    auto dir = pdftest::tempDir();
    const QString out = dir->filePath("pages.pdf");
    ASSERT_TRUE(copy->writeToFile(out));
    EXPECT_EQ(pdftest::qpdfProblems(out), QString());
}

// form-pages.pdf: a radio group "side" and a text field "total", each with a widget on both of
// its two pages.
TEST(PageCopy, FieldsSpreadOverPagesStayOneFieldWhenThePagesComeOneByOne)
{
    auto target = openFixture("text.pdf");
    Sources sources;
    // Twice, as adding a file's pages does: one page after the other.
    for (int round = 0; round < 2; ++round) {
        auto source = openFixture("form-pages.pdf");
        ASSERT_TRUE(source);
        sources.push_back(source);
        auto first = source->pageAtIndex(0);
        auto second = source->pageAtIndex(1);
        ASSERT_TRUE(target->insertPage(first, target->pageCount())) << target->error().message.toStdString();
        ASSERT_TRUE(target->insertPage(second, target->pageCount())) << target->error().message.toStdString();
    }
    auto dir = pdftest::tempDir();
    const QString out = dir->filePath("target.pdf");
    ASSERT_TRUE(target->writeToFile(out));
    const QStringList twice{"side 2", "side_2 2", "total 2", "total_2 2"};
    formtest::expectWholeForm(out, twice);

    // The same pages in one new file, all at once.
    const QString extracted = dir->filePath("extract.pdf");
    QFile file(extracted);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PDFPage::dataRepresentationOfPages(
        {target->pageAtIndex(4), target->pageAtIndex(5), target->pageAtIndex(6), target->pageAtIndex(7)}));
    file.close();
    formtest::expectWholeForm(extracted, twice);
}

} // namespace

namespace {

// A page moved into another document and back (a drag, then undo) finds the fields it left
// behind in its form: they give way to the page's own, which keep their names.
TEST(PageCopy, APageMovedAwayAndBackKeepsItsFieldNames)
{
    auto source = openFixture("forms.pdf");
    auto other = openFixture("text.pdf");
    auto page = source->pageAtIndex(0);
    ASSERT_TRUE(other->insertPage(page, 1));
    ASSERT_TRUE(source->insertPage(page, 0));
    // And away once more, as redo does.
    ASSERT_TRUE(other->insertPage(page, 1));
    auto dir = pdftest::tempDir();
    const QString out = dir->filePath("other.pdf");
    ASSERT_TRUE(other->writeToFile(out));
    formtest::expectWholeForm(out, {"choice 2", "name 0"});

    // Deleted, then brought back after another page took the names: it keeps its fields in
    // the form under new names.
    auto target = openFixture("text.pdf");
    Sources sources;
    ASSERT_TRUE(target->insertPage(freshFormPage(sources), 0));
    auto first = target->pageAtIndex(0);
    ASSERT_TRUE(target->removePageAtIndex(0));
    ASSERT_TRUE(target->insertPage(freshFormPage(sources), 0));
    ASSERT_TRUE(target->insertPage(first, 0));
    const QString back = dir->filePath("back.pdf");
    ASSERT_TRUE(target->writeToFile(back));
    formtest::expectWholeForm(back, kFormTwice);
}

} // namespace

namespace {

// Pages deleted from a document take their widgets out of its form: a field with no widget left
// leaves /AcroForm /Fields, a widget leaves its field's /Kids, and putting the pages back (undo)
// brings the form back as it was.
struct DeletionCase {
    const char* name;
    const char* fixture;
    std::vector<int> deleted; // indexes, deleted from the last down
    QStringList fieldsAfter;
    QStringList fieldsBefore;
};

void PrintTo(const DeletionCase& c, std::ostream* os)
{
    *os << c.name;
}

class FormPagesDeleted : public testing::TestWithParam<DeletionCase> {};

TEST_P(FormPagesDeleted, LeaveNoFieldOrWidgetBehindAndComeBackWhole)
{
    const DeletionCase& c = GetParam();
    auto document = openFixture(c.fixture);
    ASSERT_TRUE(document);
    // A page without fields stays, so every form page can go.
    auto plain = openFixture("text.pdf");
    ASSERT_TRUE(document->insertPage(plain->pageAtIndex(0), document->pageCount()));
    std::vector<std::pair<int, std::shared_ptr<PDFPage>>> taken;
    for (int index : c.deleted) {
        taken.emplace_back(index, document->pageAtIndex(index));
        ASSERT_TRUE(document->removePageAtIndex(index));
    }
    auto dir = pdftest::tempDir();
    const QString deleted = dir->filePath("deleted.pdf");
    ASSERT_TRUE(document->writeToFile(deleted)) << document->error().message.toStdString();
    formtest::expectWholeForm(deleted, c.fieldsAfter);

    // Undone, from the first deleted back up, as the undo manager puts pages back.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it)
        ASSERT_TRUE(document->insertPage(it->second, it->first));
    const QString restored = dir->filePath("restored.pdf");
    ASSERT_TRUE(document->writeToFile(restored)) << document->error().message.toStdString();
    formtest::expectWholeForm(restored, c.fieldsBefore);
}

// form-pages.pdf: "side" and "total", each with a widget on both pages; forms.pdf: "name" (field
// and widget in one) and "choice" with two buttons, on its one page.
INSTANTIATE_TEST_SUITE_P(
    PageCopy, FormPagesDeleted,
    testing::Values(
        DeletionCase{
            "OneOfTwoPagesOfSharedFields", "form-pages.pdf", {0}, {"side 1", "total 1"}, {"side 2", "total 2"}},
        DeletionCase{
            "TheOtherOfTwoPagesOfSharedFields", "form-pages.pdf", {1}, {"side 1", "total 1"}, {"side 2", "total 2"}},
        DeletionCase{"BothPagesOfSharedFields", "form-pages.pdf", {1, 0}, {}, {"side 2", "total 2"}},
        DeletionCase{"APageOfItsOwnFields", "forms.pdf", {0}, {}, {"choice 2", "name 0"}}),
    [](const testing::TestParamInfo<DeletionCase>& info) { return std::string(info.param.name); });

} // namespace

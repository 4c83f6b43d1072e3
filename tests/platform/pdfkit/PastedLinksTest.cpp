// Links on pages copied into another document lead where they led: to the copies of their pages,
// with the destination's kind and numbers, and never through the other document's names.

#include "PdfAssembly.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFAction.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QJsonArray>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

using pdftest::at;
using pdftest::qpdfObjectsOf;
using pdftest::resolved;

namespace {

// A three-page document whose first page links in every way a link names its target: a string
// of the /Dests name tree, a GoTo action with a string, a name of the catalog's /Dests, an
// explicit destination, and a name the document does not have. Objects: 1 catalog, 2 page tree,
// 3-5 the pages, 6-8 and 11-12 the links, 9 the name tree, 10 the /Dests dictionary.
QByteArray linkingDocument()
{
    const QByteArray link = "<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect ";
    return zvtest::assemblePDF({
        "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 9 0 R >> /Dests 10 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [6 0 R 7 0 R 8 0 R 11 0 R 12 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        link + "[10 700 100 720] /Dest (two) >>",
        link + "[10 600 100 620] /A << /S /GoTo /D (three) >> >>",
        link + "[10 500 100 520] /Dest /Two >>",
        "<< /Names [(three) [5 0 R /FitH 500] (two) [4 0 R /XYZ 10 700 0]] >>",
        "<< /Two << /D [4 0 R /FitR 1 2 3 4] >> >>",
        link + "[10 400 100 420] /Dest [4 0 R /Fit] >>",
        link + "[10 300 100 320] /Dest (missing) >>",
    });
}

// A document with names of its own for the same strings and names, all leading to its first page.
QByteArray namesakeDocument()
{
    return zvtest::assemblePDF({
        "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 5 0 R >> /Dests << /Two [3 0 R /Fit] >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Names [(missing) [3 0 R /Fit] (three) [3 0 R /Fit] (two) [3 0 R /Fit]] >>",
    });
}

// The page objects of a file qpdf read, in order.
QStringList pageRefs(const QJsonObject& objects, const QJsonValue& node, int depth = 0)
{
    const QJsonObject dict = resolved(objects, node).toObject();
    if (dict.value(QStringLiteral("/Type")).toString() == QStringLiteral("/Page"))
        return {node.toString()};
    QStringList pages;
    for (const QJsonValue& kid : dict.value(QStringLiteral("/Kids")).toArray())
        if (depth < 16)
            pages += pageRefs(objects, kid, depth + 1);
    return pages;
}

QStringList pageRefs(const QJsonObject& objects)
{
    return pageRefs(objects,
                    at(objects, objects.value(QStringLiteral("trailer")).toObject().value(QStringLiteral("value")),
                       {QStringLiteral("/Root")})
                        .toObject()
                        .value(QStringLiteral("/Pages")));
}

// Where an annotation of a file qpdf read leads within the file: its /Dest, or its GoTo action's
// /D; null when it leads nowhere there.
QJsonValue destinationOf(const QJsonObject& objects, const QJsonObject& annot)
{
    if (annot.contains(QStringLiteral("/Dest")))
        return resolved(objects, annot.value(QStringLiteral("/Dest")));
    const QJsonObject action = resolved(objects, annot.value(QStringLiteral("/A"))).toObject();
    if (action.value(QStringLiteral("/S")).toString() != QStringLiteral("/GoTo"))
        return QJsonValue();
    return resolved(objects, action.value(QStringLiteral("/D")));
}

// Where each link of a page leads in the program's reading: the index of the page of a GoTo, -1
// for one that leads to no page, -2 for a link of another kind.
std::vector<int> linkTargets(const PDFPage& page)
{
    std::vector<int> targets;
    for (const PDFLink& link : page.links()) {
        const auto go = std::dynamic_pointer_cast<PDFActionGoTo>(link.action);
        if (!go)
            targets.push_back(link.action ? -2 : -1);
        else
            targets.push_back(go->destination() && go->destination()->page() ? go->destination()->page()->pageIndex()
                                                                             : -1);
    }
    return targets;
}

struct CopyRoute {
    const char* name;
    // Puts `pages` (of `source`) at the end of `target`, as one paste or drag does.
    std::function<void(PDFDocument& target, PDFDocument& source, const std::vector<int>& pages)> copy;
};

void PrintTo(const CopyRoute& route, std::ostream* os)
{
    *os << route.name;
}

// The pages one at a time while the target holds its page copies, put at its end in their order;
// with `lastFirst`, the last page goes in first and each other one in front of it.
void insertHeld(PDFDocument& target, PDFDocument& source, const std::vector<int>& pages, bool lastFirst = false)
{
    std::vector<std::shared_ptr<PDFPage>> taken;
    for (int index : pages)
        taken.push_back(source.pageAtIndex(index));
    const int end = target.pageCount();
    target.holdPageCopies();
    for (size_t i = 0; i < taken.size(); ++i) {
        const auto& page = lastFirst ? taken[taken.size() - 1 - i] : taken[i];
        ASSERT_TRUE(target.insertPage(page, lastFirst ? end : target.pageCount())) << target.error().message.toStdString();
    }
    target.releasePageCopies();
}

const CopyRoute kRoutes[] = {
    // The program's paste: the pages' PDF made in one copy, then its pages put in one by one.
    {"Pasted",
     [](PDFDocument& target, PDFDocument& source, const std::vector<int>& pages) {
         std::vector<std::shared_ptr<PDFPage>> copied;
         for (int index : pages)
             copied.push_back(source.pageAtIndex(index));
         auto data = PDFDocument::documentWithData(PDFPage::dataRepresentationOfPages(copied));
         ASSERT_TRUE(data);
         std::vector<int> all;
         for (int i = 0; i < data->pageCount(); ++i)
             all.push_back(i);
         insertHeld(target, *data, all);
     }},
    // Pages dragged or added from a file: straight from their document, in order, and with the
    // page the links lead to coming first.
    {"Moved", [](PDFDocument& target, PDFDocument& source,
                 const std::vector<int>& pages) { insertHeld(target, source, pages); }},
    {"MovedLinkedPageFirst", [](PDFDocument& target, PDFDocument& source,
                                const std::vector<int>& pages) { insertHeld(target, source, pages, true); }},
};

class PastedLinks : public testing::TestWithParam<CopyRoute> {};

TEST_P(PastedLinks, LeadToTheCopiesOfTheirPagesOrNowhere)
{
    auto dir = pdftest::tempDir();
    auto source = PDFDocument::documentWithData(linkingDocument());
    auto target = PDFDocument::documentWithData(namesakeDocument());
    ASSERT_TRUE(source && target);
    // The first two pages come along; the third, which one link leads to, stays behind.
    GetParam().copy(*target, *source, {0, 1});
    ASSERT_EQ(target->pageCount(), 4);
    const QString out = dir->filePath("target.pdf");
    ASSERT_TRUE(target->writeToFile(out)) << target->error().message.toStdString();
    EXPECT_EQ(pdftest::qpdfProblems(out), QString());

    const QJsonObject objects = qpdfObjectsOf(out);
    const QStringList pages = pageRefs(objects);
    ASSERT_EQ(pages.size(), 4);
    const QJsonArray annots = at(objects, QJsonValue(pages[2]), {QStringLiteral("/Annots")}).toArray();
    ASSERT_EQ(annots.size(), 5);
    struct Expected {
        const char* link;
        QJsonArray destination; // empty: leads nowhere
    };
    const Expected expected[] = {
        {"a string of the name tree", {pages[3], "/XYZ", 10, 700, 0}},
        {"a GoTo to a page left behind", {}},
        {"a name of the catalog's /Dests", {pages[3], "/FitR", 1, 2, 3, 4}},
        {"an explicit destination", {pages[3], "/Fit"}},
        {"a name the source does not have", {}},
    };
    for (int i = 0; i < 5; ++i) {
        const QJsonObject annot = resolved(objects, annots[i]).toObject();
        const QJsonValue destination = destinationOf(objects, annot);
        if (expected[i].destination.isEmpty())
            EXPECT_TRUE(destination.isNull() || destination.isUndefined()) << expected[i].link;
        else
            EXPECT_EQ(destination, QJsonValue(expected[i].destination)) << expected[i].link;
    }
    // The program reads the same once the file is opened again.
    auto back = PDFDocument::documentWithFile(out);
    ASSERT_TRUE(back);
    std::vector<int> leadTo = linkTargets(*back->pageAtIndex(2));
    std::erase(leadTo, -1);
    EXPECT_EQ(leadTo, (std::vector<int>{3, 3, 3}));
}

// A page out of its document (deleted, kept for undo) and read meanwhile waits in a document of
// its own; put back, its links by name lead where they led.
TEST(PastedLinks, OfAPageReadWhileOutOfItsDocumentLeadWhereTheyLedOnceBack)
{
    auto dir = pdftest::tempDir();
    auto document = PDFDocument::documentWithData(linkingDocument());
    ASSERT_TRUE(document);
    const auto page = document->pageAtIndex(0);
    ASSERT_TRUE(document->removePageAtIndex(0));
    page->string();
    EXPECT_TRUE(page->links().empty());
    ASSERT_TRUE(document->insertPage(page, 0)) << document->error().message.toStdString();
    const QString out = dir->filePath("back.pdf");
    ASSERT_TRUE(document->writeToFile(out)) << document->error().message.toStdString();
    auto back = PDFDocument::documentWithFile(out);
    ASSERT_TRUE(back);
    std::vector<int> leadTo = linkTargets(*back->pageAtIndex(0));
    // The three names as the file has them; the explicit destination went with the page.
    std::sort(leadTo.begin(), leadTo.end());
    EXPECT_EQ(leadTo, (std::vector<int>{1, 1, 2}));
}

INSTANTIATE_TEST_SUITE_P(PageCopy, PastedLinks, testing::ValuesIn(kRoutes),
                         [](const testing::TestParamInfo<CopyRoute>& info) { return std::string(info.param.name); });

// The manual's links name their destinations ("/D (section.1.2)"): pasted into another manual,
// which has names of the same kind for its own chapters, they lead to the pasted pages (or
// nowhere, for pages left behind), never to the other manual's chapters.
TEST(PastedLinks, OfAManualPastedIntoAnotherLeadWithinThePastedPages)
{
    constexpr int kPasted = 50;
    constexpr int kAfter = 2;
    auto dir = pdftest::tempDir();
    auto manual = PDFDocument::documentWithFile(zvtest::corpusPath(QStringLiteral("R-exts.pdf")));
    auto target = PDFDocument::documentWithFile(zvtest::corpusPath(QStringLiteral("R-intro.pdf")));
    ASSERT_TRUE(manual && target);
    std::vector<std::shared_ptr<PDFPage>> copied;
    for (int i = 0; i < kPasted; ++i)
        copied.push_back(manual->pageAtIndex(i));
    auto data = PDFDocument::documentWithData(PDFPage::dataRepresentationOfPages(copied));
    ASSERT_TRUE(data);
    ASSERT_EQ(data->pageCount(), kPasted);
    std::vector<std::shared_ptr<PDFPage>> pasted;
    for (int i = 0; i < kPasted; ++i)
        pasted.push_back(data->pageAtIndex(i));
    target->holdPageCopies();
    for (int i = 0; i < kPasted; ++i)
        ASSERT_TRUE(target->insertPage(pasted[size_t(i)], kAfter + i)) << target->error().message.toStdString();
    target->releasePageCopies();
    const QString out = dir->filePath("R-intro with R-exts.pdf");
    ASSERT_TRUE(target->writeToFile(out)) << target->error().message.toStdString();

    auto back = PDFDocument::documentWithFile(out);
    ASSERT_TRUE(back);
    int links = 0, within = 0;
    for (int i = 0; i < kPasted; ++i) {
        std::vector<int> expected = linkTargets(*manual->pageAtIndex(i));
        links += int(expected.size());
        // A link to a page left behind leads nowhere, which is no link to the reader.
        for (int& t : expected)
            t = t >= kPasted ? -1 : t >= 0 ? t + kAfter : t;
        std::erase(expected, -1);
        within += int(std::count_if(expected.begin(), expected.end(), [](int t) { return t >= 0; }));
        std::vector<int> found = linkTargets(*back->pageAtIndex(kAfter + i));
        std::erase(found, -1);
        EXPECT_EQ(found, expected) << "page " << i + 1;
    }
    // Most lead to chapters further on; the table of contents and the cross-references within
    // the pasted pages keep theirs.
    EXPECT_GT(within, 20) << "of " << links;
    // Other readers find no name on the pasted pages to look up in R-intro's names.
    const QJsonObject objects = qpdfObjectsOf(out);
    const QStringList pages = pageRefs(objects);
    ASSERT_EQ(pages.size(), back->pageCount());
    for (int i = 0; i < kPasted; ++i)
        for (const QJsonValue& ref :
             at(objects, QJsonValue(pages[kAfter + i]), {QStringLiteral("/Annots")}).toArray()) {
            const QJsonValue destination = destinationOf(objects, resolved(objects, ref).toObject());
            EXPECT_TRUE(destination.isNull() || destination.isUndefined() || destination.isArray())
                << "page " << i + 1 << ": " << destination.toVariant().toString().toStdString();
        }
}

} // namespace

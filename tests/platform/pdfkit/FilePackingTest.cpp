// The packing of a whole file at its edges, each file read back by qpdf: what refers to an object
// the file will not hold, a link to a page taken out, null objects, object streams filled to the
// last object and one past, and every kind of destination an outline item names.
#include "PdfAssembly.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/internal/OpenDocumentPacking.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using pdftest::at;
using pdftest::resolved;

namespace {

// Names object 2 as its parent, so every source that uses it must hold the root of the page tree
// as its second object.
const QByteArray kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>";

// Takes the map of objects qpdf prints as JSON, where the trailer stands beside the objects with
// its dictionary under "value". The search starts at the trailer's /Root, so it holds whatever
// number the written catalog has.
QJsonValue catalog(const QJsonObject& objects)
{
    const QJsonValue trailer = objects.value(QStringLiteral("trailer")).toObject().value(QStringLiteral("value"));
    return at(objects, trailer, {QStringLiteral("/Root")});
}

// The entry comes back with its reference followed, so it serves to read a value. Where the
// reference itself is to be compared, the callers take it from catalog() instead.
QJsonValue catalogEntry(const QJsonObject& objects, const QString& key)
{
    return resolved(objects, catalog(objects).toObject().value(key));
}

// The objects of the file that are object streams, each as its /N.
std::vector<int> objectStreamSizes(const QJsonObject& objects)
{
    // Entries without a stream, the trailer among them, fall through as empty objects and match no
    // /Type, so no test for their kind is needed.
    std::vector<int> sizes;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const QJsonObject dict =
            it.value().toObject().value(QStringLiteral("stream")).toObject().value(QStringLiteral("dict")).toObject();
        if (dict.value(QStringLiteral("/Type")).toString() == QStringLiteral("/ObjStm"))
            sizes.push_back(dict.value(QStringLiteral("/N")).toInt());
    }
    // The map runs in the order of its text keys, not of object numbers. Sorting makes the result
    // independent of that, with the smallest, partly filled stream first.
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

// One page and `count` small dictionaries the catalog lists: with the catalog and the page tree,
// count + 3 objects that go into object streams.
QByteArray fileWithObjects(int count)
{
    // An object's number is its index plus one: the catalog is 1, the page tree 2, the page 3. The
    // catalog's place is held by an empty string until the list it carries is complete.
    std::vector<QByteArray> objects{"", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", kPage};
    QByteArray list;
    for (int i = 0; i < count; ++i) {
        // The fillers follow the three fixed objects, so filler i is object 4 + i. Its /Marker
        // holds i, which lets a test tell whether each place in the list still leads to its own
        // object.
        list += QByteArray::number(4 + i) + " 0 R ";
        objects.push_back("<< /Marker " + QByteArray::number(i) + " >>");
    }
    objects[0] = "<< /Type /Catalog /Pages 2 0 R /Filler [" + list + "] >>";
    return zvtest::assemblePDF(objects);
}

// Each kind of destination an outline item names, with its numbers.
const std::vector<QByteArray> kDestinationKinds = {
    "/XYZ 72 720 1.5", "/XYZ null 500 null", "/Fit",      "/FitH 700", "/FitV 50", "/FitR 10 20 300 400",
    "/FitB",           "/FitBH 600",         "/FitBV 40",
};

// An outline whose items lead to page 1 with each kind of destination in turn; with `secondPage`,
// a second page after it.
QByteArray fileWithOutline(bool secondPage = false)
{
    // Objects 1 to 4 are the catalog, the page tree, the page and the outline root, so the items
    // start at 5. With nine kinds they are objects 5 to 13, and the second page, if there is one,
    // is 14.
    const int first = 5;
    const int count = int(kDestinationKinds.size());
    const QByteArray kids =
        secondPage ? "[3 0 R " + QByteArray::number(first + count) + " 0 R] /Count 2" : QByteArray("[3 0 R] /Count 1");
    std::vector<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
        "<< /Type /Pages /Kids " + kids + " >>",
        kPage,
        "<< /Type /Outlines /First " + QByteArray::number(first) + " 0 R /Last " + QByteArray::number(first + count - 1)
            + " 0 R /Count " + QByteArray::number(count) + " >>",
    };
    // The items form a list linked both ways: the first has no /Prev and the last no /Next. Item 0
    // is object 5, so item i names 5 + i - 1 and 5 + i + 1 as its neighbours.
    for (int i = 0; i < count; ++i) {
        QByteArray item = "<< /Title (item " + QByteArray::number(i) + ") /Parent 4 0 R /Dest [3 0 R "
                          + kDestinationKinds[size_t(i)] + "]";
        if (i > 0)
            item += " /Prev " + QByteArray::number(first + i - 1) + " 0 R";
        if (i + 1 < count)
            item += " /Next " + QByteArray::number(first + i + 1) + " 0 R";
        objects.push_back(item + " >>");
    }
    // Must be added after all the items, since the /Kids above already name it as object first +
    // count.
    if (secondPage)
        objects.push_back(kPage);
    return zvtest::assemblePDF(objects);
}

// Each outline item of the file names page 1 with its kind of destination and its numbers, in
// the order of kDestinationKinds.
void expectEveryDestinationKind(const QJsonObject& objects)
{
    // Follows the references on its way, so the walk starts at the first item's dictionary itself.
    QJsonValue item = at(objects, catalog(objects), {QStringLiteral("/Outlines"), QStringLiteral("/First")});
    // Kept as the reference that stands in /Kids, not followed to the page, so that it can be
    // compared with the reference in each destination.
    const QJsonValue page =
        at(objects, catalog(objects), {QStringLiteral("/Pages"), QStringLiteral("/Kids")}).toArray().at(0);
    for (const QByteArray& kind : kDestinationKinds) {
        const QJsonArray dest = item.toObject().value(QStringLiteral("/Dest")).toArray();
        // Also stops the walk where the chain of items ends too early: a missing /Next gives an
        // item with no /Dest, and so an empty array.
        ASSERT_FALSE(dest.isEmpty()) << kind.constData();
        EXPECT_EQ(dest.at(0), page) << kind.constData();
        // Puts the destination back into the text form of kDestinationKinds, leaving out the page
        // at index 0. Numbers go through a double, so 720 reads "720" and 1.5 reads "1.5", and a
        // null keeps its place, as in "/XYZ null 500 null".
        QStringList written;
        for (qsizetype i = 1; i < dest.size(); ++i)
            written << (dest.at(i).isNull()     ? QStringLiteral("null")
                        : dest.at(i).isString() ? dest.at(i).toString()
                                                : QString::number(dest.at(i).toDouble()));
        EXPECT_EQ(written.join(QLatin1Char(' ')), QString::fromLatin1(kind));
        // The order is read from the /Next links and not from object numbers, so it is the order a
        // reader would show.
        item = resolved(objects, item.toObject().value(QStringLiteral("/Next")));
    }
}

// One node of the page tree (rotated, so its pages inherit a rotation) listing `pages` pages,
// each marked with its place, and a nested node of three more pages where `nestedAt` >= 0;
// a form field with `fieldKids` kids beside it.
QByteArray fileWithFlatTree(int pages, int nestedAt = -1, int fieldKids = 0)
{
    // Three places for the catalog, the root of the page tree and the form field, which are
    // written last because they list objects numbered further on.
    std::vector<QByteArray> objects{"", "", "<< /FT /Btn /Kids [] >>"};
    // Turns an index in the list into a reference to object index + 1, with a space after it so
    // that references can be strung together. ref(objects.size()) therefore names the object about
    // to be added and must be taken before the push_back.
    const auto ref = [](size_t index) { return QByteArray::number(qsizetype(index) + 1) + " 0 R "; };
    QByteArray kids;
    // Counts every page in reading order, nested ones too, so it ends as the number of pages in
    // the whole tree.
    int marker = 0;
    for (int i = 0; i < pages; ++i) {
        // The nested node comes just before page i and its three pages take the next markers. With
        // 100 pages and nestedAt 70, the nested pages are marked 70 to 72 and the page after them
        // 73. The root then has 101 kids but 103 pages.
        if (i == nestedAt) {
            const size_t nested = objects.size();
            objects.push_back("<< /Type /Pages /Parent 2 0 R /Kids [" + ref(nested + 1) + ref(nested + 2)
                              + ref(nested + 3) + "] /Count 3 >>");
            for (int k = 0; k < 3; ++k)
                objects.push_back("<< /Type /Page /Parent " + ref(nested) + "/Marker " + QByteArray::number(marker++)
                                  + " >>");
            kids += ref(nested);
        }
        kids += ref(objects.size());
        objects.push_back("<< /Type /Page /Parent 2 0 R /Marker " + QByteArray::number(marker++) + " >>");
    }
    // These kids hang under a /Kids array too, but of a form field and not of the page tree.
    QByteArray fieldKidList;
    for (int i = 0; i < fieldKids; ++i) {
        fieldKidList += ref(objects.size());
        objects.push_back("<< /Parent 3 0 R /T (kid" + QByteArray::number(i) + ") >>");
    }
    objects[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [3 0 R] >> >>";
    // /Count is the number of pages below and not of kids, hence the marker. The pages have no
    // /MediaBox or /Rotate of their own, so they depend on reaching this node through /Parent.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(marker)
                 + " /Rotate 90 /MediaBox [0 0 200 300] >>";
    objects[2] = "<< /FT /Btn /Kids [" + fieldKidList + "] >>";
    return zvtest::assemblePDF(objects);
}

// Walks the written page tree: every node lists at most 64 kids, counts the pages below it and is
// the /Parent of each kid; no node but the root carries what pages inherit; the pages' markers
// come in order, `pages` of them.
void expectSpreadTree(const QJsonObject& objects, int pages)
{
    // The marker the next page must have, and at the same time the number of pages met so far. The
    // walk shares it across all its levels.
    int next = 0;
    // Held in a std::function so that the lambda can call itself. An ASSERT inside leaves only the
    // current call, so the walk goes on with the kids that follow. An undefined parent marks the
    // root.
    std::function<void(const QJsonValue&, const QJsonValue&)> walk = [&](const QJsonValue& ref,
                                                                        const QJsonValue& parent) {
        const QJsonObject node = resolved(objects, ref).toObject();
        if (!parent.isUndefined())
            ASSERT_EQ(node.value(QStringLiteral("/Parent")), parent) << "a kid names another parent";
        if (node.value(QStringLiteral("/Type")).toString() == QStringLiteral("/Page")) {
            // The default of -1 keeps a page without a marker from passing as page 0.
            ASSERT_EQ(node.value(QStringLiteral("/Marker")).toInt(-1), next++) << "pages out of order";
            return;
        }
        const QJsonArray kids = node.value(QStringLiteral("/Kids")).toArray();
        EXPECT_LE(kids.size(), 64);
        // The root's /Rotate and /MediaBox reach the pages through any node put between them, so a
        // copy on such a node would be one more place for them to differ.
        if (!parent.isUndefined())
            EXPECT_FALSE(node.contains(QStringLiteral("/Rotate")) || node.contains(QStringLiteral("/MediaBox")));
        // The pages met between here and the end of the loop are those below this node at any
        // depth. A nested node of three pages thus adds three to the count and not one.
        const int before = next;
        for (const QJsonValue& kid : kids)
            walk(kid, ref);
        EXPECT_EQ(node.value(QStringLiteral("/Count")).toInt(), next - before);
    };
    // Taken as a reference and not followed, because the walk compares it with the /Parent its
    // kids name.
    const QJsonValue root = catalog(objects).toObject().value(QStringLiteral("/Pages"));
    walk(root, QJsonValue::Undefined);
    EXPECT_EQ(next, pages);
    EXPECT_EQ(resolved(objects, root).toObject().value(QStringLiteral("/Rotate")).toInt(), 90);
}

// One source to pack and what must hold of the result. `expect` returns nothing, so it can use
// ASSERT, which then ends only that case's check.
struct PackingCase {
    const char* name;
    QByteArray source;
    // Passed on to the packing as it is. Only the case with a page taken out sets it.
    bool pagesRemoved;
    std::function<void(const QJsonObject& objects)> expect;
};

std::vector<PackingCase> packingCases()
{
    std::vector<PackingCase> cases;
    // Objects 40 and 41 do not exist in a source of five objects, while object 4 exists but
    // nothing refers to it.
    cases.push_back(
        {"a reference to an object not written reads as null",
         zvtest::assemblePDF({
             "<< /Type /Catalog /Pages 2 0 R /Missing 40 0 R /List [3 0 R 41 0 R 5 0 R] >>",
             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             kPage,
             "<< /Unreached true >>",
             "<< /Kept true >>",
         }),
         false, [](const QJsonObject& objects) {
             // Both forms are accepted because a reader may give the entry as null or leave it out
             // altogether.
             EXPECT_TRUE(catalogEntry(objects, QStringLiteral("/Missing")).isNull()
                         || catalogEntry(objects, QStringLiteral("/Missing")).isUndefined());
             // In an array the missing object must keep its place: were it dropped, the third
             // entry would move up and be read as the second.
             const QJsonArray list = catalogEntry(objects, QStringLiteral("/List")).toArray();
             ASSERT_EQ(list.size(), 3);
             EXPECT_TRUE(resolved(objects, list.at(1)).isNull() || resolved(objects, list.at(1)).isUndefined())
                 << "the missing object reads as another";
             EXPECT_TRUE(resolved(objects, list.at(2)).toObject().value(QStringLiteral("/Kept")).toBool());
             for (const auto& object : objects)
                 EXPECT_FALSE(
                     object.toObject().value(QStringLiteral("value")).toObject().contains(QStringLiteral("/Unreached")))
                     << "an object nothing refers to was written";
         }});
    // Object 4 is still in the source and names the tree as its parent, but /Kids no longer lists
    // it. Only the link's /Dest leads to it, and only it leads to the stream in object 6.
    cases.push_back(
        {"a link's destination on a page taken out reads as null",
         zvtest::assemblePDF({
             "<< /Type /Catalog /Pages 2 0 R >>",
             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R] >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R >>",
             "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [4 0 R /FitH 500] >>",
             "<< /Length 17 >>\nstream\n(gone-page) Tj ET\nendstream",
         }),
         true, [](const QJsonObject& objects) {
             const QJsonValue page =
                 at(objects, catalog(objects), {QStringLiteral("/Pages"), QStringLiteral("/Kids")}).toArray().at(0);
             const QJsonValue link = at(objects, page, {QStringLiteral("/Annots")}).toArray().at(0);
             const QJsonArray dest = at(objects, link, {QStringLiteral("/Dest")}).toArray();
             ASSERT_EQ(dest.size(), 3);
             const QJsonValue target = resolved(objects, dest.at(0));
             // The rest of the destination stays, so the array still has three entries and just
             // the page is gone from it.
             EXPECT_TRUE(target.isNull() || target.isUndefined()) << "the link leads to another object";
             EXPECT_EQ(dest.at(1).toString(), QStringLiteral("/FitH"));
             EXPECT_EQ(dest.at(2).toInt(), 500);
             // Counted over all objects of the file and not over the tree, so a page that was
             // written but is listed nowhere shows up as a second one.
             int pages = 0;
             for (const auto& object : objects) {
                 const QJsonObject value = object.toObject().value(QStringLiteral("value")).toObject();
                 pages += value.value(QStringLiteral("/Type")).toString() == QStringLiteral("/Page");
                 const QString type = object.toObject()
                                          .value(QStringLiteral("stream"))
                                          .toObject()
                                          .value(QStringLiteral("dict"))
                                          .toObject()
                                          .value(QStringLiteral("/Type"))
                                          .toString();
                 // The source has a single stream, the contents of the removed page. Any stream
                 // that is not part of the file's own structure must therefore be those contents.
                 EXPECT_TRUE(!object.toObject().contains(QStringLiteral("stream")) || type == QStringLiteral("/ObjStm")
                             || type == QStringLiteral("/XRef"))
                     << "the page taken out kept its contents";
             }
             EXPECT_EQ(pages, 1);
         }});
    cases.push_back({"null objects stay null",
                     zvtest::assemblePDF({
                         "<< /Type /Catalog /Pages 2 0 R /Nothing 4 0 R /List [4 0 R 5 0 R] >>",
                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         kPage,
                         "null",
                         "<< /After true >>",
                     }),
                     false, [](const QJsonObject& objects) {
                         // qpdf reads a dictionary entry whose value is null as no entry.
                         const QJsonValue nothing = catalogEntry(objects, QStringLiteral("/Nothing"));
                         EXPECT_TRUE(nothing.isNull() || nothing.isUndefined());
                         const QJsonArray list = catalogEntry(objects, QStringLiteral("/List")).toArray();
                         ASSERT_EQ(list.size(), 2);
                         // Only null will do here, unlike in the case of the missing object:
                         // object 4 is in the source and its value is null.
                         EXPECT_TRUE(resolved(objects, list.at(0)).isNull());
                         EXPECT_TRUE(resolved(objects, list.at(1)).toObject().value(QStringLiteral("/After")).toBool());
                     }});
    // The counts lie around the limit of 100 objects in a stream. Three of them are the catalog,
    // the page tree and the page, so the fillers are three fewer.
    for (const int inStreams : {99, 100, 101, 200, 201}) {
        cases.push_back(
            {"objects fill their streams to the last one", fileWithObjects(inStreams - 3), false,
             [inStreams](const QJsonObject& objects) {
                 const QJsonArray list = catalogEntry(objects, QStringLiteral("/Filler")).toArray();
                 ASSERT_EQ(list.size(), inStreams - 3);
                 for (int i = 0; i < list.size(); ++i)
                     ASSERT_EQ(resolved(objects, list.at(i)).toObject().value(QStringLiteral("/Marker")), QJsonValue(i))
                         << "object " << i << " of " << inStreams;
                 // Full streams of 100 and one for the rest, put first to match the sorted sizes:
                 // 99 gives {99}, 200 gives {100, 100} and 201 gives {1, 100, 100}. When nothing
                 // is left over, no further stream may appear.
                 std::vector<int> expected(size_t(inStreams / 100), 100);
                 if (inStreams % 100)
                     expected.insert(expected.begin(), inStreams % 100);
                 EXPECT_EQ(objectStreamSizes(objects), expected) << inStreams << " objects";
             }});
    }
    cases.push_back({"every kind of outline destination keeps its kind and numbers", fileWithOutline(), false,
                     expectEveryDestinationKind});
    // A lookup of a page walks the kids of each node on its way: a node of thousands is spread.
    cases.push_back({"a crowded node of the page tree is written spread over nodes of 64", fileWithFlatTree(65), false,
                     [](const QJsonObject& objects) { expectSpreadTree(objects, 65); }});
    // The root starts with 4200 pages and one nested node, 4201 kids, more than the 4096 that two
    // levels of 64 can hold. The check never asks for the depth, but its limit of 64 kids for each
    // node forces the extra level. The nested node brings the pages to 4203.
    cases.push_back({"a node of more than 64 times 64 kids is spread over two levels", fileWithFlatTree(4200, 4100),
                     false, [](const QJsonObject& objects) { expectSpreadTree(objects, 4203); }});
    cases.push_back({"a node among the kids counts its pages in the new node above it", fileWithFlatTree(100, 70), false,
                     [](const QJsonObject& objects) { expectSpreadTree(objects, 103); }});
    // Exactly 64 kids is still within the limit, so the root must keep them directly. The field
    // has 100 kids, over the limit, which shows that the spreading applies to the page tree and
    // not to every /Kids array.
    cases.push_back({"a node of 64 kids and a form field of many stay as they are", fileWithFlatTree(64, -1, 100),
                     false, [](const QJsonObject& objects) {
                         expectSpreadTree(objects, 64);
                         const QJsonArray pages = catalogEntry(objects, QStringLiteral("/Pages"))
                                                      .toObject()
                                                      .value(QStringLiteral("/Kids"))
                                                      .toArray();
                         EXPECT_EQ(pages.size(), 64);
                         const QJsonValue field =
                             at(objects, catalog(objects), {QStringLiteral("/AcroForm"), QStringLiteral("/Fields")})
                                 .toArray()
                                 .at(0);
                         EXPECT_EQ(resolved(objects, field).toObject().value(QStringLiteral("/Kids")).toArray().size(),
                                   100);
                     }});
    // A page a link leads to before the tree reaches it is written in its place in the tree, also
    // where a node's /Count says it lists pages alone while one of its kids is a node.
    for (const QByteArray rootCount : {QByteArray("3"), QByteArray("2")})
        cases.push_back({"a link to a page further down the tree leads to it",
                         zvtest::assemblePDF({
                             "<< /Type /Catalog /Pages 2 0 R >>",
                             "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count " + rootCount + " >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Marker 0 /Annots [7 0 R] >>",
                             "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>",
                             "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 612 792] /Marker 1 >>",
                             "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 612 792] /Marker 2 >>",
                             "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [6 0 R /Fit] >>",
                         }),
                         false, [](const QJsonObject& objects) {
                             // The first page's link names object 6, the last page, which sits in
                             // the nested node. Following the link from the first page thus
                             // reaches it before the tree does. With a root /Count of 2, equal to
                             // its number of kids, the count alone cannot tell that one kid is a
                             // node.
                             const QJsonValue root = catalogEntry(objects, QStringLiteral("/Pages"));
                             const QJsonArray kids = at(objects, root, {QStringLiteral("/Kids")}).toArray();
                             ASSERT_EQ(kids.size(), 2);
                             EXPECT_EQ(at(objects, kids.at(0), {QStringLiteral("/Marker")}).toInt(-1), 0);
                             const QJsonArray below = at(objects, kids.at(1), {QStringLiteral("/Kids")}).toArray();
                             ASSERT_EQ(below.size(), 2);
                             EXPECT_EQ(at(objects, below.at(0), {QStringLiteral("/Marker")}).toInt(-1), 1);
                             EXPECT_EQ(at(objects, below.at(1), {QStringLiteral("/Marker")}).toInt(-1), 2);
                             const QJsonValue link = at(objects, kids.at(0), {QStringLiteral("/Annots")}).toArray().at(0);
                             const QJsonArray dest = at(objects, link, {QStringLiteral("/Dest")}).toArray();
                             ASSERT_EQ(dest.size(), 2);
                             // Compares the references and not what they lead to, so a second copy
                             // of the page made for the link would fail even with the same
                             // contents.
                             EXPECT_EQ(dest.at(0), below.at(1)) << "the link leads to another object";
                         }});
    return cases;
}

TEST(FilePacking, KeepsWhatTheFileMeansAtTheEdges)
{
    auto dir = pdftest::tempDir();
    // Gives each case a file of its own. The names could not serve for that, as several cases
    // share one.
    int index = 0;
    for (const PackingCase& packing : packingCases()) {
        // Adds the case's name to any failure up to the end of this round, including those raised
        // inside `expect`.
        SCOPED_TRACE(packing.name);
        // Not looked at afterwards: the checks find objects by following references, so they do
        // not depend on how the objects are numbered.
        std::vector<int> numbers;
        const QByteArray packed = zvmu::packWrittenFile(packing.source, packing.pagesRemoved, &numbers);
        ASSERT_FALSE(packed.isEmpty());
        const QString path = dir->filePath(QStringLiteral("packed-%1.pdf").arg(index++));
        ASSERT_TRUE(zvtest::writeFile(path, packed));
        QString report;
        // qpdf ends with 0 only when it has neither errors nor warnings, so a file it merely had
        // to repair fails too. Its output is added to the message.
        EXPECT_EQ(zvtest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &report), 0)
            << report.toStdString();
        const QJsonObject objects = pdftest::qpdfObjectsOf(path);
        ASSERT_FALSE(objects.isEmpty());
        // An ASSERT that fails in here ends this case alone and the loop goes on, while one in the
        // loop itself ends the whole test.
        packing.expect(objects);
    }
}

// The outline is written again from what was read of it once a page is deleted: each item still
// names its page with the kind of destination it had and its numbers.
TEST(WholeFileSave, KeepsEachOutlineDestinationsKindOnceAPageIsDeleted)
{
    auto dir = pdftest::tempDir();
    const QString source = dir->filePath(QStringLiteral("outline.pdf"));
    ASSERT_TRUE(zvtest::writeFile(source, fileWithOutline(true)));
    auto document = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(document);
    // Pages are counted from 0, so this removes the second page. The page all the outline items
    // lead to stays, and each of their destinations must come through the save.
    ASSERT_TRUE(document->removePageAtIndex(1));
    const QString written = dir->filePath(QStringLiteral("written.pdf"));
    // Stops the test if the helper fails with an ASSERT of its own, which would otherwise only
    // return from the helper and let the checks below read a file that may not be there.
    ASSERT_NO_FATAL_FAILURE(pdftest::writeChecked(*document, written));
    EXPECT_EQ(pdftest::qpdfProblems(written), QString());
    const QJsonObject objects = pdftest::qpdfObjectsOf(written);
    ASSERT_FALSE(objects.isEmpty());
    expectEveryDestinationKind(objects);
}

} // namespace

// The whole file a save writes once a page is deleted: every reference in it names an object it
// holds (what referred to the deleted page reads as null, never as another object under the
// page's old number), and the open document is left as it was by the writing.
#include "PdfAssembly.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSaveSerialisers.h"
#include "pdfkit/core/internal/Mu.h"
#include "pdfkit/core/internal/Private.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <thread>
#include <vector>

using pdftest::at;
using pdftest::qpdfObjectsOf;
using pdftest::resolved;

namespace {

QByteArray pageContents(const char* text)
{
    const QByteArray ops = QByteArray("BT /F1 18 Tf 72 700 Td (") + text + ") Tj ET";
    return "<< /Length " + QByteArray::number(ops.size()) + " >>\nstream\n" + ops + "\nendstream";
}

// Three pages; page 2 ("gone-page-two") is the target of a link on page 1, of a link's GoTo action
// on page 3, and of the named destination "second", two levels down a tree of names (whose nodes
// have /Kids as the page tree's do). Every object follows the pages it serves, so a reference kept
// under an old number would name another object of the written file.
QByteArray fileWithReferencesToPageTwo()
{
    const QByteArray resources = "/Resources << /Font << /F1 14 0 R >> >>";
    return zvtest::assemblePDF({
        "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 9 0 R >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + resources + " /Contents 11 0 R /Annots [6 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + resources + " /Contents 12 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + resources + " /Contents 13 0 R /Annots [7 0 R] >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 690 300 720] /Border [0 0 0] /Dest [4 0 R /Fit] >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 690 300 720] /Border [0 0 0] "
        "/A << /S /GoTo /D [4 0 R /XYZ 0 792 0] >> >>",
        "<< /D [4 0 R /Fit] >>",
        "<< /Kids [15 0 R] >>",
        "<< /Producer (fixture) >>",
        pageContents("kept-page-one"),
        pageContents("gone-page-two"),
        pageContents("kept-page-three"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Kids [16 0 R] /Limits [(second) (second)] >>",
        "<< /Names [(second) 8 0 R] /Limits [(second) (second)] >>",
    });
}

void collectReferences(const QJsonValue& value, std::set<int>* out)
{
    static const QRegularExpression reference(QStringLiteral("^(\\d+) \\d+ R$"));
    if (const auto match = reference.match(value.toString()); value.isString() && match.hasMatch())
        out->insert(match.captured(1).toInt());
    else if (value.isArray())
        for (const auto& v : value.toArray())
            collectReferences(v, out);
    else if (value.isObject())
        for (const auto& v : value.toObject())
            collectReferences(v, out);
}

// The objects the file refers to, anywhere, without holding them: free in its cross-reference
// table as mutool lists it, or past its end. (qpdf reads such a reference as null, and lists the
// object it names as null, so its listing alone cannot tell.)
std::set<int> referencesToNothing(const QString& path, const QJsonObject& objects)
{
    std::set<int> references;
    for (const auto& value : objects)
        collectReferences(value, &references);
    QString table;
    zvtest::runTool(QStringLiteral("mutool"), {QStringLiteral("show"), path, QStringLiteral("xref")}, &table);
    // "00012: 0000000013 00008 o"
    static const QRegularExpression entry(QStringLiteral("^(\\d+): \\d+ \\d+ ([nof]) *$"),
                                          QRegularExpression::MultilineOption);
    std::set<int> held;
    for (auto it = entry.globalMatch(table); it.hasNext();) {
        const auto match = it.next();
        if (match.captured(2) != QStringLiteral("f"))
            held.insert(match.captured(1).toInt());
    }
    std::set<int> missing;
    for (int num : references)
        if (!held.count(num))
            missing.insert(num);
    return missing;
}

// What page 1's link, page 3's link action and the named destination point at, each the page of
// a destination array read through the file.
QJsonArray destinationTargets(const QJsonObject& objects)
{
    const QJsonValue root = objects.value(QStringLiteral("trailer")).toObject().value(QStringLiteral("value"));
    const QJsonArray kids =
        at(objects, root, {QStringLiteral("/Root"), QStringLiteral("/Pages"), QStringLiteral("/Kids")}).toArray();
    QJsonArray targets;
    if (kids.size() != 2)
        return targets;
    const QJsonValue firstLink = at(objects, kids.at(0), {QStringLiteral("/Annots")}).toArray().at(0);
    const QJsonValue lastLink = at(objects, kids.at(1), {QStringLiteral("/Annots")}).toArray().at(0);
    targets.append(resolved(objects, at(objects, firstLink, {QStringLiteral("/Dest")}).toArray().at(0)));
    targets.append(
        resolved(objects, at(objects, lastLink, {QStringLiteral("/A"), QStringLiteral("/D")}).toArray().at(0)));
    const QJsonValue dests =
        at(objects, root, {QStringLiteral("/Root"), QStringLiteral("/Names"), QStringLiteral("/Dests")});
    const QJsonValue middle = resolved(objects, dests.toObject().value(QStringLiteral("/Kids")).toArray().at(0));
    const QJsonValue leaf = resolved(objects, middle.toObject().value(QStringLiteral("/Kids")).toArray().at(0));
    const QJsonArray names = leaf.toObject().value(QStringLiteral("/Names")).toArray();
    targets.append(resolved(objects, at(objects, names.at(1), {QStringLiteral("/D")}).toArray().at(0)));
    return targets;
}

// The file's text as pdftotext reads it.
QString textOf(const QString& path)
{
    QString text;
    zvtest::runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}, &text);
    return text;
}

// fileWithReferencesToPageTwo, written in `dir` and opened; null where it could not be.
std::shared_ptr<PDFDocument> openedWithReferencesToPageTwo(const QTemporaryDir& dir)
{
    const QString source = dir.filePath(QStringLiteral("links.pdf"));
    if (!zvtest::writeFile(source, fileWithReferencesToPageTwo()))
        return nullptr;
    return PDFDocument::documentWithFile(source);
}

TEST(WholeFileSave, EveryReferenceNamesAnObjectOfTheFileOnceAPageIsDeleted)
{
    auto dir = pdftest::tempDir();
    auto document = openedWithReferencesToPageTwo(*dir);
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->removePageAtIndex(1));
    const QString written = dir->filePath(QStringLiteral("written.pdf"));
    ASSERT_NO_FATAL_FAILURE(pdftest::writeChecked(*document, written));

    int code = -1;
    QString report;
    code = zvtest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), written}, &report);
    EXPECT_EQ(code, 0) << report.toStdString();
    const QJsonObject objects = qpdfObjectsOf(written);
    ASSERT_FALSE(objects.isEmpty());
    EXPECT_EQ(referencesToNothing(written, objects), std::set<int>());
    const QJsonArray targets = destinationTargets(objects);
    ASSERT_EQ(targets.size(), 3);
    for (const auto& target : targets)
        EXPECT_TRUE(target.isNull() || target.isUndefined()) << "a destination reads as another object";
    EXPECT_FALSE(pdftest::everyByteInflated(zvtest::fileBytes(written)).contains("gone-page-two"));
    const QString text = textOf(written);
    EXPECT_TRUE(text.contains(QStringLiteral("kept-page-one")) && text.contains(QStringLiteral("kept-page-three")))
        << text.toStdString();
}

// Whether `value` refers to a stream of the file.
bool namesStream(const QJsonObject& objects, const QJsonValue& value)
{
    return value.isString()
           && objects.value(QStringLiteral("obj:") + value.toString()).toObject().contains(QStringLiteral("stream"));
}

// The written file's pages, in order, as its page tree lists them.
std::vector<QJsonObject> writtenPages(const QJsonObject& objects)
{
    const QJsonValue root = objects.value(QStringLiteral("trailer")).toObject().value(QStringLiteral("value"));
    std::vector<QJsonObject> pages;
    std::vector<QJsonValue> nodes{at(objects, root, {QStringLiteral("/Root"), QStringLiteral("/Pages")})};
    while (!nodes.empty() && pages.size() < 100) {
        const QJsonObject node = resolved(objects, nodes.back()).toObject();
        nodes.pop_back();
        const QJsonArray kids = node.value(QStringLiteral("/Kids")).toArray();
        if (kids.isEmpty() || node.value(QStringLiteral("/Type")).toString() == QStringLiteral("/Page"))
            pages.push_back(node);
        for (qsizetype i = kids.size() - 1; i >= 0; --i)
            nodes.push_back(kids.at(i));
    }
    return pages;
}

// The open document with page `gone` deleted, written whole, as the first try of a save writes it;
// the file's path, or empty after a failure the test reports.
QString writtenWithPageDeleted(QTemporaryDir* dir, const QByteArray& source, int gone)
{
    const QString path = dir->filePath(QStringLiteral("source.pdf"));
    if (!zvtest::writeFile(path, source))
        return {};
    auto document = PDFDocument::documentWithFile(path);
    EXPECT_TRUE(document);
    if (!document || !document->removePageAtIndex(gone))
        return {};
    const PDFDocument::WrittenFileCheck check = document->writtenFileCheck();
    const QString written = dir->filePath(QStringLiteral("written.pdf"));
    EXPECT_TRUE(document->writeToFile(written)) << document->error().message.toStdString();
    PDFError error;
    EXPECT_TRUE(check(written, &error)) << error.message.toStdString();
    return written;
}

// What qpdf reads of the file written with page `gone` of `source` deleted, which it must find no
// fault in: its objects, and its pages in order; none after a failure the test reports.
struct ListedFile {
    QString path;
    QJsonObject objects;
    std::vector<QJsonObject> pages;
};

ListedFile listedWithPageDeleted(QTemporaryDir* dir, const QByteArray& source, int gone)
{
    ListedFile listed;
    listed.path = writtenWithPageDeleted(dir, source, gone);
    if (listed.path.isEmpty()) {
        ADD_FAILURE() << "the file was not written";
        return listed;
    }
    EXPECT_EQ(pdftest::qpdfProblems(listed.path), QString());
    listed.objects = qpdfObjectsOf(listed.path);
    EXPECT_FALSE(listed.objects.isEmpty());
    listed.pages = writtenPages(listed.objects);
    return listed;
}

// A page's /Contents, as a list of streams, held by the page itself or referred to (and then
// shared, here with the catalog), with what is no stream among them: the written pages list their
// streams alone, in the page, either way.
TEST(WholeFileSave, WritesEachPagesContentsAsItsStreamsAlone)
{
    const QByteArray resources = "/Resources << /Font << /F1 12 0 R >> >>";
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + resources + " /Contents ";
    const QByteArray source = zvtest::assemblePDF({
        "<< /Type /Catalog /Pages 2 0 R /Shared 6 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        page + "6 0 R >>",
        page + "9 0 R >>",
        page + "[10 0 R (not a stream) /NotAStreamEither 11 0 R 42] >>",
        "[7 0 R (not a stream) /NotAStreamEither 8 0 R 42]",
        pageContents("referred-list-first"),
        pageContents("referred-list-second"),
        pageContents("deleted-page"),
        pageContents("held-list-first"),
        pageContents("held-list-second"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
    auto dir = pdftest::tempDir();
    const ListedFile written = listedWithPageDeleted(dir.get(), source, 1);
    ASSERT_EQ(written.pages.size(), 2u);
    for (const QJsonObject& writtenPage : written.pages) {
        const QJsonValue contents = writtenPage.value(QStringLiteral("/Contents"));
        ASSERT_TRUE(contents.isArray()) << "contents written apart from the page";
        const QJsonArray list = contents.toArray();
        EXPECT_EQ(list.size(), 2);
        for (const QJsonValue& item : list)
            EXPECT_TRUE(namesStream(written.objects, item)) << item.toVariant().toString().toStdString();
    }
    const QString text = textOf(written.path);
    for (const char* kept : {"referred-list-first", "referred-list-second", "held-list-first", "held-list-second"})
        EXPECT_TRUE(text.contains(QLatin1String(kept))) << kept;
}

// A page whose /Type is damaged, under the second node of the tree, and the target of a link on the
// first page: the link is written with the first page, before the node that holds its target, and
// the target is written as a page all the same.
TEST(WholeFileSave, WritesAPageWithADamagedTypeReachedByALinkFirstAsAPage)
{
    const QByteArray resources = "/Resources << /Font << /F1 15 0 R >> >>";
    auto page = [&](const char* type, int parent, int contents, const QByteArray& more = {}) {
        return QByteArray("<< /Type /") + type + " /Parent " + QByteArray::number(parent)
               + " 0 R /MediaBox [0 0 612 792] " + resources + " /Contents " + QByteArray::number(contents) + " 0 R"
               + more + " >>";
    };
    const QByteArray source = zvtest::assemblePDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 4 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R 8 0 R] /Count 2 >>",
        page("Page", 3, 11, " /Annots [10 0 R]"),
        page("Page", 3, 12),
        page("Qage", 4, 13),
        page("Page", 4, 14),
        "<< /Producer (fixture) >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 690 300 720] /Border [0 0 0] /Dest [7 0 R /Fit] >>",
        pageContents("page-one"),
        pageContents("page-two"),
        pageContents("page-three"),
        pageContents("page-four"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
    auto dir = pdftest::tempDir();
    const ListedFile written = listedWithPageDeleted(dir.get(), source, 1);
    ASSERT_EQ(written.pages.size(), 3u);
    for (const QJsonObject& writtenPage : written.pages)
        EXPECT_EQ(writtenPage.value(QStringLiteral("/Type")).toString(), QStringLiteral("/Page"));
    const QString text = textOf(written.path);
    EXPECT_TRUE(text.contains(QStringLiteral("page-three"))) << text.toStdString();
}

// A whole file takes a second or more to make for a long document: the document's lock stays free
// meanwhile, for the pages shown and the edits made, and the file is the document as it was when
// the save began. An edit made meanwhile goes into the next save.
TEST(WholeFileSave, IsMadeWithTheDocumentFreeAsItWasWhenTheSaveBegan)
{
    auto dir = pdftest::tempDir();
    auto document = openedWithReferencesToPageTwo(*dir);
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->removePageAtIndex(1));
    const PDFSaveSerialisers serialise = PDFPrepareSaveSerialisers(*document);
    ASSERT_TRUE(serialise.bytes);

    std::promise<void> begun;
    std::promise<void> edited;
    std::future<void> begunFuture = begun.get_future();
    std::shared_future<void> editedFuture = edited.get_future().share();
    PDFDocument::setWholeFileMadeHookForTesting([&] {
        begun.set_value();
        editedFuture.wait();
    });
    QByteArray bytes;
    PDFError error;
    std::thread writer([&] { bytes = serialise.bytes(&error, nullptr); });
    const bool reached = begunFuture.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    const zvmu::DocCorePtr core = document->privateData()->core;
    bool lockFree = false;
    std::thread([&] {
        lockFree = core->mutex.try_lock();
        if (lockFree)
            core->mutex.unlock();
    }).join();
    // Edited only where the lock is free: otherwise the edit would wait for the write, which
    // waits for it.
    bool edit = false;
    if (lockFree)
        edit = document->removePageAtIndex(0);
    edited.set_value();
    writer.join();
    PDFDocument::setWholeFileMadeHookForTesting({});
    EXPECT_TRUE(reached);
    EXPECT_TRUE(lockFree) << "the document's lock is held while the whole file is made";
    EXPECT_TRUE(edit);

    ASSERT_FALSE(bytes.isEmpty()) << error.message.toStdString();
    const QString first = dir->filePath(QStringLiteral("first.pdf"));
    ASSERT_TRUE(zvtest::writeFile(first, bytes));
    QString report;
    EXPECT_EQ(zvtest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), first}, &report), 0)
        << report.toStdString();
    const QString firstText = textOf(first);
    EXPECT_TRUE(firstText.contains(QStringLiteral("kept-page-one"))) << firstText.toStdString();
    EXPECT_TRUE(firstText.contains(QStringLiteral("kept-page-three"))) << firstText.toStdString();
    EXPECT_FALSE(firstText.contains(QStringLiteral("gone-page-two"))) << firstText.toStdString();

    const QString second = dir->filePath(QStringLiteral("second.pdf"));
    ASSERT_TRUE(document->writeToFile(second)) << document->error().message.toStdString();
    const QString secondText = textOf(second);
    EXPECT_FALSE(secondText.contains(QStringLiteral("kept-page-one"))) << secondText.toStdString();
    EXPECT_TRUE(secondText.contains(QStringLiteral("kept-page-three"))) << secondText.toStdString();
}

// The objects the document holds as changed since it was read.
std::set<int> changedObjects(const PDFDocument& document)
{
    const zvmu::DocCorePtr core = document.privateData()->core;
    std::lock_guard lock(core->mutex);
    std::set<int> numbers;
    pdf_document* doc = core->doc;
    if (doc->num_incremental_sections > 0)
        for (const pdf_xref_subsec* sub = doc->xref_sections[0].subsec; sub; sub = sub->next)
            for (int k = 0; k < sub->len; ++k)
                if (sub->table[k].type != 0)
                    numbers.insert(sub->start + k);
    return numbers;
}

// Writing the whole file numbers its objects anew on copies: the document's own objects must not
// change, nor be taken among its changes (a later save would write them all again).
TEST(WholeFileSave, LeavesTheDocumentsObjectsAsTheyWere)
{
    auto dir = pdftest::tempDir();
    const QString source = dir->filePath(QStringLiteral("packed.pdf"));
    ASSERT_FALSE(zvtest::copyFixture(QStringLiteral("packed.pdf"), source).isEmpty());
    auto document = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->removePageAtIndex(1));
    // After the model is put into the objects, which is a change of the document's.
    const PDFSaveSerialisers serialise = PDFPrepareSaveSerialisers(*document);
    ASSERT_TRUE(serialise.bytes);
    const std::set<int> before = changedObjects(*document);
    PDFError error;
    ASSERT_FALSE(serialise.bytes(&error, nullptr).isEmpty()) << error.message.toStdString();
    const std::set<int> after = changedObjects(*document);
    std::vector<int> added;
    for (int num : after)
        if (!before.count(num))
            added.push_back(num);
    EXPECT_TRUE(added.empty()) << added.size() << " objects were taken among the changes, the first "
                               << (added.empty() ? 0 : added.front());
}

} // namespace

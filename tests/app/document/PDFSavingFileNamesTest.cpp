#include "SavingTestSupport.h"

#include "foundation/FileNames.h"
#include "support/ZVXAttr.h"

#include "TestSupport.h"
#include "app/RecordingSaver.h"
#include "pdfkit/core/PDFAnnotationShape.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace documenttest;
using namespace savetest;

namespace {

const QString kLastPosition = QStringLiteral("com.Morvantide.PDFView.LastPosition");

// The names in a folder, as the system has them.
QList<QByteArray> namesIn(const QByteArray& folder)
{
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray rawAttribute(const QByteArray& path, const char* name)
{
    char value[256];
    const ssize_t size = ::getxattr(path.constData(), name, value, sizeof value);
    return size < 0 ? QByteArray() : QByteArray(value, size);
}

struct OddName {
    const char* what;
    QByteArray bytes;
};

// A file is opened, changed, saved beside itself and put in place under its own name, with its
// extended attributes (another program's and the reading position), whatever bytes the name is
// made of; the title shows a byte that is not UTF-8 as U+FFFD. qpdf and pdftotext read the saved
// file through a second, plain name of it.
TEST(SavingOddFileNames, AFileIsOpenedAndSavedUnderItsOwnBytes)
{
    const std::vector<OddName> names = {
        {"bytes that are not UTF-8, and a newline", "we\nird \xff\xfe name.pdf"},
        {"a Latin-1 name", "caf\xe9.pdf"},
        {"a newline", "two\nlines.pdf"},
        {"a UTF-8 name", "\xc5\xbelu\xc5\xa5ou\xc4\x8dk\xc3\xbd k\xc5\xaf\xc5\x88.pdf"},
        {"a plain name", "plain.pdf"},
    };
    // No other saver while the test's service is at work; the one before is back after it.
    const zvtest::ScopedSaveHandler noOtherSaver(nullptr);
    auto service = std::make_unique<PDFSavingService>();
    service->installAsSaveHandler();
    std::vector<std::pair<QUrl, QString>> finished;
    QObject::connect(service.get(), &PDFSavingService::taskDidFinish,
                     [&finished](const QUrl& url, const ZVSaveFailure& failure) {
                         finished.push_back({url, failure.text()});
                     });
    const std::unique_ptr<QTemporaryDir> dir = makeTempDir();

    int index = 0;
    for (const OddName& name : names) {
        SCOPED_TRACE(name.what);
        const QByteArray folder = FileNames::bytesFromFileName(dir->path()) + "/case" + QByteArray::number(index++);
        ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
        const QByteArray file = folder + "/" + name.bytes;
        const QString source = copyFixture("text.pdf", FileNames::fileNameFromBytes(folder), "source.pdf");
        ASSERT_EQ(::rename(FileNames::bytesFromFileName(source).constData(), file.constData()), 0);
        ASSERT_EQ(::setxattr(file.constData(), "user.org.example.other-program", "keep me", 7, 0), 0);

        const QUrl url = FileNames::fileURLFromPath(FileNames::fileNameFromBytes(file));
        FlaggedView view;
        auto document = ZVDocument::documentWithURL(url, &view);
        ASSERT_TRUE(document);
        QString shown = FileNames::displayedFileName(FileNames::fileNameFromBytes(name.bytes));
        shown.chop(4);
        EXPECT_EQ(document->title(), shown);

        auto square = std::make_shared<PDFAnnotationSquare>(QRectF(100, 100, 80, 40));
        document->pageAtIndex(0)->addAnnotation(square);
        document->setNumberOfAnnotationChanges(1);
        document->setXattrItemsToSave({{kLastPosition, "position bytes"}});
        ASSERT_TRUE(document->save());
        ASSERT_TRUE(waitUntilIdle(*service));
        ASSERT_FALSE(finished.empty());
        EXPECT_EQ(finished.back().first, url);
        EXPECT_EQ(finished.back().second, QString());

        // Replaced in place: no temporary file left, and no second file under a changed name.
        EXPECT_EQ(namesIn(folder), QList<QByteArray>{name.bytes});
        EXPECT_EQ(rawAttribute(file, "user.org.example.other-program"), "keep me");
        EXPECT_EQ(rawAttribute(file, ZVXAttrSystemName(kLastPosition).constData()), "position bytes");
        EXPECT_EQ(ZVGetXAttr(url, kLastPosition), QByteArray("position bytes"));
        // The change check knows the file as the save left it.
        EXPECT_EQ(document->fileChange(), ZVFileChange::none);

        const QByteArray plain = folder + "/read-back.pdf";
        ASSERT_EQ(::link(file.constData(), plain.constData()), 0);
        const QString plainPath = FileNames::fileNameFromBytes(plain);
        QString check;
        EXPECT_TRUE(qpdfChecksClean(plainPath, &check)) << check.toStdString();
        QString text;
        EXPECT_EQ(zvtest::runTool("pdftotext", {plainPath, "-"}, &text), 0);
        EXPECT_TRUE(text.contains("alpha beta gamma needle")) << text.toStdString();
        QString json;
        EXPECT_EQ(zvtest::runTool("qpdf", {"--json", "--json-key=qpdf", plainPath}, &json), 0);
        EXPECT_TRUE(json.contains("/Square")) << name.what;

        FlaggedView otherView;
        auto reopened = ZVDocument::documentWithURL(url, &otherView);
        ASSERT_TRUE(reopened);
        int squares = 0;
        for (const auto& annotation : reopened->pageAtIndex(0)->annotations())
            squares += annotation->type() == "Square";
        EXPECT_EQ(squares, 1);

        // Another program's change to the file is seen under the file's own name.
        const int fd = ::open(file.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "% another program\n", 18), 18);
        ::close(fd);
        EXPECT_EQ(document->fileChange(), ZVFileChange::replaced);
    }
    service.reset();
}

} // namespace

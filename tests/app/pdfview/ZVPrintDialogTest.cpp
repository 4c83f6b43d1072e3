// The document's print dialog: a list typed into "Pages", which a CUPS queue offers beside
// "from … to", reaches the printer as its page ranges; Print to File offers a file of its own
// beside the document.

#include "pdfview/ZVPrintDialog.h"
#include "pdfview/ZVPrintOutputFile.h"

#include "foundation/FileNames.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageRanges>
#include <QPrinter>
#include <QRadioButton>
#include <QTimer>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Runs `step`, closing any message box it raises; answers the box's title, empty for none.
QString titleOfMessageBoxDuring(const std::function<void()>& step)
{
    QString title;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&title] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
                title = box->windowTitle();
                box->done(QMessageBox::Ok);
            }
    });
    watch.start();
    step();
    return title;
}

// Chooses "Pages" with `typed` in its field, as a user does, and presses Print.
QString printPages(ZVPrintDialog& dialog, const QString& typed)
{
    auto* pages = dialog.findChild<QRadioButton*>(QStringLiteral("pagesRadioButton"));
    auto* list = dialog.findChild<QLineEdit*>(QStringLiteral("pagesLineEdit"));
    if (!pages || !list)
        return QStringLiteral("no Pages field");
    pages->setChecked(true);
    list->setText(typed);
    return titleOfMessageBoxDuring([&dialog] { dialog.accept(); });
}

} // namespace

TEST(ZVPrintDialog, AListTypedIntoPagesReachesThePrinter)
{
    const struct {
        const char* typed;
        const char* ranges;
    } cases[] = {{"20-23", "20-23"}, {"20", "20"}, {"20,22", "20,22"}, {"2-4,7", "2-4,7"}};
    for (const auto& c : cases) {
        QPrinter printer;
        ZVPrintDialog dialog(&printer, nullptr, 30, 1);
        EXPECT_EQ(dialog.minPage(), 1);
        EXPECT_EQ(dialog.maxPage(), 30);
        EXPECT_EQ(printPages(dialog, QString::fromLatin1(c.typed)), QString()) << c.typed;
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.typed;
        EXPECT_EQ(printer.pageRanges().toString(), QString::fromLatin1(c.ranges)) << c.typed;
    }
}

TEST(ZVPrintDialog, AListThatDoesNotReadIsStillRefused)
{
    for (const char* typed : {"4-x", "", "a"}) {
        QPrinter printer;
        // Ranges the printer held from before do not make a bad list good.
        printer.setPageRanges(QPageRanges::fromString(QStringLiteral("5")));
        ZVPrintDialog dialog(&printer, nullptr, 30, 1);
        EXPECT_EQ(printPages(dialog, QString::fromLatin1(typed)), QStringLiteral("Invalid Pages Definition")) << typed;
        EXPECT_NE(dialog.result(), QDialog::Accepted) << typed;
    }
}

TEST(ZVPrintDialog, TheFileOfferedIsBesideTheDocumentAndNeverTheDocument)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString rawFolder = folder + QLatin1Char('/') + FileNames::fileNameFromBytes("caf\xe9");
    ASSERT_EQ(::mkdir(FileNames::bytesFromFileName(rawFolder).constData(), 0700), 0);
    const QString home = QDir::homePath() + QLatin1Char('/');
    const struct {
        const char* name;
        QString document;
        QString title;
        QString offered;
    } cases[] = {
        {"a document", folder + "/R-exts.pdf", "R-exts", folder + "/R-exts (printed).pdf"},
        {"an upper-case extension", folder + "/Scan.PDF", "Scan", folder + "/Scan (printed).pdf"},
        {"no extension", folder + "/notes", "notes", folder + "/notes (printed).pdf"},
        {"dots in the name", folder + "/v1.2 notes.pdf", "v1.2 notes", folder + "/v1.2 notes (printed).pdf"},
        // A print of a print is not written over the first print's source.
        {"a print itself", folder + "/R-exts (printed).pdf", "R-exts (printed)",
         folder + "/R-exts (printed) (printed).pdf"},
        {"a file in the root folder's place", "/x.pdf", "x", QString()},
        {"an untitled document", QString(), "Untitled", home + "Untitled (printed).pdf"},
        // The dialog's field is text: a folder whose bytes are not UTF-8 could not be written back.
        {"a folder named in Latin-1", rawFolder + "/a.pdf", "a", home + "a (printed).pdf"},
        {"a folder that is not there", folder + "/gone/a.pdf", "a", home + "a (printed).pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl url = c.document.isEmpty() ? QUrl() : FileNames::fileURLFromPath(c.document);
        const QString offered = ZVProposedPrintOutputFile(url, c.title);
        EXPECT_NE(offered, c.document);
        EXPECT_TRUE(offered.endsWith(QStringLiteral(" (printed).pdf"))) << offered.toStdString();
        if (!c.offered.isEmpty()) {
            EXPECT_EQ(offered, c.offered);
        }
    }
    // Qt cannot remove a folder whose name is not UTF-8.
    ::rmdir(FileNames::bytesFromFileName(rawFolder).constData());
}

TEST(ZVPrintDialog, PrintToFileOffersTheFileItIsGiven)
{
    QPrinter printer;
    const QString offered = QDir::tempPath() + QStringLiteral("/report (printed).pdf");
    ZVPrintDialog dialog(&printer, nullptr, 3, 1, offered);
    dialog.show();
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    ASSERT_TRUE(field && printers);
    printers->setCurrentIndex(printers->count() - 1);
    ASSERT_EQ(printers->currentText(), QStringLiteral("Print to File (PDF)"));
    EXPECT_EQ(field->text(), offered);
    EXPECT_EQ(titleOfMessageBoxDuring([&dialog] { dialog.accept(); }), QString());
    EXPECT_EQ(printer.outputFileName(), offered);
}

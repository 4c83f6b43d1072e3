// The print system's library is loaded by the first print sent to a queue, not with the view.
#include "TestSupport.h"

#include "pdfkit/view/PDFPrintSubmit.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(PDFPrintSubmit, ThePrintSystemIsLoadedByTheFirstPrintSentToAQueue)
{
    if (zvtest::isMappedInThisProcess("libZVPDFPrintQueue"))
        GTEST_SKIP() << "an earlier test sent a print to a queue";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // No scheduler answers there: the queue refuses at once, whatever runs on this machine.
    const zvtest::ScopedEnvironmentVariable noScheduler(
        "CUPS_SERVER", QFile::encodeName(folder.filePath(QStringLiteral("no-scheduler.sock"))));

    PDFPrintSubmission submission;
    submission.printer = QStringLiteral("no-such-queue");
    submission.title = QStringLiteral("Print test");
    submission.file = zvtest::fixturePath(QStringLiteral("text.pdf"));
    submission.options = {{QStringLiteral("copies"), QStringLiteral("1")}};
    QString error;
    EXPECT_EQ(PDFSubmitToPrintSystem(submission, &error), PDFSubmitResult::failed);
    EXPECT_TRUE(zvtest::isMappedInThisProcess("libZVPDFPrintQueue")) << "the print system's library was not loaded";
    // The queue's own answer, not a library that could not be found.
    EXPECT_TRUE(error.startsWith(QStringLiteral("The printer did not take the print"))) << error.toStdString();

    // A file that is gone is told as such.
    submission.file = folder.filePath(QStringLiteral("gone.pdf"));
    EXPECT_EQ(PDFSubmitToPrintSystem(submission, &error), PDFSubmitResult::failed);
    EXPECT_TRUE(error.startsWith(QStringLiteral("The print could not be read back"))) << error.toStdString();
}

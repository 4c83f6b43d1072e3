/*
 * Checks the words a failed save puts before the user: the alert's text for a failure, and the
 * headline that names the document. A ZVSaveFailure is built here from an error, itself a kind and
 * a message, and an optional file change; the default one means the save went through. One test
 * walks a table of failures and their texts, the other looks at the punctuation of headlines.
 */
#include "document/ZVSaveFailure.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

// The saver hands its failures on as they are; the alert's words for each are those it has
// always shown.
TEST(ZVSaveFailure, EachFailureIsPutIntoTheAlertsWords)
{
    struct Case {
        const char* name;
        ZVSaveFailure failure;
        QString text;
    };
    // Where both parts are set, the file change decides: the third row carries the message "the
    // opened file was rewritten", yet the alert speaks of another program.
    const Case cases[] = {
        {"written", {}, QString()},
        {"another program changed the file", {{}, ZVFileChange::replaced},
         "Another program changed the file; nothing was written."},
        {"another program rewrote the file the document reads",
         {{PDFErrorKind::FileRewritten, "the opened file was rewritten"}, ZVFileChange::rewrittenInPlace},
         "Another program rewrote the file while it was open; nothing was written."},
        {"no file to save into", {{PDFErrorKind::NotLocalFile, QString()}},
         "The document has no file to be saved into."},
        {"the PDF layer's own words", {{PDFErrorKind::EncryptionLost, "its password cannot be kept"}},
         "its password cannot be kept"},
        {"the file system's own words", {{PDFErrorKind::FileSystem, "\"a.pdf\" was not replaced."}},
         "\"a.pdf\" was not replaced."},
        {"no words from the PDF layer", {{PDFErrorKind::WriteFailed, QString()}},
         "The document could not be turned into PDF data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty `text` marks the row in which nothing failed.
        EXPECT_EQ(c.failure.isFailure(), !c.text.isEmpty());
        EXPECT_EQ(c.failure.text(), c.text);
    }
}

// The alert's headline quotes the file's name with typographic quotes; its apostrophes are
// typographic too, never straight ones beside them.
TEST(ZVSaveFailure, HeadlinesUseTypographicQuotesThroughout)
{
    const ZVSaveFailure failures[] = {
        {{PDFErrorKind::WrittenTextDiffers, "damaged"}},
        {{PDFErrorKind::WriteFailed, QString()}},
        {{PDFErrorKind::Locked, QString()}},
        {{PDFErrorKind::FileSystem, "not replaced"}},
    };
    for (const ZVSaveFailure& failure : failures) {
        const QString headline = failure.headline(QStringLiteral("report"));
        SCOPED_TRACE(headline.toStdString());
        EXPECT_TRUE(headline.contains(QStringLiteral("\u201Creport\u201D")));
        // The name `report` has no quotes of its own, so a straight one could only come from the
        // headline's wording.
        EXPECT_FALSE(headline.contains(QLatin1Char('\'')));
        EXPECT_FALSE(headline.contains(QLatin1Char('"')));
    }
    EXPECT_EQ(failures[0].headline(QStringLiteral("report")),
              QStringLiteral("The document \u201Creport\u201D is damaged and can\u2019t be saved with the changes made here."));
}

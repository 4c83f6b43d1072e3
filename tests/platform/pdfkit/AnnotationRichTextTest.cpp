// Annotations whose text another program wrote only as rich text (/RC): the text reads as the
// rich text's plain text, and the file keeps /RC for as long as that text is unchanged.
#include "AnnotationTestSupport.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <functional>

#include <gtest/gtest.h>

using namespace annottest;

namespace {

std::shared_ptr<PDFAnnotation> noteNamed(const PDFPage& page, const QString& text)
{
    for (const auto& a : page.annotations())
        if (a->type() == PDFAnnotationSubtypeText && a->contents() == text)
            return a;
    return nullptr;
}

QJsonObject savedNote(const QpdfObjects& pdf, const QString& name)
{
    for (const QJsonObject& a : pdf.annotations(0, QStringLiteral("/Text")))
        if (a.value(QStringLiteral("/NM")).toString().endsWith(name))
            return a;
    return {};
}

TEST(AnnotationRichText, TextReadFromRichTextIsKeptUntilItChanges)
{
    const QString richPlain = QStringLiteral("Check the figures\nbefore Friday");
    struct Case {
        const char* name;
        std::function<void(PDFAnnotation&)> edit;
        bool keepsRichText;
        QString contents; // the /Contents written; null for none
    };
    const std::vector<Case> cases = {
        {"untouched", [](PDFAnnotation&) {}, true, QString()},
        // Written again for another reason: /Contents says what /RC shows.
        {"moved", [](PDFAnnotation& a) { a.setBounds(a.bounds().translated(10, -10)); }, true, richPlain},
        {"new text", [](PDFAnnotation& a) { a.setContents(QStringLiteral("Done")); }, false, QStringLiteral("Done")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = PDFDocument::documentWithFile(zvtest::fixturePath(QStringLiteral("foreign.pdf")));
        ASSERT_TRUE(doc);
        auto page = doc->pageAtIndex(0);
        const auto note = noteNamed(*page, richPlain);
        ASSERT_TRUE(note) << "the note's text is the plain text of its rich text";
        c.edit(*note);

        auto dir = pdftest::tempDir();
        const QString path = dir->filePath(QStringLiteral("saved.pdf"));
        ASSERT_TRUE(doc->writeToFile(path)) << doc->error().message.toStdString();
        const QpdfObjects after(path);
        const QJsonObject saved = savedNote(after, QStringLiteral("note-rc-1"));
        ASSERT_FALSE(saved.isEmpty()) << "the note is still in the file";
        EXPECT_EQ(saved.contains(QStringLiteral("/RC")), c.keepsRichText);
        if (c.keepsRichText) {
            EXPECT_TRUE(saved.value(QStringLiteral("/RC")).toString().contains(QStringLiteral("<b>figures</b>")));
        }
        EXPECT_EQ(saved.contains(QStringLiteral("/Contents")), !c.contents.isNull());
        if (!c.contents.isNull()) {
            EXPECT_EQ(saved.value(QStringLiteral("/Contents")).toString(), QStringLiteral("u:") + c.contents);
        }

        // Read back, the text is the same again.
        auto reread = PDFDocument::documentWithFile(path);
        ASSERT_TRUE(reread);
        EXPECT_TRUE(noteNamed(*reread->pageAtIndex(0), c.contents.isNull() ? richPlain : c.contents));
    }
}

} // namespace

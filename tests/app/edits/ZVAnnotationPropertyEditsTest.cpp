// The property edits on annotations of a real document's pages and an undo manager, without a
// view: each command with its undo and redo, what the host hears, and typed text.

#include "EditsTestSupport.h"

#include "edits/ZVAnnotationPropertyEdits.h"
#include "edits/ZVAnnotationPropertyUndo.h"

#include "pdfkit/core/PDFAnnotations.h"
#include "pdfkit/core/PDFBorder.h"
#include "pdfkit/core/PDFPage.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>

#include <functional>

using editstest::Bench;

namespace {

// Hears the changes as the view does. Watching nothing, it leaves every change to the commands
// to report; watching everything, it reports none itself (no watch is running here), so it hears
// only what a command reports on its own.
class RecordingPropertyHost : public ZVAnnotationPropertyHost {
public:
    bool watchesAll = false;
    QStringList heard;
    bool watchesAnnotation(const PDFAnnotation&) const override { return watchesAll; }
    void annotationPropertyDidChange(const std::shared_ptr<PDFAnnotation>&, const QString& keyPath) override
    {
        // Keeps the key path and not the annotation, so a test can ask which properties were
        // reported but not for whom.
        heard << keyPath;
    }
};

// The steps of one view: the undo of a group goes back through the edits, as the view's does.
struct PropertyBench : Bench {
    PropertyBench()
        : Bench("text.pdf")
    {
    }
    // Makes a new edits object per call, holding pointers to this bench's members, so it must not
    // outlive the bench. The undo callback below gets its own in the same way.
    ZVAnnotationPropertyEdits edits() { return ZVAnnotationPropertyEdits(&undo, &steps, &host); }
    std::shared_ptr<PDFAnnotation> placed(const QString& type)
    {
        auto annotation = PDFAnnotationOfLayerClass(type);
        annotation->setBounds(QRectF(100, 100, 120, 40));
        // As the program's annotations have: the layer's own start without one.
        annotation->setBorder(PDFBorder(1, kPDFBorderStyleSolid));
        // Dated 30 days back so that the stamp of a change is certain to differ from it.
        annotation->setModificationDate(QDateTime::currentDateTime().addDays(-30));
        document->pageAtIndex(0)->addAnnotation(annotation);
        return annotation;
    }

    // The order of these members matters: `steps` takes the address of `owner`, so `owner` has to
    // be built before it and destroyed after it. Its callback holds `this` and reaches `host`
    // through edits().
    RecordingPropertyHost host;
    QObject owner;
    ZVAnnotationPropertyUndo steps{&owner, [this](const std::shared_ptr<ZVAnnotationOldProperties>& values) {
                                       edits().restore(*values);
                                   }};
};

// `keyPath` names the property that must change and be reported. A command may report others
// besides, such as the date, so the test asks whether the path is among those heard and not
// whether it is alone.
struct CommandCase {
    const char* name;
    QString type;
    QString keyPath;
    std::function<void(const ZVAnnotationPropertyEdits&, const std::shared_ptr<PDFAnnotation>&)> command;
};

} // namespace

// Takes each command through edit, undo and redo on an annotation of a kind that has the property.
// Values are read by key path as QVariants, which lets one loop compare colours, widths, styles
// and fonts alike.
TEST(AnnotationPropertyEdits, EachCommandIsOneStepThatUndoesRedoesAndIsHeard)
{
    QFont wide(QStringLiteral("DejaVu Sans"));
    wide.setPointSizeF(40);
    // Each value has to differ from what the annotation starts with, or the row proves nothing: a
    // line width of 7, for example, against the 1 that placed() sets.
    const std::vector<CommandCase> cases = {
        {"Color", PDFAnnotationSubtypeSquare, "color", [](const auto& e, const auto& a) { e.setColor(a, Qt::red); }},
        {"FontColor", PDFAnnotationSubtypeFreeText, "fontColor",
         [](const auto& e, const auto& a) { e.setFontColor(a, Qt::blue); }},
        {"InteriorColor", PDFAnnotationSubtypeCircle, "interiorColor",
         [](const auto& e, const auto& a) { e.setInteriorColor(a, Qt::green); }},
        {"LineWidth", PDFAnnotationSubtypeLine, "border.lineWidth",
         [](const auto& e, const auto& a) { e.setLineWidth(a, 7); }},
        {"LineStyle", PDFAnnotationSubtypeSquare, "border.style",
         [](const auto& e, const auto& a) { e.setLineStyle(a, 1); }},
        {"Arrows", PDFAnnotationSubtypeLine, "endLineStyle",
         [](const auto& e, const auto& a) { e.setArrows(a, false, true); }},
        {"Font", PDFAnnotationSubtypeFreeText, "font", [&](const auto& e, const auto& a) { e.setFont(a, wide); }},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyBench bench;
        const auto annotation = bench.placed(c.type);
        if (c.type == PDFAnnotationSubtypeFreeText)
            annotation->setContents(QStringLiteral("words that need room"));
        const QVariant before = annotation->valueForKeyPath(c.keyPath);
        const QDateTime dated = annotation->modificationDate();

        bench.step([&] { c.command(bench.edits(), annotation); });
        const QVariant after = annotation->valueForKeyPath(c.keyPath);
        // Stops the test here, because with no change the checks of undo and redo below would
        // compare a value with itself.
        ASSERT_NE(after, before) << "the command changed nothing";
        EXPECT_TRUE(bench.host.heard.contains(c.keyPath)) << bench.host.heard.join(", ").toStdString();
        EXPECT_NE(annotation->modificationDate(), dated) << "a change of the user's dates the annotation";
        EXPECT_EQ(bench.undo.undoActionName(), "Edit Note");

        // Forgets what the command reported, so anything heard below comes from the undo.
        bench.host.heard.clear();
        bench.undo.undo();
        EXPECT_EQ(annotation->valueForKeyPath(c.keyPath), before);
        // The stamped date belongs to the same step as the property, so one undo takes back both.
        EXPECT_EQ(annotation->modificationDate(), dated);
        EXPECT_FALSE(bench.host.heard.isEmpty()) << "the undo is shown and counted too";
        EXPECT_FALSE(bench.undo.canUndo()) << "one step";

        bench.undo.redo();
        EXPECT_EQ(annotation->valueForKeyPath(c.keyPath), after);
        EXPECT_EQ(bench.undo.undoActionName(), "Edit Note");
    }
}

// Setting a font changes two properties, the font and the bounds. Both have to land in one group,
// or the first undo would leave small text in a large box.
TEST(AnnotationPropertyEdits, AFreeTextGrowsToItsNewFontInTheFontsStep)
{
    PropertyBench bench;
    const auto annotation = bench.placed(PDFAnnotationSubtypeFreeText);
    annotation->setContents(QStringLiteral("a few words that want much more room at a large size"));
    // This is the 120 by 40 box from placed(). The sentence does not fit into it at 48 points, so
    // the height has to grow beyond 40.
    const QRectF small = annotation->bounds();
    QFont large(QStringLiteral("DejaVu Sans"));
    large.setPointSizeF(48);
    bench.step([&] { bench.edits().setFont(annotation, large); });
    EXPECT_GT(annotation->bounds().height(), small.height());
    bench.undo.undo();
    EXPECT_EQ(annotation->bounds(), small) << "the growth goes back with the font";
}

// First a watched annotation, whose change the command makes but neither reports nor records; then
// commands given to annotations that lack the property, or to none.
TEST(AnnotationPropertyEdits, AWatchedAnnotationIsLeftToTheWatchAndWrongKindsToNothing)
{
    PropertyBench bench;
    const auto square = bench.placed(PDFAnnotationSubtypeSquare);
    // The host claims to watch but no watch runs in this test, so the silence below shows exactly
    // what the command leaves to it.
    bench.host.watchesAll = true;
    bench.step([&] { bench.edits().setColor(square, Qt::red); });
    EXPECT_EQ(square->color(), QColor(Qt::red));
    EXPECT_TRUE(bench.host.heard.isEmpty()) << "reported twice: by the command and by the watch";
    EXPECT_FALSE(bench.undo.canUndo()) << "the watch, not the command, records a watched change";

    // Switched off again, so that the silence in the second half comes from the commands doing
    // nothing and not from a watch.
    bench.host.watchesAll = false;
    const auto note = bench.placed(PDFAnnotationSubtypeText);
    const QVariant noteBefore = note->valueForKeyPath("color");
    bench.step([&] {
        bench.edits().setFontColor(square, Qt::blue);
        bench.edits().setInteriorColor(note, Qt::blue);
        bench.edits().setArrows(square, true, true);
        bench.edits().setFont(note, QFont(QStringLiteral("DejaVu Sans")));
        bench.edits().setColor(nullptr, Qt::blue);
    });
    EXPECT_TRUE(bench.host.heard.isEmpty()) << bench.host.heard.join(", ").toStdString();
    EXPECT_FALSE(bench.undo.canUndo());
    // An interior colour set on a note must not end up as the note's own colour either.
    EXPECT_EQ(note->valueForKeyPath("color"), noteBefore);
}

// Typing changes the contents at once but registers nothing; finishTypedText() turns the whole run
// into one step, or into none when `asStep` is false.
TEST(AnnotationPropertyEdits, TypedTextIsOneStepWhenTheTypingEnds)
{
    for (const bool asStep : {true, false}) {
        SCOPED_TRACE(asStep ? "as a step" : "kept without a step");
        PropertyBench bench;
        const auto note = bench.placed(PDFAnnotationSubtypeText);
        note->setContents(QStringLiteral("before"));
        // Taken before the first keystroke. The writes in between keep no old values for undo, so
        // the step at the end has to be given these.
        const QVariantMap oldValues{{"contents", note->valueForKeyPath("contents")},
                                    {"modificationDate", note->valueForKeyPath("modificationDate")}};

        // Each keystroke gets its own group, as separate events would; the groups stay empty and
        // leave no step.
        bench.step([&] { bench.edits().writeTypedText(note, QStringLiteral("b")); });
        bench.step([&] { bench.edits().writeTypedText(note, QStringLiteral("be")); });
        EXPECT_EQ(note->contents(), "be");
        EXPECT_FALSE(bench.undo.canUndo()) << "no step per keystroke";
        EXPECT_EQ(bench.host.heard.count("contents"), 2) << "each keystroke is shown";

        bench.step([&] { bench.edits().finishTypedText(note, oldValues, asStep); });
        // The date is stamped in both passes: text kept without a step is still a change to the
        // annotation.
        EXPECT_NE(note->valueForKeyPath("modificationDate"), oldValues["modificationDate"]);
        EXPECT_EQ(bench.undo.canUndo(), asStep);
        if (!asStep)
            continue;
        EXPECT_EQ(bench.undo.undoActionName(), "Edit Note");
        bench.undo.undo();
        // The undo goes straight to "before", not to the "b" of the first keystroke, because the
        // step was made from `oldValues`.
        EXPECT_EQ(note->contents(), "before");
        EXPECT_EQ(note->valueForKeyPath("modificationDate"), oldValues["modificationDate"]);
        bench.undo.redo();
        EXPECT_EQ(note->contents(), "be");
    }
}

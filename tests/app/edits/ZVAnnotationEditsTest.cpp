// The annotation edits on a real document's pages and an undo manager, without a view: each edit
// with its undo and redo, what the host hears, and the undo of property changes.

#include "EditsTestSupport.h"

#include "edits/ZVAnnotationEdits.h"
#include "edits/ZVAnnotationPropertyUndo.h"
#include "annotations/ZVSettingsKeys.h"

#include "foundation/UserDefaults.h"
#include "pdfkit/core/PDFAnnotations.h"
#include "pdfkit/core/PDFPage.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <functional>

using editstest::Bench;

namespace {

// Hears the edits as the view does, and notes each as "<event> <page index>[-><page index>]".
class RecordingHost : public ZVAnnotationEditHost {
public:
    QStringList heard;
    void annotationWillBeRemoved(const std::shared_ptr<PDFAnnotation>& annotation) override
    {
        // Notes -1 for an annotation already off its page. The tables expect a real index such as
        // "leaving 0", so this call has to come before the removal.
        heard << QString("leaving %1").arg(annotation->page() ? annotation->page()->pageIndex() : -1);
    }
    void annotationWasAdded(const std::shared_ptr<PDFAnnotation>&, const std::shared_ptr<PDFPage>& page) override
    {
        heard << QString("added %1").arg(page->pageIndex());
    }
    void annotationWasRemoved(const std::shared_ptr<PDFAnnotation>& annotation,
                              const std::shared_ptr<PDFPage>& page) override
    {
        // The suffix turns up only if the annotation still reports a page. No expected list has
        // it, so the removal must be complete by the time the host hears of it.
        heard << QString("removed %1%2").arg(page->pageIndex()).arg(annotation->page() ? " still on a page" : "");
    }
    void annotationWasMoved(const std::shared_ptr<PDFAnnotation>&, const std::shared_ptr<PDFPage>& from,
                            const std::shared_ptr<PDFPage>& to) override
    {
        heard << QString("moved %1->%2").arg(from->pageIndex()).arg(to->pageIndex());
    }
};

// Compares pointers, not contents: an equal copy of the annotation does not count, so undo and
// redo have to put back the very same object.
bool holds(const PDFPage& page, const std::shared_ptr<PDFAnnotation>& annotation)
{
    const auto& all = page.annotations();
    return std::find(all.begin(), all.end(), annotation) != all.end();
}

// The bounds and the author are fixed because tests compare them later: the property undo must
// return to these bounds, and add() must replace this author while an undone removal keeps it.
// Without a valid `date` the annotation keeps the date it was made with.
std::shared_ptr<PDFAnnotation> square(const QDateTime& date = {})
{
    auto annotation = PDFAnnotationOfLayerClass(PDFAnnotationSubtypeSquare);
    annotation->setBounds(QRectF(100, 100, 50, 40));
    annotation->setUserName("Earlier Author");
    if (date.isValid())
        annotation->setModificationDate(date);
    return annotation;
}

// Where the square is: the index of the page that holds it, -1 for none.
int placeOf(PDFDocument& document, const std::shared_ptr<PDFAnnotation>& annotation)
{
    for (int i = 0; i < document.pageCount(); ++i)
        if (holds(*document.pageAtIndex(i), annotation))
            return i;
    return -1;
}

struct EditCase {
    const char* name;
    int startsOn; // -1: not on a page
    std::function<void(const ZVAnnotationEdits&, const std::shared_ptr<PDFAnnotation>&, PDFDocument&)> edit;
    int endsOn;
    const char* actionName;
    QStringList heard; // edit, undo, redo
};

} // namespace

// Takes every row through edit, undo and redo, and checks after each where the annotation is and
// what the step is called. A fresh Bench and host per row keep one row's steps and events out of
// the next.
TEST(AnnotationEdits, EachEditUndoesAndRedoesThroughTheHost)
{
    // The `heard` lists run through all three phases. For Remove, the edit gives "leaving 0" and
    // "removed 0", the undo "added 0", and the redo the first two again. A move is a single
    // "moved" event, with no leaving, removed or added around it.
    const std::vector<EditCase> cases = {
        {"Add",
         -1,
         [](const ZVAnnotationEdits& e, const auto& a, PDFDocument& d) { e.add(a, d.pageAtIndex(1)); },
         1,
         "Add Note",
         {"added 1", "leaving 1", "removed 1", "added 1"}},
        {"PutBack",
         -1,
         [](const ZVAnnotationEdits& e, const auto& a, PDFDocument& d) { e.putBack(a, d.pageAtIndex(2)); },
         2,
         "Add Note",
         {"added 2", "leaving 2", "removed 2", "added 2"}},
        {"Remove",
         0,
         [](const ZVAnnotationEdits& e, const auto& a, PDFDocument&) { e.remove(a); },
         -1,
         "Delete Annotation",
         {"leaving 0", "removed 0", "added 0", "leaving 0", "removed 0"}},
        {"MoveToAnotherPage",
         0,
         [](const ZVAnnotationEdits& e, const auto& a, PDFDocument& d) { e.move(a, d.pageAtIndex(3)); },
         3,
         "Edit Note",
         {"moved 0->3", "moved 3->0", "moved 0->3"}},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench("text.pdf");
        ASSERT_TRUE(bench.document);
        const auto annotation = square();
        // Placed on the page directly and not through the edits, so neither the undo manager nor
        // the host knows of the setup.
        if (c.startsOn >= 0)
            bench.document->pageAtIndex(c.startsOn)->addAnnotation(annotation);
        RecordingHost host;
        QObject owner;
        // The edits object is a temporary that is gone when the step closes. Undo and redo below
        // have to work without it, from what was registered; `host` and `owner` live on until the
        // end of the row.
        bench.step([&] { c.edit(ZVAnnotationEdits(&bench.undo, &host, &owner), annotation, *bench.document); });
        EXPECT_EQ(placeOf(*bench.document, annotation), c.endsOn);
        EXPECT_EQ(bench.undo.undoActionName(), c.actionName);

        bench.undo.undo();
        EXPECT_EQ(placeOf(*bench.document, annotation), c.startsOn);
        EXPECT_EQ(bench.undo.redoActionName(), c.actionName) << "an undone step keeps its name";

        bench.undo.redo();
        EXPECT_EQ(placeOf(*bench.document, annotation), c.endsOn);
        EXPECT_EQ(bench.undo.undoActionName(), c.actionName);
        // Compares the whole sequence, so a repeated or extra event fails the row just as a
        // missing one does.
        EXPECT_EQ(host.heard, c.heard);
    }
}

// The add and the removal share one step, so a single undo takes `added` off and brings `removed`
// back, which shows that the return does not go through the stamping of a new annotation.
TEST(AnnotationEdits, ANewAnnotationTakesTheUserAndNowWhileOneThatComesBackKeepsItsOwn)
{
    Bench bench("text.pdf");
    // The defaults outlive this test; the last line clears the name again so that later tests do
    // not inherit it.
    UserDefaults::standard().setValue(QString::fromLatin1(ZVUserNameKey), QStringLiteral("Current User"));
    const QDateTime earlier = QDateTime::currentDateTime().addDays(-30);
    const auto added = square(earlier);
    const auto removed = square(earlier);
    bench.document->pageAtIndex(0)->addAnnotation(removed);
    bench.step([&] {
        const ZVAnnotationEdits edits(&bench.undo);
        edits.add(added, bench.document->pageAtIndex(0));
        edits.remove(removed);
    });
    EXPECT_EQ(added->userName(), "Current User");
    // `earlier` lies 30 days back, so 29 days after it is yesterday at this time. Any date stamped
    // during the test passes, without comparing against an exact moment.
    EXPECT_GT(added->modificationDate(), earlier.addDays(29));

    bench.undo.undo();
    EXPECT_TRUE(holds(*bench.document->pageAtIndex(0), removed));
    EXPECT_EQ(removed->userName(), "Earlier Author");
    EXPECT_EQ(removed->modificationDate(), earlier);
    bench.undo.redo();
    EXPECT_TRUE(holds(*bench.document->pageAtIndex(0), added));
    EXPECT_EQ(added->userName(), "Current User");
    UserDefaults::standard().setValue(QString::fromLatin1(ZVUserNameKey), QVariant());
}

// Goes through the calls that have nothing to act on: no annotation, no target page, an annotation
// that is on no page, and a move to the page it is on already. The host must stay silent as well,
// since it would otherwise show a change that never happened.
TEST(AnnotationEdits, MissingPiecesAndSamePageDoNothing)
{
    Bench bench("text.pdf");
    const auto loose = square();
    const auto placed = square();
    bench.document->pageAtIndex(1)->addAnnotation(placed);
    RecordingHost host;
    bench.step([&] {
        const ZVAnnotationEdits edits(&bench.undo, &host);
        edits.add(nullptr, bench.document->pageAtIndex(0));
        edits.add(loose, nullptr);
        edits.remove(loose);
        edits.move(loose, bench.document->pageAtIndex(0));
        edits.move(placed, bench.document->pageAtIndex(1));
        edits.move(placed, nullptr);
    });
    EXPECT_TRUE(host.heard.isEmpty());
    // step() has opened and closed a group, but nothing was registered in it; an empty group must
    // not become a step the user could undo.
    EXPECT_FALSE(bench.undo.canUndo());
    EXPECT_TRUE(holds(*bench.document->pageAtIndex(1), placed));
}

TEST(AnnotationEdits, StepsGoWithTheirOwner)
{
    Bench bench("text.pdf");
    const auto annotation = square();
    {
        // The inner scope stands for the life of a view. Locals are destroyed in reverse order, so
        // the host goes first and the owner after it; the steps have to be dropped with the owner,
        // or a later undo would call a host that no longer exists.
        QObject owner;
        RecordingHost host;
        bench.step(
            [&] { ZVAnnotationEdits(&bench.undo, &host, &owner).add(annotation, bench.document->pageAtIndex(0)); });
        EXPECT_TRUE(bench.undo.canUndo());
    }
    EXPECT_FALSE(bench.undo.canUndo()) << "the view that made it, and heard of it, has gone";
    // Dropping a step does not undo it: the annotation stays on its page.
    EXPECT_TRUE(holds(*bench.document->pageAtIndex(0), annotation));
}

// The view watches the selected annotation and hands each change to record(); the undo of a
// group puts back the first old value of each property and, for annotations no longer watched,
// records the redo by hand, as the view does.
TEST(AnnotationPropertyUndo, OneGroupIsOneStepThatUndoesToTheFirstValuesAndRedoes)
{
    // Runs once for each value of the "modificationDate" default: false lets a change stamp the
    // annotation with a new date, true leaves its date alone.
    for (const bool keepDates : {false, true}) {
        SCOPED_TRACE(keepDates ? "dates kept" : "dates stamped");
        UserDefaults::standard().setValue(QStringLiteral("modificationDate"), keepDates);
        Bench bench("text.pdf");
        const QDateTime earlier = QDateTime::currentDateTime().addDays(-30);
        const auto first = square(earlier);
        const auto second = square(earlier);
        bench.document->pageAtIndex(0)->addAnnotation(first);
        bench.document->pageAtIndex(0)->addAnnotation(second);
        QObject owner;
        // Declared before it is made because both lambdas use it by reference, and the one given
        // to its constructor records through the very object being constructed. Neither may run
        // before the assignment below.
        std::unique_ptr<ZVAnnotationPropertyUndo> undo;
        const auto change = [&](const std::shared_ptr<PDFAnnotation>& a, const QString& key, const QVariant& value) {
            // The old value has to be read before the set, since record() is given the old value
            // and the annotation already holds the new one.
            const QVariant before = a->valueForKeyPath(key);
            a->setValueForKeyPath(key, value);
            undo->record(&bench.undo, a, key, before);
        };
        undo = std::make_unique<ZVAnnotationPropertyUndo>(
            &owner, [&](const std::shared_ptr<ZVAnnotationOldProperties>& values) {
                // The first lambda answers whether an annotation is watched. With false for all,
                // the second is handed the restored properties and the values they had just
                // before. Recording those while the undo manager is undoing is what makes the
                // redo.
                ZVAnnotationPropertyUndo::restoreProperties(
                    *values, [](const PDFAnnotation&) { return false; },
                    [&](const std::shared_ptr<PDFAnnotation>& a, const QString& key, const QVariant& before,
                        const QVariant&) { undo->record(&bench.undo, a, key, before); });
            });

        const QColor red(Qt::red), blue(Qt::blue);
        const QColor original = first->color();
        bench.step([&] {
            // The old values handed over for these two changes are the original colour and then
            // red. The group has to keep the first, so that the undo skips red and lands on the
            // original.
            change(first, "color", red);
            change(first, "color", blue);
            change(second, "bounds", QRectF(10, 10, 20, 20));
            ASSERT_TRUE(undo->groupValues());
            // Three changes were recorded but two entries exist, as the second change of the same
            // colour adds none. The group has to be looked at in here, while it is open.
            EXPECT_EQ(undo->groupValues()->entries.size(), 2u);
        });
        EXPECT_FALSE(undo->groupValues()) << "a closed group leaves nothing to collect into";
        EXPECT_EQ(bench.undo.undoActionName(), "Edit Note");
        EXPECT_EQ(first->color(), blue);
        EXPECT_EQ(first->modificationDate() == earlier, keepDates);

        bench.undo.undo();
        EXPECT_EQ(first->color(), original) << "the value before the group's first change";
        EXPECT_EQ(second->bounds(), QRectF(100, 100, 50, 40));
        EXPECT_FALSE(bench.undo.canUndo()) << "the whole group was one step";
        EXPECT_EQ(bench.undo.redoActionName(), "Edit Note");

        bench.undo.redo();
        EXPECT_EQ(first->color(), blue);
        EXPECT_EQ(second->bounds(), QRectF(10, 10, 20, 20));
        // A second undo works only if the redo recorded old values in its turn, just as the undo
        // did for the redo.
        bench.undo.undo();
        EXPECT_EQ(first->color(), original);
    }
    // An invalid QVariant clears the default, so the last pass's `true` does not reach other
    // tests.
    UserDefaults::standard().setValue(QStringLiteral("modificationDate"), QVariant());
}

// Switches registration off around a whole step, then calls record() without an undo manager. In
// both cases nothing may be collected or registered.
TEST(AnnotationPropertyUndo, NothingIsRecordedWhileRegistrationIsOff)
{
    Bench bench("text.pdf");
    const auto annotation = square();
    bench.document->pageAtIndex(0)->addAnnotation(annotation);
    QObject owner;
    int restored = 0;
    ZVAnnotationPropertyUndo undo(&owner, [&](const auto&) { ++restored; });
    bench.undo.disableUndoRegistration();
    bench.step([&] { undo.record(&bench.undo, annotation, "color", QColor(Qt::green)); });
    bench.undo.enableUndoRegistration();
    EXPECT_FALSE(bench.undo.canUndo());
    // record() must not start a group here: with no registered step to close it, the values would
    // stay behind and mix with those of the next group.
    EXPECT_FALSE(undo.groupValues());
    undo.record(nullptr, annotation, "color", QColor(Qt::green));
    // `restored` counts the runs of the restoring callback. It stays 0, as no step exists that
    // could call it.
    EXPECT_EQ(restored, 0);
}

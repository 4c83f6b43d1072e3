// Removing an annotation another program wrote and undoing it puts back exactly what went: every
// key of its dictionary (author and date included), its pop-up and the replies that point at it,
// whichever command removed it. Undo and redo of a new annotation keep the author and date it got
// when it was made.
#include "OverlayTestSupport.h"
#include "app/SaveThroughService.h"
#include "QpdfObjects.h"

#include "engine/PDFToolMode.h"
#include "annotations/ZVSettingsKeys.h"

#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

using namespace overlaytest;
using annottest::QpdfObjects;
using zvtest::drainEvents;

namespace {

// Gives the first match in the page's own annotation order, or null when no annotation has that
// type, so callers assert the result before using it.
std::shared_ptr<PDFAnnotation> firstOfType(const PDFPage& page, const QString& type)
{
    for (const auto& annotation : page.annotations())
        if (annotation->type() == type)
            return annotation;
    return nullptr;
}

// Compares shared pointers, not contents: after an undo this is true only if the very same object
// is back on the page, and an equal copy would not count.
bool isOnPage(const PDFPage& page, const std::shared_ptr<PDFAnnotation>& annotation)
{
    const auto all = page.annotations();
    return std::find(all.begin(), all.end(), annotation) != all.end();
}

void sendMouse(QWidget* target, QEvent::Type type, QPointF point)
{
    // True for a move as well as a press. A move therefore reports no button as its cause but the
    // left one as held, which is how Qt describes a drag, while a release names the left button
    // and holds none.
    const bool press = type != QEvent::MouseButtonRelease;
    QMouseEvent event(type, point, target->mapToGlobal(point),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, press ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// The page's annotations as their dictionaries mean them, in no particular order (a removal and
// its undo may put one at the end of /Annots).
QStringList canonicalAnnotations(const QpdfObjects& pdf)
{
    QStringList out;
    // QJsonObject keeps its keys sorted, so two dictionaries with the same entries give the same
    // compact text however the file ordered them. Duplicates stay in the list, so an annotation
    // restored twice would show up as a difference.
    for (const QJsonObject& a : pdf.annotations(0))
        out << QString::fromUtf8(QJsonDocument(pdf.canonical(a).toObject()).toJson(QJsonDocument::Compact));
    out.sort();
    return out;
}

// Follows a reference to its object and names it by /NM. Qt's conversions fall back to an empty
// object or string, so a dangling reference gives an empty name.
QString nameOf(const QpdfObjects& pdf, const QJsonValue& reference)
{
    return pdf.resolve(reference).toObject().value(QStringLiteral("/NM")).toString();
}

QJsonObject annotationNamed(const QpdfObjects& pdf, const QString& name)
{
    // Matches the end of the name because strings in this JSON carry a prefix, as in "u:Other
    // Author" below. No match gives an empty object.
    for (const QJsonObject& a : pdf.annotations(0))
        if (a.value(QStringLiteral("/NM")).toString().endsWith(name))
            return a;
    return {};
}

TEST(AnnotationRemovalUndo, AnotherProgramsHighlightComesBackExactlyWhicheverCommandRemovedIt)
{
    // Differs from the author stored in the file, so an undo that stamped the current user on the
    // highlight would fail the author checks.
    UserDefaults::standard().setValue(QString::fromLatin1(ZVUserNameKey), QStringLiteral("Local User"));
    struct Case {
        const char* name;
        std::function<void(ShownCopy&, const std::shared_ptr<PDFAnnotation>&)> remove;
    };
    const std::vector<Case> cases = {
        {"Delete key",
         [](ShownCopy& shown, const std::shared_ptr<PDFAnnotation>& a) {
             // The key press goes to the view as a widget event and acts on the selection, so the
             // highlight is selected and the view focused first.
             shown.view->setSelectedAnn(a);
             shown.view->setFocus();
             QTest::keyClick(shown.view.get(), Qt::Key_Delete);
         }},
        {"cut",
         [](ShownCopy& shown, const std::shared_ptr<PDFAnnotation>& a) {
             shown.view->setSelectedAnn(a);
             shown.view->cut(nullptr);
         }},
        // The annotation list and the context menu remove through the view.
        {"annotation list",
         [](ShownCopy& shown, const std::shared_ptr<PDFAnnotation>& a) { shown.view->removeAnnotation(a); }},
        {"eraser",
         [](ShownCopy& shown, const std::shared_ptr<PDFAnnotation>& a) {
             zvpdfviewtest::TestDelegate delegate;
             delegate.mode = PDFToolModeEraser;
             shown.view->setToolModeDelegate(&delegate);
             QWidget* target = shown.view->viewport();
             // Both points are given in page space and converted to view coordinates. The drag
             // starts at page point (300, 100) and ends on the centre of the highlight's bounds.
             const QPointF away = shown.view->convertPointFromPage(QPointF(300, 100), shown.page().get());
             const QPointF over = shown.view->convertPointFromPage(a->bounds().center(), shown.page().get());
             sendMouse(target, QEvent::MouseButtonPress, away);
             sendMouse(target, QEvent::MouseMove, over);
             sendMouse(target, QEvent::MouseButtonRelease, over);
             drainEvents();
             // The delegate lives on this lambda's stack, so it must be detached before the lambda
             // returns. Pending events are drained first, while the eraser mode still applies.
             shown.view->setToolModeDelegate(nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownCopy shown(QStringLiteral("foreign.pdf"));
        // Read before anything is removed: the save further down writes to this same path, and
        // this snapshot is what its result is compared with.
        const QpdfObjects before(shown.path);
        ASSERT_TRUE(before.valid());
        const auto highlight = firstOfType(*shown.page(), PDFAnnotationSubtypeHighlight);
        ASSERT_TRUE(highlight);
        // Held from before the removal, so that the pop-up can be looked for by identity once it
        // has left the page and again after the undo.
        const auto popup = highlight->popup();
        ASSERT_TRUE(popup);
        UndoManager* undo = shown.view->undoManager();

        c.remove(shown, highlight);
        drainEvents();
        // Stops here if the command did nothing, because the checks after the undo would then pass
        // without any removal having been undone.
        ASSERT_FALSE(isOnPage(*shown.page(), highlight)) << "removed";
        EXPECT_FALSE(isOnPage(*shown.page(), popup)) << "its pop-up goes with it";
        undo->undo();
        drainEvents();
        EXPECT_TRUE(isOnPage(*shown.page(), highlight));
        EXPECT_EQ(highlight->userName(), QStringLiteral("Other Author")) << "undo keeps the author";
        undo->redo();
        drainEvents();
        EXPECT_FALSE(isOnPage(*shown.page(), highlight)) << "redo removes it again";
        // The second undo shows that the redo, too, kept what is needed to bring back both the
        // highlight and its pop-up.
        undo->undo();
        drainEvents();
        EXPECT_TRUE(isOnPage(*shown.page(), highlight));
        EXPECT_TRUE(isOnPage(*shown.page(), popup));

        // Saved as the document closing its tab would save it.
        shown.view->zvDocument()->setNumberOfChanges(1);
        ASSERT_TRUE(zvtest::saveThroughService(shown.view->zvDocument()));
        const QpdfObjects after(shown.path);
        ASSERT_TRUE(after.valid());
        EXPECT_EQ(canonicalAnnotations(after), canonicalAnnotations(before))
            << "every annotation of the page means what it meant, key for key";
        const QJsonObject saved = annotationNamed(after, QStringLiteral("highlight-1"));
        ASSERT_FALSE(saved.isEmpty());
        EXPECT_EQ(saved.value(QStringLiteral("/T")).toString(), QStringLiteral("u:Other Author"));
        // The stored date is fixed in 2020 with a +02'00' offset, so stamping the current time or
        // rewriting it in another zone would change the string.
        EXPECT_EQ(saved.value(QStringLiteral("/M")).toString(), QStringLiteral("u:D:20200102030405+02'00'"));
        // The links between them still hold.
        const QJsonObject savedPopup = after.resolve(saved.value(QStringLiteral("/Popup"))).toObject();
        EXPECT_EQ(savedPopup.value(QStringLiteral("/Subtype")).toString(), QStringLiteral("/Popup"));
        // The links are followed to the /NM of their target instead of comparing object numbers,
        // which a save may change. Here the path runs from highlight to pop-up and back through
        // /Parent.
        EXPECT_EQ(nameOf(after, savedPopup.value(QStringLiteral("/Parent"))),
                  saved.value(QStringLiteral("/NM")).toString());
        const QJsonObject reply = annotationNamed(after, QStringLiteral("reply-1"));
        EXPECT_EQ(nameOf(after, reply.value(QStringLiteral("/IRT"))), saved.value(QStringLiteral("/NM")).toString());
        // The qpdf check exits with 0 only when it finds neither errors nor warnings in the file's
        // structure.
        EXPECT_EQ(zvtest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), shown.path}), 0);
    }
    UserDefaults::standard().removeValue(QString::fromLatin1(ZVUserNameKey));
}

TEST(AnnotationRemovalUndo, RedoingANewAnnotationKeepsTheAuthorAndDateItWasMadeWith)
{
    ShownCopy shown(QStringLiteral("text.pdf"));
    UserDefaults::standard().setValue(QString::fromLatin1(ZVUserNameKey), QStringLiteral("First Author"));
    const auto square =
        shown.view->addAnnotationWithType(PDFAnnotationSubtypeSquare, shown.page(), QRectF(100, 100, 50, 50));
    ASSERT_TRUE(square);
    drainEvents();
    EXPECT_EQ(square->userName(), QStringLiteral("First Author"));
    // Taken before the undo as the reference value. It must be valid, or comparing it with the
    // date after the redo would prove nothing.
    const QDateTime made = square->modificationDate();
    ASSERT_TRUE(made.isValid());
    UndoManager* undo = shown.view->undoManager();

    undo->undo();
    EXPECT_FALSE(isOnPage(*shown.page(), square));
    // The user name changes while the square is off the page, so a redo that stamped it afresh
    // would give "Second Author".
    UserDefaults::standard().setValue(QString::fromLatin1(ZVUserNameKey), QStringLiteral("Second Author"));
    // Lets the clock move on, so that a date set anew by the redo can differ from the first one.
    QTest::qWait(20);
    undo->redo();
    drainEvents();
    EXPECT_TRUE(isOnPage(*shown.page(), square));
    EXPECT_EQ(square->userName(), QStringLiteral("First Author"));
    EXPECT_EQ(square->modificationDate(), made);
    UserDefaults::standard().removeValue(QString::fromLatin1(ZVUserNameKey));
}

} // namespace

/*
 * Checks how a change to a property reaches the observers of its key path, and that undo can be
 * built on those reports. Shape changes its members through changeValue or between a
 * willChangeValueForKey and a didChangeValueForKey call, and answers for current values in
 * valueForKeyPath. Log collects the reports so that tests can compare their order and their old
 * and new values. PropertyUndoRecorder listens to the same reports, keeps the first old value of
 * each path per undo step and writes them back through setValueForKeyPath, which raises new
 * reports that make up the redo step.
 */
#include "foundation/KeyValueObservable.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"

#include <QCoreApplication>
#include <QHash>
#include <QRectF>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A small model object with a plain property, an optional one and a compound one.
class Shape : public KeyValueObservable {
public:
    // "border" and its two leaves are answered from the same members, so a change made on one side
    // reads correctly on the other. An unknown path gives an invalid QVariant.
    QVariant valueForKeyPath(const QString& path) const override
    {
        if (path == "bounds")
            return m_bounds;
        // An empty string stands for no colour and reads as an invalid QVariant, so the first
        // change to "red" reports an old value that is not valid.
        if (path == "color")
            return m_color.isEmpty() ? QVariant() : QVariant(m_color);
        if (path == "border")
            return QVariantMap{{"lineWidth", m_lineWidth}, {"style", m_style}};
        if (path == "border.lineWidth")
            return m_lineWidth;
        if (path == "border.style")
            return m_style;
        return {};
    }
    // Returns false and changes nothing when the path or the type of the value does not fit.
    // "border" and "border.style" can be read but not written here, so undo by key path could not
    // restore them.
    bool setValueForKeyPath(const QString& path, const QVariant& value) override
    {
        if (path == "bounds" && value.canConvert<QRectF>()) {
            setBounds(value.toRectF());
        } else if (path == "color" && (!value.isValid() || value.typeId() == QMetaType::QString)) {
            // An invalid QVariant turns into an empty string and clears the colour, which is what
            // undo passes when there was none before. The type has to be exactly QString: an int
            // converts to one as well, yet 5 must be refused.
            setColor(value.toString());
        } else if (path == "border.lineWidth" && value.canConvert<double>()) {
            setLineWidth(value.toDouble());
        } else {
            return false;
        }
        return true;
    }

    void setBounds(const QRectF& r) { changeValue("bounds", m_bounds, r); }
    void setColor(const QString& c) { changeValue("color", m_color, c); }
    void setLineWidth(double w) { changeValue("border.lineWidth", m_lineWidth, w); }
    void setBorder(double w, int style)
    {
        // The bracket has to enclose both assignments, because the old values must be taken before
        // the first and the new ones after the last. Using the key "border" tells the observers of
        // either leaf too.
        willChangeValueForKey("border");
        m_lineWidth = w;
        m_style = style;
        didChangeValueForKey("border");
    }
    // Two properties changing together, reported as nested brackets.
    void setColorAndBounds(const QString& c, const QRectF& r)
    {
        willChangeValueForKey("color");
        willChangeValueForKey("bounds");
        m_color = c;
        m_bounds = r;
        // The inner bracket closes first, so bounds is reported before color, and by then both
        // members already hold their new values.
        didChangeValueForKey("bounds");
        didChangeValueForKey("color");
    }
    void unbalancedDidChange() { didChangeValueForKey("color"); }

private:
    QRectF m_bounds;
    QString m_color;
    double m_lineWidth = 1;
    int m_style = 0;
};

struct Log : QObject {
    QList<KeyValueChange> changes;
    KeyValueObserver handler()
    {
        // The function holds a bare pointer to this Log. Passing the Log to addObserver as the
        // observer ends the registration with it, so the pointer is not used after the Log is
        // gone.
        return [this](const KeyValueChange& c) { changes << c; };
    }
    QStringList paths() const
    {
        QStringList out;
        for (const auto& c : changes)
            out << c.keyPath;
        return out;
    }
};

} // namespace

TEST(KeyValueObservable, ReportsPathOldAndNewValueSynchronously)
{
    Shape shape;
    Log log;
    shape.addObserver(&log, "color", log.handler());
    shape.setColor("red");
    ASSERT_EQ(log.changes.size(), 1);
    EXPECT_EQ(log.changes[0].object, &shape);
    EXPECT_EQ(log.changes[0].keyPath, "color");
    EXPECT_FALSE(log.changes[0].oldValue.isValid()) << "no colour reads as none";
    EXPECT_EQ(log.changes[0].newValue, QVariant("red"));

    shape.setColor("red");
    ASSERT_EQ(log.changes.size(), 2) << "an unchanged value is still reported; comparing is the observer's job";
    EXPECT_EQ(log.changes[1].oldValue, log.changes[1].newValue);

    shape.setBounds(QRectF(0, 0, 5, 5));
    EXPECT_EQ(log.changes.size(), 2) << "bounds is not observed";
}

// One change and the paths that must hear of it, in order. The lambdas below convert to the plain
// function pointer only because they capture nothing.
struct DottedCase {
    const char* name;
    void (*change)(Shape&);
    QStringList expectedPaths;
};

class KeyValueDottedPaths : public ::testing::TestWithParam<DottedCase> {};

TEST_P(KeyValueDottedPaths, ReachObserversOnEitherSideOfThePath)
{
    Shape shape;
    Log log;
    // "borderline" begins like "border" but does not lie below it, so it must stay silent; a bare
    // prefix comparison would report it. The order here is also the order in which the reports are
    // expected.
    for (const char* path : {"bounds", "border", "border.lineWidth", "border.style", "borderline"})
        shape.addObserver(&log, path, log.handler());
    GetParam().change(shape);
    EXPECT_EQ(log.paths(), GetParam().expectedPaths);
    for (const auto& c : log.changes)
        EXPECT_EQ(c.newValue, shape.valueForKeyPath(c.keyPath)) << c.keyPath.toStdString();
}

INSTANTIATE_TEST_SUITE_P(KeyValueObservable, KeyValueDottedPaths,
                         ::testing::Values(DottedCase{"LeafChangeReachesLeafAndWhole",
                                                      [](Shape& s) { s.setLineWidth(3); },
                                                      {"border", "border.lineWidth"}},
                                           DottedCase{"WholeChangeReachesEveryLeaf",
                                                      [](Shape& s) { s.setBorder(2, 1); },
                                                      {"border", "border.lineWidth", "border.style"}},
                                           DottedCase{"UnrelatedKeyReachesOnlyItself",
                                                      [](Shape& s) { s.setBounds(QRectF(1, 2, 3, 4)); },
                                                      {"bounds"}}),
                         [](const ::testing::TestParamInfo<DottedCase>& info) { return std::string(info.param.name); });

TEST(KeyValueObservable, DottedChangeCarriesTheRightOldValues)
{
    Shape shape;
    Log log;
    shape.addObserver(&log, "border.lineWidth", log.handler());
    shape.addObserver(&log, "border", log.handler());
    shape.setBorder(4, 2);
    // The leaf was registered first and is reported first, although the change was made on the
    // whole.
    ASSERT_EQ(log.changes.size(), 2);
    EXPECT_EQ(log.changes[0].oldValue, QVariant(1.0));
    EXPECT_EQ(log.changes[0].newValue, QVariant(4.0));
    EXPECT_EQ(log.changes[1].oldValue, QVariant(QVariantMap{{"lineWidth", 1.0}, {"style", 0}}));
    EXPECT_EQ(log.changes[1].newValue, QVariant(QVariantMap{{"lineWidth", 4.0}, {"style", 2}}));
}

TEST(KeyValueObservable, NestedBracketsReportEachKey)
{
    Shape shape;
    Log log;
    shape.addObserver(&log, "color", log.handler());
    shape.addObserver(&log, "bounds", log.handler());
    shape.setColorAndBounds("blue", QRectF(0, 0, 1, 1));
    EXPECT_EQ(log.paths(), (QStringList{"bounds", "color"}));
    EXPECT_EQ(log.changes[1].newValue, QVariant("blue"));

    shape.unbalancedDidChange(); // a did without a will is ignored
    EXPECT_EQ(log.changes.size(), 2);
}

TEST(KeyValueObservable, RemovalAndDestroyedObservers)
{
    Shape shape;
    Log kept;
    auto gone = std::make_unique<Log>();
    shape.addObserver(&kept, "color", kept.handler());
    shape.addObserver(&kept, "bounds", kept.handler());
    shape.addObserver(gone.get(), "color", gone->handler());
    int tokenCalls = 0;
    auto token = shape.addObserver("color", [&](const KeyValueChange&) { ++tokenCalls; });
    EXPECT_EQ(shape.observerCount(), 4);

    gone.reset();
    shape.setColor("a");
    // Four registrations become three: the one of the destroyed Log no longer counts after the
    // next change.
    EXPECT_EQ(shape.observerCount(), 3);
    EXPECT_EQ(tokenCalls, 1);

    shape.removeObserver(&kept, "color");
    token.reset(); // dropping the last copy ends the registration
    shape.setColor("b");
    shape.setBounds(QRectF(0, 0, 2, 2));
    // "color" comes from the change to "a"; the change to "b" came after that path was removed.
    // The bounds registration of the same observer is left alone until the call without a path.
    EXPECT_EQ(kept.paths(), (QStringList{"color", "bounds"}));
    EXPECT_EQ(tokenCalls, 1);

    shape.removeObserver(&kept); // every path
    EXPECT_EQ(shape.observerCount(), 0);
}

TEST(KeyValueObservable, ObserversChangedDuringANotification)
{
    Shape shape;
    QStringList calls;
    KeyValueObservable::Token second, added;
    // The callback removes the second observer before its turn and adds another during the same
    // report, and neither may be called for "x". For "y" it removes the same token again, which
    // must do no harm. The result is kept in a variable because dropping the token would end the
    // registration.
    auto first = shape.addObserver("color", [&](const KeyValueChange&) {
        calls << "first";
        shape.removeObserver(second);
        if (!added)
            added = shape.addObserver("color", [&](const KeyValueChange&) { calls << "added"; });
    });
    second = shape.addObserver("color", [&](const KeyValueChange&) { calls << "second"; });
    shape.setColor("x");
    EXPECT_EQ(calls, QStringList{"first"});
    shape.setColor("y");
    EXPECT_EQ(calls, (QStringList{"first", "first", "added"}));
}

TEST(KeyValueObservable, ObserverMayDestroyTheObject)
{
    auto shape = std::make_unique<Shape>();
    int laterCalls = 0;
    // This destroys the Shape while its setColor is still running, so nothing after the callback
    // may touch the object and the later observer must not be called. Both tokens are dropped only
    // after the object is gone.
    auto first = shape->addObserver("color", [&](const KeyValueChange&) { shape.reset(); });
    auto later = shape->addObserver("color", [&](const KeyValueChange&) { ++laterCalls; });
    shape->setColor("gone");
    EXPECT_FALSE(shape);
    EXPECT_EQ(laterCalls, 0);
}

namespace {

// The pattern the annotation editor follows: while an object is watched, the value each key
// path had before its first change in the current undo step is kept, one undo action per step
// restores them by key path, and the record is forgotten when the step closes.
class PropertyUndoRecorder : public QObject {
public:
    PropertyUndoRecorder(UndoManager& undo, Shape& shape, const QStringList& paths)
        : m_undo(undo)
        , m_shape(shape)
    {
        for (const QString& path : paths)
            shape.addObserver(this, path, [this](const KeyValueChange& c) { changed(c); });
        NotificationCenter::defaultCenter().addObserver(
            this,
            [this](const Notification&) {
                // A nested group that closes must keep the record; level 0 means the whole step is
                // over. Only the recorder's share is dropped, since the registered undo action
                // still holds the values.
                if (m_undo.groupingLevel() == 0)
                    m_oldValues.reset();
            },
            NSUndoManagerDidCloseUndoGroupNotification, &undo);
    }
    ~PropertyUndoRecorder() override { NotificationCenter::defaultCenter().removeObserver(this); }

private:
    using OldValues = QHash<QString, QVariant>;
    void changed(const KeyValueChange& c)
    {
        if (c.oldValue == c.newValue)
            return;
        if (!m_oldValues) {
            m_oldValues = std::make_shared<OldValues>();
            // The map is still empty when the action is registered. Because the action shares it
            // with m_oldValues, paths that change later in the same step are restored as well.
            m_undo.registerUndo(this, [this, values = m_oldValues] {
                // Each value written back comes in to changed() again, which records the value
                // being replaced and registers the opposite action. This works only if m_oldValues
                // was forgotten when the step closed; otherwise no redo would be registered.
                for (auto it = values->cbegin(); it != values->cend(); ++it)
                    m_shape.setValueForKeyPath(it.key(), it.value());
            });
            if (!m_undo.isUndoing() && !m_undo.isRedoing())
                m_undo.setActionName("Edit Note");
        }
        // The first old value wins: with none, "red", "green" in one step, none is kept, and a
        // single undo goes back to it.
        if (!m_oldValues->contains(c.keyPath))
            m_oldValues->insert(c.keyPath, c.oldValue);
    }

    // The recorder owns neither object, so both must outlive it. The test declares it last, so it
    // is destroyed first.
    UndoManager& m_undo;
    Shape& m_shape;
    std::shared_ptr<OldValues> m_oldValues;
};

} // namespace

TEST(KeyValueObservable, DrivesPropertyUndoThroughKeyPaths)
{
    UndoManager undo;
    Shape shape;
    PropertyUndoRecorder recorder(undo, shape, {"color", "bounds", "border.lineWidth"});

    shape.setColor("red");
    shape.setColor("green"); // same step: the first old value (none) is the one kept
    shape.setLineWidth(3);
    // Turning the event loop closes the undo step. Without this, the colour, line width and bounds
    // would share one step and the first undo would revert them all.
    QCoreApplication::processEvents();
    shape.setBounds(QRectF(10, 10, 20, 20));
    QCoreApplication::processEvents();
    EXPECT_EQ(undo.undoActionName(), "Edit Note");

    undo.undo();
    EXPECT_EQ(shape.valueForKeyPath("bounds"), QVariant(QRectF()));
    EXPECT_EQ(shape.valueForKeyPath("color"), QVariant("green"));
    undo.undo();
    EXPECT_FALSE(shape.valueForKeyPath("color").isValid());
    EXPECT_EQ(shape.valueForKeyPath("border.lineWidth"), QVariant(1.0));
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(undo.redoActionName(), "Edit Note");

    undo.redo();
    EXPECT_EQ(shape.valueForKeyPath("color"), QVariant("green"));
    EXPECT_EQ(shape.valueForKeyPath("border.lineWidth"), QVariant(3.0));
    undo.redo();
    EXPECT_EQ(shape.valueForKeyPath("bounds"), QVariant(QRectF(10, 10, 20, 20)));
    EXPECT_FALSE(undo.canRedo());
}

TEST(KeyValueObservable, SetterByKeyPathRejectsUnknownPathsAndWrongTypes)
{
    Shape shape;
    shape.setColor("red");
    EXPECT_FALSE(shape.setValueForKeyPath("nonsense", 1));
    EXPECT_FALSE(shape.setValueForKeyPath("color", 5));
    EXPECT_EQ(shape.valueForKeyPath("color"), QVariant("red"));
    EXPECT_TRUE(shape.setValueForKeyPath("color", QVariant()));
    EXPECT_FALSE(shape.valueForKeyPath("color").isValid());
}

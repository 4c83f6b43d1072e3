#include "VQView.h"
#include "VQViewHelpers.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QProcessEnvironment>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Readable failures for geometry comparisons.
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

namespace {

QStringList childNames(const QWidget& container)
{
    QStringList names;
    for (QWidget* child : container.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        names << child->objectName();
    return names;
}

QWidget* namedChild(QWidget* parent, const QString& name)
{
    auto* child = new QWidget(parent);
    child->setObjectName(name);
    return child;
}

} // namespace

TEST(VQAddSubview, PinsToTheEdgesWithPaddingsThroughResizes)
{
    struct Case {
        qreal horizontal, vertical;
        QRect at200x100, at300x50;
    };
    const std::vector<Case> cases = {
        {0, 0, {0, 0, 200, 100}, {0, 0, 300, 50}},     {10, 0, {10, 0, 180, 100}, {10, 0, 280, 50}},
        {0, 5, {0, 5, 200, 90}, {0, 5, 300, 40}},      {8, 8, {8, 8, 184, 84}, {8, 8, 284, 34}},
        {120, 30, {120, 30, 0, 40}, {120, 30, 60, 0}}, // more padding than room: no negative size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.horizontal << " x " << c.vertical);
        QWidget container;
        container.resize(200, 100);
        container.show();
        auto* subview = new QWidget;
        vq_addSubview(&container, subview, c.horizontal, c.vertical);
        EXPECT_EQ(subview->parentWidget(), &container);
        EXPECT_EQ(subview->geometry(), c.at200x100);
        EXPECT_TRUE(subview->isVisible());

        container.resize(300, 50);
        EXPECT_EQ(subview->geometry(), c.at300x50);
    }
}

TEST(VQAddSubview, HiddenContainerAppliesTheLatestSizeWhenShown)
{
    QWidget container;
    auto* subview = new QWidget;
    vq_addSubview(&container, subview, 4, 2);
    container.resize(100, 60);
    container.show();
    EXPECT_EQ(subview->geometry(), QRect(4, 2, 92, 56));
}

TEST(VQAddSubview, OrderingAgainstASibling)
{
    struct Case {
        const char* what;
        VQWindowOrdering ordering;
        const char* sibling; // nullptr: none; "foreign": a widget of another container
        QStringList order;   // bottom to top
    };
    using O = VQWindowOrdering;
    const std::vector<Case> cases = {
        {"no sibling goes on top", O::Above, nullptr, {"A", "B", "C", "X"}},
        {"ordering is ignored without a sibling", O::Below, nullptr, {"A", "B", "C", "X"}},
        {"directly above B", O::Above, "B", {"A", "B", "X", "C"}},
        {"directly below B", O::Below, "B", {"A", "X", "B", "C"}},
        {"above the top one", O::Above, "C", {"A", "B", "C", "X"}},
        {"below the bottom one", O::Below, "A", {"X", "A", "B", "C"}},
        {"a sibling elsewhere counts as none", O::Below, "foreign", {"A", "B", "C", "X"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget container, elsewhere;
        for (const char* name : {"A", "B", "C"})
            namedChild(&container, name);
        QWidget* foreign = namedChild(&elsewhere, "F");
        QWidget* sibling = !c.sibling                           ? nullptr
                           : QByteArray(c.sibling) == "foreign" ? foreign
                                                                : container.findChild<QWidget*>(c.sibling);
        vq_addSubview(&container, namedChild(nullptr, "X"), 0, 0, c.ordering, sibling);
        EXPECT_EQ(childNames(container), c.order);
    }
}

TEST(VQAddSubview, AddingAgainMovesToTopAndTakesTheNewPaddings)
{
    QWidget container;
    container.resize(100, 100);
    container.show();
    QWidget* x = namedChild(nullptr, "X");
    vq_addSubview(&container, x, 10, 10);
    namedChild(&container, "Y")->show();
    vq_addSubview(&container, x, 20, 0);
    EXPECT_EQ(childNames(container), (QStringList{"Y", "X"}));
    EXPECT_EQ(x->geometry(), QRect(20, 0, 60, 100));
    container.resize(50, 50);
    EXPECT_EQ(x->geometry(), QRect(20, 0, 10, 50)); // the old pin no longer interferes
}

TEST(VQAddSubview, SubviewTakenOutNoLongerFollows)
{
    QWidget container, other;
    container.resize(100, 100);
    container.show();
    QWidget* x = namedChild(nullptr, "X");
    vq_addSubview(&container, x);
    x->setParent(&other);
    x->setGeometry(1, 2, 3, 4);
    container.resize(60, 60);
    EXPECT_EQ(x->geometry(), QRect(1, 2, 3, 4));

    // Destroying a pinned subview, or its container first, is safe.
    auto holder = std::make_unique<QWidget>();
    auto* pinned = new QWidget;
    vq_addSubview(holder.get(), pinned);
    delete pinned;
    holder->resize(10, 10);
    holder.reset();
}

TEST(VQAddSubview, ExplicitlyHiddenSubviewStaysHidden)
{
    QWidget container;
    container.show();
    auto* hidden = new QWidget;
    hidden->hide();
    vq_addSubview(&container, hidden);
    EXPECT_FALSE(hidden->isVisible());

    // One that was visible in another container stays visible after the move.
    QWidget before;
    before.show();
    auto* moved = new QWidget(&before);
    moved->show();
    vq_addSubview(&container, moved);
    EXPECT_TRUE(moved->isVisible());
}

TEST(VQForEachSubview, DepthFirstEachBeforeItsChildren)
{
    QWidget root;
    QWidget* a = namedChild(&root, "A");
    namedChild(a, "A1");
    namedChild(namedChild(a, "A2"), "A2a");
    namedChild(&root, "B");
    auto* dialog = new QDialog(&root); // a window of its own, not a subview
    dialog->setObjectName("Dialog");

    QStringList visited;
    vq_forEachSubview(&root, [&](QWidget* w) { visited << w->objectName(); });
    EXPECT_EQ(visited, (QStringList{"A", "A1", "A2", "A2a", "B"}));

    // Stacking order decides the order among siblings.
    root.findChild<QWidget*>("B")->stackUnder(a);
    visited.clear();
    vq_forEachSubview(&root, [&](QWidget* w) { visited << w->objectName(); });
    EXPECT_EQ(visited, (QStringList{"B", "A", "A1", "A2", "A2a"}));

    QWidget leaf;
    int calls = 0;
    vq_forEachSubview(&leaf, [&](QWidget*) { ++calls; });
    vq_forEachSubview(nullptr, [&](QWidget*) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(VQForEachSubview, ChangesMadeByTheBlock)
{
    QWidget root;
    namedChild(&root, "A");
    QWidget* b = namedChild(&root, "B");
    namedChild(b, "B1");
    namedChild(&root, "C");

    QStringList visited;
    vq_forEachSubview(&root, [&](QWidget* w) {
        visited << w->objectName();
        if (w->objectName() == "A") {
            delete root.findChild<QWidget*>("B"); // taken before the walk: skipped, not touched
            namedChild(&root, "D");               // added after the level was taken: not visited
        }
    });
    EXPECT_EQ(visited, (QStringList{"A", "C"}));
}

TEST(VQLineWidth, OneDevicePixelOfWhatIsPaintedOn)
{
    QWidget widget;
    EXPECT_EQ(vq_lineWidth(&widget), 1.0 / widget.devicePixelRatioF());
    EXPECT_EQ(vq_lineWidth(static_cast<QWidget*>(nullptr)), 1.0);

    for (qreal dpr : {1.0, 2.0, 1.5}) {
        QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        QPainter painter(&image);
        EXPECT_DOUBLE_EQ(vq_lineWidth(painter), 1.0 / dpr);
    }
}

// Runs in a second process of this binary with Qt scaling the whole screen by 2, the only way
// to give real widgets a device pixel ratio of 2 on the offscreen platform.
TEST(VQHiDpiChild, WidgetsAtScaleTwo)
{
    if (!qEnvironmentVariableIsSet("ZV_BASEKIT_HIDPI_CHILD"))
        GTEST_SKIP() << "runs inside VQHiDpi.ScaleTwoInASecondProcess";
    VQView view;
    view.resize(20, 20);
    ASSERT_EQ(view.devicePixelRatioF(), 2.0);
    EXPECT_EQ(vq_lineWidth(&view), 0.5);

    view.setHasBorder(true);
    view.setBorderColor(Qt::black);
    view.setBorderWidth(0);
    const QImage image = view.grab().toImage();
    ASSERT_EQ(image.width(), 40);
    // One device pixel at device column 0 and 36 of the middle row (see the VQView tests).
    for (int x = 0; x < 40; ++x) {
        const bool border = x == 0 || x == 36;
        EXPECT_EQ(image.pixelColor(x, 20) == QColor(Qt::black), border) << x;
    }
}

TEST(VQHiDpi, ScaleTwoInASecondProcess)
{
    if (qEnvironmentVariableIsSet("ZV_BASEKIT_HIDPI_CHILD"))
        GTEST_SKIP();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZV_BASEKIT_HIDPI_CHILD", "1");
    env.insert("QT_SCALE_FACTOR", "2");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=VQHiDpiChild.*"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

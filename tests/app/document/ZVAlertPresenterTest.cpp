/*
 * Drives real modal message boxes from inside their own event loop and checks which button index
 * the presenter answers. Each test fills in a ZVAlert and passes it to runAndAnswer with a
 * callback; a timer there finds the open box, copies its contents into a SeenBox and lets the
 * callback dismiss it. The blocking runModal call then returns the answer, which the test compares
 * along with the recorded contents. The tests need a QApplication, since they depend on modal
 * widgets and timers.
 */
#include "document/ZVAlertPresenter.h"

#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

// Holds copies rather than a pointer to the box, so tests can still read the values once the box
// has been dismissed.
struct SeenBox {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QString informative;
    QStringList labelsShown;
    QStringList buttons;
    QString defaultButton;
    bool applicationModal = false;
};

// Runs the message-box presenter on `alert`; once the box is up, records what it shows and
// lets `answer` dismiss it.
int runAndAnswer(const ZVAlert& alert, SeenBox* seen, const std::function<void(QMessageBox*)>& answer)
{
    // Clearing the current presenter makes current() below yield the message-box one; the previous
    // presenter is put back after the run so that other tests keep theirs.
    ZVAlertPresenter* previous = ZVAlertPresenter::setCurrent(nullptr);
    bool found = false;
    QTimer poll;
    poll.setInterval(10);
    // runModal blocks, so the box can only be reached from a timer that fires in its nested event
    // loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks go on while the box is closing. With animateClick, for instance, the button stays
        // down for a while and several 10 ms ticks pass, so without the flag the box would be
        // recorded and answered again.
        if (!box || found)
            return;
        found = true;
        seen->icon = box->icon();
        seen->text = box->text();
        seen->informative = box->informativeText();
        seen->applicationModal = box->windowModality() == Qt::ApplicationModal;
        // The icon is a QLabel too, so labels with a pixmap or no text are skipped. The prefix
        // records the text format, which lets a test tell literal text from markup.
        for (QLabel* label : box->findChildren<QLabel*>())
            if (!label->text().isEmpty() && label->pixmap().isNull())
                seen->labelsShown << (label->textFormat() == Qt::PlainText ? "plain:" : "other:") + label->text();
        for (QAbstractButton* button : box->buttons())
            seen->buttons << button->text();
        if (box->defaultButton())
            seen->defaultButton = box->defaultButton()->text();
        // The callback has to get the box dismissed: later ticks do nothing, and runModal would
        // otherwise keep waiting.
        answer(box);
    });
    poll.start();
    const int result = ZVAlertPresenter::current().runModal(alert);
    poll.stop();
    ZVAlertPresenter::setCurrent(previous);
    EXPECT_TRUE(found) << "no message box came up";
    return result;
}

// The strings contain tags, an ampersand and a greater-than sign, so any reading as rich text
// would show up in the recorded label formats.
TEST(MessageBoxPresenter, ShowsTheAlertAsPlainTextAndAnswersTheChosenButton)
{
    ZVAlert alert;
    alert.style = ZVAlert::Style::critical;
    alert.messageText = QStringLiteral("You don\u2019t have permission to save the file \"/tmp/<b>x</b>.pdf\".");
    alert.informativeText = QStringLiteral("Select the item, choose Properties > Permissions & <i>look</i>.");

    SeenBox seen;
    const int result = runAndAnswer(alert, &seen, [](QMessageBox* box) { box->buttons().front()->click(); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.text, alert.messageText);
    EXPECT_EQ(seen.informative, alert.informativeText);
    EXPECT_TRUE(seen.applicationModal);
    // Paths and advice are shown as they are, never read as markup.
    EXPECT_TRUE(seen.labelsShown.contains("plain:" + alert.messageText)) << seen.labelsShown.join(" | ").toStdString();
    EXPECT_TRUE(seen.labelsShown.contains("plain:" + alert.informativeText))
        << seen.labelsShown.join(" | ").toStdString();
    EXPECT_EQ(seen.buttons.size(), 1);
}

struct AnswerCase {
    const char* name;
    ZVAlert::Style style;
    QMessageBox::Icon icon;
    QStringList buttons;
    std::function<void(QMessageBox*)> answer;
    int expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class AnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerTest, AnswersTheIndexOfTheChosenButton)
{
    const AnswerCase& c = GetParam();
    ZVAlert alert;
    alert.style = c.style;
    alert.messageText = "Do you want to save the changes?";
    alert.buttons = c.buttons;
    SeenBox seen;
    EXPECT_EQ(runAndAnswer(alert, &seen, c.answer), c.expected);
    EXPECT_EQ(seen.icon, c.icon);
    // An alert without buttons still gets one: max(1, 0) is 1, while the three save buttons give
    // max(1, 3), which is 3.
    EXPECT_EQ(seen.buttons.size(), std::max<qsizetype>(1, c.buttons.size()));
    for (const QString& title : c.buttons)
        EXPECT_TRUE(seen.buttons.contains(title)) << title.toStdString();
    // The first button is the default one.
    EXPECT_EQ(seen.defaultButton, c.buttons.isEmpty() ? seen.buttons.front() : c.buttons.front());
}

// Searching by exact title keeps the cases independent of the order in which the box lists its
// buttons. Callers click the result unchecked, so the title must be one the alert has.
QAbstractButton* buttonTitled(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text() == title)
            return button;
    return nullptr;
}

// The order matters, as answers are indexes into this list: Save is 0, Cancel 1 and Don't Save 2.
const QStringList kSaveButtons = {"Save", "Cancel", "Don\u2019t Save"};

// Escape on an alert with no buttons of its own answers 0, the index of the single button
// supplied. Ending the box with done(12345) involves no button and must answer -1. The last lambda
// turns each name into part of the test name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Alerts, AnswerTest,
    ::testing::Values(AnswerCase{"LastOfThree", ZVAlert::Style::warning, QMessageBox::Warning, kSaveButtons,
                                 [](QMessageBox* box) { buttonTitled(box, kSaveButtons[2])->click(); }, 2},
                      AnswerCase{"Middle", ZVAlert::Style::informational, QMessageBox::Information, kSaveButtons,
                                 [](QMessageBox* box) { buttonTitled(box, kSaveButtons[1])->click(); }, 1},
                      AnswerCase{"ReturnTakesTheDefault", ZVAlert::Style::warning, QMessageBox::Warning, kSaveButtons,
                                 [](QMessageBox* box) { box->defaultButton()->animateClick(); }, 0},
                      AnswerCase{"SingleButtonClosedWithEscape",
                                 ZVAlert::Style::critical,
                                 QMessageBox::Critical,
                                 {},
                                 [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); },
                                 0},
                      AnswerCase{"ClosedWithoutAButton", ZVAlert::Style::warning, QMessageBox::Warning, kSaveButtons,
                                 [](QMessageBox* box) { box->done(12345); }, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageBoxPresenter, EscapeAndTheCloseButtonChooseTheAlertsEscapeButton)
{
    struct Case {
        const char* name;
        std::function<void(QMessageBox*)> dismiss;
    };
    const std::vector<Case> cases = {
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }},
        {"the window's close button", [](QMessageBox* box) { box->close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVAlert alert;
        alert.messageText = "Do you want to save the changes?";
        alert.buttons = kSaveButtons;
        // Index 1 is Cancel, neither the default nor the last button, so an answer of 1 can't come
        // from falling back to either end of the list.
        alert.escapeButton = 1;
        SeenBox seen;
        // The fallback done(-1) turns a box that stays open into a failed comparison with 1
        // instead of a hanging test run.
        const int answer = runAndAnswer(alert, &seen, [&c](QMessageBox* box) {
            c.dismiss(box);
            // A box that ignored the request would wait for a click for ever.
            if (box->isVisible())
                box->done(-1);
        });
        EXPECT_EQ(answer, 1);
    }
}

} // namespace

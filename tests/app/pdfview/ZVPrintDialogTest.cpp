// The document's print dialog: a list typed into "Pages", which a CUPS queue offers beside
// "from … to", reaches the printer as its page ranges.

#include "pdfview/ZVPrintDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageRanges>
#include <QPrinter>
#include <QRadioButton>
#include <QTimer>

#include <functional>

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

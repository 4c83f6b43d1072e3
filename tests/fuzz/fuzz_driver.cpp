// Runs files (or every .pdf of folders) through the PDF layer's fuzz check and prints, per file,
// "BEGIN\t<path>" before it starts and "<name>\t<outcome>\t<details>" when done, so a runner
// that sees the process die knows which file killed it. Exits 0 whatever the outcomes: the
// runner judges them (see fuzz_run.py).
#include "FuzzCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void printLine(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString oneLine(QString s)
{
    s.replace('\n', ' ');
    s.replace('\t', ' ');
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    FuzzOptions options;
    QStringList inputs;
    QString keepDir; // a copy of each saved file goes there, to look into a fault
    // Which pages are read before the save: "all", "first", or either by the file's name
    // ("alternate"), so that a run tries both on as many files.
    QString readFirst = QStringLiteral("alternate");
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--max-pages") && i + 1 < args.size())
            options.maxPages = args[++i].toInt();
        else if (args[i] == QLatin1String("--keep-saved") && i + 1 < args.size())
            keepDir = args[++i];
        else if (args[i] == QLatin1String("--read-first") && i + 1 < args.size())
            readFirst = args[++i];
        else if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
            printLine(QStringLiteral("usage: zv_fuzz_driver [--max-pages N] [--keep-saved DIR] [--read-first all|first|alternate] "
                                     "FILE_OR_FOLDER..."));
            return 0;
        } else
            inputs << args[i];
    }
    QStringList files;
    for (const QString& input : inputs) {
        if (QFileInfo(input).isDir()) {
            const QDir dir(input);
            for (const QString& name : dir.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
                files << dir.filePath(name);
        } else {
            files << input;
        }
    }
    QTemporaryDir temp;
    options.tempDir = temp.path();
    for (const QString& file : files) {
        printLine(QStringLiteral("BEGIN\t") + file);
        const QString name = QFileInfo(file).fileName();
        int sum = 0;
        for (const QChar ch : name)
            sum += ch.unicode();
        options.readEveryPageFirst = readFirst == QLatin1String("all") || (readFirst == QLatin1String("alternate") && sum % 2 == 0);
        const FuzzOutcome outcome = fuzzCheckFile(file, options);
        QString details = outcome.violations.join(QStringLiteral(" | "));
        if (!outcome.reason.isEmpty())
            details +=
                (details.isEmpty() ? QString() : QStringLiteral(" | ")) + QStringLiteral("reason: ") + outcome.reason;
        if (!keepDir.isEmpty() && outcome.kind >= FuzzOutcome::Kind::saved)
            QFile::copy(temp.filePath(QStringLiteral("saved.pdf")), QDir(keepDir).filePath(QFileInfo(file).fileName()));
        printLine(QFileInfo(file).fileName() + '\t' + fuzzKindName(outcome.kind) + '\t' + oneLine(details));
    }
    return 0;
}

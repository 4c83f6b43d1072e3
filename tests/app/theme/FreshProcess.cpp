#include "FreshProcess.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {
const char kFolderVariable[] = "ZV_FRESH_PROCESS_FOLDER";
}

QString runInFreshProcess(const std::function<void(const QString&)>& prepare,
                          const std::function<QString(const QString&)>& body)
{
    // The child re-runs the test from its start; it finds the folder through the environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QString folder = qEnvironmentVariable(kFolderVariable);
    std::unique_ptr<QTemporaryDir> owned;
    if (folder.isEmpty()) {
        owned = std::make_unique<QTemporaryDir>(zvtest::xattrCapableTempRoot() + "/fresh-XXXXXX");
        folder = owned->path();
        if (prepare)
            prepare(folder);
        qputenv(kFolderVariable, folder.toUtf8());
    }
    EXPECT_EXIT(
        {
            const QByteArray out = body(folder).toUtf8();
            QFile result(folder + "/result.txt");
            if (result.open(QIODevice::WriteOnly))
                result.write(out);
            result.close();
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    qunsetenv(kFolderVariable);
    QFile result(folder + "/result.txt");
    if (!result.open(QIODevice::ReadOnly))
        return QStringLiteral("<no result>");
    return QString::fromUtf8(result.readAll());
}

// libFuzzer's entry: every input goes through the same check as the driver's files; a violation
// aborts, so libFuzzer keeps the input that showed it.
#include "FuzzCheck.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzOptions options;
    options.maxPages = 20;
    const FuzzOutcome outcome =
        fuzzCheckData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), options);
    if (outcome.kind == FuzzOutcome::Kind::violated) {
        std::fprintf(stderr, "violation: %s\n", outcome.violations.join(QStringLiteral(" | ")).toUtf8().constData());
        std::abort();
    }
    return 0;
}

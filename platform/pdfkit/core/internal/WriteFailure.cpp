#include "pdfkit/core/internal/WriteFailure.h"

#include <QLoggingCategory>
#include <QRegularExpression>

Q_DECLARE_LOGGING_CATEGORY(lcMuPDF)

namespace zvmu {

namespace {

// More than any machine this runs on holds: a request that size comes from a number in the file
// (a length, a count), not from the document being large.
constexpr double kImplausibleRequest = double(1ULL << 40);

// Whether MuPDF ran out of memory for a request the document could really need.
bool isRealShortage(const MuError& e)
{
    if (e.code != FZ_ERROR_MEMORY)
        return false;
    static const QRegularExpression bytes(QStringLiteral("(\\d+) bytes"));
    const QRegularExpressionMatch m = bytes.match(e.text());
    return !m.hasMatch() || m.captured(1).toDouble() < kImplausibleRequest;
}

} // namespace

QString writeFailureMessage(const MuError& e)
{
    qCWarning(lcMuPDF, "the document cannot be written: %s", e.message);
    if (isRealShortage(e))
        return QStringLiteral("The document cannot be written: there is not enough memory for it.");
    return QStringLiteral("The document cannot be written: the file is damaged, and a part of it cannot be read.");
}

} // namespace zvmu

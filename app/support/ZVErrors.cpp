/*
 * Builds error values. Document errors share one domain and differ by code, 1 to 4, while a
 * cancellation has its own domain and code and can carry its cause.
 */
#include "ZVErrors.h"

namespace {

ZVError documentError(int code, const QString& description)
{
    return {QString::fromLatin1(YDocumentErrorDomain), code, description, nullptr};
}

} // namespace

ZVError ZVError::writeFileErrorWithLocalizedDescription(const QString& d)
{
    return documentError(1, d);
}
ZVError ZVError::readFileErrorWithLocalizedDescription(const QString& d)
{
    return documentError(2, d);
}
ZVError ZVError::readPasteboardErrorWithLocalizedDescription(const QString& d)
{
    return documentError(3, d);
}
ZVError ZVError::printDocumentErrorWithLocalizedDescription(const QString& d)
{
    return documentError(4, d);
}

ZVError ZVError::userCancelledErrorWithUnderlyingError(const ZVError* underlying)
{
    ZVError error{QString::fromLatin1(ZVSystemErrorDomain), ZVUserCancelledErrorCode, QString(), nullptr};
    // The cause is copied, so the new error does not depend on how long the caller's object lives.
    // Null leaves underlyingError empty.
    if (underlying)
        error.underlyingError = std::make_shared<const ZVError>(*underlying);
    return error;
}

bool ZVError::isUserCancelledError() const
{
    return domain == QLatin1String(ZVSystemErrorDomain) && code == ZVUserCancelledErrorCode;
}

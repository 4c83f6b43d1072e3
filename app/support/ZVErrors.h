#pragma once

#include <QString>

#include <memory>

// A small error value for the document's file operations: a domain, a code, a message for the
// user and, optionally, the error that caused it.
inline constexpr char YDocumentErrorDomain[] = "YDocumentErrorDomain";
// The domain and code of "the user cancelled", which callers treat as no error at all.
inline constexpr char ZVSystemErrorDomain[] = "ZVSystemErrorDomain";
inline constexpr int ZVUserCancelledErrorCode = 3072;

struct ZVError {
    QString domain;
    int code = 0;
    QString localizedDescription;
    std::shared_ptr<const ZVError> underlyingError;

    static ZVError writeFileErrorWithLocalizedDescription(const QString& description);
    static ZVError readFileErrorWithLocalizedDescription(const QString& description);
    static ZVError readPasteboardErrorWithLocalizedDescription(const QString& description);
    static ZVError printDocumentErrorWithLocalizedDescription(const QString& description);
    static ZVError userCancelledErrorWithUnderlyingError(const ZVError* underlying);

    bool isUserCancelledError() const;
};

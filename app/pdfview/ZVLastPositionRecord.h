#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

// The extended attribute a PDF file keeps its last reading position in.
inline constexpr char ZVLastPositionAttributeName[] = "com.Morvantide.PDFView.LastPosition";

// The last reading position as stored on a file: a non-keyed archive of a dictionary with the
// entries "Destination" (a string "page,x,y,zoom"), "ScaleMode" and "DisplayMode" (integers)
// and "ScaleFactor" (a double). Each entry is optional when read: one that is missing or of
// the wrong type is left out, and the rest still count.
struct ZVLastPositionRecord {
    std::optional<QString> destination;
    std::optional<qint64> scaleMode;
    std::optional<double> scaleFactor;
    std::optional<qint64> displayMode;

    // None when the bytes are not an archive of a dictionary (reason in *error).
    static std::optional<ZVLastPositionRecord> fromArchive(const QByteArray& data, QString* error = nullptr);
    // All four entries must be set.
    QByteArray toArchive() const;

    // "%d,%f,%f,%f" with a point as decimal separator whatever the locale.
    static QString formatDestination(int pageIndex, double x, double y, double zoom);
    // The numbers of a destination string: the parts between commas, trimmed of spaces and
    // tabs, that read whole as C-locale floats; parts that do not read are dropped. None unless
    // exactly four remain.
    static std::optional<std::array<float, 4>> parseDestination(const QString& string);
};

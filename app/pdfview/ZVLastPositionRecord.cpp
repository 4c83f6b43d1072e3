#include "pdfview/ZVLastPositionRecord.h"

#include "foundation/NonKeyedArchive.h"

#include <QStringList>

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace {

const QString kDestination = QStringLiteral("Destination");
const QString kScaleMode = QStringLiteral("ScaleMode");
const QString kScaleFactor = QStringLiteral("ScaleFactor");
const QString kDisplayMode = QStringLiteral("DisplayMode");

locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

bool isTrimmed(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimSpacesAndTabs(const QString& part)
{
    qsizetype begin = 0;
    qsizetype end = part.size();
    while (begin < end && isTrimmed(part.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(part.at(end - 1)))
        --end;
    return part.mid(begin, end - begin);
}

std::optional<float> readFloat(const QString& part)
{
    if (part.isEmpty())
        return std::nullopt;
    for (QChar c : part) {
        const char16_t u = c.unicode();
        // Line breaks and other white space are not trimmed; a part holding any does not count.
        if (u >= 0x80 || u == ' ' || (u >= '\t' && u <= '\r'))
            return std::nullopt;
    }
    const QByteArray bytes = part.toLatin1();
    char* end = nullptr;
    const float value = strtof_l(bytes.constData(), &end, cLocale());
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<ZVLastPositionRecord> ZVLastPositionRecord::fromArchive(const QByteArray& data, QString* error)
{
    const auto dictionary = NonKeyedArchive::decodeDictionary(data, error);
    if (!dictionary)
        return std::nullopt;
    ZVLastPositionRecord record;
    for (const auto& [key, value] : *dictionary) {
        if (key == kDestination && value.isString())
            record.destination = value.toString();
        else if (key == kScaleMode && value.isInteger())
            record.scaleMode = value.toInteger();
        else if (key == kScaleFactor && value.isNumber())
            record.scaleFactor = value.toReal();
        else if (key == kDisplayMode && value.isInteger())
            record.displayMode = value.toInteger();
    }
    return record;
}

QByteArray ZVLastPositionRecord::toArchive() const
{
    ArchiveValue::Dictionary entries;
    entries.emplace_back(kDestination, ArchiveValue::fromString(destination.value_or(QString())));
    entries.emplace_back(kScaleMode, ArchiveValue::fromInteger(scaleMode.value_or(0), 'q'));
    entries.emplace_back(kScaleFactor, ArchiveValue::fromReal(scaleFactor.value_or(1.0), 'd'));
    entries.emplace_back(kDisplayMode, ArchiveValue::fromInteger(displayMode.value_or(0), 'q'));
    return NonKeyedArchive::encodeDictionary(entries);
}

QString ZVLastPositionRecord::formatDestination(int pageIndex, double x, double y, double zoom)
{
    // QString::asprintf formats numbers in the C locale.
    return QString::asprintf("%d,%f,%f,%f", pageIndex, x, y, zoom);
}

std::optional<std::array<float, 4>> ZVLastPositionRecord::parseDestination(const QString& string)
{
    std::vector<float> numbers;
    for (const QString& part : string.split(u',')) {
        if (const auto number = readFloat(trimSpacesAndTabs(part)))
            numbers.push_back(*number);
        if (numbers.size() > 4)
            return std::nullopt;
    }
    if (numbers.size() != 4)
        return std::nullopt;
    return std::array<float, 4>{numbers[0], numbers[1], numbers[2], numbers[3]};
}

/*
 * Converts colours to and from the number lists kept in the user defaults. Reading first brings
 * the stored value into list form, then checks each component used, and the number of components
 * decides how they are understood. Lookup by key tries the stored value, then the registered
 * default, then the clear colour.
 */
#include "ZVColorDefaults.h"

#include "foundation/UserDefaults.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Text is accepted as well as numbers, so " 0.5 " gives 0.5 and 1.7 is pulled down to 1. Infinity
// and NaN are refused before the clamp, which would turn the one into a limit and let the other
// through.
std::optional<double> componentFromVariant(const QVariant& v)
{
    bool ok = false;
    double d = 0;
    switch (v.typeId()) {
    case QMetaType::QString:
        d = v.toString().trimmed().toDouble(&ok);
        break;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        d = v.toDouble(&ok);
        break;
    default:
        return std::nullopt; // a bool, a list or a byte array is not a colour component
    }
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return std::clamp(d, 0.0, 1.0);
}

QVariantList listFromVariant(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantList:
        return value.toList();
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString& s : value.toStringList())
            list.append(s);
        return list;
    }
    case QMetaType::QString: {
        // The settings file gives a one-number list back as plain text.
        const QString text = value.toString();
        return text.isEmpty() ? QVariantList() : QVariantList{text};
    }
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return {value};
    default:
        return {};
    }
}

} // namespace

namespace YExtensions {

QColor clearColor()
{
    return QColor::fromRgbF(0, 0, 0, 0);
}

QVariant colorSettingValue(const QColor& color)
{
    // Colours held in another model, such as HSV, are converted so that the four numbers are
    // always red, green, blue and alpha.
    const QColor rgb = color.toRgb();
    return QVariantList{double(rgb.redF()), double(rgb.greenF()), double(rgb.blueF()), double(rgb.alphaF())};
}

std::optional<QColor> colorFromSettingValue(const QVariant& value)
{
    const QVariantList list = listFromVariant(value);
    if (list.isEmpty())
        return std::nullopt;
    double c[4] = {0, 0, 0, 1};
    // Items past the fourth are never looked at, so even an unreadable fifth one does no harm.
    const qsizetype used = std::min<qsizetype>(list.size(), 4);
    for (qsizetype i = 0; i < used; ++i) {
        std::optional<double> component = componentFromVariant(list.at(i));
        // One unusable component rejects the whole colour rather than leaving a partly read one.
        if (!component)
            return std::nullopt;
        c[i] = *component;
    }
    // The list {0.5, 0.2} becomes a mid grey with alpha 0.2.
    switch (used) {
    case 1:
        return QColor::fromRgbF(c[0], c[0], c[0], 1.0);
    case 2:
        return QColor::fromRgbF(c[0], c[0], c[0], c[1]);
    case 3:
        return QColor::fromRgbF(c[0], c[1], c[2], 1.0);
    default:
        return QColor::fromRgbF(c[0], c[1], c[2], c[3]);
    }
}

QColor colorForKey(const UserDefaults& defaults, const QString& key)
{
    if (defaults.hasStoredValue(key)) {
        if (std::optional<QColor> stored = colorFromSettingValue(defaults.value(key)))
            return *stored;
    }
    // Reads the registered defaults directly, because value() has just answered with the stored
    // value when that one was unusable.
    if (std::optional<QColor> registered = colorFromSettingValue(defaults.registeredDefaults().value(key)))
        return *registered;
    return clearColor();
}

void setColor(UserDefaults& defaults, const QColor& color, const QString& key)
{
    // With the user's value gone, colorForKey falls back to the registered default.
    if (!color.isValid()) {
        defaults.removeValue(key);
        return;
    }
    defaults.setValue(key, colorSettingValue(color));
}

} // namespace YExtensions

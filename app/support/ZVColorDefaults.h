#pragma once

#include <QColor>
#include <QString>
#include <QVariant>

#include <optional>

class UserDefaults;

// Colours in the user defaults.
//
// A colour is stored as a list of four numbers [red, green, blue, alpha], each in sRGB from 0 to
// 1: readable in the settings file, exact through QSettings' text form, and the same shape the
// reader has always accepted. The reader also takes shorter lists, read the way hand-written
// colour arrays are: one number is an opaque grey, two a grey and its alpha, three an opaque
// colour, four (or more; extra numbers are ignored) a colour and its alpha. Components outside
// 0..1 are pulled into range. "No colour" (clear) is alpha 0.
namespace YExtensions {

// The colour under `key`. A stored value that is not such a list (garbage, an empty list, text
// that is not a number) is ignored in favour of the registered default; with no usable value at
// all the answer is the clear colour. Never fails.
QColor colorForKey(const UserDefaults& defaults, const QString& key);

// Stores the colour under `key`; an invalid QColor removes the user's value.
void setColor(UserDefaults& defaults, const QColor& color, const QString& key);

// The stored form of a colour, and the colour a stored value holds (none when it holds none).
QVariant colorSettingValue(const QColor& color);
std::optional<QColor> colorFromSettingValue(const QVariant& value);

// Transparent black: the colour of "no colour".
QColor clearColor();

} // namespace YExtensions

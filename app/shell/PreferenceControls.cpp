#include "shell/PreferenceControls.h"

#include "foundation/UserDefaults.h"
#include "support/ZVColorDefaults.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>

#include <QPainterPath>

#include <limits>

namespace PreferenceControls {

namespace {

std::optional<qint64> integerIn(const QVariant& value, qint64 minimum, qint64 maximum)
{
    const std::optional<qint64> number = UserDefaults::integerFrom(value);
    if (!number || *number < minimum || *number > maximum)
        return std::nullopt;
    return number;
}

} // namespace

std::optional<qint64> storedInteger(const QString& key, qint64 minimum, qint64 maximum)
{
    const UserDefaults& defaults = UserDefaults::standard();
    if (defaults.hasStoredValue(key))
        if (const std::optional<qint64> stored = integerIn(defaults.value(key), minimum, maximum))
            return stored;
    return integerIn(defaults.registeredDefaults().value(key), minimum, maximum);
}

void bindCheckBox(QCheckBox* box, const QString& key)
{
    box->setChecked(storedInteger(key, 0, 1).value_or(0) == 1);
    QObject::connect(box, &QCheckBox::toggled, box,
                     [key](bool checked) { UserDefaults::standard().setValue(key, checked ? 1 : 0); });
}

void bindChoice(QComboBox* combo, const QString& key)
{
    const auto indexOf = [combo](const QVariant& value) {
        const std::optional<qint64> number =
            integerIn(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        return number ? combo->findData(int(*number)) : -1;
    };
    const UserDefaults& defaults = UserDefaults::standard();
    int index = defaults.hasStoredValue(key) ? indexOf(defaults.value(key)) : -1;
    if (index < 0)
        index = indexOf(defaults.registeredDefaults().value(key));
    combo->setCurrentIndex(qMax(0, index));
    QObject::connect(combo, &QComboBox::activated, combo, [combo, key](int chosen) {
        UserDefaults::standard().setValue(key, combo->itemData(chosen).toInt());
    });
}

void bindSpinBox(QSpinBox* spin, const QString& key)
{
    spin->setValue(int(storedInteger(key, spin->minimum(), spin->maximum()).value_or(spin->minimum())));
    QObject::connect(spin, &QSpinBox::valueChanged, spin,
                     [key](int value) { UserDefaults::standard().setValue(key, value); });
}

void bindLineEdit(QLineEdit* edit, const QString& key, const QString& fallback)
{
    const UserDefaults& defaults = UserDefaults::standard();
    const QVariant stored = defaults.hasStoredValue(key) ? defaults.value(key) : QVariant();
    edit->setText(stored.typeId() == QMetaType::QString ? stored.toString() : fallback);
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [key](const QString& text) { UserDefaults::standard().setValue(key, text); });
}

} // namespace PreferenceControls

ZVColorWell::ZVColorWell(const QString& key, const QString& title, QWidget* parent)
    : QAbstractButton(parent)
    , m_key(key)
    , m_color(YExtensions::colorForKey(UserDefaults::standard(), key))
{
    setText(title);
    setAccessibleName(title);
    setToolTip(title);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, &ZVColorWell::askForColor);
}

void ZVColorWell::askForColor()
{
    pickColor(QColorDialog::getColor(m_color, window(), text(), QColorDialog::ShowAlphaChannel));
}

void ZVColorWell::pickColor(const QColor& color)
{
    if (!color.isValid())
        return;
    m_color = color;
    YExtensions::setColor(UserDefaults::standard(), color, m_key);
    update();
}

void ZVColorWell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // A checkerboard under the colour shows its transparency.
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(box, 3, 3);
    painter.setClipPath(clip);
    painter.fillRect(box, Qt::white);
    for (int y = 0; y < height(); y += 5)
        for (int x = (y / 5) % 2 * 5; x < width(); x += 10)
            painter.fillRect(QRect(x, y, 5, 5), QColor(204, 204, 204));
    painter.fillRect(box, m_color);
    painter.restore();
    painter.setPen(QPen(hasFocus() ? palette().highlight().color() : QColor(0, 0, 0, 90), hasFocus() ? 2 : 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, 3, 3);
}

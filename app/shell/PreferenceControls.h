#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// Controls of the preferences window bound to user-defaults keys: each shows the key's value
// when it is made and writes every change of the user's at once. A stored value that does not
// fit the control (text where a number belongs, a number outside the choices) is ignored and the
// registered default is shown instead; nothing is written until the user changes the control.
namespace PreferenceControls {

// The stored value under `key` when it is an integer from `minimum` to `maximum`, else the
// registered default when that is one, else none.
std::optional<qint64> storedInteger(const QString& key, qint64 minimum, qint64 maximum);

// 1 checks the box; writes 1 or 0.
void bindCheckBox(QCheckBox* box, const QString& key);
// Each item's data is the integer it stores.
void bindChoice(QComboBox* combo, const QString& key);
void bindSpinBox(QSpinBox* spin, const QString& key);
// The stored text; `fallback` when none is stored or it is no text.
void bindLineEdit(QLineEdit* edit, const QString& key, const QString& fallback);

} // namespace PreferenceControls

// A swatch of a colour setting; a click asks for a new colour (with its opacity) and stores it.
class ZVColorWell : public QAbstractButton {
    Q_OBJECT
public:
    ZVColorWell(const QString& key, const QString& title, QWidget* parent = nullptr);

    QString key() const { return m_key; }
    QColor color() const { return m_color; }
    // What the colour dialog's answer does: shows and stores `color` (an invalid one changes
    // nothing).
    void pickColor(const QColor& color);

    QSize sizeHint() const override { return {44, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void askForColor();

    QString m_key;
    QColor m_color;
};

#pragma once

#include "foundation/NotificationCenter.h"

#include <QLabel>
#include <QLineEdit>
#include <QVariant>

#include <memory>

class ZVWindowTracker;

// A label whose text colour follows the current theme at one of four emphasis levels:
// 1 primary, 2 secondary, 3 tertiary, 4 quaternary text. It follows the theme only while it is
// in a window and picks up the current one whenever it moves into one.
class ZVTextField : public QLabel {
    Q_OBJECT
    Q_PROPERTY(int labelLevel READ labelLevel WRITE setLabelLevel)

public:
    explicit ZVTextField(QWidget* parent = nullptr);
    ~ZVTextField() override;
    explicit ZVTextField(const QString& text, QWidget* parent = nullptr);

    // Free for the owner, which ties the label to a model item with it; never read here.
    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant& object) { m_representedObject = object; }

    int labelLevel() const { return m_labelLevel; }
    // Stores the level, then recolours; a level outside 1...4 keeps the current colour.
    void setLabelLevel(int level);

    // Sets the text colour from the current theme by level.
    void updateTextColor();
    QColor textColor() const;

private:
    void onThemeChanged(const Notification& notification);

    QVariant m_representedObject;
    int m_labelLevel = 1;
    std::unique_ptr<ZVWindowTracker> m_tracker;
};

// An editable field that keeps the theme's colours while its text is being edited: the text is
// in the theme's secondary label colour on the text-field background while the field has the
// focus, whatever colour was set; out of editing it shows the set colour on no background.
class ZVTextFieldCell : public QLineEdit {
    Q_OBJECT

public:
    explicit ZVTextFieldCell(QWidget* parent = nullptr);

    // The colour set last (black until one is set).
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);

    // What the text shows right now.
    QColor shownTextColor() const;

    bool isEditing() const { return hasFocus(); }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void applyColours();

    QColor m_textColor = Qt::black;
};

/*
 * Two text controls that colour themselves from the current theme through their own palettes. The
 * label's window tracker drives it: entering a window subscribes it to theme changes and recolours
 * it, leaving unsubscribes it, and a theme change or a new level runs the same recolouring. The
 * edit field works out its colours again when built, when given a colour and when focus changes.
 */
#include "ZVTextField.h"

#include "ZVWindowTracker.h"

#include "VQNotificationCenter.h"
#include "theme/ZVThemeProvider.h"

ZVTextField::ZVTextField(QWidget* parent)
    : ZVTextField(QString(), parent)
{
}

ZVTextField::ZVTextField(const QString& text, QWidget* parent)
    : QLabel(text, parent)
    , m_tracker(std::make_unique<ZVWindowTracker>(this, [this](QWidget* window) {
        const QString name = QString::fromLatin1(Global_ThemeDidChange);
        if (!window) {
            VQNotificationCenter::removeObserver(this, name, nullptr);
            return;
        }
        VQNotificationCenter::addObserver(this, &ZVTextField::onThemeChanged, name, nullptr);
        // A theme switch made while the label was outside any window did not reach it, so it
        // catches up here.
        updateTextColor();
    }))
{
}

void ZVTextField::setLabelLevel(int level)
{
    m_labelLevel = level;
    updateTextColor();
}

QColor ZVTextField::textColor() const
{
    return palette().color(QPalette::WindowText);
}

void ZVTextField::updateTextColor()
{
    ZVTheme* theme = ZVThemeProvider::current();
    QColor color;
    switch (m_labelLevel) {
    case 1:
        color = theme->labelColor();
        break;
    case 2:
        color = theme->secondaryLabelColor();
        break;
    case 3:
        color = theme->tertiaryLabelColor();
        break;
    case 4:
        color = theme->quaternaryLabelColor();
        break;
    default:
        return;
    }
    // Starting from the present palette keeps the roles not set below.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, color);
    colours.setColor(QPalette::Text, color);
    setPalette(colours);
}

void ZVTextField::onThemeChanged(const Notification&)
{
    updateTextColor();
}

ZVTextFieldCell::ZVTextFieldCell(QWidget* parent)
    : QLineEdit(parent)
{
    setFrame(false);
    applyColours();
}

void ZVTextFieldCell::setTextColor(const QColor& color)
{
    // Kept even during editing, when applyColours shows the theme's colour instead: red set then
    // appears once focus leaves.
    m_textColor = color;
    applyColours();
}

QColor ZVTextFieldCell::shownTextColor() const
{
    return palette().color(QPalette::Text);
}

void ZVTextFieldCell::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Qt has already moved the focus when it sends this event, so isEditing() is true here.
    applyColours();
}

void ZVTextFieldCell::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    applyColours();
}

void ZVTextFieldCell::applyColours()
{
    ZVTheme* theme = ZVThemeProvider::current();
    QPalette colours = palette();
    if (isEditing()) {
        colours.setColor(QPalette::Text, theme->secondaryLabelColor());
        colours.setColor(QPalette::Base, theme->textFieldBackgroundColor());
        setAutoFillBackground(true);
    } else {
        colours.setColor(QPalette::Text, m_textColor);
        colours.setColor(QPalette::Base, Qt::transparent);
        setAutoFillBackground(false);
    }
    setPalette(colours);
}

ZVTextField::~ZVTextField() = default;

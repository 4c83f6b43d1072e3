#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the password of a locked document, over the view that shows it. It only gathers the
// text: the view tries it on the document and calls rejectPassword() when it does not open it.
// The field is emptied as soon as its text is handed over, so the password stays in no widget.
class PDFPasswordPanel : public QFrame {
    Q_OBJECT
public:
    explicit PDFPasswordPanel(QWidget* parent = nullptr);

    // Ready for another document: an empty field, no message of a failed try.
    void reset();
    // The password did not open the document: says so, with the field empty for another try.
    void rejectPassword();
    bool showsWrongPassword() const;

    QLineEdit* passwordField() const { return m_field; }
    QPushButton* unlockButton() const { return m_button; }

signals:
    // The user asked to open the document with this password (Return or the button).
    void passwordEntered(const QString& password);

private:
    void submit();

    QLabel* m_prompt;
    QLineEdit* m_field;
    QPushButton* m_button;
    QLabel* m_wrongPassword;
};

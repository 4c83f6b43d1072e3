#pragma once

#include <QValidator>

// Lets a field accept nothing but an integer (an optional sign and digits, with blanks before
// and after allowed) or nothing at all; every other edit is refused with the system beep.
class OnlyIntegerValueFormatter : public QValidator {
    Q_OBJECT

public:
    explicit OnlyIntegerValueFormatter(QObject* parent = nullptr);

    State validate(QString& input, int& position) const override;

    // The check alone, without the beep.
    static bool isPartialStringValid(const QString& partial);

signals:
    // Sent with every refusal, just before the beep.
    void refused(const QString& input) const;
};

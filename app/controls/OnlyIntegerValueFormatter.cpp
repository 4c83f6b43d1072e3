/*
 * Gives every edit a yes-or-no verdict through one anchored pattern, with no intermediate state.
 */
#include "OnlyIntegerValueFormatter.h"

#include <QApplication>
#include <QRegularExpression>

OnlyIntegerValueFormatter::OnlyIntegerValueFormatter(QObject* parent)
    : QValidator(parent)
{
}

bool OnlyIntegerValueFormatter::isPartialStringValid(const QString& partial)
{
    // Compiled once and shared by all calls; "\A" and "\z" make " -12 " pass and "12a" fail.
    static const QRegularExpression integer(QStringLiteral("\\A\\s*[+-]?\\d+\\s*\\z"));
    return partial.isEmpty() || integer.match(partial).hasMatch();
}

QValidator::State OnlyIntegerValueFormatter::validate(QString& input, int&) const
{
    if (isPartialStringValid(input))
        return Acceptable;
    emit refused(input);
    QApplication::beep();
    return Invalid;
}

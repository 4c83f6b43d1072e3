#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <ostream>

// Readable failure messages for the Qt values these tests compare.
inline void PrintTo(const QString& value, std::ostream* os)
{
    *os << '"' << value.toStdString() << '"';
}
inline void PrintTo(const QUrl& value, std::ostream* os)
{
    *os << value.toString().toStdString();
}

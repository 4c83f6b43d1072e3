#pragma once

#include <QString>

// A read position in a string with characters to skip (by default white space and line ends),
// for hand-written parsers that want one UTF-16 unit at a time.
class ZVScanner {
public:
    explicit ZVScanner(QString string);

    const QString& string() const { return m_string; }
    qsizetype scanLocation() const { return m_location; }
    void setScanLocation(qsizetype location);
    bool isAtEnd() const;

    // Characters skipped before each scan; a null function skips nothing.
    using SkipPredicate = bool (*)(QChar);
    void setCharactersToBeSkipped(SkipPredicate skip) { m_skip = skip; }

    // Skips skippable characters, then takes the next unit into `out` (when given) and moves past
    // it. False at the end of the string, where the location does not move.
    bool scanCharacter(char16_t* out = nullptr);
    // The same without moving.
    bool peekCharacter(char16_t* out = nullptr) const;

private:
    qsizetype firstUnskipped() const;

    QString m_string;
    qsizetype m_location = 0;
    SkipPredicate m_skip;
};

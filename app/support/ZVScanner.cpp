#include "ZVScanner.h"

#include <algorithm>

ZVScanner::ZVScanner(QString string)
    : m_string(std::move(string))
    , m_skip([](QChar c) { return c.isSpace(); })
{
}

void ZVScanner::setScanLocation(qsizetype location)
{
    m_location = std::clamp<qsizetype>(location, 0, m_string.size());
}

bool ZVScanner::isAtEnd() const
{
    return firstUnskipped() >= m_string.size();
}

qsizetype ZVScanner::firstUnskipped() const
{
    qsizetype i = m_location;
    while (m_skip && i < m_string.size() && m_skip(m_string.at(i)))
        ++i;
    return i;
}

bool ZVScanner::scanCharacter(char16_t* out)
{
    const qsizetype i = firstUnskipped();
    if (i >= m_string.size())
        return false;
    if (out)
        *out = m_string.at(i).unicode();
    m_location = i + 1;
    return true;
}

bool ZVScanner::peekCharacter(char16_t* out) const
{
    const qsizetype i = firstUnskipped();
    if (i >= m_string.size())
        return false;
    if (out)
        *out = m_string.at(i).unicode();
    return true;
}

#pragma once

#include <QString>

// Character classes and small string helpers shared by the Markdown parser and writer.
namespace markdown {

// White space as ECMAScript's \s knows it (ASCII white space plus the Unicode spaces).
inline bool isJsSpace(QChar c)
{
    const char16_t u = c.unicode();
    if (u == ' ' || (u >= 0x09 && u <= 0x0d))
        return true;
    if (u < 0x80)
        return false;
    return u == 0xa0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200a) || u == 0x2028
        || u == 0x2029 || u == 0x202f || u == 0x205f || u == 0x3000 || u == 0xfeff;
}

// Space, tab, carriage return or line feed: the white space of delimiter flanking.
inline bool isFlankSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\r' || u == '\n';
}

inline bool isAsciiPunctuation(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2f) || (u >= 0x3a && u <= 0x40) || (u >= 0x5b && u <= 0x60)
        || (u >= 0x7b && u <= 0x7e);
}

inline bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
inline bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode() | 0x20;
    return u >= 'a' && u <= 'z';
}
inline bool isAsciiAlnum(QChar c) { return isAsciiDigit(c) || isAsciiLetter(c); }

// ECMAScript trimRight / trim (Unicode white space and line ends).
QString trimRightJs(const QString& text);
QString trimJs(const QString& text);

// `text` with every occurrence of `needle` removed, scanning left to right without overlap.
QString removeAll(const QString& text, const QString& needle);

} // namespace markdown

/*
 * Trims strings by the ECMAScript white space class and strips fixed substrings, returning the
 * input itself when there is nothing to trim.
 */
#include "document/markdown/markdown_text.h"

namespace markdown {

QString trimRightJs(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && isJsSpace(text.at(end - 1)))
        --end;
    return end == text.size() ? text : text.left(end);
}

QString trimJs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isJsSpace(text.at(start)))
        ++start;
    while (end > start && isJsSpace(text.at(end - 1)))
        --end;
    return (start == 0 && end == text.size()) ? text : text.mid(start, end - start);
}

QString removeAll(const QString& text, const QString& needle)
{
    QString copy = text;
    // One pass only: removing "ab" from "aabb" leaves "ab", as the joined rest is not searched
    // again.
    copy.remove(needle); // QString::remove scans left to right without overlap
    return copy;
}

} // namespace markdown

/*
 * Recognises runs of inline text that must stay plain, measuring each match with either a regular
 * expression or a plain function. matchLength() looks without moving anything; onMatch() then
 * steps the parser past the length found, so both need the same position.
 */
#include "document/markdown/inline_syntaxes.h"

#include "document/markdown/inline_parser.h"
#include "document/markdown/markdown_text.h"

namespace markdown {

TextSyntax::TextSyntax(const QString& pattern, QChar startCharacter)
    : InlineSyntax(startCharacter),
      m_pattern(pattern, QRegularExpression::MultilineOption)
{
    m_pattern.optimize();
}

TextSyntax::TextSyntax(Matcher matcher, QChar startCharacter)
    : InlineSyntax(startCharacter), m_matcher(matcher)
{
}

qsizetype TextSyntax::matchLength(const QString& source, qsizetype pos) const
{
    // Tried first because a syntax built from a function holds an empty pattern, which would match
    // everywhere with length 0.
    if (m_matcher)
        return m_matcher(source, pos);
    // Anchored, so a match further on counts as none.
    const auto match = m_pattern.match(source, pos, QRegularExpression::NormalMatch,
                                       QRegularExpression::AnchorAtOffsetMatchOption);
    return match.hasMatch() ? match.capturedLength(0) : -1;
}

bool TextSyntax::onMatch(InlineParser& parser, qsizetype pos, qsizetype length) const
{
    parser.setPosition(pos + length);
    return false;
}

namespace {

qsizetype matchInlineHtml(const QString& s, qsizetype pos)
{
    const qsizetype n = s.size();
    qsizetype i = pos + 1; // '<'
    if (i < n && (s.at(i) == QLatin1Char('/') || s.at(i) == QLatin1Char('!')
                  || s.at(i) == QLatin1Char('?')))
        ++i;
    if (i >= n || !isAsciiLetter(s.at(i)))
        return -1;
    ++i;
    while (i < n && (isAsciiAlnum(s.at(i)) || s.at(i) == QLatin1Char('-')))
        ++i;
    if (i < n && s.at(i) == QLatin1Char('>'))
        return i + 1 - pos;
    // After white space everything up to the next '>' belongs to the tag, line breaks included:
    // "<a b>" gives 5, while "<br/>" gives -1 because '/' directly follows the name.
    if (i < n && isJsSpace(s.at(i))) {
        const qsizetype close = s.indexOf(QLatin1Char('>'), i + 1);
        if (close >= 0)
            return close + 1 - pos;
    }
    return -1;
}

} // namespace

std::shared_ptr<const InlineSyntax> inlineHtmlSyntax()
{
    static const auto syntax = std::make_shared<TextSyntax>(&matchInlineHtml, QLatin1Char('<'));
    return syntax;
}

} // namespace markdown

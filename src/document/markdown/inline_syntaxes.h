#pragma once

#include <QChar>
#include <QRegularExpression>
#include <QString>

#include <memory>

namespace markdown {

class InlineParser;

// One inline syntax: matched only as a prefix at the parser's position, and only where the
// source holds the start character when the syntax has one.
class InlineSyntax {
public:
    explicit InlineSyntax(QChar startCharacter = QChar()) : m_startCharacter(startCharacter) {}
    virtual ~InlineSyntax() = default;

    QChar startCharacter() const { return m_startCharacter; }
    // Length of the match at `pos`, or -1.
    virtual qsizetype matchLength(const QString& source, qsizetype pos) const = 0;
    // Handles a match at `pos`; returns true when the parser is to consume it, false when the
    // syntax has moved the position itself.
    virtual bool onMatch(InlineParser& parser, qsizetype pos, qsizetype length) const = 0;

private:
    QChar m_startCharacter;
};

// A run that stays plain text: the position moves past it and the characters stay pending.
class TextSyntax : public InlineSyntax {
public:
    using Matcher = qsizetype (*)(const QString& source, qsizetype pos);

    // `pattern` is compiled once, in multi-line mode.
    explicit TextSyntax(const QString& pattern, QChar startCharacter = QChar());
    TextSyntax(Matcher matcher, QChar startCharacter);

    qsizetype matchLength(const QString& source, qsizetype pos) const override;
    bool onMatch(InlineParser& parser, qsizetype pos, qsizetype length) const override;

private:
    QRegularExpression m_pattern;
    Matcher m_matcher = nullptr;
};

// "<[/!?]?[A-Za-z][A-Za-z0-9-]*(?:\s[^>]*)?>": an inline HTML tag, kept as plain text.
std::shared_ptr<const InlineSyntax> inlineHtmlSyntax();

} // namespace markdown

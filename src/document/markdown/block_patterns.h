#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The block patterns of the note-text dialect as hand-written scanners. They mean what the
// dialect's patterns mean when read as JavaScript patterns: "." matches no line end ("\n", "\r",
// U+2028, U+2029), "\s" is JavaScript white space, "^" and "$" are the start and the end of the
// text, and a lone surrogate is one ordinary character. Each runs in time linear in what it
// looks at; the markers of lists, tasks and quotes are matched in time of the marker alone, so a
// block of nested markers is read in one pass.
namespace markdown {

// A block of note text, or a suffix of one. Knows where its last line end other than "\n"
// stands, so "(?:.|\n)*$" from any position is answered at once.
class BlockText {
public:
    explicit BlockText(const QString& text);
    // The suffix of `outer` from `from` on.
    BlockText(const BlockText& outer, qsizetype from);

    qsizetype size() const { return m_size; }
    QChar at(qsizetype i) const { return m_data[i]; }
    QStringView view() const { return QStringView(m_data, m_size); }
    QString toString() const { return view().toString(); }
    // Whether "(?:.|\n)*$" matches from `i` on: no "\r", U+2028 or U+2029 there.
    bool dotsMatchFrom(qsizetype i) const { return i > lastBreak(); }

private:
    // Index (in this view) of the last "\r", U+2028 or U+2029, -1 when none; found on first use
    // (most blocks never ask).
    qsizetype lastBreak() const;

    const QChar* m_data = nullptr;
    qsizetype m_size = 0;
    mutable qsizetype m_lastBreak = -1;
    mutable bool m_lastBreakKnown = false;
};

// "\r", U+2028 or U+2029: a line end for JavaScript's "." besides "\n".
inline bool isOtherLineEnd(QChar c)
{
    const char16_t u = c.unicode();
    return u == '\r' || u == 0x2028 || u == 0x2029;
}

// "^(?:[ \t]*)$".
bool isBlankBlock(QStringView text);

// The fence: optional white space, three or more backticks, the rest. Returns the fence length
// (0 when none) and where the rest starts.
qsizetype matchFence(const BlockText& text, qsizetype* restStart);

// Any of the HTML block starts: the block-tag pattern, the seven long-block start patterns and
// the lone-tag pattern.
bool isHtmlBlockStart(QStringView text);
bool matchesBlockTagHtml(QStringView text);
bool matchesOtherTagHtml(QStringView text);

// "^ {0,3}(#{1,6})[ \t\v\f]((?:.|\n)*?)#*$": the level (0 when none), where the content starts
// and where it ends (before the final run of "#").
int matchHeading(const BlockText& text, qsizetype* contentStart, qsizetype* contentEnd);

// "^[ ]{0,24}\-\s?\[(x?)\][ ]?((?:.|\n)*)$".
struct CheckboxMatch {
    bool checked = false;
    qsizetype contentStart = 0;
};
std::optional<CheckboxMatch> matchCheckbox(const BlockText& text);

// "^([ ]{0,24})(\d{1,9})([\.)])(([ \t])([ \t]*)((?:.|\n)*))?$" (ordered) and
// "^([ ]{0,24})()([*+-])(([ \t])([ \t]*)((?:.|\n)*))?$" (unordered).
struct ListMatch {
    qsizetype digitsStart = 0;
    qsizetype digitsLength = 0; // 0 for the unordered form
    QChar marker;
    // Group 4 took part: the marker is followed by a space or tab.
    bool hasBody = false;
    // Start of group 6 (just after the first space or tab), and of group 7.
    qsizetype bodyStart = 0;
    qsizetype textStart = 0;
};
std::optional<ListMatch> matchOrderedList(const BlockText& text);
std::optional<ListMatch> matchUnorderedList(const BlockText& text);

// "^[ ]{0,24}>[ ]?((?:.|\n)*)$": where the content starts.
std::optional<qsizetype> matchBlockquote(const BlockText& text);

// "^ {0,3}([-*_])[ \t]*\1[ \t]*\1(?:\1|[ \t])*$".
bool matchesRule(QStringView text);

// A block that is one formula as a whole: "$$…$$", "\(…\)", "\[…\]" or "![…](latex://…)".
bool isFormulaBlock(QStringView text);

// The nesting depth a block marker line carries: its leading white space halved, when at least
// two characters.
int indentCountOf(QStringView line);

// A QString that QRegularExpression can search: every lone surrogate becomes U+FFFD, so a
// pattern sees it as one ordinary character. Same length and offsets as `text`.
QString withoutLoneSurrogates(const QString& text);

} // namespace markdown

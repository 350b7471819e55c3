/*
 * Runs a KMP search for a lower-cased query over text that is lower-cased one code point at a
 * time. UTF-16 units enter through feedUnit(), which pairs surrogates; feedLowered() maps the
 * result and step() advances the match. A matcher does not change after construction: progress
 * lives in the Cursor, which comes from start() and needs finish() to settle a high surrogate
 * still waiting. The BMP mapping is a table shared by the whole process.
 */
#include "store/search_text_matcher.h"

#include <QChar>

#include <array>
#include <utility>
#include <vector>

namespace {

// QString::toLower() of every BMP unit, built once from QString itself so the two cannot differ.
// The few units whose lower-case form is longer than one unit (İ) are kept apart.
struct LowerTable
{
    std::array<char16_t, 0x10000> single{};
    std::array<quint64, 0x10000 / 64> multi{}; // one bit per unit: the form has several units
    std::vector<std::pair<char16_t, QString>> multiForms;

    LowerTable()
    {
        // The counter is wider than a unit: a 16-bit one would wrap after 0xFFFF and the loop
        // would never end.
        for (char32_t u = 0; u < 0x10000; ++u) {
            if (QChar::isSurrogate(u)) {
                single[u] = char16_t(u);
                continue;
            }
            const QString lower = QString(QChar(char16_t(u))).toLower();
            if (lower.size() == 1) {
                single[u] = lower.at(0).unicode();
            } else {
                // This entry alone looks like an unchanged unit, so readers must test the multi
                // bit first.
                single[u] = char16_t(u);
                // For İ, 0x130 >> 6 is 4 and 0x130 & 63 is 48, so bit 48 of word 4 is set.
                multi[u >> 6] |= quint64(1) << (u & 63);
                multiForms.emplace_back(char16_t(u), lower);
            }
        }
    }
};

const LowerTable &lowerTable()
{
    // Built once on the first call, even with several threads, and never moved, so matchers can
    // keep raw pointers into it.
    static const LowerTable table;
    return table;
}

} // namespace

int SearchTextMatcher::lowerCodePoint(char32_t codePoint, char16_t out[3])
{
    if (codePoint < 0x80) {
        out[0] = asciiLower(static_cast<unsigned char>(codePoint));
        return 1;
    }
    if (codePoint < 0x10000) {
        const LowerTable &t = lowerTable();
        if (Q_UNLIKELY(t.multi[codePoint >> 6] >> (codePoint & 63) & 1)) {
            for (const auto &[unit, form] : t.multiForms) {
                if (unit == codePoint) {
                    const int n = int(qMin<qsizetype>(form.size(), 3));
                    for (int k = 0; k < n; ++k)
                        out[k] = form.at(k).unicode();
                    return n;
                }
            }
        }
        out[0] = t.single[codePoint];
        return 1;
    }
    const char32_t lower = QChar::toLower(codePoint);
    if (lower < 0x10000) {
        out[0] = char16_t(lower);
        return 1;
    }
    // U+10400 becomes U+10428, written as D801 DC28.
    out[0] = QChar::highSurrogate(lower);
    out[1] = QChar::lowSurrogate(lower);
    return 2;
}

SearchTextMatcher::SearchTextMatcher(const QString &lowerQuery)
    : m_query(lowerQuery)
    , m_lowerBmp(lowerTable().single.data())
    , m_multiBmp(lowerTable().multi.data())
{
    const qsizetype n = m_query.size();
    m_fail.assign(size_t(n), 0);
    // m_fail[i] is the length of the longest proper prefix of the query that also ends at unit i,
    // where a failed match can resume. For "abab" it is 0, 0, 1, 2.
    for (qsizetype i = 1, k = 0; i < n; ++i) {
        while (k > 0 && m_query.at(i) != m_query.at(k))
            k = m_fail[size_t(k - 1)];
        if (m_query.at(i) == m_query.at(k))
            ++k;
        m_fail[size_t(i)] = int(k);
    }
    if (n > 0) {
        m_first = m_query.at(0).unicode();
        if (m_first < 0x80)
            m_firstAscii = m_first;
    }
}

SearchTextMatcher::Cursor SearchTextMatcher::start() const
{
    Cursor c;
    // An empty query counts as found from the start, which also keeps stepState() from indexing an
    // empty m_fail.
    c.found = m_query.isEmpty();
    return c;
}

void SearchTextMatcher::stepState(int &state, bool &found, char16_t loweredUnit) const
{
    if (found)
        return;
    const char16_t *q = reinterpret_cast<const char16_t *>(m_query.constData());
    const int n = int(m_query.size());
    int s = state;
    // On a mismatch, shorter prefixes are tried without going back in the text. With query "aab"
    // and text "aaab", the third a drops the state from 2 to 1, matches there and returns to 2; b
    // then completes the query.
    while (s > 0 && q[s] != loweredUnit)
        s = m_fail[size_t(s - 1)];
    if (q[s] == loweredUnit)
        ++s;
    if (s == n) {
        found = true;
        // Keeps the state below n, so that q[s] is always a unit of the query.
        s = m_fail[size_t(n - 1)];
    }
    state = s;
}

void SearchTextMatcher::step(Cursor &cursor, char16_t loweredUnit) const
{
    stepState(cursor.state, cursor.found, loweredUnit);
}

void SearchTextMatcher::resolvePending(Cursor &cursor) const
{
    const char16_t high = cursor.pendingHigh;
    cursor.pendingHigh = 0;
    cursor.inRun = false;
    // `changed` must still describe the text before the surrogate, so callers settle it before
    // feeding what follows: in D800 "A" the surrogate stays, in "A" D800 "b" it becomes U+FFFD.
    step(cursor, cursor.changed ? char16_t(0xFFFD) : high);
}

void SearchTextMatcher::feedLowered(Cursor &cursor, char32_t codePoint) const
{
    if (codePoint < 0x80) {
        feedAscii(cursor, static_cast<unsigned char>(codePoint));
        return;
    }
    if (codePoint < 0x10000 && !(m_multiBmp[codePoint >> 6] >> (codePoint & 63) & 1)) {
        const char16_t lower = m_lowerBmp[codePoint];
        cursor.changed = cursor.changed || lower != codePoint;
        step(cursor, lower);
        return;
    }
    char16_t lower[3];
    const int n = lowerCodePoint(codePoint, lower);
    if (!cursor.changed) {
        const bool same = codePoint < 0x10000 ? (n == 1 && lower[0] == codePoint)
                                              : (n == 2 && QChar::surrogateToUcs4(lower[0], lower[1]) == codePoint);
        cursor.changed = !same;
    }
    // Qt lower-cases a string in place until a form does not fit where its letter was.
    if (codePoint < 0x10000 ? n > 1 : lower[0] != QChar::highSurrogate(codePoint))
        cursor.grown = true;
    for (int i = 0; i < n; ++i)
        step(cursor, lower[i]);
}

void SearchTextMatcher::feedCodePoint(Cursor &cursor, char32_t codePoint) const
{
    // A whole code point cannot complete a waiting high surrogate, so that one is unpaired.
    if (cursor.pendingHigh)
        resolvePending(cursor);
    feedLowered(cursor, codePoint);
}

void SearchTextMatcher::feedUnit(Cursor &cursor, char16_t unit) const
{
    if (cursor.pendingHigh) {
        if (QChar::isLowSurrogate(unit)) {
            const char32_t codePoint = QChar::surrogateToUcs4(cursor.pendingHigh, unit);
            cursor.pendingHigh = 0;
            cursor.inRun = false;
            feedLowered(cursor, codePoint);
            return;
        }
        if (QChar::isHighSurrogate(unit)) {
            // The waiting one is unpaired. After a change it becomes U+FFFD unless it belongs to
            // the run of high surrogates that ends the text, which only the end tells.
            if (cursor.changed) {
                // The match forks at the first surrogate of the run, and both branches start from
                // the same progress. From here the run copy takes each surrogate as it is and the
                // main state takes U+FFFD.
                if (!cursor.inRun) {
                    cursor.inRun = true;
                    cursor.runState = cursor.state;
                    cursor.runFound = cursor.found;
                }
                stepState(cursor.runState, cursor.runFound, cursor.pendingHigh);
                step(cursor, char16_t(0xFFFD));
            } else {
                step(cursor, cursor.pendingHigh);
            }
            cursor.pendingHigh = unit;
            return;
        }
        resolvePending(cursor);
    }
    if (QChar::isHighSurrogate(unit)) {
        cursor.pendingHigh = unit;
        return;
    }
    if (QChar::isLowSurrogate(unit)) {
        step(cursor, cursor.changed ? char16_t(0xFFFD) : unit);
        return;
    }
    feedLowered(cursor, unit);
}

void SearchTextMatcher::finish(Cursor &cursor, bool copyLowered) const
{
    // A run is open only while a high surrogate waits, so without one the main state is already
    // final.
    if (!cursor.pendingHigh)
        return;
    if (copyLowered && cursor.grown) {
        // The whole run becomes U+FFFD: `state`/`found` already assume so for all but the last.
        cursor.inRun = false;
        cursor.pendingHigh = 0;
        step(cursor, char16_t(0xFFFD));
        return;
    }
    // The waiting high surrogates end the text: they stay as they are.
    if (cursor.inRun) {
        // The run did end the text, so the branch that kept its surrogates replaces the main one
        // before the last of them is fed.
        cursor.state = cursor.runState;
        cursor.found = cursor.runFound;
        cursor.inRun = false;
    }
    const char16_t high = cursor.pendingHigh;
    cursor.pendingHigh = 0;
    step(cursor, high);
}

bool SearchTextMatcher::matches(QStringView text, bool copyLowered) const
{
    Cursor c = start();
    if (c.found)
        return true;
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    const int first = m_firstAscii;
    for (qsizetype i = 0; i < n; ++i) {
        // Units skipped here would leave the state at 0 anyway. With a non-ASCII first unit,
        // `first` is -1 and every ASCII unit qualifies, apart from capitals before the first
        // change.
        if (idle(c)) {
            // Nothing matched yet: skip ASCII units that cannot start a match (capitals only once
            // a change was seen, since the first change decides what unpaired surrogates become).
            while (i < n && p[i] < 0x80 && int(asciiLower(static_cast<unsigned char>(p[i]))) != first
                   && (c.changed || p[i] < 'A' || p[i] > 'Z'))
                ++i;
            if (i >= n)
                break;
        }
        feedUnit(c, p[i]);
        // A match inside an open run may still be withdrawn. With query U+FFFD and text "A" D800
        // D801, `found` is set at D801, but finish() without `copyLowered` keeps both surrogates
        // and the result is false.
        if (settled(c))
            return true;
    }
    finish(c, copyLowered);
    return c.found;
}

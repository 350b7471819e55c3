#pragma once

#include <QString>
#include <QStringView>

#include <QtGlobal>

#include <vector>

// Looks for a lower-cased query in the lower-cased form of texts without building that form.
//
// "Lower-cased" is exactly what QString::toLower() gives: each code point is mapped on its own
// (İ becomes "i" followed by U+0307, supplementary letters map within their plane), and unpaired
// surrogates stay as they are up to the first code point that lower-casing changes; after it they
// become U+FFFD, except a run of high surrogates that ends the text. matches(text) is
// text.toLower().contains(query), in one pass and without allocating. A text can also be fed
// piece by piece through a Cursor, as code points and as UTF-16 units (a high and a low
// surrogate fed one after the other form one code point).
class SearchTextMatcher
{
public:
    // `lowerQuery` is the query already lower-cased; an empty query is found in every text.
    explicit SearchTextMatcher(const QString &lowerQuery);

    [[nodiscard]] const QString &query() const { return m_query; }

    // Whether text.toLower() contains the query; `copyLowered` as for finish().
    [[nodiscard]] bool matches(QStringView text, bool copyLowered = false) const;

    // Progress through one text fed piece by piece.
    struct Cursor
    {
        int state = 0;            // query units matched so far
        bool found = false;
        bool changed = false;     // a code point that lower-casing changes was fed
        bool grown = false;       // a code point whose lower-case form is longer was fed
        char16_t pendingHigh = 0; // a high surrogate waiting for its low half
        // While high surrogates follow each other after a change, whether they end the text is
        // open: `state`/`found` assume they do not (U+FFFD), these assume they do (kept as is).
        bool inRun = false;
        int runState = 0;
        bool runFound = false;
    };
    [[nodiscard]] Cursor start() const;
    void feedCodePoint(Cursor &cursor, char32_t codePoint) const;
    void feedUnit(Cursor &cursor, char16_t unit) const;
    // An ASCII byte of text: the common case, kept short.
    void feedAscii(Cursor &cursor, unsigned char byte) const
    {
        if (cursor.pendingHigh)
            resolvePending(cursor);
        if (byte >= 'A' && byte <= 'Z') {
            cursor.changed = true;
            byte += 32;
        }
        step(cursor, char16_t(byte));
    }
    // Ends the text. `copyLowered`: the text is lower-cased as a temporary string, as a field read
    // from a note file is. Qt then turns a run of lone high surrogates that ends the text into
    // U+FFFD once a letter with a longer lower-case form came before it, where lower-casing a
    // string that is kept leaves the run as it is.
    void finish(Cursor &cursor, bool copyLowered = false) const;
    // The query was found, whatever follows.
    [[nodiscard]] static bool settled(const Cursor &cursor)
    {
        return cursor.found && (!cursor.inRun || cursor.runFound);
    }

    // With no partial match under way, callers may skip ASCII bytes that are not `firstAscii()`
    // after ASCII lower-casing, and, once `changed` is set, also capital letters.
    [[nodiscard]] static bool idle(const Cursor &cursor) { return cursor.state == 0 && !cursor.pendingHigh; }
    // The query's first unit when it is ASCII, else -1 (then no ASCII byte can start a match).
    [[nodiscard]] int firstAscii() const { return m_firstAscii; }
    // Feeding `codePoint` now would change nothing: no match under way, the code point is its own
    // lower-case form, and it is not where the query starts.
    [[nodiscard]] bool inert(const Cursor &cursor, char32_t codePoint) const
    {
        return idle(cursor) && codePoint < 0x10000 && codePoint != m_first
            && !(m_multiBmp[codePoint >> 6] >> (codePoint & 63) & 1) && m_lowerBmp[codePoint] == codePoint;
    }

    // QString::toLower() of one code point, written to `out`; returns the number of units (1 to 3).
    static int lowerCodePoint(char32_t codePoint, char16_t out[3]);
    static constexpr unsigned char asciiLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

private:
    void step(Cursor &cursor, char16_t loweredUnit) const;
    void stepState(int &state, bool &found, char16_t loweredUnit) const;
    // The waiting high surrogate turned out unpaired and not at the end.
    void resolvePending(Cursor &cursor) const;
    void feedLowered(Cursor &cursor, char32_t codePoint) const;

    QString m_query;
    std::vector<int> m_fail; // KMP failure function over the query's units
    int m_firstAscii = -1;
    char32_t m_first = 0x110000; // the query's first unit; none for an empty query
    const char16_t *m_lowerBmp;  // the lower-case form of each BMP unit
    const quint64 *m_multiBmp;   // a bit per BMP unit whose form has several units
};

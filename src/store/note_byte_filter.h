#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A quick test on the raw bytes of a note file that rules out most files without parsing them:
// when mayMatch() says no, neither the stored text nor the diagram data of the note holds the
// query (ignoring case as QString::toLower() does), whatever the rest of the file says.
//
// How it works: a text value holding the query is stored as the query's own UTF-8 bytes, with
// ASCII letters in either case and a quote, a backslash and the controls \b \f \n \r \t written
// as their two-byte escapes. That byte pattern is looked for with a case-folding scan of 16 bytes
// at a time. The few ways a match can be stored otherwise make the file a candidate instead: an
// escape other than those (\u, \/ and the lenient "\x" meaning x), a character outside ASCII
// whose lower-case form holds a character of the query (the Kelvin sign for "k", "İ" for "i"), a
// control character of the query stored raw, and, for queries made of digits, ".", "e", "+" and
// "-" only, a text field stored as a number (printed another way). A query holding an unpaired
// surrogate makes every file a candidate.
//
// Files are tested in windows: each window starts with the last overlap() bytes of the previous
// one, and a Progress carries what was already checked across them.
class NoteByteFilter
{
public:
    explicit NoteByteFilter(const QString &lowerQuery);

    // State kept from one window of a file to the next.
    struct Progress
    {
        qsizetype escapeFrom = 0; // escapes before this offset of the window are checked
    };

    // Whether `size` bytes at `data` may hold a match. `atEnd`: no bytes follow this window.
    [[nodiscard]] bool mayMatch(const char *data, qsizetype size, bool atEnd, Progress &progress) const;
    // Moves `progress` to the next window, which keeps the last `kept` bytes of a window of `size`.
    static void advance(Progress &progress, qsizetype size, qsizetype kept);
    // The bytes a window hands on to the next.
    [[nodiscard]] qsizetype overlap() const { return m_overlap; }

private:
    [[nodiscard]] bool hasPattern(const char *data, qsizetype size) const;
    [[nodiscard]] bool hasOddEscape(const char *data, qsizetype size, bool atEnd, Progress &progress) const;
    [[nodiscard]] bool hasNumberField(const char *data, qsizetype size, bool atEnd) const;

    bool m_always = false;
    QByteArray m_pattern;       // the query as stored bytes
    QByteArray m_fold;          // per pattern byte: 0x20 for an ASCII letter (either case), else 0
    QList<QByteArray> m_exotic; // UTF-8 of characters that lower-case into the query's
    QByteArray m_rawControls;   // controls of the query that a file may also hold raw
    bool m_numberLike = false;
    qsizetype m_overlap = 32;
};

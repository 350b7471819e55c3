#pragma once

#include "store/search_text_matcher.h"

#include <QtGlobal>

#include <array>
#include <optional>
#include <string>
#include <vector>

// Decides whether a note file's text or diagram data holds the query while reading the file
// piece by piece, in constant memory whatever the file's size: the way to search a note too big
// to parse whole.
//
// The outcome is the one the search gets by parsing the whole file with QJsonDocument and
// testing the top-level "content", "mindMapContent" and "flowChartContent" values: the same
// files are accepted (objects only, strict UTF-8, lenient escapes, numbers as Qt reads them, at
// most 1024 levels of nesting, white space after the end), a repeated key counts with its last
// value, and values that are not strings count with the text the search gives them (numbers
// printed, true and false as words, anything else empty). A number written with more than 1 MiB
// of characters is not read and makes the file malformed.
class NoteFileScanner
{
public:
    enum class Result {
        Match,
        NoMatch,
        Malformed, // not a JSON object
    };

    explicit NoteFileScanner(const SearchTextMatcher &matcher);

    // Feeds the next bytes of the file. False once the outcome is settled (the file is malformed),
    // so that the caller can stop reading.
    bool feed(const char *data, qsizetype size);
    // The outcome once the whole file was fed.
    [[nodiscard]] Result finish() const;

private:
    enum class State : quint8 {
        Bom,
        TopValue,
        ObjectOpen,
        Colon,
        MemberValue,
        ObjectNext,
        ObjectKey,
        ArrayOpen,
        ArrayNext,
        ArrayValue,
        String,
        Literal,
        Number,
        End,
        Failed,
    };
    enum class StringMode : quint8 { Plain, Escape, Hex, Utf8 };
    enum class NumberStep : quint8 { IntStart, IntDigits, FracCheck, FracDigits, ExpCheck, ExpSign, ExpDigits };

    // Handles one byte outside strings; false when the byte must be looked at again by the state
    // the call switched to.
    bool structural(unsigned char byte);
    void beginValue(unsigned char byte);
    void beginString(bool isKey);
    void endString();
    void valueDone();
    void openContainer(char kind);
    void closeContainer();
    void fail() { m_state = State::Failed; }
    // Returns the number of bytes of `p` consumed by the string (up to and including its end).
    qsizetype scanString(const unsigned char *p, qsizetype size);
    // The plain part of a string from p[i]; true when the string ended or the file failed.
    bool scanPlain(const unsigned char *p, qsizetype size, qsizetype &i);
    void stringUnit(char16_t unit);
    void stringCodePoint(char32_t codePoint);
    bool numberByte(unsigned char byte);
    void endNumber();
    void setField(const QString &text);

    const SearchTextMatcher &m_matcher;
    State m_state = State::Bom;
    int m_bomSeen = 0;
    std::vector<char> m_stack; // '{' and '[' of the open containers

    // The member being read at the top level: its key names a searched field (0 to 2) or not (-1).
    int m_memberField = -1;
    // The value being read belongs to that field.
    int m_valueField = -1;
    std::array<std::optional<bool>, 3> m_fieldMatches;

    // Inside a string.
    StringMode m_stringMode = StringMode::Plain;
    bool m_stringIsKey = false;
    bool m_decodeKey = false;
    std::array<char16_t, 17> m_key{};
    int m_keyLength = 0;
    int m_pending = 0; // hex digits or UTF-8 continuation bytes still expected
    char32_t m_codePoint = 0;
    char32_t m_minimum = 0;
    SearchTextMatcher::Cursor m_cursor;

    // Inside a literal or a number.
    const char *m_literalRest = nullptr;
    const char *m_literalText = nullptr;
    NumberStep m_numberStep = NumberStep::IntStart;
    bool m_numberIsInt = true;
    std::string m_number;
};

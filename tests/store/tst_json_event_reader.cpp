/*
 * Runs JSON texts through two parsers, JsonEventReader and nlohmann's SAX parser, and compares the
 * event logs they produce. Both feed the same kind of handler, which turns each event into a line
 * of text, so equality of two strings stands for equality of two parses. The check is one-sided: a
 * text the reader leaves passes agrees(), so the tests state separately which texts must be taken.
 * Inputs come from fixed tables, from seeded random edits of valid texts and from documents that
 * nlohmann itself writes. The last tests cover a handler that stops the run and the fallback
 * through readStoredJsonEvents().
 */
#include "store/json_event_reader.h"
#include "store/stored_json.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes every event as one line, so that two readers can be compared.
struct Recorder {
    std::string log;

    // The leading letter keeps kinds of event apart that would otherwise print alike: the number 1
    // logs as "u1" or "i1", the string "1" as "s1", the key "1" as "k1".
    bool null() { return add("n"); }
    bool boolean(bool v) { return add(v ? "t" : "f"); }
    bool number_integer(std::int64_t v) { return add("i" + std::to_string(v)); }
    bool number_unsigned(std::uint64_t v) { return add("u" + std::to_string(v)); }
    // Logs the bit pattern instead of a decimal form, so a difference in the last bit shows and
    // 0.0 differs from -0.0. The number's source text, the second argument, is ignored.
    bool number_float(double v, std::string_view) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return add("d" + std::to_string(bits));
    }
    bool string(std::string_view v) { return add("s" + std::string(v)); }
    bool key(std::string_view v) { return add("k" + std::string(v)); }
    bool start_object(std::size_t n) { return add("{" + std::to_string(n)); }
    bool end_object() { return add("}"); }
    bool start_array(std::size_t n) { return add("[" + std::to_string(n)); }
    bool end_array() { return add("]"); }
    template <class B> bool binary(B&) { return add("b"); }
    // Returning false makes sax_parse() report failure. The template accepts whichever exception
    // type the parser passes.
    template <class E> bool parse_error(std::size_t, const std::string&, const E&) { return false; }

    // Returns true because a SAX handler that returns false stops the parse.
    bool add(const std::string& line) {
        log += line;
        log += '\n';
        return true;
    }
};

// When accepted is false, log still holds the events delivered before the parser gave up, so logs
// are compared only between accepted texts.
struct Verdict {
    bool accepted = false;
    std::string log;
};

// Takes the text as a pointer range, so a NUL inside it is passed on instead of ending the string
// early.
Verdict byNlohmann(const std::string& text) {
    Recorder r;
    const bool ok = OrderedJson::sax_parse(text.data(), text.data() + text.size(), &r);
    return {ok, r.log};
}

Verdict byReader(const std::string& text, JsonEventReader::Outcome* outcome = nullptr) {
    Recorder r;
    JsonEventReader reader(text);
    const JsonEventReader::Outcome o = reader.run(r);
    if (outcome) *outcome = o;
    return {o == JsonEventReader::Outcome::Done, r.log};
}

// Passes the size explicitly because some rows contain a NUL byte, where a plain C-string
// conversion would cut the text short.
std::string std8(const QByteArray& b) { return std::string(b.constData(), size_t(b.size())); }

// The reader may leave a text to nlohmann, but what it takes it must take as nlohmann does.
bool agrees(const std::string& text, QByteArray* why) {
    const Verdict reader = byReader(text);
    if (!reader.accepted) return true;
    const Verdict reference = byNlohmann(text);
    if (!reference.accepted) {
        *why = "accepted what nlohmann refuses: " + QByteArray::fromStdString(text).toPercentEncoding();
        return false;
    }
    if (reference.log != reader.log) {
        *why = "events differ for " + QByteArray::fromStdString(text).toPercentEncoding();
        return false;
    }
    return true;
}

} // namespace

// The fast JSON reader of the stored-JSON parser, held against nlohmann's parser.
class TestJsonEventReader : public QObject {
    Q_OBJECT
private slots:
    // Texts the reader takes itself (with nlohmann's events) and texts it leaves to nlohmann.
    void readsOrLeaves_data();
    // Qt Test finds the matching _data slot by its name and runs this one once for each row, so
    // the two must be renamed together.
    void readsOrLeaves();
    // Random edits of valid texts: whatever the reader takes, nlohmann takes with the same events.
    void mutatedTextsAgreeWithNlohmann();
    // Documents nlohmann writes (random values, any depth) are taken by the reader as they are.
    void writtenDocumentsAreTaken();
    // A handler that stops is obeyed at once.
    void stopsWhenTheHandlerStops();
    // Texts refused by the reader still get nlohmann's verdict through readStoredJsonEvents().
    void leftTextsGetNlohmannsVerdict_data();
    void leftTextsGetNlohmannsVerdict();
};

void TestJsonEventReader::readsOrLeaves_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("taken");
    QTest::newRow("object") << QByteArray(R"({"a":[1,-2,3.5,true,false,null],"b":{},"c":[]})") << true;
    QTest::newRow("white space") << QByteArray(" \t\r\n{ \"a\" : [ 1 , 2 ] } \n") << true;
    QTest::newRow("escapes") << QByteArray("[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\",\"\\u00e9\\u4f60\\ud83d\\ude00\",\"\\u0000\"]")
                             << true;
    QTest::newRow("UTF-8") << QByteArray("[\"Gr\xc3\xbc\xc3\x9f \xe4\xbd\xa0 \xf0\x9f\x98\x80\"]") << true;
    QTest::newRow("long plain string") << "[\"" + QByteArray(1000, 'x') + "\"]" << true;
    // Past a megabyte a decoded text is given its room at once: the texts after it still read.
    QByteArray longEscaped;
    // Appends whole pieces, so the length overshoots 1228800 bytes instead of cutting an escape or
    // a UTF-8 sequence in half.
    while (longEscaped.size() < 1200 * 1024)
        longEscaped += "\\\"k\\\":\\\"Gr\xc3\xbc\xc3\x9f \\u4f60\\ud83d\\ude00 \xf0\x9f\x98\x80\\n\\\",";
    QTest::newRow("long escaped strings") << "[\"" + longEscaped + "\",\"" + longEscaped + "x\",{\"a\":\"\\\"b\"}]" << true;
    QTest::newRow("long escaped string torn") << "[\"" + longEscaped << false;
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf[1]") << true;
    // Holds the edges of the 64-bit ranges: 2^63-1, -2^63 and 2^64-1, then the largest finite
    // double. The two integer rows below go one step past these edges.
    QTest::newRow("numbers") << QByteArray("[0,-0,0.0,-0.0,1e5,1E-5,2.5e+3,9223372036854775807,"
                                           "-9223372036854775808,18446744073709551615,1.7976931348623157e308]")
                             << true;
    QTest::newRow("scalar root") << QByteArray("\"x\"") << true;
    QTest::newRow("integer past 64 bits") << QByteArray("[18446744073709551616]") << false;
    QTest::newRow("negative past 64 bits") << QByteArray("[-9223372036854775809]") << false;
    QTest::newRow("float overflow") << QByteArray("[1e400]") << false;
    QTest::newRow("float underflow") << QByteArray("[1e-400]") << false;
    // The length 5 is needed: without it QByteArray would stop at the NUL and the row would test
    // plain "[1]".
    QTest::newRow("NUL after the value") << QByteArray("[1]\0x", 5) << false;
    QTest::newRow("leading zero") << QByteArray("[01]") << false;
    QTest::newRow("bare fraction") << QByteArray("[.5]") << false;
    QTest::newRow("trailing comma") << QByteArray("[1,]") << false;
    QTest::newRow("lone high surrogate") << QByteArray(R"(["\ud83d"])") << false;
    QTest::newRow("lone low surrogate") << QByteArray(R"(["\ude00"])") << false;
    // C0 AF spells "/" (U+002F) in two bytes where one is enough. The next two rows encode U+D800,
    // a surrogate, and U+110000, one past the last code point.
    QTest::newRow("overlong UTF-8") << QByteArray("[\"\xc0\xaf\"]") << false;
    QTest::newRow("encoded surrogate") << QByteArray("[\"\xed\xa0\x80\"]") << false;
    QTest::newRow("beyond U+10FFFF") << QByteArray("[\"\xf4\x90\x80\x80\"]") << false;
    QTest::newRow("control character") << QByteArray("[\"a\tb\"]") << false;
    QTest::newRow("torn") << QByteArray(R"({"a":"b)") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestJsonEventReader::readsOrLeaves()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, taken);
    const std::string s = std8(text);
    // The expected outcome is checked by itself because agrees() returns true at once for a text
    // the reader leaves.
    QCOMPARE(byReader(s).accepted, taken);
    QByteArray why;
    QVERIFY2(agrees(s, &why), why.constData());
}

void TestJsonEventReader::mutatedTextsAgreeWithNlohmann()
{
    const std::vector<std::string> seeds = {
        R"({"id":"0000-1","status":0,"title":"T","tags":["a","b"],"n":-12.5e3,"x":null,"t":true})",
        R"([{"a":{"b":[1,2,{"c":"\u00e9\n"}]}},[],{},"\ud83d\ude00",0,-0,1.5E+2])",
        "{\"k\xc3\xa9\":\"\xe4\xbd\xa0\xf0\x9f\x98\x80\",\"e\":\"a\\\"b\\\\c\\/d\"}",
        R"("just a string with \t and \u0041")",
    };
    // The second part needs its length, 13, because it begins with a NUL. Its bytes let edits
    // break UTF-8 sequences as well as JSON syntax.
    const std::string alphabet = std::string("{}[]\",:\\/0123456789-+.eEtrufalsn \t\r\n") +
                                 std::string("\x00\x7f\x80\xbf\xc0\xc3\xdf\xe0\xed\xef\xf0\xf4\xff", 13);
    // The fixed seed repeats the same edits on every run, so a failure can be reproduced.
    QRandomGenerator rng(20240517);
    // Counts the texts taken, since a reader that left everything would pass agrees() in all 40000
    // rounds.
    int taken = 0;
    for (int round = 0; round < 40000; ++round) {
        std::string text = seeds[rng.bounded(int(seeds.size()))];
        const int edits = 1 + int(rng.bounded(3));
        for (int e = 0; e < edits; ++e) {
            // Earlier edits change the length, so the position is drawn anew each time. An empty
            // text gets position 0, where inserting still works; erasing and replacing are
            // skipped.
            const size_t at = text.empty() ? 0 : rng.bounded(int(text.size()));
            const char c = alphabet[rng.bounded(int(alphabet.size()))];
            switch (rng.bounded(3)) {
            case 0: text.insert(text.begin() + qsizetype(at), c); break;
            case 1:
                if (!text.empty()) text.erase(at, 1);
                break;
            default:
                if (!text.empty()) text[at] = c;
                break;
            }
        }
        QByteArray why;
        QVERIFY2(agrees(text, &why), why.constData());
        taken += byReader(text).accepted ? 1 : 0;
    }
    // The edits leave many texts valid; the reader must have taken a good share of them.
    QVERIFY(taken > 1000);
}

void TestJsonEventReader::writtenDocumentsAreTaken()
{
    QRandomGenerator rng(7);
    // A std::function captured by reference lets the lambda call itself for nested values.
    std::function<OrderedJson(int)> make = [&](int depth) -> OrderedJson {
        // Cases 5 and 6 are the containers. Below depth 4 they are no longer drawn, so containers
        // occur at depths 0 to 4 and the recursion ends with scalars at depth 5 at the latest.
        switch (depth > 4 ? rng.bounded(5) : rng.bounded(7)) {
        case 0: return nullptr;
        case 1: return rng.bounded(2) == 1;
        case 2: return qint64(rng.generate64());
        case 3: return double(rng.generateDouble() * 1e6 - 5e5);
        case 4: {
            std::string s;
            const int n = int(rng.bounded(20));
            for (int i = 0; i < n; ++i) {
                // Each piece is complete UTF-8, because dump() throws on invalid UTF-8 by default.
                // The quote, backslash, newline and \x01 force it to write escapes.
                static const char* pieces[] = {"a", "\"", "\\", "\n", "\x01", "\xc3\xa9", "\xf0\x9f\x98\x80", "/", " "};
                s += pieces[rng.bounded(9)];
            }
            return s;
        }
        case 5: {
            // Starts from an explicit array so that zero rounds of the loop give [] and not null;
            // the object below does the same for {}.
            OrderedJson a = OrderedJson::array();
            for (int i = int(rng.bounded(5)); i > 0; --i) a.push_back(make(depth + 1));
            return a;
        }
        default: {
            OrderedJson o = OrderedJson::object();
            // Keys come from k0 to k7, so a repeated draw overwrites the earlier member: drawing
            // k3 twice in four rounds leaves at most three members.
            for (int i = int(rng.bounded(5)); i > 0; --i) o["k" + std::to_string(rng.bounded(8))] = make(depth + 1);
            return o;
        }
        }
    };
    for (int round = 0; round < 2000; ++round) {
        // Odd rounds are indented by two spaces and even ones are compact, so white space between
        // tokens is covered too.
        const std::string text = make(0).dump(round % 2 ? 2 : -1);
        QVERIFY2(byReader(text).accepted, text.c_str());
        QByteArray why;
        QVERIFY2(agrees(text, &why), why.constData());
    }
}

void TestJsonEventReader::stopsWhenTheHandlerStops()
{
    // key() is not virtual, so this version hides Recorder's only where the handler is used as a
    // StopAtKey. It logs nothing before it refuses.
    struct StopAtKey : Recorder {
        bool key(std::string_view) { return false; }
    } handler;
    JsonEventReader reader(std::string_view(R"({"a":1})"));
    QCOMPARE(reader.run(handler), JsonEventReader::Outcome::Stopped);
    // The number is 2^64-1, size_t(-1), which stands for a member count not known when the object
    // opens. No line for the value 1 or the closing brace may follow.
    QCOMPARE(QByteArray::fromStdString(handler.log), QByteArray("{18446744073709551615\n"));
}

void TestJsonEventReader::leftTextsGetNlohmannsVerdict_data()
{
    QTest::addColumn<QByteArray>("text");
    // Here the column holds nlohmann's verdict, not the reader's: 2^64 is accepted as a
    // floating-point number, while 1e400 is refused as out of range.
    QTest::addColumn<bool>("accepted");
    QTest::newRow("big integer") << QByteArray("[18446744073709551616]") << true;
    QTest::newRow("tiny float") << QByteArray("[1e-400]") << true;
    QTest::newRow("NUL after the value") << QByteArray("[1]\0x", 5) << true;
    QTest::newRow("float overflow") << QByteArray("[1e400]") << false;
    QTest::newRow("torn") << QByteArray("[1,") << false;
}

void TestJsonEventReader::leftTextsGetNlohmannsVerdict()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    struct Restartable : Recorder {
        int restarts = 0;
        // Drops what the first attempt logged. Without the clear, events delivered before the
        // reader gave up would stand in front of nlohmann's and the final comparison would fail.
        void restart() {
            log.clear();
            ++restarts;
        }
    } handler;
    QString error;
    const std::string s = std8(text);
    QCOMPARE(readStoredJsonEvents(s, handler, &error), accepted);
    // Exactly one restart shows that the text went through the fallback, and did so once, for
    // accepted and refused texts alike.
    QCOMPARE(handler.restarts, 1);
    QCOMPARE(error.isEmpty(), accepted);
    if (accepted) QCOMPARE(handler.log, byNlohmann(s).log);
}

QTEST_GUILESS_MAIN(TestJsonEventReader)
#include "tst_json_event_reader.moc"

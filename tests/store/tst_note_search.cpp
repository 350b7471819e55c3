// The note search: lower-casing as QString does it, the byte filter, the streaming scanner and
// the file reading agree with the plain rule (parse the file with QJsonDocument, lower-case the
// three texts, look for the query) on hand-written and generated files; the rows of a search over
// a fixture folder are those of the plain rule; unreadable files are skipped and counted.

#include "note_tree_fixture.h"

#include "store/entity.h"
#include "store/note_byte_filter.h"
#include "store/note_file_scanner.h"
#include "store/note_search.h"
#include "store/note_sort.h"
#include "store/search_text_matcher.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---- the plain rule, as the search did it before it read raw bytes ----

QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isNull() || v.isUndefined())
        return QString();
    return v.toVariant().toString();
}

// none: not a JSON object
std::optional<bool> plainFileMatch(const QByteArray &bytes, const QString &lowerQuery)
{
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject obj = doc.object();
    return textOf(obj.value(QLatin1String("content"))).toLower().contains(lowerQuery)
        || textOf(obj.value(QLatin1String("mindMapContent"))).toLower().contains(lowerQuery)
        || textOf(obj.value(QLatin1String("flowChartContent"))).toLower().contains(lowerQuery);
}

QString ucs4(char32_t cp)
{
    if (QChar::requiresSurrogates(cp)) {
        const QChar pair[2] = {QChar(QChar::highSurrogate(cp)), QChar(QChar::lowSurrogate(cp))};
        return QString(pair, 2);
    }
    return QString(QChar(char16_t(cp)));
}

QString unit(char16_t u)
{
    return QString(QChar(u));
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Pieces of text that take the unusual paths: letters whose lower-case form is elsewhere or
// longer, final sigma, surrogates alone and in pairs, escapes, controls and CJK.
const QStringList &textPieces()
{
    static const QStringList pieces{
        "a", "A", "k", "K", ucs4(0x212A), "i", "I", ucs4(0x130), ucs4(0x307), "s", ucs4(0x17F), "ß", ucs4(0x1E9E),
        "Σ", "σ", "ς", "Ί", "ί", "Å", ucs4(0x212B), "😀", ucs4(0x10400), ucs4(0x10428), unit(0xD83D), unit(0xDE00),
        "数据", "\n", "\t", "\"", "\\", "/", "q", "u", "o", "x", "1", "e", "+", "-", ".", " ", unit(0x1), unit(0),
        "é", "E\u0301"};
    return pieces;
}

QString randomText(QRandomGenerator &rng, int maxPieces)
{
    QString t;
    const int n = int(rng.bounded(maxPieces + 1));
    for (int i = 0; i < n; ++i)
        t += textPieces().at(int(rng.bounded(textPieces().size())));
    return t;
}

// A JSON string literal for `text`, written the way `style` asks: 0 raw UTF-8 with the required
// escapes, 1 every non-ASCII unit as \uXXXX, 2 with "\/" and lenient escapes, 3 with raw
// control characters where allowed.
QByteArray jsonString(const QString &text, int style, QRandomGenerator &rng)
{
    QByteArray out = "\"";
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        auto hex = [&out](char16_t v) { out += "\\u" + QByteArray::number(v, 16).rightJustified(4, '0'); };
        if (u == '"') {
            out += style == 1 && rng.bounded(2) ? QByteArray("\\u0022") : QByteArray("\\\"");
        } else if (u == '\\') {
            out += "\\\\";
        } else if (u == '/' && style == 2) {
            out += "\\/";
        } else if (u < 0x20) {
            if (style == 3 && u != 0)
                out += char(u);
            else if (u == '\n')
                out += "\\n";
            else if (u == '\t')
                out += "\\t";
            else
                hex(u);
        } else if (u >= 0x80 && (style == 1 || QChar::isSurrogate(u))) {
            if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())
                && style != 1) {
                out += QString(text.mid(i, 2)).toUtf8();
                ++i;
            } else {
                hex(u);
            }
        } else if (style == 2 && u < 0x80 && u != 'u' && u != 'b' && u != 'f' && u != 'n' && u != 'r' && u != 't'
                   && rng.bounded(4) == 0) {
            out += '\\';
            out += char(u); // the lenient reading: "\x" is x
        } else {
            out += QString(QChar(u)).toUtf8();
        }
    }
    return out + "\"";
}

QByteArray randomValue(QRandomGenerator &rng, int depth = 0)
{
    static const QList<QByteArray> numbers{"12", "-0", "1e20", "1.50", "123456789012345678901", ".5", "1.",
                                           "0", "-12.5e-3", "1E2", "01", "1e400", "-", "2e+5"};
    switch (rng.bounded(depth > 1 ? 6 : 8)) {
    case 0:
        return numbers.at(int(rng.bounded(numbers.size())));
    case 1:
        return QList<QByteArray>{"true", "false", "null"}.at(int(rng.bounded(3)));
    case 6:
        return "[" + randomValue(rng, depth + 1) + "," + jsonString("quokka", 0, rng) + "]";
    case 7:
        return "{\"content\":" + randomValue(rng, depth + 1) + "}";
    default:
        return jsonString(randomText(rng, 8), int(rng.bounded(4)), rng);
    }
}

QByteArray randomNote(QRandomGenerator &rng)
{
    static const QList<QByteArray> keys{"\"content\"", "\"mindMapContent\"", "\"flowChartContent\"", "\"title\"",
                                        "\"con\\u0074ent\"", "\"c\\ontent\"", "\"id\"", "\"paint\""};
    QByteArray out = rng.bounded(10) == 0 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    out += rng.bounded(4) == 0 ? "{ " : "{";
    const int members = int(rng.bounded(6));
    for (int m = 0; m < members; ++m) {
        if (m)
            out += rng.bounded(5) == 0 ? " , " : ",";
        out += keys.at(int(rng.bounded(keys.size())));
        out += rng.bounded(5) == 0 ? " :\n " : ":";
        out += randomValue(rng);
    }
    out += rng.bounded(6) == 0 ? "}\n" : "}";
    return out;
}

// Byte-level damage: most documents stay valid, some do not.
void mutate(QByteArray &bytes, QRandomGenerator &rng)
{
    static const QByteArray interesting("\\\"u0{}[],: \n\x80\xC3\xE2\x84\xAA\xC4\xB0kK1e-.");
    const int edits = int(rng.bounded(3));
    for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
        const qsizetype at = rng.bounded(int(bytes.size()));
        const char c = interesting.at(int(rng.bounded(int(interesting.size()))));
        switch (rng.bounded(3)) {
        case 0: bytes.insert(at, c); break;
        case 1: bytes.remove(at, 1); break;
        default: bytes[at] = c; break;
        }
    }
}

QStringList queriesFor(const QByteArray &bytes, QRandomGenerator &rng)
{
    QStringList queries{"quokka", "k", ucs4(0x130).toLower(), "σ", "\"", "\\", "\n", "1e+20", "e+", "0.5", "😀",
                        "数据", "/", "é", "true", unit(0xD83D), "t", ucs4(0x10428), "ss", "ß", "x1"};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    const QString content = textOf(doc.object().value(QLatin1String("content"))).toLower();
    for (int i = 0; i < 3 && !content.isEmpty(); ++i) {
        const qsizetype from = rng.bounded(int(content.size()));
        queries.append(content.mid(from, 1 + rng.bounded(4)));
    }
    return queries;
}

NoteFileScanner::Result scanInPieces(const QByteArray &bytes, const SearchTextMatcher &matcher, QRandomGenerator &rng)
{
    NoteFileScanner scanner(matcher);
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype n = qMin<qsizetype>(bytes.size() - at, 1 + rng.bounded(7));
        if (!scanner.feed(bytes.constData() + at, n))
            break;
        at += n;
    }
    return scanner.finish();
}

bool filterSaysMaybe(const QByteArray &bytes, const QString &query, qsizetype window)
{
    const NoteByteFilter filter(query);
    NoteByteFilter::Progress progress;
    window = qMax(window, 2 * filter.overlap() + 1);
    qsizetype at = 0;
    QByteArray buffer;
    for (;;) {
        const QByteArray next = bytes.mid(at, window - buffer.size());
        at += next.size();
        buffer += next;
        const bool atEnd = at >= bytes.size();
        if (filter.mayMatch(buffer.constData(), buffer.size(), atEnd, progress))
            return true;
        if (atEnd)
            return false;
        const qsizetype kept = qMin(filter.overlap(), buffer.size());
        NoteByteFilter::advance(progress, buffer.size(), kept);
        buffer = buffer.right(kept);
    }
}

} // namespace

class TestNoteSearch : public QObject
{
    Q_OBJECT

    NoteTreeFixture f;
    QStringList runSearch(const QString &query, bool isTag = false);
    QStringList plainSearch(const QString &query, bool isTag = false) const;

    void buildRowsFixture();

private slots:
    void cleanup()
    {
        // The rows of searchRowsAsBefore share one folder (each search also learns from the one
        // before, as when typing).
        if (f.m && QByteArray(QTest::currentTestFunction()) != "searchRowsAsBefore")
            f.tearDown();
    }
    void cleanupTestCase()
    {
        if (f.m)
            f.tearDown();
    }
    void lowerCaseAsQString();
    void matcherAgreesWithToLower();
    void handWrittenFiles_data();
    void handWrittenFiles();
    void generatedFiles();
    void bigFileInWindows();
    void unreadableFilesSkippedAndCounted();
    void longerQueryReadsOnlyWhatItMust();
    void contentIndexAgreesWithReading();
    void indexedSearchFollowsEdits();

    void noteChangedDuringSearch();
    void searchRowsAsBefore_data();
    void searchRowsAsBefore(); // last: keeps its folder from row to row
};

void TestNoteSearch::lowerCaseAsQString()
{
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (QChar::isSurrogate(cp))
            continue;
        char16_t out[3];
        const int n = SearchTextMatcher::lowerCodePoint(cp, out);
        const QString expected = ucs4(cp).toLower();
        if (QString(reinterpret_cast<const QChar *>(out), n) != expected)
            QFAIL(qPrintable(QStringLiteral("U+%1").arg(uint(cp), 4, 16, QLatin1Char('0'))));
    }
}

void TestNoteSearch::matcherAgreesWithToLower()
{
    QRandomGenerator rng(24);
    for (int round = 0; round < 4000; ++round) {
        const QString text = randomText(rng, 12);
        const QString lowered = text.toLower();
        QStringList queries{randomText(rng, 2).toLower(), randomText(rng, 3)};
        if (!lowered.isEmpty()) {
            const qsizetype from = rng.bounded(int(lowered.size()));
            queries.append(lowered.mid(from, 1 + rng.bounded(5)));
        }
        for (const QString &query : std::as_const(queries)) {
            const SearchTextMatcher matcher(query);
            const bool expected = lowered.contains(query);
            QVERIFY2(matcher.matches(text) == expected,
                     qPrintable(QStringLiteral("text %1 query %2").arg(text.toHtmlEscaped(), query.toHtmlEscaped())));
            // Unit by unit, as the scanner feeds escapes.
            SearchTextMatcher::Cursor c = matcher.start();
            for (QChar u : text)
                matcher.feedUnit(c, u.unicode());
            matcher.finish(c);
            QCOMPARE(c.found, expected);
        }
    }
}

void TestNoteSearch::handWrittenFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("query");

    const QByteArray escaped = R"({"content":"He said \"hi\"\nC:\\path\\quote","mindMapContent":""})";
    QTest::newRow("escaped quote") << escaped << "\"hi\"";
    QTest::newRow("escaped backslash") << escaped << "c:\\path";
    QTest::newRow("escaped line feed") << escaped << "\"\nc:";
    QTest::newRow("escape is not the letter") << escaped << "nc:";
    QTest::newRow("raw line feed") << QByteArray("{\"content\":\"a\nb\"}") << "a\nb";
    QTest::newRow("unicode escape") << QByteArray(R"({"content":"caf\u00E9 \u00C9T\u00c9"})") << "été";
    QTest::newRow("escaped slash") << QByteArray(R"({"content":"a\/b"})") << "a/b";
    QTest::newRow("lenient escape") << QByteArray(R"({"content":"qu\okka"})") << "quokka";
    QTest::newRow("escaped key") << QByteArray(R"({"con\u0074ent":"quokka"})") << "quokka";
    QTest::newRow("kelvin sign") << QByteArray("{\"content\":\"\xE2\x84\xAAilo\"}") << "kilo";
    QTest::newRow("dotted capital I") << QByteArray("{\"content\":\"\xC4\xB0stanbul\"}") << QString("İstanbul").toLower();
    QTest::newRow("dotted I is not i") << QByteArray("{\"content\":\"\xC4\xB0stanbul\"}") << "istanbul";
    QTest::newRow("capital sharp s") << QByteArray("{\"content\":\"STRA\xE1\xBA\x9E" "E\"}") << "straße";
    QTest::newRow("sharp s is not ss") << QByteArray("{\"content\":\"Straße\"}") << "strasse";
    QTest::newRow("greek capitals") << QByteArray("{\"content\":\"ΣΊΣΥΦΟΣ\"}") << "σίσυφοσ";
    QTest::newRow("final sigma stays") << QByteArray("{\"content\":\"σίσυφος\"}") << "σίσυφοσ";
    QTest::newRow("emoji") << QByteArray("{\"content\":\"ok 😀 done\"}") << "😀 d";
    QTest::newRow("emoji as escapes") << QByteArray(R"({"content":"ok \ud83d\ude00"})") << "😀";
    QTest::newRow("half an emoji") << QByteArray("{\"content\":\"ok 😀\"}") << unit(0xD83D);
    QTest::newRow("lone surrogate escape") << QByteArray(R"({"content":"a\ud800b"})") << "a" + unit(0xD800);
    QTest::newRow("CJK") << QByteArray("{\"content\":\"整理数据\"}") << "数据";
    QTest::newRow("number content") << QByteArray(R"({"content":100000000000000000000})") << "1e+20";
    QTest::newRow("number digits") << QByteArray(R"({"content":12345678901234567890})") << "567000";
    QTest::newRow("number with spaces") << QByteArray("{\"content\" :\n .5}") << "0.5";
    QTest::newRow("true content") << QByteArray(R"({"content":true})") << "true";
    QTest::newRow("list content") << QByteArray(R"({"content":["quokka"]})") << "quokka";
    QTest::newRow("nested content") << QByteArray(R"({"x":{"content":"quokka"}})") << "quokka";
    QTest::newRow("duplicate key, last wins") << QByteArray(R"({"content":"quokka","content":"other"})") << "quokka";
    QTest::newRow("duplicate key, last holds it") << QByteArray(R"({"content":"other","content":"quokka"})") << "quokka";
    QTest::newRow("diagram key only") << QByteArray(R"({"content":"x","flowChartContent":"{\"quokkaKey\":1}"})")
                                      << "quokkakey";
    QTest::newRow("title only") << QByteArray(R"({"title":"quokka","content":"x"})") << "quokka";
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{\"content\":\"quokka\"}") << "quokka";
    QTest::newRow("not an object") << QByteArray(R"(["quokka"])") << "quokka";
    QTest::newRow("garbage after") << QByteArray(R"({"content":"quokka"} x)") << "quokka";
    QTest::newRow("bad utf-8") << QByteArray("{\"content\":\"quokka\xFF\"}") << "quokka";
    QTest::newRow("too deep") << "{\"x\":" + QByteArray(1024, '[') + QByteArray(1024, ']') + ",\"content\":\"quokka\"}"
                              << "quokka";
    QTest::newRow("deep enough") << "{\"x\":" + QByteArray(1023, '[') + QByteArray(1023, ']') + ",\"content\":\"quokka\"}"
                                 << "quokka";
    QTest::newRow("leading zero") << QByteArray(R"({"content":"quokka","n":01})") << "quokka";
    QTest::newRow("number too big") << QByteArray(R"({"content":"quokka","n":1e400})") << "quokka";
    QTest::newRow("escaped high byte") << QByteArray("{\"content\":\"quokka\\\x80x\"}") << "quokka";
    QTest::newRow("empty file") << QByteArray() << "quokka";
    // Lower-casing a field's text after a letter with a longer lower-case form (İ) turns lone
    // high surrogates at its end into U+FFFD; without one they stay.
    QTest::newRow("lone surrogate ends the text") << QByteArray(R"({"content":"u\ud83d"})") << unit(0xD83D);
    QTest::newRow("lone surrogate after a longer form")
        << QByteArray("{\"content\":\"\xC4\xB0\\ud83d\"}") << unit(0xD83D);
    QTest::newRow("two lone surrogates after a longer form")
        << QByteArray("{\"content\":\"\xC4\xB0\\ud83d\\ud83d\"}") << unit(0xD83D);
    QTest::newRow("replaced lone surrogate after a longer form")
        << QByteArray("{\"content\":\"\xC4\xB0x\\ud83d\"}") << QString(QChar(0xFFFD));
    QTest::newRow("lenient key, last duplicate, lone surrogate at the end")
        << QByteArray("{\"mindMapContent\":\"\\t\\n\",\"c\\ontent\":null,\"flowChartContent\":false,"
                      "\"mindMapContent\" :\n \"\\+.\xC4\xB0u\\ud83d\",\"id\":{\"content\":\"e\\ude00\xC3\x85\xCF\x82\"}}")
        << unit(0xD83D);
}

void TestNoteSearch::handWrittenFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, query);
    QTemporaryDir dir;
    const QString path = dir.filePath("note.json");
    QVERIFY(writeBytes(path, bytes));
    const std::optional<bool> plain = plainFileMatch(bytes, query);
    const NoteFileMatch expected = !plain ? NoteFileMatch::Malformed : *plain ? NoteFileMatch::Match : NoteFileMatch::NoMatch;

    const NoteFileMatch whole = matchNoteFile(path, query);
    QVERIFY(whole == expected || (expected == NoteFileMatch::Malformed && whole == NoteFileMatch::NoMatch));
    // Windows smaller than the file: read piece by piece.
    NoteFileLimits small;
    small.windowBytes = 1;
    const NoteFileMatch pieces = matchNoteFile(path, query, small);
    QVERIFY(pieces == expected || (expected == NoteFileMatch::Malformed && pieces == NoteFileMatch::NoMatch));

    const SearchTextMatcher matcher(query);
    QRandomGenerator rng(7);
    const NoteFileScanner::Result scanned = scanInPieces(bytes, matcher, rng);
    QCOMPARE(int(scanned), int(!plain ? NoteFileScanner::Result::Malformed
                                      : *plain ? NoteFileScanner::Result::Match : NoteFileScanner::Result::NoMatch));
    if (plain.value_or(false))
        QVERIFY(filterSaysMaybe(bytes, query, 1));
}

void TestNoteSearch::generatedFiles()
{
    QRandomGenerator rng(2024);
    QTemporaryDir dir;
    NoteFileLimits small;
    small.windowBytes = 1;
    int matched = 0, malformed = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = randomNote(rng);
        if (rng.bounded(3) == 0)
            mutate(bytes, rng);
        // A new file each time: rewriting one file in place makes the file system flush it.
        const QString path = dir.filePath(QStringLiteral("note-%1.json").arg(round));
        QVERIFY(writeBytes(path, bytes));
        for (const QString &query : queriesFor(bytes, rng)) {
            const std::optional<bool> plain = plainFileMatch(bytes, query);
            const QByteArray context = "file " + bytes.toPercentEncoding() + " query " + query.toUtf8().toPercentEncoding();
            const SearchTextMatcher matcher(query);
            const NoteFileScanner::Result scanned = scanInPieces(bytes, matcher, rng);
            const NoteFileScanner::Result expected = !plain ? NoteFileScanner::Result::Malformed
                                                   : *plain ? NoteFileScanner::Result::Match
                                                            : NoteFileScanner::Result::NoMatch;
            QVERIFY2(scanned == expected, context.constData());
            const bool shouldMatch = plain.value_or(false);
            QVERIFY2((matchNoteFile(path, query) == NoteFileMatch::Match) == shouldMatch, context.constData());
            QVERIFY2((matchNoteFile(path, query, small) == NoteFileMatch::Match) == shouldMatch, context.constData());
            if (shouldMatch)
                QVERIFY2(filterSaysMaybe(bytes, query, 1 + rng.bounded(100)), context.constData());
            matched += shouldMatch;
            malformed += !plain;
        }
    }
    // The generator reaches both sides.
    QVERIFY(matched > 1000);
    QVERIFY(malformed > 1000);
}

void TestNoteSearch::bigFileInWindows()
{
    // A note several windows long, the query across a window boundary and near the end.
    QTemporaryDir dir;
    const QString path = dir.filePath("big.json");
    QString content;
    while (content.size() < 3 * 512 * 1024)
        content += QStringLiteral("数据 alpha \"quoted\" line\n");
    content.insert(512 * 1024 - 3, QStringLiteral("QUOKKA"));
    content += QStringLiteral("Ending");
    QJsonObject obj{{"id", "x"}, {"content", content}, {"mindMapContent", ""}, {"flowChartContent", ""}};
    const QByteArray bytes = QJsonDocument(obj).toJson(QJsonDocument::Compact);
    QVERIFY(writeBytes(path, bytes));
    QCOMPARE(matchNoteFile(path, "quokka"), NoteFileMatch::Match);
    QCOMPARE(matchNoteFile(path, "ending"), NoteFileMatch::Match);
    QCOMPARE(matchNoteFile(path, "line\n数据"), NoteFileMatch::Match);
    QCOMPARE(matchNoteFile(path, "\"quoted\" line\n数据 beta"), NoteFileMatch::NoMatch);
    QCOMPARE(matchNoteFile(path, "zebra"), NoteFileMatch::NoMatch);
    // A big file that breaks off: malformed once it has to be read through.
    QVERIFY(writeBytes(path, bytes.left(bytes.size() - 2)));
    QCOMPARE(matchNoteFile(path, "quokka"), NoteFileMatch::Malformed);
}

void TestNoteSearch::unreadableFilesSkippedAndCounted()
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString folder = dir.path();
    auto idOf = [](int i) { return QStringLiteral("%1-0000-4000-8000-000000000000").arg(i, 8, 10, QLatin1Char('0')); };
    auto pathOf = [&](int i) { return folder + QLatin1Char('/') + idOf(i) + QStringLiteral(".json"); };
    QVERIFY(writeBytes(pathOf(0), R"({"content":"a quokka"})"));
    QVERIFY(writeBytes(pathOf(1), R"({"content":"a quokka")"));          // cut short
    QVERIFY(QDir(folder).mkdir(idOf(2) + QStringLiteral(".json")));      // a folder
    QCOMPARE(::mkfifo(QFile::encodeName(pathOf(3)).constData(), 0600), 0); // would block a plain read
    QVERIFY(writeBytes(outside.filePath("x.json"), R"({"content":"a quokka"})"));
    QVERIFY(QFile::link(outside.filePath("x.json"), pathOf(4)));         // leads out of the folder
    QVERIFY(writeBytes(folder + QStringLiteral("/inside.json"), R"({"content":"a quokka"})"));
    QVERIFY(QFile::link(folder + QStringLiteral("/inside.json"), pathOf(5))); // stays inside
    // 6: missing
    QVERIFY(writeBytes(pathOf(7), R"({"content":"quokka again"})"));

    QList<SearchCandidate> candidates;
    for (int i = 0; i < 8; ++i)
        candidates.append(SearchCandidate{idOf(i), {}, QStringLiteral("t"), QString(), std::nullopt, {}, {}});
    SearchOptions options;
    options.lowerQuery = QStringLiteral("quokka");
    options.entityFolder = folder;
    options.threads = 3;
    const SearchOutcome outcome = matchCandidates(candidates, options);
    QCOMPARE(outcome.matched, (QList<bool>{true, false, false, false, false, true, false, true}));
    QCOMPARE(outcome.skippedFiles, 5);
}

void TestNoteSearch::longerQueryReadsOnlyWhatItMust()
{
    QTemporaryDir dir;
    auto idOf = [](int i) { return QStringLiteral("%1-0000-4000-8000-000000000000").arg(i, 8, 10, QLatin1Char('0')); };
    auto pathOf = [&](int i) { return dir.filePath(idOf(i) + QStringLiteral(".json")); };
    QVERIFY(writeBytes(pathOf(0), R"({"content":"a quokka"})"));
    QVERIFY(writeBytes(pathOf(1), R"({"content":"a quiet"})"));
    QVERIFY(writeBytes(pathOf(2), R"({"content":"a rabbit"})"));
    QVERIFY(writeBytes(pathOf(3), R"({"content":"a rabbit"})"));
    QList<SearchCandidate> candidates;
    for (int i = 0; i < 4; ++i)
        candidates.append(SearchCandidate{idOf(i), {}, QStringLiteral("t"), QString(), std::nullopt, {}, {}});
    SearchOptions options;
    options.entityFolder = dir.path();
    options.lowerQuery = QStringLiteral("qu");
    const SearchOutcome first = matchCandidates(candidates, options);
    QCOMPARE(first.matched, (QList<bool>{true, true, false, false}));
    QCOMPARE(first.filesRead, 4);
    QVERIFY(first.memory);
    QCOMPARE(first.memory->ruledOut.size(), 2);

    // Note 2 changes in place to hold the query, same size and modification time: only its
    // change time tells. Note 3 is rewritten as the store does it, through a new file.
    QTest::qWait(20); // file times move in steps of a few milliseconds
    {
        QFile f(pathOf(2));
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QDateTime modified = f.fileTime(QFileDevice::FileModificationTime);
        QVERIFY(f.write(R"({"content":"a quokka"})") > 0);
        QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    QTest::qWait(20);
    QVERIFY(writeBytes(pathOf(3) + QStringLiteral(".new"), R"({"content":"quokkas"})"));
    QVERIFY(QFile::remove(pathOf(3)));
    QVERIFY(QFile::rename(pathOf(3) + QStringLiteral(".new"), pathOf(3)));

    options.previous = first.memory;
    options.lowerQuery = QStringLiteral("quokka");
    const SearchOutcome second = matchCandidates(candidates, options);
    QCOMPARE(second.matched, (QList<bool>{true, false, true, true}));
    QCOMPARE(second.filesRead, 4); // 0 and 1 matched before, 2 and 3 changed

    options.previous = second.memory;
    options.lowerQuery = QStringLiteral("quokkas");
    const SearchOutcome third = matchCandidates(candidates, options);
    QCOMPARE(third.matched, (QList<bool>{false, false, false, true}));
    QCOMPARE(third.filesRead, 3); // 1 is known not to hold "quokka"

    // A search cancelled before it read anything hands on what the earlier one knew.
    std::atomic_bool cancel{true};
    options.previous = third.memory;
    options.lowerQuery = QStringLiteral("quokkas!");
    const SearchOutcome cancelled = matchCandidates(candidates, options, &cancel);
    QCOMPARE(cancelled.filesRead, 0);
    QVERIFY(cancelled.memory);
    QCOMPARE(cancelled.memory->lowerQuery, QStringLiteral("quokkas!"));
    QCOMPARE(cancelled.memory->ruledOut, third.memory->ruledOut);

    // A query that does not contain the earlier one reads everything.
    options.previous = third.memory;
    options.lowerQuery = QStringLiteral("rabbit");
    const SearchOutcome other = matchCandidates(candidates, options);
    QCOMPARE(other.matched, (QList<bool>{false, false, false, false}));
    QCOMPARE(other.filesRead, 4);
}

void TestNoteSearch::contentIndexAgreesWithReading()
{
    // Generated files, summarised; then some are edited in place, rewritten, deleted or added.
    // Whatever the index knows, the search finds what reading every file finds.
    QRandomGenerator rng(33);
    QTemporaryDir dir;
    auto idOf = [](int i) { return QStringLiteral("%1-0000-4000-8000-000000000000").arg(i, 8, 10, QLatin1Char('0')); };
    auto pathOf = [&](int i) { return dir.filePath(idOf(i) + QStringLiteral(".json")); };
    constexpr int kFiles = 300;
    QHash<int, QByteArray> files;
    auto writeNew = [&](int i) {
        QByteArray bytes = randomNote(rng);
        if (rng.bounded(4) == 0)
            mutate(bytes, rng);
        files.insert(i, bytes);
        return writeBytes(pathOf(i) + QStringLiteral(".new"), bytes) && (!QFile::exists(pathOf(i)) || QFile::remove(pathOf(i)))
            && QFile::rename(pathOf(i) + QStringLiteral(".new"), pathOf(i));
    };
    for (int i = 0; i < kFiles; ++i)
        QVERIFY(writeNew(i));
    QStringList queries{"q", "k", "t", "e", "1", "\"", "\\", "\n", "x", "é", "数", "😀", "σ", "ß", "ss", "true", "quokka", "1e+20", "数据"};
    for (int i = 0; i < 30; ++i) {
        for (const QString &q : queriesFor(files.value(int(rng.bounded(kFiles))), rng))
            if (!queries.contains(q))
                queries.append(q);
    }

    QStringList ids;
    QList<SearchCandidate> candidates;
    auto listAll = [&] {
        ids.clear();
        candidates.clear();
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            ids.append(idOf(it.key()));
        ids.append(idOf(kFiles + 50)); // listed, never written
        for (const QString &id : std::as_const(ids))
            candidates.append(SearchCandidate{id, {}, QString(), QString(), std::nullopt, {}, {}});
    };
    auto compareAll = [&](const std::shared_ptr<const NoteContentIndex> &index, const char *stage) {
        for (const QString &query : std::as_const(queries)) {
            SearchOptions options;
            options.entityFolder = dir.path();
            options.lowerQuery = query;
            options.threads = 3;
            const SearchOutcome plain = matchCandidates(candidates, options);
            options.index = index;
            const SearchOutcome indexed = matchCandidates(candidates, options);
            const QByteArray context = QByteArray(stage) + " query " + query.toUtf8().toPercentEncoding();
            QVERIFY2(indexed.matched == plain.matched, context.constData());
            QVERIFY2(indexed.skippedFiles == plain.skippedFiles, context.constData());
            for (qsizetype i = 0; i + 1 < candidates.size(); ++i) {
                const int n = candidates.at(i).id.left(8).toInt();
                QVERIFY2(plain.matched.at(i) == plainFileMatch(files.value(n), query).value_or(false), context.constData());
            }
        }
    };
    listAll();
    ContentIndexOptions indexOptions;
    indexOptions.entityFolder = dir.path();
    indexOptions.lowPriority = false;
    std::shared_ptr<const NoteContentIndex> index = refreshContentIndex(ids, nullptr, indexOptions);
    QCOMPARE(index->notes.size(), kFiles);
    compareAll(index, "fresh");

    // A one-letter ASCII query reads only the files that could not be summarised (broken files,
    // lone surrogates).
    int unusable = 0;
    for (const NoteContentSummary &summary : index->notes)
        unusable += summary.usable ? 0 : 1;
    QVERIFY(unusable > 0 && unusable < kFiles / 2);
    SearchOptions letter;
    letter.entityFolder = dir.path();
    letter.lowerQuery = QStringLiteral("t");
    letter.index = index;
    const SearchOutcome byIndex = matchCandidates(candidates, letter);
    QCOMPARE(byIndex.filesRead, unusable + 1); // and the one that is not there
    QCOMPARE(byIndex.indexMisses, 1);

    // Edits: in place (same size and time, only the change time tells), rewritten, deleted, added.
    QTest::qWait(20);
    for (int i = 0; i < kFiles; i += 7) {
        QFile f(pathOf(i));
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QDateTime modified = f.fileTime(QFileDevice::FileModificationTime);
        QByteArray bytes = files.value(i);
        for (char &c : bytes)
            c = c == 'q' ? 't' : c == 't' ? 'q' : c;
        QVERIFY(f.write(bytes) == bytes.size());
        f.close();
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
        files.insert(i, bytes);
    }
    for (int i = 3; i < kFiles; i += 11)
        QVERIFY(writeNew(i));
    for (int i = 5; i < kFiles; i += 13) {
        QVERIFY(QFile::remove(pathOf(i)));
        files.remove(i);
    }
    for (int i = kFiles; i < kFiles + 20; ++i)
        QVERIFY(writeNew(i));
    listAll();
    compareAll(index, "stale");
    const std::shared_ptr<const NoteContentIndex> refreshed = refreshContentIndex(ids, index, indexOptions);
    QCOMPARE(refreshed->notes.size(), files.size());
    compareAll(refreshed, "refreshed");
    // The summaries of unchanged files were kept.
    QCOMPARE(refreshed->notes.value(idOf(1)).stamp, index->notes.value(idOf(1)).stamp);
}

void TestNoteSearch::indexedSearchFollowsEdits()
{
    QVERIFY(f.setUp());
    const QString pad(80, QLatin1Char('.')); // keeps the text out of the summary
    auto write = [&](const QString &title, const QString &content) {
        const std::shared_ptr<Entity> e = f.m->getEntityDetailById(f.id(title));
        QVERIFY(e);
        f.tick();
        Entity::Update u;
        u.content = pad + content;
        e->update(u);
        QVERIFY(e->save());
        e->clearContent();
    };
    for (const QString &title : {QStringLiteral("Plain"), QStringLiteral("Quiet"), QStringLiteral("Other")}) {
        f.add(title);
        write(title, title == QLatin1String("Quiet") ? "a quiet river" : "a river");
    }
    f.m->switchEntityOnly(f.id("R"));
    NoteMachine &m = *f.m;
    auto indexNow = [&] {
        QSignalSpy done(&m, &NoteMachine::contentIndexUpdated);
        m.updateContentIndex();
        return done.wait(10000);
    };
    auto same = [&](const QString &query) {
        return f.titles(runSearch(query)) == f.titles(plainSearch(query));
    };
    QVERIFY(indexNow());
    QVERIFY(m.contentIndex());
    // The open note is searched in memory: its file is not read for a summary.
    QVERIFY(!m.contentIndex()->notes.contains(f.id("R")));
    QVERIFY(m.contentIndex()->notes.contains(f.id("Plain")));
    QVERIFY(same("q"));
    QCOMPARE(f.titles(runSearch("q")), QStringList{"Quiet"});
    QVERIFY(same("r"));

    // Edited, added, deleted: first with the index behind, then brought up to date.
    write("Plain", "now quite plain");
    f.add("New");
    write("New", "quick");
    m.deleteEntity(f.id("Quiet"), true);
    for (const bool refreshed : {false, true}) {
        if (refreshed)
            QVERIFY(indexNow());
        QVERIFY(same("q"));
        QCOMPARE(f.titles(runSearch("q")), (QStringList{"New", "Plain"}));
        QVERIFY(same("qu"));
        QVERIFY(same("river"));
        QVERIFY(same("e"));
    }
}

// ---- the search of the note machine ----

QStringList TestNoteSearch::runSearch(const QString &query, bool isTag)
{
    f.m->search(query, isTag);
    if (!QTest::qWaitFor([&] { return !f.m->isSearching; }, 10000))
        return {QStringLiteral("<still searching>")};
    QStringList ids;
    for (const NoteListRow &row : std::as_const(f.m->searchList))
        ids.append(row.id);
    return ids;
}

// The rows the search gave before it read raw bytes: every live note in list order, its index
// fields first, then its file (or its loaded texts), newest first.
QStringList TestNoteSearch::plainSearch(const QString &query, bool isTag) const
{
    const QString lower = query.toLower();
    QList<NoteListRow> rows;
    for (const QString &id : std::as_const(f.m->allNoteList)) {
        const std::shared_ptr<Entity> note = f.m->entityVos.value(id);
        if (!note)
            continue;
        bool match = false;
        for (const QString &tag : note->tags)
            match = match || tag.toLower() == lower;
        if (!match && !isTag) {
            match = note->title.toLower().contains(lower) || note->summary.toLower().contains(lower);
            if (!match && note->isLoaded()) {
                match = note->content->toLower().contains(lower) || note->mindMapContent.toLower().contains(lower)
                     || note->flowChartContent.toLower().contains(lower);
            } else if (!match) {
                QFile file(f.dir->path() + QStringLiteral("/kavenda/entity/") + id + QStringLiteral(".json"));
                if (file.open(QIODevice::ReadOnly))
                    match = plainFileMatch(file.readAll(), lower).value_or(false);
            }
        }
        if (match)
            rows.append({note->id, note->title, note->summary, note->isSecret, note->updateTime});
    }
    sortRowsByUpdateTime(rows);
    QStringList ids;
    for (const NoteListRow &row : std::as_const(rows))
        ids.append(row.id);
    return ids;
}

void TestNoteSearch::searchRowsAsBefore_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("isTag");
    QTest::addColumn<int>("skipped"); // files counted as unreadable; -1: not checked
    QTest::newRow("ascii") << "quokka" << false << 0;
    QTest::newRow("ascii upper case") << "QUOKKA" << false << 0;
    QTest::newRow("CJK") << "数据" << false << -1;
    QTest::newRow("Straße") << "Straße" << false << -1;
    QTest::newRow("STRASSE") << "STRASSE" << false << -1;
    QTest::newRow("İstanbul") << "İstanbul" << false << -1;
    QTest::newRow("istanbul") << "istanbul" << false << -1;
    QTest::newRow("ΣΊΣΥΦΟΣ") << "ΣΊΣΥΦΟΣ" << false << -1;
    QTest::newRow("quote") << "say \"hi\"" << false << -1;
    QTest::newRow("backslash") << "c:\\notes" << false << -1;
    QTest::newRow("line feed") << "end\nnext" << false << -1;
    QTest::newRow("emoji") << "😀🎉" << false << -1;
    QTest::newRow("diagram json only") << "quokkakey" << false << 0;
    QTest::newRow("json key of a diagram") << "\"links\"" << false << -1;
    QTest::newRow("tag") << "Travel" << true << 0;
    QTest::newRow("tag as text") << "travel" << false << -1;
    QTest::newRow("kelvin") << "kelvin" << false << -1;
    QTest::newRow("number field") << "1e+20" << false << -1;
    QTest::newRow("broken file skipped, others shown") << "unterminated" << false << 1;
    QTest::newRow("broken file found by its title") << "broken" << false << 0;
    QTest::newRow("nothing") << "zebra" << false << 0;
}

void TestNoteSearch::buildRowsFixture()
{
    if (!f.setUp()) {
        f.m.reset();
        return;
    }
    struct NoteText
    {
        QString title, content, tag, flow, mind;
    };
    const QString pad(80, QLatin1Char('.')); // keeps the query out of the summary
    const QList<NoteText> notes{
        {"Animals", pad + "A QUOKKA smiles", "", "", ""},
        {"Chinese", pad + "整理数据", "", "", ""},
        {"Street", pad + "Hauptstraße 5", "", "", ""},
        {"Capital street", pad + QStringLiteral("HAUPTSTRA\u1E9EE"), "", "", ""},
        {"Strasse", pad + "Hauptstrasse", "", "", ""},
        {"City", pad + "İstanbul", "travel", "", ""},
        {"City plain", pad + "istanbul", "", "", ""},
        {"Myth", pad + "ΣΊΣΥΦΟΣ", "", "", ""},
        {"Myth lower", pad + "σίσυφος", "", "", ""},
        {"Quotes", pad + "they say \"hi\" at c:\\notes\\x, the end\nnext line", "", "", ""},
        {"Party", pad + "fun 😀🎉", "", "", ""},
        {"Flow", pad + "plain", "", R"({"components":[{"quokkaKey":"v"}],"links":[]})", ""},
        {"Mind", pad + "plain", "", "", R"({"components":[],"links":[]})"},
        {"Loaded", pad + "quokka loaded", "", "", ""},
    };
    for (const NoteText &s : notes) {
        f.add(s.title);
        const std::shared_ptr<Entity> e = f.note(s.title);
        Entity::Update u;
        u.content = s.content;
        if (!s.tag.isEmpty())
            u.tags = QStringList{s.tag};
        u.flowChartContent = s.flow;
        u.mindMapContent = s.mind;
        e->update(u);
        QVERIFY(e->save());
    }
    // Files as another writer leaves them: escapes for non-ASCII text, "\/", a number, a sign.
    auto writeNote = [&](const QString &title, const QByteArray &contentJson) {
        f.add(title);
        const QString path = f.dir->path() + QStringLiteral("/kavenda/entity/") + f.id(title) + QStringLiteral(".json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        const qsizetype at = bytes.indexOf("\"content\":");
        QVERIFY(at >= 0);
        const qsizetype end = bytes.indexOf(",\"", at + 10);
        QVERIFY(end > at);
        bytes.replace(at, end - at, "\"content\":" + contentJson);
        QVERIFY(writeBytes(path, bytes));
    };
    writeNote("Escaped", R"("................................................................................\u0130STANBUL \u03a3\u038a\u03a3 \ud83d\ude00\ud83c\udf89 c:\\notes\/x")");
    writeNote("Kelvin", "\"................................................................................\xE2\x84\xAA" "ELVIN\"");
    writeNote("Number", "100000000000000000000");
    writeNote("Broken", "\"unterminated");
    writeNote("Second", "\"................................................................................ unterminated\"");
    // Every note but the current one is unloaded, as after loading; "Loaded" stays in memory.
    f.m->switchEntityOnly(f.id("Loaded"));
    f.m->entityVos.forEach([&](const QString &id, const std::shared_ptr<Entity> &e) {
        if (id != f.m->curEntityId)
            e->clearContent();
    });
    // The summary holds the padding only.
    QVERIFY(!f.note("Animals")->summary.contains("QUOKKA"));

}

void TestNoteSearch::searchRowsAsBefore()
{
    QFETCH(QString, query);
    QFETCH(bool, isTag);
    QFETCH(int, skipped);
    if (!f.m)
        buildRowsFixture();
    QVERIFY(f.m);
    const QStringList expected = plainSearch(query, isTag);
    QCOMPARE(f.titles(runSearch(query, isTag)), f.titles(expected));
    // The same with the note files summarised.
    {
        QSignalSpy indexed(f.m.get(), &NoteMachine::contentIndexUpdated);
        f.m->updateContentIndex();
        QVERIFY(indexed.wait(10000));
    }
    QCOMPARE(f.titles(runSearch(query, isTag)), f.titles(expected));
    if (query == QLatin1String("unterminated"))
        QCOMPARE(f.titles(expected), QStringList{"Second"});
    if (skipped >= 0)
        QCOMPARE(f.m->searchSkippedFiles(), skipped);
}

void TestNoteSearch::noteChangedDuringSearch()
{
    QVERIFY(f.setUp());
    const QString pad(80, QLatin1Char('.'));
    for (int i = 0; i < 40; ++i) {
        f.add(QStringLiteral("N%1").arg(i));
        const std::shared_ptr<Entity> e = f.note(QStringLiteral("N%1").arg(i));
        Entity::Update u;
        u.content = pad + QStringLiteral("plain text");
        e->update(u);
        QVERIFY(e->save());
    }
    f.m->switchEntityOnly(f.id("N0"));
    f.m->entityVos.forEach([&](const QString &id, const std::shared_ptr<Entity> &e) {
        if (id != f.m->curEntityId)
            e->clearContent();
    });
    NoteMachine &m = *f.m;
    QList<QStringList> shown;
    connect(&m, &NoteMachine::changed, this, [&] {
        if (!m.isSearching)
            shown.append(f.rowTitles());
    });
    m.search(QStringLiteral("quokka"));
    QVERIFY(m.isSearching);
    // Saved while the worker reads the files: the note's new text must count.
    const std::shared_ptr<Entity> changed = m.getEntityDetailById(f.id("N7"));
    f.tick();
    Entity::Update u;
    u.content = pad + QStringLiteral("now with a quokka");
    changed->update(u);
    QVERIFY(changed->save());
    QVERIFY(QTest::qWaitFor([&] { return !m.isSearching; }, 10000));
    QCOMPARE(f.rowTitles(), QStringList{"N7"});
    for (const QStringList &rows : std::as_const(shown))
        QVERIFY2(rows == QStringList{"N7"}, "rows without the changed note were shown");
}

QTEST_GUILESS_MAIN(TestNoteSearch)
#include "tst_note_search.moc"

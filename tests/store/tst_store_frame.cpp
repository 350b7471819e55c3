/*
 * Checks how JSON text and JSON files are read: what is accepted keeps its key order and number
 * forms, and what is refused gives an error and no document. Data rows feed parseStoredJson() with
 * text at and past the depth limit, torn, badly encoded or empty, and accepted documents are
 * written back and compared byte for byte. The file tests build each case in a temporary folder
 * and tell damaged, unreadable and too large apart. Output flags are preset to the opposite of the
 * expected answer, so a reader that leaves one untouched fails.
 */
#include "store/stored_json.h"

#include <QtTest>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

namespace {
// nested(3) gives "[[[]]]": the depth is the number of open brackets at the innermost point.
QByteArray nested(int depth) {
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}
} // namespace

// Keeps the ordered JSON promise every stored file relies on.
class TestStoreFrame : public QObject {
    Q_OBJECT
private slots:
    void orderedJsonKeepsKeyOrderAndNumberForms() {
        // The default nlohmann::json would sort the keys to a, m, z. The 80.0 must stay a
        // floating-point number, or it would come back as 80.
        auto doc = nlohmann::ordered_json::parse(R"({"z":1,"a":80.0,"m":"x"})");
        QCOMPARE(QString::fromStdString(doc.dump()), QStringLiteral(R"({"z":1,"a":80.0,"m":"x"})"));
    }

    // Every stored or received JSON text is read by parseStoredJson(): what it accepts must come
    // back as written, and what it refuses must be refused without a crash.
    void storedJson_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        // Both texts are built from the constant, so the rows stay on either side of the limit if
        // it changes.
        const QByteArray atLimit = nested(kStoredJsonMaxDepth);
        const QByteArray pastLimit = nested(kStoredJsonMaxDepth + 1);
        QTest::newRow("object keeps order and number forms")
            << QByteArray(R"({"z":1,"a":80.0,"m":"x","l":[true,null,-3,0.5],"o":{}})") << true;
        QTest::newRow("non-ASCII text") << QByteArray("{\"t\":\"Gr\xc3\xbc\xc3\x9f\xe4\xbd\xa0\"}") << true;
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf{\"a\":1}") << true;
        QTest::newRow("nested to the limit") << atLimit << true;
        QTest::newRow("one level past the limit") << pastLimit << false;
        QTest::newRow("arrays 50,000 deep") << nested(50000) << false;
        QTest::newRow("objects 50,000 deep")
            << QByteArray("{\"a\":").repeated(50000) + "1" + QByteArray(50000, '}') << false;
        // The deep part starts after ordinary elements, so a check of only the first characters
        // would miss it.
        QTest::newRow("deep inside a large array") << "[1,2," + nested(100000) + "]" << false;
        QTest::newRow("torn") << QByteArray(R"({"a":[1,2)") << false;
        QTest::newRow("trailing text") << QByteArray(R"({"a":1} x)") << false;
        // A lone 0xE9 starts a three-byte UTF-8 sequence, but the closing quote follows instead of
        // a continuation byte.
        QTest::newRow("invalid UTF-8 in a string") << QByteArray("{\"a\":\"caf\xe9\"}") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void storedJson() {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        QString error;
        const auto doc = parseStoredJson(std::string_view(text.constData(), size_t(text.size())), &error);
        QCOMPARE(doc.has_value(), accepted);
        // The error text is empty exactly when the text was accepted, so each refusal, even of
        // empty input, must give a reason.
        QCOMPARE(error.isEmpty(), accepted);
        if (!accepted) return;
        // Whatever is accepted can be copied and written back as it was read.
        const OrderedJson copy = *doc;
        QByteArray expected = text;
        // The three bytes of the mark are accepted on reading but not written back.
        if (expected.startsWith("\xef\xbb\xbf")) expected.remove(0, 3);
        QCOMPARE(QByteArray::fromStdString(compactBytes(copy)), expected);
    }

    // A repeated key keeps its first place and its last value, in small and in large objects.
    void storedJsonFile_data();
    void storedJsonFile();
    void storedJsonFileUpTo();
    void repeatedKeyKeepsTheLastValue() {
        // "a" comes back as 3 but still stands before "b", where it was first seen.
        const auto small = parseStoredJson(std::string_view(R"({"a":1,"b":2,"a":3})"));
        QVERIFY(small);
        QCOMPARE(QString::fromStdString(small->dump()), QStringLiteral(R"({"a":3,"b":2})"));

        QByteArray text = "{";
        QByteArray expected = "{";
        for (int i = 0; i < 100; ++i) {
            text += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
            expected += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i == 7 ? 1000 : i) + ",";
        }
        // The loop left a comma at the end, so the repeated "k7" follows it directly. In the
        // expected text that last comma becomes the closing brace, and k7 holds 1000 between k6
        // and k8.
        text += "\"k7\":1000}";
        expected.back() = '}';
        const auto large = parseStoredJson(std::string_view(text.constData(), size_t(text.size())));
        QVERIFY(large);
        QCOMPARE(QByteArray::fromStdString(large->dump()), expected);
        // Finding the last key by name shows that the repeated key didn't upset the lookup of
        // those after it.
        QCOMPARE((*large)["k99"].get<int>(), 99);
    }
};

void TestStoreFrame::storedJsonFile_data() {
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<bool>("unreadable");
    // The two flags give three outcomes: parsed, damaged (neither flag set) and unreadable. No row
    // sets both.
    QTest::newRow("small file") << QByteArray("small") << true << false;
    QTest::newRow("empty file: damaged, not unreadable") << QByteArray("empty") << false << false;
    QTest::newRow("damaged text") << QByteArray("damaged") << false << false;
    QTest::newRow("larger than read whole: streamed") << QByteArray("large") << true << false;
    QTest::newRow("missing") << QByteArray("missing") << false << true;
    QTest::newRow("a folder") << QByteArray("folder") << false << true;
    QTest::newRow("a named pipe: refused without waiting") << QByteArray("fifo") << false << true;
}

// Each way a stored file is met, read through the path every note read takes.
void TestStoreFrame::storedJsonFile() {
    QFETCH(QByteArray, kind);
    QFETCH(bool, parsed);
    QFETCH(bool, unreadable);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("n.json"));
    QByteArray text;
    if (kind == "small")
        text = R"({"id":"x","content":"caf\u00e9 ok","n":[1,2]})";
    else if (kind == "damaged")
        text = R"({"id":"x",)";
    else if (kind == "large")
        text = "{\"content\":\"" + QByteArray(int(kStoredJsonWholeFileBytes) + 100, 'a') + "\",\"id\":\"x\"}";
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "fifo") {
        // Nobody opens the writing end, so an ordinary blocking open for reading would hang the
        // test here.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind != "missing") {
        // The file closes at the end of this block, which brings the buffered bytes to disk before
        // the read.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(text), text.size());
    }
    QString error;
    bool isUnreadable = !unreadable;
    const std::optional<OrderedJson> doc = readStoredJsonFile(path, &error, &isUnreadable);
    QCOMPARE(doc.has_value(), parsed);
    QCOMPARE(isUnreadable, unreadable);
    QCOMPARE(error.isEmpty(), parsed);
    if (kind == "small") {
        // The escape is read as the character itself and written back as that character, so the
        // expected text has to swap it in.
        QCOMPARE(QString::fromStdString(doc->dump()), QString::fromUtf8(text).replace(QStringLiteral("\\u00e9"), QStringLiteral("é")));
    } else if (kind == "large") {
        QCOMPARE(doc->at("content").get_ref<const std::string&>().size(), size_t(kStoredJsonWholeFileBytes) + 100);
        QCOMPARE(doc->at("id").get<std::string>(), std::string("x"));
    }
}

// A file above the given size is left for another reader: neither damaged nor unreadable.
void TestStoreFrame::storedJsonFileUpTo() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("n.json"));
    const QByteArray text = R"({"id":"x","content":"0123456789"})";
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(text), text.size());
    // Needed before the loop: write() may only have filled the buffer, and the reader opens the
    // path anew.
    f.close();
    // The limit is inclusive: a file of exactly the given size is read, and with a limit one byte
    // lower the same file is too large.
    for (const qint64 largest : {qint64(text.size()), qint64(text.size() - 1)}) {
        bool tooLarge = largest == text.size();
        bool unreadable = true;
        QString error;
        const std::optional<OrderedJson> doc = readStoredJsonFileUpTo(path, largest, &tooLarge, &error, &unreadable);
        QCOMPARE(doc.has_value(), largest == text.size());
        QCOMPARE(tooLarge, largest < text.size());
        QVERIFY(!unreadable);
        // Being too large isn't an error, so the text stays empty in both rounds.
        QCOMPARE(error, QString());
    }
    bool tooLarge = true;
    bool unreadable = false;
    // A missing file counts as unreadable, not as too large, and the caller may pass null for the
    // error text.
    QVERIFY(!readStoredJsonFileUpTo(dir.filePath(QStringLiteral("gone.json")), 100, &tooLarge, nullptr, &unreadable));
    QVERIFY(!tooLarge);
    QVERIFY(unreadable);
}

QTEST_GUILESS_MAIN(TestStoreFrame)
#include "tst_store_frame.moc"

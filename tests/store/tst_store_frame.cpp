#include "store/stored_json.h"

#include <QtTest>

#include <nlohmann/json.hpp>

namespace {
QByteArray nested(int depth) {
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}
} // namespace

// Keeps the ordered JSON promise every stored file relies on.
class TestStoreFrame : public QObject {
    Q_OBJECT
private slots:
    void orderedJsonKeepsKeyOrderAndNumberForms() {
        auto doc = nlohmann::ordered_json::parse(R"({"z":1,"a":80.0,"m":"x"})");
        QCOMPARE(QString::fromStdString(doc.dump()), QStringLiteral(R"({"z":1,"a":80.0,"m":"x"})"));
    }

    // Every stored or received JSON text is read by parseStoredJson(): what it accepts must come
    // back as written, and what it refuses must be refused without a crash.
    void storedJson_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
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
        QTest::newRow("deep inside a large array") << "[1,2," + nested(100000) + "]" << false;
        QTest::newRow("torn") << QByteArray(R"({"a":[1,2)") << false;
        QTest::newRow("trailing text") << QByteArray(R"({"a":1} x)") << false;
        QTest::newRow("invalid UTF-8 in a string") << QByteArray("{\"a\":\"caf\xe9\"}") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void storedJson() {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        QString error;
        const auto doc = parseStoredJson(std::string_view(text.constData(), size_t(text.size())), &error);
        QCOMPARE(doc.has_value(), accepted);
        QCOMPARE(error.isEmpty(), accepted);
        if (!accepted) return;
        // Whatever is accepted can be copied and written back as it was read.
        const OrderedJson copy = *doc;
        QByteArray expected = text;
        if (expected.startsWith("\xef\xbb\xbf")) expected.remove(0, 3);
        QCOMPARE(QByteArray::fromStdString(compactBytes(copy)), expected);
    }

    // A repeated key keeps its first place and its last value, in small and in large objects.
    void repeatedKeyKeepsTheLastValue() {
        const auto small = parseStoredJson(std::string_view(R"({"a":1,"b":2,"a":3})"));
        QVERIFY(small);
        QCOMPARE(QString::fromStdString(small->dump()), QStringLiteral(R"({"a":3,"b":2})"));

        QByteArray text = "{";
        QByteArray expected = "{";
        for (int i = 0; i < 100; ++i) {
            text += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
            expected += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i == 7 ? 1000 : i) + ",";
        }
        text += "\"k7\":1000}";
        expected.back() = '}';
        const auto large = parseStoredJson(std::string_view(text.constData(), size_t(text.size())));
        QVERIFY(large);
        QCOMPARE(QByteArray::fromStdString(large->dump()), expected);
        QCOMPARE((*large)["k99"].get<int>(), 99);
    }
};

QTEST_GUILESS_MAIN(TestStoreFrame)
#include "tst_store_frame.moc"

// The AI assistant's service side: the event-stream parser over pieces of any size, what an
// event carries, the request body, and the stream against the test service (split lines,
// comments, CRLF, a dropped connection, a refused key).

#include "cloud_test_server.h"

#include "editor/ai/ai_chat.h"
#include "editor/ai/event_stream_parser.h"
#include "store/stored_json.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The stream's bytes cut into pieces of `size` bytes.
QByteArrayList cut(const QByteArray &bytes, int size)
{
    QByteArrayList pieces;
    // The last piece may be shorter, since mid() stops at the end: 5 bytes with a size of 2 give
    // pieces of 2, 2 and 1. The size has to be positive, or the loop would not advance.
    for (qsizetype at = 0; at < bytes.size(); at += size)
        pieces << bytes.mid(at, size);
    return pieces;
}

QNetworkRequest chatRequest(const CloudTestServer &server, const QByteArray &key)
{
    QNetworkRequest request(QUrl(server.siteAddress() + QLatin1String(CloudTestServer::kChatPath)));
    // The server keeps the headers it received, and streamFromTheService() compares this one with
    // the same text, so the "Bearer " prefix has to match there.
    request.setRawHeader("Authorization", "Bearer " + key);
    request.setRawHeader("Content-Type", "application/json");
    return request;
}

QByteArray chatBody(const QString &label, const QString &question)
{
    // The history is an empty array, so the question is the single message passed in.
    return QByteArray::fromStdString(compactBytes(ai::requestBody(OrderedJson::array(), question, label)));
}

} // namespace

// Qt Test runs the private slots as tests and pairs them by name: parser_data() fills the table
// and parser() then runs once for each of its rows. Renaming one slot of a pair breaks that link.
class TestAiAssistant : public QObject
{
    Q_OBJECT

private slots:
    void parser_data()
    {
        // The column types have to be the same as those named in QFETCH, which looks a column up
        // by its name and checks its type.
        QTest::addColumn<QByteArrayList>("pieces");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("one event") << QByteArrayList{"data: {\"a\":1}\n\n"} << QStringList{QStringLiteral("{\"a\":1}")};
        QTest::newRow("no space after the colon") << QByteArrayList{"data:x\n\n"} << QStringList{QStringLiteral("x")};
        // The space after the colon is a separator, but a second one belongs to the value, so two
        // spaces and x give " x".
        QTest::newRow("only one space dropped") << QByteArrayList{"data:  x\n\n"} << QStringList{QStringLiteral(" x")};
        // The cuts fall inside the field name and inside the value, so the parser has to keep an
        // incomplete line from one feed() to the next. The event comes with the last piece, whose
        // blank line ends it.
        QTest::newRow("line split across reads")
            << QByteArrayList{"da", "ta: hel", "lo\n", "\n"} << QStringList{QStringLiteral("hello")};
        QTest::newRow("CRLF") << QByteArrayList{"data: a\r\n\r\ndata: b\r\n\r\n"}
                              << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        // Both CRLF pairs after the first value are cut in the middle: the LF that opens a piece
        // completes the line end begun by the CR of the piece before.
        QTest::newRow("CRLF split between reads")
            << QByteArrayList{"data: a\r", "\n\r", "\ndata: b\r\n\r\n"} << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("bare CR") << QByteArrayList{"data: a\r\rdata: b\r\r"}
                                 << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        // A comment followed by a blank line makes no event, as no data came before it, and a
        // comment between the data and its blank line does not split the event.
        QTest::newRow("comments") << QByteArrayList{": ping\n\n: keep\ndata: x\n: between\n\n"}
                                  << QStringList{QStringLiteral("x")};
        QTest::newRow("multi-line data") << QByteArrayList{"data: one\ndata: two\n\n"}
                                         << QStringList{QStringLiteral("one\ntwo")};
        QTest::newRow("other fields ignored")
            << QByteArrayList{"event: message\nid: 7\nretry: 10\ndata: x\n\n"} << QStringList{QStringLiteral("x")};
        // A field name with no colon counts as a field with an empty value. The expected list
        // therefore holds one empty string, which is not the same as an empty list.
        QTest::newRow("empty data line") << QByteArrayList{"data\n\n"} << QStringList{QString()};
        QTest::newRow("done") << QByteArrayList{"data: [DONE]\n\n"} << QStringList{QStringLiteral("[DONE]")};
        QTest::newRow("unfinished event is held") << QByteArrayList{"data: a\n"} << QStringList{};
        // Neither an unknown field name nor bytes that are not valid UTF-8 count as data, so the
        // closing blank line has nothing to emit.
        QTest::newRow("garbage without a colon") << QByteArrayList{"garbage\n\xff\xfe\n\n"} << QStringList{};
        // The character takes three bytes, and the cut comes after the second. Decoding each piece
        // by itself would damage it, so bytes have to be joined before they become text.
        QTest::newRow("UTF-8 split inside a character")
            << QByteArrayList{"data: \xe4\xbd", "\xa0\n\n"} << QStringList{QStringLiteral("你")};
        const QByteArray stream = CloudTestServer::chatStream({QStringLiteral("r")}, {QStringLiteral("a"), QStringLiteral("b")});
        QStringList whole;
        {
            // The expected list comes from the same parser fed in one go, so the rows made from it
            // check that the cutting changes nothing. The count below guards against a list that
            // is wrong in the same way for every size.
            EventStreamParser parser;
            whole = parser.feed(stream);
        }
        QCOMPARE(whole.size(), 5); // the reasoning, two answers (one in two data lines), usage, [DONE]
        // Size 1 cuts the stream between every two neighbouring bytes, so no split point is left
        // out.
        for (int size : {1, 2, 5, 23})
            QTest::addRow("the test service's stream in pieces of %d", size) << cut(stream, size) << whole;
    }
    void parser()
    {
        QFETCH(QByteArrayList, pieces);
        QFETCH(QStringList, events);
        EventStreamParser parser;
        QStringList got;
        // One parser takes all the pieces, and the events are gathered in order. Which piece
        // released an event is not checked.
        for (const QByteArray &piece : pieces)
            got << parser.feed(piece);
        QCOMPARE(got, events);
        // finish() has to drop what is still held. In the row that ends after "data: a\n", the
        // blank line fed next would otherwise complete the event and return "a".
        parser.finish();
        QCOMPARE(parser.feed("\n"), QStringList{});
    }

    void readEvent_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("done");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("reasoning");
        QTest::addColumn<QString>("content");
        QTest::newRow("content") << R"({"choices":[{"delta":{"content":"hi"}}]})" << false << true << "" << "hi";
        QTest::newRow("reasoning") << R"({"choices":[{"delta":{"content":"","reasoning_content":"hm"}}]})" << false
                                   << true << "hm" << "";
        // An empty list of choices is a valid event without text, so the usage report near the end
        // of a stream is not taken for an error.
        QTest::newRow("no choices (usage)") << R"({"choices":[],"usage":{}})" << false << true << "" << "";
        QTest::newRow("done") << "[DONE]" << true << true << "" << "";
        QTest::newRow("done with spaces") << " [DONE]\r" << true << true << "" << "";
        // The end mark counts only when it is the whole data. Searching for it inside the data
        // would end the stream as soon as an answer mentioned it.
        QTest::newRow("content naming the end mark")
            << R"({"choices":[{"delta":{"content":"send [DONE] last"}}]})" << false << true << "" << "send [DONE] last";
        QTest::newRow("reasoning naming the end mark")
            << R"({"choices":[{"delta":{"reasoning_content":"[DONE]"}}]})" << false << true << "[DONE]" << "";
        QTest::newRow("not JSON") << "{\"choices\":" << false << false << "" << "";
        // A list of the wrong type or a missing delta makes the event invalid, while content of
        // the wrong type, as in the last row, is read as empty text and the event stays valid.
        QTest::newRow("choices not a list") << R"({"choices":3})" << false << false << "" << "";
        QTest::newRow("no delta") << R"({"choices":[{"x":1}]})" << false << false << "" << "";
        QTest::newRow("content not text") << R"({"choices":[{"delta":{"content":5}}]})" << false << true << "" << "";
    }
    void readEvent()
    {
        QFETCH(QString, data);
        const ai::StreamEvent event = ai::readEvent(data);
        QTEST(event.done, "done");
        QTEST(event.valid, "valid");
        QTEST(event.reasoning, "reasoning");
        QTEST(event.content, "content");
    }

    void requestBody()
    {
        OrderedJson earlier = OrderedJson::array();
        earlier.push_back({{"role", "user"}, {"content", "q1"}});
        earlier.push_back({{"role", "assistant"}, {"content", "a1"}});
        // The comparison is of the whole text, so the order of the keys matters as well as the
        // order of the messages: the earlier ones first, the new question last.
        QCOMPARE(QString::fromStdString(compactBytes(ai::requestBody(earlier, QStringLiteral("q2"), QStringLiteral("Qianwen-turbo")))),
                 QStringLiteral(R"({"model":"qwen-turbo","messages":[{"role":"user","content":"q1"},)"
                                R"({"role":"assistant","content":"a1"},{"role":"user","content":"q2"}],"stream":true,)"
                                R"("stream_options":{"include_usage":true},"enable_search":true,"temperature":1.2})"));
        QCOMPARE(ai::modelId(QStringLiteral("DeepSeek-V3")), QStringLiteral("deepseek-v3"));
        QCOMPARE(ai::modelId(QStringLiteral("DeepSeek-R1")), QStringLiteral("deepseek-r1"));
        QCOMPARE(ai::modelId(QStringLiteral("Qianwen-Plus")), QStringLiteral("qwen-plus"));
        // A label that is not known falls back to a default model instead of giving an empty id.
        QCOMPARE(ai::modelId(QStringLiteral("anything")), QStringLiteral("qwen-turbo"));
        // Line breaks are removed and nothing takes their place, so the lines run together.
        QCOMPARE(ai::cleanQuestion(QStringLiteral("a\nb\nc")), QStringLiteral("abc"));
        // Five characters become four asterisks: the mask does not keep the length of the text it
        // covers.
        QCOMPARE(ai::cleanQuestion(QStringLiteral("in 1989年?")), QStringLiteral("in ****?"));
    }

    void settings_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("endpoint");
        // The slash at the end of the base address must not be doubled when the path is added; the
        // next row has no slash and needs one.
        QTest::newRow("https") << "https://ai.example.com/" << true
                               << "https://ai.example.com/compatible-mode/v1/chat/completions";
        QTest::newRow("loopback http") << "http://127.0.0.1:8080" << true
                                       << "http://127.0.0.1:8080/compatible-mode/v1/chat/completions";
        QTest::newRow("plain http elsewhere") << "http://ai.example.com" << false << "";
        // An address that is not set is allowed and yet gives no endpoint, so being allowed does
        // not mean that a request can be sent.
        QTest::newRow("not set") << "" << true << "";
        QTest::newRow("other scheme") << "ftp://ai.example.com" << false << "";
    }
    void settings()
    {
        QFETCH(QString, address);
        QTEST(ai::isAllowedAddress(address), "allowed");
        ai::ServiceSettings settings;
        settings.baseAddress = address;
        settings.apiKey = QStringLiteral("k");
        QTEST(settings.endpoint().toString(), "endpoint");
    }

    // The stream of the test service, whole; with its connection cut after a few pieces it is
    // posted again and the second reply streams whole; a refused key fails without a retry.
    void streamFromTheService_data()
    {
        QTest::addColumn<int>("dropAfter");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("restarts");
        QTest::addColumn<bool>("fails");
        // A dropAfter of -1 leaves the connection uncut.
        QTest::newRow("whole") << -1 << "test-ai-key" << 1 << 0 << false;
        QTest::newRow("dropped connection") << 5 << "test-ai-key" << 2 << 1 << false;
        QTest::newRow("wrong key") << -1 << "wrong" << 1 << 0 << true;
    }
    void streamFromTheService()
    {
        QFETCH(int, dropAfter);
        QFETCH(QString, key);
        CloudTestServer server;
        QVERIFY(server.start() != 0);
        CloudTestServer::ChatReply first = CloudTestServer::chatAnswer(QStringLiteral("deepseek-r1"), QStringLiteral("q"));
        first.dropAfter = dropAfter;
        // Just this one reply is queued. In the dropped row the second request has to get an uncut
        // answer to the same question from the server itself.
        server.chatReplies << first;
        QNetworkAccessManager network;
        // The second option is the number of retries. Three is more than the single drop needs, so
        // the stream is not stopped by its limit here.
        AiChatStream stream(network, chatRequest(server, key.toUtf8()), chatBody(QStringLiteral("DeepSeek-R1"), QStringLiteral("q")),
                            AiChatStream::Options{50, 3});
        QStringList events;
        connect(&stream, &AiChatStream::eventData, this, [&](const QString &data) { events << data; });
        QSignalSpy restarted(&stream, &AiChatStream::restarted);
        QSignalSpy ended(&stream, &AiChatStream::ended);
        QSignalSpy failed(&stream, &AiChatStream::failed);
        stream.start();
        // Exactly one of the two signals may come. If both had arrived, the sum would be 2 and the
        // wait would time out.
        QTRY_VERIFY_WITH_TIMEOUT(ended.size() + failed.size() == 1, 5000);
        QTEST(int(server.requestsTo(QLatin1String(CloudTestServer::kChatPath)).size()), "requests");
        QTEST(int(restarted.size()), "restarts");
        QTEST(!failed.isEmpty(), "fails");
        if (failed.isEmpty()) {
            EventStreamParser parser;
            const QStringList whole = parser.feed(CloudTestServer::chatAnswer(QStringLiteral("deepseek-r1"), QStringLiteral("q")).stream);
            // After a restart the whole answer came once more, at the end.
            QVERIFY(events.size() >= whole.size());
            // Events received before the cut stay in the list, so only its tail is compared: with
            // 2 early events and 5 in the whole answer, mid(2) takes the last 5.
            QCOMPARE(events.mid(events.size() - whole.size()), whole);
            QCOMPARE(events.constLast(), QStringLiteral("[DONE]"));
        }
        // The request count was checked above and a mismatch leaves the test there, so the list
        // has a first entry.
        const CloudTestServer::Request sent = server.requestsTo(QLatin1String(CloudTestServer::kChatPath)).constFirst();
        QCOMPARE(sent.header("authorization"), "Bearer " + key.toUtf8());
    }

    // A transport error that does not end: the stream gives up after its retries.
    void givesUpAfterRetries()
    {
        CloudTestServer server;
        QVERIFY(server.start() != 0);
        // Three attempts are expected and four cut replies are queued, so an attempt too many
        // would be dropped as well and show up in the counts below.
        for (int i = 0; i < 4; ++i) {
            CloudTestServer::ChatReply reply = CloudTestServer::chatAnswer(QStringLiteral("deepseek-v3"), QStringLiteral("q"));
            reply.dropAfter = 1;
            server.chatReplies << reply;
        }
        QNetworkAccessManager network;
        AiChatStream stream(network, chatRequest(server, "test-ai-key"), chatBody(QStringLiteral("DeepSeek-V3"), QStringLiteral("q")),
                            AiChatStream::Options{10, 2});
        QSignalSpy failed(&stream, &AiChatStream::failed);
        QSignalSpy restarted(&stream, &AiChatStream::restarted);
        stream.start();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 5000);
        // The first post is no restart: 2 retries give 2 restarts and 3 attempts.
        QCOMPARE(restarted.size(), 2);
        QCOMPARE(stream.attempts(), 3);
    }
};

// The generated meta-object code is included below because the class with Q_OBJECT is declared in
// this source file and not in a header.
QTEST_MAIN(TestAiAssistant)
#include "tst_ai_assistant.moc"

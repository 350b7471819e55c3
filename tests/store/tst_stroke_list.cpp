// A note's whiteboard as the store holds, reads and writes it: the "paint" member is written as
// the JSON printer writes it, read in pieces cut anywhere, and a member that is not a readable
// list of texts is kept byte for byte with the strokes that could be read from it, through both
// of the note file's readers (a small file at once, a big one in parts).
#include "store/data_folder.h"
#include "store/entity.h"
#include "store/file_functions.h"
#include "store/json_string_decoder.h"
#include "store/note_machine.h"
#include "store/note_file_writer.h"
#include "store/stroke_list.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

const QString kListNoteId = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");

// The "paint" member as the store wrote it before it held strokes as a list: the list printed,
// then printed again as a string.
std::string printedPaint(const std::vector<std::string> &texts)
{
    OrderedJson list = OrderedJson::array();
    for (const std::string &text : texts)
        list.push_back(text);
    return compactBytes(OrderedJson(compactBytes(list)));
}

// A note file whose members are as the store writes them, with `paint` as the "paint" member's
// value and a text of `contentSize` characters (a big file is read in parts).
QByteArray noteFileWith(const QByteArray &paint, int contentSize)
{
    Entity note(QStringLiteral("3.5.6"), Entity::NewOptions{.id = kListNoteId});
    Entity::Update update;
    update.content = QString(contentSize, QLatin1Char('y'));
    note.update(update);
    QByteArray bytes = QByteArray::fromStdString(compactBytes(note.toJson()));
    bytes.replace("\"paint\":\"[]\"", "\"paint\":" + paint);
    return bytes;
}

// The "paint" member's value in a note file the store wrote (it is followed by "height").
QByteArray paintMember(const QByteArray &file)
{
    const qsizetype begin = file.indexOf("\"paint\":") + 8;
    const qsizetype end = file.indexOf(",\"height\":", begin);
    return file.mid(begin, end - begin);
}

// Keeps the texts it is given. Each one that finishes tells whether all of its texts came still
// escaped, as the reader that finds them in the file by their quotes hands them over (the general
// reader hands them over decoded).
class TextsBuilder final : public StrokeListBuilder
{
public:
    explicit TextsBuilder(std::vector<bool> &escapedOnly)
        : m_escapedOnly(escapedOnly)
    {
    }
    void add(std::string text) override
    {
        m_texts.push_back(std::move(text));
        m_decodedGiven = true;
    }
    void addEscaped(std::string escaped, int times) override { addEscaped({}, escaped, times); }
    void addEscaped(std::shared_ptr<const void>, std::string_view escaped, int times) override
    {
        std::string text;
        if (decodeStoredStrokeText(escaped, times, text))
            m_texts.push_back(std::move(text));
        else
            m_decodeFailed = true;
    }
    StrokeList finish() override
    {
        m_escapedOnly.push_back(!m_decodedGiven && !m_texts.empty());
        return StrokeList(std::exchange(m_texts, {}));
    }

private:
    std::vector<bool> &m_escapedOnly;
    std::vector<std::string> m_texts;
    bool m_decodedGiven = false;
};

} // namespace

class TestStrokeList : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        setDocumentsFolder(m_tmp->path());
        QVERIFY(checkDir(QStringLiteral("entity")));
    }
    void cleanup()
    {
        setDocumentsFolder({});
        m_tmp.reset();
    }

    void writtenAsThePrinterWrites_data()
    {
        QTest::addColumn<std::vector<std::string>>("texts");
        QTest::newRow("none") << std::vector<std::string>{};
        QTest::newRow("records") << std::vector<std::string>{"{\"path\":\"[\\\"1.0-2.0\\\",\\\"3.5-4.25-2.0\\\"]\",\"x\":80.0}", "{}"};
        QTest::newRow("quotes and backslashes") << std::vector<std::string>{"a\"b\\c\\\\\"d", "\\", "\""};
        QTest::newRow("control characters") << std::vector<std::string>{std::string("a\nb\tc\rd\be\ff\x01g\x1f")};
        QTest::newRow("UTF-8") << std::vector<std::string>{"中文 😀 é", "\x7f"};
        QTest::newRow("invalid UTF-8") << std::vector<std::string>{"a\xff" "b", "\xc3"};
        QTest::newRow("empty texts") << std::vector<std::string>{"", "x", ""};
    }
    void writtenAsThePrinterWrites()
    {
        QFETCH(std::vector<std::string>, texts);
        const StrokeList list(texts);
        QCOMPARE(list.storedValueText(), printedPaint(texts));
        // Read back from what was written: the same texts (invalid UTF-8 comes back replaced).
        const OrderedJson stored = OrderedJson::parse(list.storedValueText());
        const StrokeList back = readStoredStrokeList(stored.get<std::string>());
        QVERIFY(!back.isDamaged());
        QCOMPARE(back.storedValueText(), list.storedValueText());
    }

    // The reader takes its text in pieces cut anywhere: inside an escape, a surrogate pair or a
    // UTF-8 sequence.
    void piecesCutAnywhere()
    {
        const std::string stored = "[\"a\\\"b\\\\c\\n\\u00e9\\ud83d\\ude00 中\", \"\", \"x\\/y\"  , \"\\u0041\"]";
        const OrderedJson parsed = OrderedJson::parse(stored);
        const std::vector<std::string> expected = parsed.get<std::vector<std::string>>();
        for (size_t cut = 1; cut <= stored.size(); ++cut) {
            StrokeListReader reader;
            for (size_t at = 0; at < stored.size(); at += cut)
                QVERIFY(reader.feed(std::string_view(stored).substr(at, cut)));
            QVERIFY2(reader.isComplete(), qPrintable(QString::number(cut)));
            QCOMPARE(reader.finish().texts(), expected);
        }
    }

    // A text escaped twice over, as a note file holds it, decodes to the text; anything that is
    // not the whole inside of a string does not.
    void decodesEscapedTexts_data()
    {
        QTest::addColumn<QByteArray>("escaped");
        QTest::addColumn<int>("times");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("plain") << QByteArray("abc") << 2 << true << QByteArray("abc");
        QTest::newRow("quote twice") << QByteArray("\\\\\\\"") << 2 << true << QByteArray("\"");
        QTest::newRow("unicode escape") << QByteArray("\\\\u00e9") << 2 << true << QByteArray("é");
        QTest::newRow("ends in an escape") << QByteArray("a\\\\") << 2 << false << QByteArray();
        QTest::newRow("a quote of the list") << QByteArray("a\\\"b") << 2 << false << QByteArray();
        QTest::newRow("lone surrogate") << QByteArray("\\\\ud83d") << 2 << false << QByteArray();
        QTest::newRow("control character") << QByteArray("a\nb") << 1 << false << QByteArray();
        QTest::newRow("quote inside a string inside") << QByteArray("a\\\\\\\\\\\\\\\"b") << 2 << true << QByteArray("a\\\"b");
        QTest::newRow("backslashes") << QByteArray(8, '\\') << 2 << true << QByteArray(2, '\\');
        QTest::newRow("slash escaped first") << QByteArray("\\/") << 2 << true << QByteArray("/");
        QTest::newRow("slash escaped second") << QByteArray("\\\\/") << 2 << true << QByteArray("/");
        QTest::newRow("unicode escape of a backslash first") << QByteArray("\\u005cn") << 2 << true << QByteArray("\n");
        QTest::newRow("unicode escape of a backslash second") << QByteArray("\\\\u005cn") << 2 << true << QByteArray("\\n");
        QTest::newRow("newline escaped first") << QByteArray("\\n") << 2 << false << QByteArray();
    }
    void decodesEscapedTexts()
    {
        QFETCH(QByteArray, escaped);
        QFETCH(int, times);
        QFETCH(bool, ok);
        QFETCH(QByteArray, text);
        std::string out;
        QCOMPARE(decodeStoredStrokeText(escaped.toStdString(), times, out), ok);
        if (ok)
            QCOMPARE(QByteArray::fromStdString(out), text);
    }

    // A text escaped twice over decodes to what decoding it once, then the result again, gives (or
    // to nothing when either refuses): for every text of up to six of the characters that matter.
    void twiceOverDecodesAsOnceAndAgain()
    {
        const std::string letters = std::string("a\\\"/nub") + '\x01';
        std::string text;
        int checked = 0;
        const std::function<void()> each = [&] {
            std::string once;
            std::string again;
            const bool twice = decodeJsonStringInside(text, 1, once) && decodeJsonStringInside(once, 1, again);
            std::string decoded;
            QCOMPARE(decodeJsonStringInside(text, 2, decoded), twice);
            if (twice)
                QCOMPARE(decoded, again);
            ++checked;
            if (text.size() == 6)
                return;
            for (const char letter : letters) {
                text.push_back(letter);
                each();
                text.pop_back();
                if (QTest::currentTestFailed())
                    return;
            }
        };
        each();
        QVERIFY2(!QTest::currentTestFailed(), text.c_str());
        QCOMPARE(checked, 299593); // 1 + 8 + ... + 8^6
    }

    // A big file's texts are found by the backslashes before their quotes: texts that hold runs
    // of backslashes and quotes of any length read back as they were, wherever the runs fall
    // within the bytes read at a time and across the edge of a read block (every 256 KiB).
    void backslashRunsReadBack()
    {
        std::vector<std::string> specials;
        for (int k = 0; k <= 12; ++k)
            specials.push_back("a" + std::string(std::size_t(k), '\\') + "\"" + std::string(std::size_t(k), '\\'));
        specials.push_back(std::string(40, '\\'));
        specials.push_back(std::string(40, '"'));
        std::vector<bool> escapedOnly;
        setStrokeListBuilder([&escapedOnly] { return std::make_unique<TextsBuilder>(escapedOnly); });
        const auto restore = qScopeGuard([] { setStrokeListBuilder({}); });
        // The first text moves the others along by a byte each time (the list starts 2 bytes into
        // the "paint" string, which is read in blocks of 256 KiB from there).
        for (int shift = 0; shift < 48; ++shift) {
            std::vector<std::string> texts{std::string(std::size_t(1024 * 1024 - 600 + shift), 'f')};
            texts.insert(texts.end(), specials.begin(), specials.end());
            Entity note(QStringLiteral("3.5.6"), Entity::NewOptions{.id = kListNoteId});
            Entity::Update update;
            update.content = QStringLiteral("text");
            update.paint = StrokeList(texts);
            note.update(update);
            QVERIFY(note.save());
            NoteFileWriter::shared().waitForWrites();
            std::optional<Entity> read = NoteMachine::readNoteForOpening(kListNoteId);
            QVERIFY(read);
            QVERIFY2(!read->paint.isDamaged() && read->paint.texts() == texts,
                     qPrintable(QStringLiteral("moved by %1").arg(shift)));
            // Found by their quotes, not left to the general reader.
            QVERIFY2(!escapedOnly.empty() && escapedOnly.back(), qPrintable(QStringLiteral("moved by %1").arg(shift)));
        }
    }

    // A "paint" member that is not a readable list of texts: the note opens, the strokes that
    // could be read are there, and the member is written back byte for byte.
    void damagedMemberKeptAsStored_data()
    {
        QTest::addColumn<QByteArray>("paint");
        QTest::addColumn<int>("readable");
        const std::string a = "{\"paintType\":\"circle\"}";
        const std::string b = "{\"paintType\":\"square\"}";
        const QByteArray list = QByteArray::fromStdString(printedPaint({a, b}));
        QTest::newRow("a number") << QByteArray("7") << 0;
        QTest::newRow("an object") << QByteArray("{\"a\":[1,2]}") << 0;
        QTest::newRow("a list instead of a text") << QByteArray("[ \"{\\\"paintType\\\":\\\"circle\\\"}\" ,3]") << 1;
        QTest::newRow("torn list") << list.left(list.size() - 12) + "\"" << 1;
        QTest::newRow("list of other things") << QByteArray("\"[\\\"a\\\",{}]\"") << 1;
        QTest::newRow("not a list") << QByteArray("\"{\\\"a\\\":1}\"") << 0;
        QTest::newRow("something after the list") << QByteArray("\"[\\\"a\\\"] x\"") << 1;
        QTest::newRow("escapes written another way") << QByteArray("\"[\\\"\\u0061\\\", \\\"b\\\"\"") << 2;
    }
    void damagedMemberKeptAsStored()
    {
        QFETCH(QByteArray, paint);
        QFETCH(int, readable);
        // A small file is read at once, a big one in parts.
        for (const int contentSize : {10, 2 * 1024 * 1024}) {
            const QByteArray file = noteFileWith(paint, contentSize);
            QVERIFY(writeFileBytes(QStringLiteral("entity/") + kListNoteId + QStringLiteral(".json"), file));
            std::optional<Entity> note = NoteMachine::readNoteForOpening(kListNoteId);
            QVERIFY2(note, "the note is refused");
            QCOMPARE(note->content->size(), contentSize);
            QVERIFY(note->paint.isDamaged());
            QCOMPARE(int(note->paint.size()), readable);
            // Changed and written again: the member as it was.
            Entity::Update update;
            update.content = QStringLiteral("changed");
            note->update(update);
            std::string written;
            QVERIFY(note->writeJson([&written](std::string_view piece) {
                written += piece;
                return true;
            }));
            QCOMPARE(paintMember(QByteArray::fromStdString(written)), paint);
        }
    }

private:
    std::unique_ptr<QTemporaryDir> m_tmp;
};

QTEST_GUILESS_MAIN(TestStrokeList)
#include "tst_stroke_list.moc"

/*
 * Checks how a note (Entity) is created, changed, turned into JSON, saved and read back, using
 * real files in a temporary folder. A note counts as loaded while it has content: save() then
 * writes the whole record, while for an unloaded note it patches the index fields into the file
 * already there. Further tests hold the split reader, which decodes a long text straight from the
 * file, against the general JSON parser. The clock, the documents folder, the file write gate and
 * the shared NoteFileWriter outlive a single test, so tests that change them put them back.
 */
#include "store/clock.h"
#include "store/data_folder.h"
#include "store/entity.h"
#include "store/file_functions.h"
#include "store/note_file_writer.h"
#include "store/note_text_split_reader.h"
#include "store/path_guard.h"
#include "store/stored_json.h"

#include <QtTest>

namespace {
// The two times differ, so a test can tell a freshly stamped time (kNow) from one left alone
// (kCreated).
constexpr qint64 kCreated = 1700000000000;
constexpr qint64 kNow = 1700000099999;
const QString kId = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");

// Tests compare this text and not the objects, so the order of keys and the form of a number, such
// as 80.0, count as well as the values.
QString dump(const OrderedJson& j) {
    return dumpCompact(j);
}

OrderedJson parse(const char* text) {
    return OrderedJson::parse(text);
}

// JSON text written with ' for ".
QByteArray q(const char* text) {
    // Each apostrophe is replaced, so the text cannot contain a literal one.
    return QByteArray(text).replace('\'', '"');
}

// A file that cannot be opened gives a marker text, which keeps it apart from an empty file.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A loaded note with every field set to something recognisable.
Entity fullNote() {
    Entity e("3.5.6", {.id = kId, .title = "Title \"q\"", .parent = "p-1"});
    e.summary = "Sum";
    e.content = "# Hi\n\n中文 😀\n";
    e.tags = {"work", "标签"};
    e.messages = parse(R"([{"role":"user","content":"hi","t":80.0}])");
    e.mode = "PAINT";
    e.isSecret = true;
    e.isShowBg = false;
    e.height = 0;
    e.width = 0;
    e.paint = StrokeList::fromJsonList(parse("[\"{\\\"p\\\":[1,2]}\",\"{\\\"p\\\":[3]}\"]"));
    e.createTime = kCreated;
    e.updateTime = kNow;
    e.children = {"c-1", "c-2"};
    e.askParentId = "3";
    e.bgFilePath = "{FILE}/bg.pdf";
    e.flowChartContent = R"({"components":[],"links":[]})";
    e.mindMapContent = "";
    return e;
}
} // namespace

class TestEntity : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_tmp;

    // Where the store keeps the note with this id; tests use it to plant files and to look at what
    // save() wrote.
    QString noteFile(const QString& id = kId) { return getLocalPath() + "/entity/" + id + ".json"; }

private slots:
    // Runs before each test function and data row. A new folder each time means that no note file
    // carries over, and the fixed clock makes stamped times predictable.
    void init() {
        Clock::setNow(kNow);
        m_tmp = std::make_unique<QTemporaryDir>();
        setDocumentsFolder(m_tmp->path());
        // Some tests open a note file for writing themselves, and QFile does not create missing
        // folders.
        QVERIFY(checkDir("entity"));
    }
    // Puts the clock and the documents folder back to their defaults. The temporary folder itself
    // is deleted when the next init() replaces m_tmp or when the test object is destroyed.
    void cleanup() {
        Clock::reset();
        setDocumentsFolder({});
    }

    void newNoteDefaults() {
        Entity e("3.5.6");
        QVERIFY(isUuidShaped(e.id));
        QCOMPARE(e.id.at(14), QLatin1Char('4')); // version-4 UUID
        QCOMPARE(e.version, QStringLiteral("3.5.6"));
        // A new note starts loaded, with ten line feeds as its content, while its summary stays
        // empty.
        QCOMPARE(e.content, std::optional<QString>(QString(10, '\n')));
        QCOMPARE(e.summary, QString());
        QCOMPARE(e.width, 880);
        QCOMPARE(e.height, 1258);
        QCOMPARE(e.mode, QStringLiteral("TEXT"));
        QCOMPARE(e.position, QStringLiteral("0-0"));
        QCOMPARE(e.createTime, kNow);
        QCOMPARE(e.updateTime, kNow);
        QVERIFY(!e.isExpanded);

        Entity named("", {.id = kId, .title = "T", .parent = "p", .status = 1, .isSecret = true});
        QCOMPARE(named.id, kId);
        // An empty version is kept as given and not replaced by a default.
        QCOMPARE(named.version, QString());
        QCOMPARE(named.title, QStringLiteral("T"));
        QCOMPARE(named.parent, QStringLiteral("p"));
        QCOMPARE(named.status, 1);
        QVERIFY(named.isSecret);
    }

    // The summary is the start of the content without line feeds, cut to 60 UTF-16 units, with row
    // prefixes of the form [digits|digits] then removed.
    void summaryRule_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("summary");
        const QString hundred = QString(50, 'a') + QString(50, 'b');
        QTest::newRow("long line keeps 60") << hundred << QString(50, 'a') + QString(10, 'b');
        QTest::newRow("line feeds removed") << "ab\ncd\n\n"
                                            << "abcd";
        QTest::newRow("carriage return kept") << "a\r\nb"
                                              << "a\rb";
        QTest::newRow("row prefix removed") << "[1|2]Hello"
                                            << "Hello";
        QTest::newRow("prefixes anywhere") << "[1|2]a\n[10|3]b"
                                           << "ab";
        QTest::newRow("not a prefix") << "[a|2]x[1|]"
                                      << "[a|2]x[1|]";
        // The first 60 units are 55 x and [1|2]. Removing the prefix leaves 55 characters, and the
        // yyyy behind the cut is not pulled in to fill the gap.
        QTest::newRow("prefix removed after the cut") << QString(55, 'x') + "[1|2]yyyy" << QString(55, 'x');
        // The cut falls after 57 x and [12, which is no longer a complete prefix, so those three
        // characters stay.
        QTest::newRow("prefix cut by the limit") << QString(57, 'x') + "[12|3]" << QString(57, 'x') + "[12";
        // An emoji takes two units, here the 60th and 61st. Keeping one would leave a lone
        // surrogate, so the whole emoji is dropped and 59 units remain.
        QTest::newRow("emoji never halved") << QString(59, 'x') + "😀" << QString(59, 'x');
        QTest::newRow("emoji fits") << QString(58, 'x') + "😀z" << QString(58, 'x') + "😀";
        QTest::newRow("empty") << ""
                               << "";
    }
    void summaryRule() {
        QFETCH(QString, content);
        QFETCH(QString, summary);
        Entity e("3.5.6", {.id = kId});
        // When an update gives both, the summary derived from the content replaces the given one.
        e.update({.summary = "given", .content = content});
        QCOMPARE(e.summary, summary);
        QCOMPARE(e.content, std::optional<QString>(content));
    }

    // Three groups show here. Title, content, mind map and flowchart stamp updateTime when the
    // value differs; tags, children, parent, paint and status stamp it even for an equal value;
    // summary, mode, position, messages, sizes, isSecret, isShowBg and createTime leave it alone.
    void stampingRules_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("stamps");
        QTest::newRow("same title") << "title-same" << false;
        QTest::newRow("new title") << "title-new" << true;
        // Line feeds at the end do not count as a change: "abc" and "abc\n\n" are taken as the
        // same content.
        QTest::newRow("content + trailing line feeds") << "content-lf" << false;
        QTest::newRow("content changed") << "content-new" << true;
        // An unloaded note has no old content to compare with, so even the same "abc" counts as a
        // change.
        QTest::newRow("content of an unloaded note") << "content-unloaded" << true;
        QTest::newRow("summary") << "summary" << false;
        QTest::newRow("mode") << "mode" << false;
        QTest::newRow("position") << "position" << false;
        QTest::newRow("same tags") << "tags-same" << true;
        QTest::newRow("messages") << "messages" << false;
        QTest::newRow("same children") << "children-same" << true;
        QTest::newRow("same parent") << "parent-same" << true;
        QTest::newRow("askParentId") << "askParentId" << true;
        QTest::newRow("bgFilePath") << "bgFilePath" << true;
        QTest::newRow("same mind map") << "mind-same" << false;
        QTest::newRow("new mind map") << "mind-new" << true;
        QTest::newRow("same flowchart") << "flow-same" << false;
        QTest::newRow("new flowchart") << "flow-new" << true;
        QTest::newRow("same paint") << "paint-same" << true;
        QTest::newRow("height") << "height" << false;
        QTest::newRow("same status") << "status-same" << true;
        QTest::newRow("isSecret") << "isSecret" << false;
        QTest::newRow("isShowBg") << "isShowBg" << false;
        QTest::newRow("width") << "width" << false;
        QTest::newRow("createTime") << "createTime" << false;
    }
    void stampingRules() {
        QFETCH(QString, change);
        QFETCH(bool, stamps);
        // The note is built at the earlier time and updated at the later one, so updateTime shows
        // whether update() stamped it. Direct assignments to the fields do not stamp.
        Clock::setNow(kCreated);
        Entity e("3.5.6", {.id = kId, .title = "T", .parent = "p"});
        e.content = "abc";
        e.tags = {"a"};
        e.children = {"c"};
        e.mindMapContent = "m";
        e.flowChartContent = "f";
        e.paint = StrokeList(std::vector<std::string>{"s"});
        Clock::setNow(kNow);

        // The data rows carry plain strings, and this table turns such a name into the update to
        // apply.
        const QHash<QString, Entity::Update> updates{
            {"title-same", {.title = "T"}},
            {"title-new", {.title = "U"}},
            {"content-lf", {.content = "abc\n\n"}},
            {"content-new", {.content = "abd"}},
            {"content-unloaded", {.content = "abc"}},
            {"summary", {.summary = "s"}},
            {"mode", {.mode = "FLOW"}},
            {"position", {.position = "1-1"}},
            {"tags-same", {.tags = QStringList{"a"}}},
            {"messages", {.messages = parse("[]")}},
            {"children-same", {.children = QStringList{"c"}}},
            {"parent-same", {.parent = "p"}},
            {"askParentId", {.askParentId = "2"}},
            {"bgFilePath", {.bgFilePath = ""}},
            {"mind-same", {.mindMapContent = "m"}},
            {"mind-new", {.mindMapContent = "n"}},
            {"flow-same", {.flowChartContent = "f"}},
            {"flow-new", {.flowChartContent = "g"}},
            {"paint-same", {.paint = StrokeList(std::vector<std::string>{"s"})}},
            {"height", {.height = 2000}},
            {"status-same", {.status = 0}},
            {"isSecret", {.isSecret = true}},
            {"isShowBg", {.isShowBg = true}},
            {"width", {.width = 1000}},
            {"createTime", {.createTime = 5}},
        };
        // value() returns an empty Update for an unknown name. That would stamp nothing, so a
        // mistyped row expecting no stamp would pass without testing its field.
        QVERIFY(updates.contains(change));
        if (change == "content-unloaded") e.clearContent();
        e.update(updates.value(change));
        QCOMPARE(e.updateTime, stamps ? kNow : kCreated);
    }

    // The new title and tags would stamp kNow, but an explicit updateTime is taken instead. It may
    // also go back, here from 42 to 7.
    void givenUpdateTimeWins() {
        Entity e("3.5.6", {.id = kId});
        e.update({.title = "new", .tags = QStringList{"x"}, .updateTime = 42});
        QCOMPARE(e.updateTime, 42);
        e.update({.updateTime = 7});
        QCOMPARE(e.updateTime, 7);
    }

    void zeroSizesBecomeDefaults() {
        Entity e("3.5.6", {.id = kId});
        // Zero stands for "use the default" in update(), unlike a direct assignment, which keeps
        // the zero.
        e.update({.height = 0, .width = 0});
        QCOMPARE(e.height, 1258);
        QCOMPARE(e.width, 880);
    }

    void toJsonMatchesGolden() {
        Entity e = fullNote();
        // toJson() has to run before the two size checks, because it changes the width field as it
        // writes. The added line feed matches the one at the end of the golden file.
        const QString actual = dump(e.toJson()) + "\n";
        QCOMPARE(e.width, 880); // written as 880 and the field follows
        QCOMPARE(e.height, 0);  // written as 1258, the field stays 0
        const QString golden = QStringLiteral(KAVENDA_STORE_TEST_DATA "/entity_note_file.json");
        // With this variable set, the golden file is rewritten from the current output, and the
        // comparison below then reads that same text back. The file object closes at the end of
        // the block, so the text is flushed before it is read.
        if (qEnvironmentVariableIsSet("KAVENDA_UPDATE_GOLDEN")) {
            QFile out(golden);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(actual.toUtf8());
        }
        QCOMPARE(actual, QString::fromUtf8(readBytes(golden)));
    }

    // The index entry leaves out content, paint, messages, mode, position and sizes. The two times
    // are written as text, and the order of the keys is part of the expected result.
    void toSubJsonKeysAndForms() {
        Entity e = fullNote();
        QCOMPARE(dump(e.toSubJson()),
                 QStringLiteral(
                     "{\"id\":\"3f2504e0-4f89-41d3-9a0c-0305e82c3301\",\"version\":\"3.5.6\",\"status\":0,"
                     "\"title\":\"Title \\\"q\\\"\",\"summary\":\"Sum\",\"isSecret\":true,\"isShowBg\":false,"
                     R"("tags":["work","标签"],"parent":"p-1","askParentId":"3","children":["c-1","c-2"],)"
                     "\"createTime\":\"1700000000000\",\"updateTime\":\"1700000099999\"}"));
    }

    void noteFileRoundTrip() {
        Entity e = fullNote();
        const OrderedJson stored = e.toJson();
        QString error;
        auto back = Entity::fromMap("3.5.6", stored, kId, 0, &error);
        QVERIFY2(back, qPrintable(error));
        // Compared as text, so a key that moved or a number that changed its form would fail too.
        QCOMPARE(dump(back->toJson()), dump(stored));
        // The source note had height 0, but toJson() wrote the default 1258, and that is what
        // comes back.
        QCOMPARE(back->height, 1258);
        QCOMPARE(back->paint.size(), 2u);
        QVERIFY(back->isLoaded());
    }

    // An index entry has no content key, and that is what makes the note unloaded. Mode and sizes
    // are missing as well and fall back to their defaults, so the PAINT of the source note reads
    // as TEXT.
    void fromIndexEntryIsUnloaded() {
        const OrderedJson entry = fullNote().toSubJson();
        auto e = Entity::fromMap("3.5.6", entry, kId, 1);
        QVERIFY(e);
        QVERIFY(!e->isLoaded());
        // The status comes from the argument, 1, and not from the entry, which says 0.
        QCOMPARE(e->status, 1);
        QCOMPARE(e->width, 880);
        QCOMPARE(e->height, 1258);
        QCOMPARE(e->mode, QStringLiteral("TEXT"));
        QCOMPARE(e->children, (QStringList{"c-1", "c-2"}));
    }

    void strictConstruction_data() {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<bool>("readable");
        // Every row is added to the minimal readable record below.
        QTest::newRow("minimal") << QByteArray("") << true;
        // Times must be stored as text made of digits; a plain number, a sign or a letter makes
        // the record unreadable.
        QTest::newRow("createTime as number") << QByteArray(R"("createTime":1)") << false;
        QTest::newRow("createTime not digits") << QByteArray(R"("createTime":"12a")") << false;
        QTest::newRow("createTime negative") << QByteArray(R"("createTime":"-1")") << false;
        QTest::newRow("updateTime null") << QByteArray(R"("updateTime":null)") << false;
        QTest::newRow("isSecret null") << QByteArray(R"("isSecret":null)") << false;
        QTest::newRow("isShowBg as text") << QByteArray(R"("isShowBg":"true")") << false;
        // Sizes must be whole numbers, so even 880.0 is refused. Null is accepted, as the width
        // row below shows.
        QTest::newRow("width as float") << QByteArray(R"("width":880.0)") << false;
        QTest::newRow("height as text") << QByteArray(R"("height":"1258")") << false;
        QTest::newRow("width null") << QByteArray(R"("width":null)") << true;
        QTest::newRow("tags with a number") << QByteArray(R"("tags":["a",1])") << false;
        QTest::newRow("tags not a list") << QByteArray(R"("tags":"a")") << false;
        // Messages are stored as text that itself holds a JSON list. A bare list fails, and so
        // does text that parses to something else, such as an object.
        QTest::newRow("messages as a list") << QByteArray(R"("messages":[])") << false;
        QTest::newRow("messages not JSON") << QByteArray("\"messages\":\"[\"") << false;
        QTest::newRow("messages an object") << QByteArray(R"("messages":"{}")") << false;
        QTest::newRow("paint as a list (kept as stored)") << QByteArray(R"("paint":["a"])") << true;
        QTest::newRow("mode as number") << QByteArray(R"("mode":1)") << false;
        QTest::newRow("position as number") << QByteArray(R"("position":1)") << false;
        QTest::newRow("children not a list") << QByteArray(R"("children":"a")") << false;
        // Children may hold numbers, which are turned into text, while a number among the tags
        // makes the record unreadable.
        QTest::newRow("children of numbers") << QByteArray(R"("children":[1,"b"])") << true;
        QTest::newRow("title a number") << QByteArray(R"("title":5)") << true;
    }
    void strictConstruction() {
        QFETCH(QByteArray, fields);
        QFETCH(bool, readable);
        // Later keys of the same name replace earlier ones when parsed.
        const QByteArray text =
            "{\"createTime\":\"1\",\"updateTime\":\"2\",\"isSecret\":false,\"isShowBg\":false" +
            (fields.isEmpty() ? QByteArray() : "," + fields) + "}";
        QString error;
        const auto e = Entity::fromMap("", OrderedJson::parse(text.toStdString()), kId, 0, &error);
        QCOMPARE(e.has_value(), readable);
        // An error text is given exactly when no note is returned.
        QCOMPARE(error.isEmpty(), readable);
    }

    // Shows how loosely typed values become text: numbers turn into their digits, while null
    // depends on the field. A null summary reads as the word "null", but a null parent and the
    // text "null" in askParentId both read as empty.
    void storedValueForms() {
        const auto e = Entity::fromMap("",
                                       parse("{\"summary\":null,\"createTime\":\"1\",\"updateTime\":\"2\","
                                             R"("isSecret":false,"isShowBg":true,"parent":null,)"
                                             R"("askParentId":"null","bgFilePath":7,"children":[1,"b"],)"
                                             "\"content\":\"x\",\"title\":5}"),
                                       kId, 0);
        QVERIFY(e);
        QCOMPARE(e->title, QStringLiteral("5"));
        QCOMPARE(e->summary, QStringLiteral("null"));
        QCOMPARE(e->parent, QString());
        QCOMPARE(e->askParentId, QString());
        QCOMPARE(e->bgFilePath, QStringLiteral("7"));
        QCOMPARE(e->children, (QStringList{"1", "b"}));
        QCOMPARE(e->content, std::optional<QString>("x"));
        QCOMPARE(e->createTime, 1);
        QVERIFY(e->isShowBg);
        // A record that is a list and not an object gives no note.
        QVERIFY(!Entity::fromMap("", parse("[]"), kId, 0));
    }

    void saveLoadedWritesWholeRecord() {
        Entity e = fullNote();
        QString error;
        QVERIFY2(e.save(&error), qPrintable(error));
        // The expected text comes from a second fullNote(), because toJson() can change the note
        // it is called on.
        QCOMPARE(QString::fromUtf8(readBytes(noteFile())), dump(fullNote().toJson()));
    }

    void saveUnloadedPatchesIndexFields() {
        QFile f(noteFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"id\":\"x\",\"title\":\"old\",\"content\":\"body\",\"paint\":\"[\\\"s\\\"]\",\"tags\":[],"
                "\"extra\":80.0,"
                "\"updateTime\":\"1\",\"flowChartContent\":\"f\"}");
        // Closing flushes the buffered bytes; otherwise save() could read an incomplete file.
        f.close();

        Entity e = fullNote();
        e.clearContent();
        QVERIFY(!e.isLoaded());
        QString error;
        QVERIFY2(e.save(&error), qPrintable(error));
        // Keys already in the file keep their place and get new values, as title, tags and
        // updateTime do; missing index fields are appended. The stored id "x", the content, the
        // paint, the flowchart and the unknown key "extra" stay as they were, and no version is
        // added.
        QCOMPARE(
            QString::fromUtf8(readBytes(noteFile())),
            QStringLiteral(
                "{\"id\":\"x\",\"title\":\"Title \\\"q\\\"\",\"content\":\"body\",\"paint\":\"[\\\"s\\\"]\","
                R"("tags":["work","标签"],"extra":80.0,"updateTime":"1700000099999",)"
                R"("flowChartContent":"f","status":0,"summary":"Sum","isSecret":true,)"
                R"("isShowBg":false,"parent":"p-1","children":["c-1","c-2"],"askParentId":"3",)"
                "\"createTime\":\"1700000000000\"}"));
    }

    // A big file of a note that is not open is patched a chunk at a time, as it is opened: its text
    // keeps its bytes (escapes and all), the fields the save changes are written as the general way
    // writes them, and a refused write or a damaged file leaves the file as it was.
    void saveUnloadedPatchesBigFileInPlace() {
        // The file object closes when the lambda returns, so the bytes are written out before
        // save() looks at them.
        const auto write = [this](const QByteArray& bytes) {
            QFile f(noteFile());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(bytes), bytes.size());
        };
        const QByteArray head = "{\"id\":\"x\",\"title\":\"old\",\"content\":";
        const QByteArray tail = ",\"paint\":\"[\\\"s\\\"]\",\"tags\":[],\"extra\":80.0,\"updateTime\":\"1\","
                                "\"flowChartContent\":\"f\"}";
        Entity e = fullNote();
        e.clearContent();
        QString error;
        // What the general way writes for a small file of the same fields.
        write(head + "\"body\"" + tail);
        QVERIFY2(e.save(&error), qPrintable(error));
        QByteArray expected = readBytes(noteFile());

        QByteArray text = "\"";
        while (text.size() < 2 * 1024 * 1024)
            text += "caf\\u00e9 \\/ \\ud83d\\ude00 \xe4\xb8\xad \\\"q\\\" \\n\\n";
        text += '"';
        // replace() does nothing when it finds no match, so this makes sure the small result
        // really has the text to swap for the long one.
        QVERIFY(expected.contains("\"content\":\"body\""));
        expected.replace("\"content\":\"body\"", "\"content\":" + text);
        write(head + text + tail);
        QVERIFY2(e.save(&error), qPrintable(error));
        const QByteArray saved = readBytes(noteFile());
        // A difference in length is reported as two numbers; the contents are then compared as a
        // plain yes or no, without printing megabytes.
        QCOMPARE(saved.size(), expected.size());
        QVERIFY(saved == expected);

        // A write the disk refuses leaves the file whole.
        setFileWriteGate([](const QString&) { return std::optional<QString>(QStringLiteral("disk full")); });
        // Without a new title the save would produce the same bytes as the file already has, and
        // an unwanted write would go unnoticed.
        e.title = QStringLiteral("new");
        QVERIFY(!e.save(&error));
        // The gate stays in force until it is cleared, so it is taken off before the next writes.
        setFileWriteGate({});
        // A failed save stays with the shared writer for another try; dropping it keeps it out of
        // the following steps.
        NoteFileWriter::shared().discardUnsaved();
        QVERIFY(readBytes(noteFile()) == expected);

        // A damaged big file is not changed, and the save fails.
        const QByteArray torn = head + text.chopped(1);
        write(torn);
        QVERIFY(!e.save(&error));
        NoteFileWriter::shared().discardUnsaved();
        QVERIFY(readBytes(noteFile()) == torn);
    }

    // An unloaded note has no content to write, so with no file to patch save() succeeds without
    // creating one. Creating it would leave a record that lacks the note's text.
    void saveUnloadedWithoutFileWritesNothing() {
        Entity e = fullNote();
        e.clearContent();
        QVERIFY(e.save());
        QVERIFY(!QFileInfo::exists(noteFile()));
    }

    // An unloaded note's change (a move, a tag taken off, renumbering) is written into its file;
    // when that file cannot be read the change would live in memory only: a failure.
    void saveUnloadedOverUnreadableFileFails() {
        // A directory with the note's file name makes reading fail on any platform, without
        // depending on file permissions.
        QVERIFY(QDir().mkpath(noteFile())); // something that cannot be read as a file
        Entity e = fullNote();
        e.clearContent();
        QString error;
        QVERIFY(!e.save(&error));
        QVERIFY2(error.contains(QStringLiteral("cannot be read")), qPrintable(error));
        QVERIFY(QFileInfo(noteFile()).isDir());
        // Kept for another try, and the window is told.
        QVERIFY(NoteFileWriter::shared().unsavedFiles().contains(QStringLiteral("entity/") + kId + QStringLiteral(".json")));
        NoteFileWriter::shared().discardUnsaved();
    }

    // The file holds valid JSON, but a list has no keys to patch. The save fails with an error and
    // leaves the bytes as they are.
    void saveUnloadedOverNonObjectFails() {
        QFile f(noteFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[1]");
        f.close();
        Entity e = fullNote();
        e.clearContent();
        QString error;
        QVERIFY(!e.save(&error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readBytes(noteFile()), QByteArray("[1]"));
    }

    // A big note's text is decoded straight from its file: the same object and text as the
    // general reader gives, or none (left to the general reader) for anything it is not sure of.
    void splitReaderAgreesWithTheParser_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("split");
        // Traps for a reader that searches for the key: "content" also appears inside a string and
        // as a key of a nested object, and a brace sits inside a string. The top-level key alone
        // may be taken as the note's text.
        const QByteArray head = q("{'id':'x','title':'T','paint':['{\\'content\\':1}'],'m':{'content':[1,'}']},");
        const QByteArray tail = q(",'children':['a']}");
        auto note = [&](const QByteArray& content) { return head + "\"content\":" + content + tail; };
        QTest::newRow("plain") << note(q("'hello\\n\\nworld'")) << true;
        QTest::newRow("escapes") << note(q("'q\\' b\\\\ s\\/ \\b\\f\\r\\t \\u00e9\\u4e2d \\ud83d\\ude00 \\u0000'")) << true;
        // The last character is U+10FFFF, the highest code point there is; the row "above
        // U+10FFFF" holds the next value, which is refused.
        QTest::newRow("utf-8") << note("\"caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf\"") << true;
        QTest::newRow("byte-order mark") << "\xef\xbb\xbf" + note(q("'a'")) << true;
        QTest::newRow("content first") << QByteArray(q("{'content':'a','id':'x'}")) << true;
        QTest::newRow("empty text") << note(q("''")) << true;
        QTest::newRow("spaces") << QByteArray(" {\n \"content\" :\t\"a\" ,\"b\":[ ] }\n") << true;
        // Left to the general reader:
        QTest::newRow("lone low surrogate") << note(q("'a\\udc00b'")) << false;
        QTest::newRow("lone high surrogate") << note(q("'a\\ud800b'")) << false;
        QTest::newRow("high then not low") << note(q("'a\\ud800\\u0041'")) << false;
        // The length is passed because a QByteArray built from a plain C string would stop at the
        // NUL.
        QTest::newRow("raw NUL") << note(QByteArray("\"a\0b\"", 5)) << false;
        QTest::newRow("raw line feed") << note("\"a\nb\"") << false;
        QTest::newRow("overlong") << note("\"\xc0\xaf\"") << false;
        QTest::newRow("encoded surrogate") << note("\"\xed\xa0\x80\"") << false;
        QTest::newRow("above U+10FFFF") << note("\"\xf4\x90\x80\x80\"") << false;
        QTest::newRow("cut sequence") << note("\"\xe4\xb8\"") << false;
        QTest::newRow("bad escape") << note(q("'\\x41'")) << false;
        QTest::newRow("short \\u") << note(q("'\\u41'")) << false;
        QTest::newRow("not a string") << note("null") << false;
        QTest::newRow("missing") << QByteArray(q("{'id':'x'}")) << false;
        QTest::newRow("given twice") << QByteArray(q("{'content':'a','content':'b'}")) << false;
        // Once decoded, this key is "content" too. The reader declines a key written with escapes
        // and leaves it to the general parser.
        QTest::newRow("escaped key") << QByteArray(q("{'cont\\u0065nt':'a'}")) << false;
        // Chopping off the tail ends the file in the middle of the string, right after hello.
        QTest::newRow("torn") << note(q("'hello")).chopped(tail.size()) << false;
        QTest::newRow("trailing junk") << note(q("'a'")) + "x" << false;
        // The text itself is fine, but the rest of the object is broken, so the whole file is
        // declined and no part of it is returned.
        QTest::newRow("damaged rest") << QByteArray(q("{'content':'a','b':[1,}]")) << false;
        QTest::newRow("array") << QByteArray(q("['content','a']")) << false;
    }
    void splitReaderAgreesWithTheParser() {
        QFETCH(QByteArray, file);
        QFETCH(bool, split);
        const QString path = m_tmp->filePath("note.json");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        const std::optional<SplitNoteJson> read = readNoteJsonSplit(path);
        QCOMPARE(read.has_value(), split);
        if (!split)
            return;
        std::optional<OrderedJson> whole = parseStoredJson<OrderedJson>(std::string_view(file.constData(), size_t(file.size())));
        QVERIFY(whole);
        // The general parser gives the reference: its decoded content must equal the split text.
        // Its content is then emptied, because the rest returned by the split reader keeps the key
        // in its place with an empty string.
        QCOMPARE(read->content, QString::fromStdString((*whole)["content"].get<std::string>()));
        (*whole)["content"] = "";
        QCOMPARE(dump(read->rest), dump(*whole));
    }

    // Across the reader's chunks: escapes and multi-byte characters cut by a chunk's end, and a
    // note file read through the store.
    void splitReaderAcrossChunks() {
        QByteArray text;
        // One round of these pieces is 31 bytes. Unless a chunk's size is a multiple of 31,
        // successive chunk ends fall at shifting places in the round, and so inside different
        // escapes and characters.
        const QByteArray pieces[] = {"ab", "\\n", "\xc3\xa9", "\xe4\xb8\xad", "\xf0\x9f\x98\x80", "\\ud83d\\ude00", "\\u4e2d"};
        for (int i = 0; text.size() < 3 * 1024 * 1024 + 100; ++i)
            text += pieces[i % std::size(pieces)];
        Entity e = fullNote();
        QVERIFY(e.save());
        QFile f(noteFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray file = f.readAll();
        f.close();
        // The messages field also contains a content key, but it is stored as text with a
        // backslash before its quotes, so this marker matches the note's own content.
        const QByteArray marker = "\"content\":\"";
        const qsizetype at = file.indexOf(marker) + marker.size();
        // The content of fullNote() contains no quote, so the first quote followed by a comma is
        // the end of its string.
        const qsizetype end = file.indexOf("\",", at);
        file.replace(at, end - at, text);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(file);
        f.close();
        const std::optional<SplitNoteJson> read = readNoteJsonSplit(noteFile());
        QVERIFY(read);
        const std::optional<OrderedJson> whole = parseStoredJson<OrderedJson>(std::string_view(file.constData(), size_t(file.size())));
        QVERIFY(whole);
        QVERIFY(read->content == QString::fromStdString((*whole)["content"].get<std::string>()));
        // One round of 31 bytes decodes to 10 UTF-16 units, so memory reserved by the byte count
        // would be about three times too big. The text may keep at most a quarter of its size,
        // plus 16 units, as spare room.
        QVERIFY(read->content.capacity() <= read->content.size() + read->content.size() / 4 + 16);
    }

    // A big note's text let go is the memory the next big note's text is read into, only when
    // nothing else holds it and it has the room: whatever else holds it keeps its text, and the
    // note read is whole either way.
    void splitReaderReadsIntoAKeptText_data() {
        QTest::addColumn<double>("room"); // the kept text's size, to the file's string's bytes
        QTest::addColumn<bool>("heldElsewhere");
        QTest::addColumn<bool>("reused");
        QTest::newRow("kept, the same room") << 1.0 << false << true;
        QTest::newRow("held elsewhere") << 1.0 << true << false;
        // The stored string has 700000 bytes and decodes to 600000 units. A kept text of about
        // 693000 units would hold the result, yet it is refused: the room needed is measured by
        // the bytes in the file.
        QTest::newRow("too small") << 0.99 << false << false;
        // 875000 units would be enough, but reusing them would tie up far more memory than the
        // text needs.
        QTest::newRow("far too big") << 1.25 << false << false;
    }
    void splitReaderReadsIntoAKeptText() {
        QFETCH(double, room);
        QFETCH(bool, heldElsewhere);
        QFETCH(bool, reused);
        const QByteArray stored = QByteArray("ab\\ncd ").repeated(100000);
        const QString path = m_tmp->filePath("note.json");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(q("{'id':'x','content':'") + stored + q("','t':1}"));
        f.close();
        QString kept(qsizetype(double(stored.size()) * room), QLatin1Char('z'));
        // Copying a QString shares its buffer until one side changes, so this second holder is
        // what makes the memory unfit for reuse.
        const QString holder = heldElsewhere ? kept : QString();
        // constData() does not detach, so this is the address of the shared buffer. It serves for
        // comparison and is not read through.
        const QChar* memory = kept.constData();
        keepTextForNextRead(kept);
        // The text is handed over and not copied: the caller's string is left empty, so it no
        // longer holds on to the buffer.
        QVERIFY(kept.isEmpty());
        const std::optional<SplitNoteJson> read = readNoteJsonSplit(path);
        QVERIFY(read);
        QCOMPARE(read->content, QStringLiteral("ab\ncd ").repeated(100000));
        QCOMPARE(dump(read->rest), dump(parse(R"({"id":"x","content":"","t":1})")));
        QCOMPARE(read->content.constData() == memory, reused);
        // Had the reader written into the shared memory, the z characters of the other holder
        // would have been overwritten.
        if (heldElsewhere)
            QCOMPARE(holder, QString(holder.size(), QLatin1Char('z')));
    }

    // An id becomes part of a file name, so anything not shaped like a UUID must be refused before
    // a path is built.
    void idsThatAreNotUuidsNeverBecomePaths_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("traversal") << "../../base_data";
        QTest::newRow("slash") << "a/b";
        QTest::newRow("empty") << "";
        // The id starts with a valid UUID, so checking just the beginning would let the rest
        // through.
        QTest::newRow("uuid plus suffix") << kId + "/../x";
    }
    void idsThatAreNotUuidsNeverBecomePaths() {
        QFETCH(QString, id);
        Entity e("3.5.6");
        // The id is overwritten after construction, so the check has to happen in save(), remove()
        // and fileNameFor() themselves.
        e.id = id;
        QString error;
        QVERIFY(!e.save(&error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!e.remove());
        QVERIFY(!Entity::fileNameFor(id));
        QVERIFY(readDirList("entity").isEmpty());
        // A refused remove() must not have deleted anything outside the note folder either, such
        // as this file.
        QVERIFY(QFileInfo::exists(locatorFile()));
    }

    void removeDeletesNoteFile() {
        Entity e = fullNote();
        QVERIFY(e.save());
        QVERIFY(QFileInfo::exists(noteFile()));
        QVERIFY(e.remove());
        QVERIFY(!QFileInfo::exists(noteFile()));
        QVERIFY(e.remove()); // missing file is no error
    }

    // Unloading drops the content, strokes, flowchart and mind map but keeps the title, tags and
    // messages, so the note can still be listed.
    void clearContentUnloads() {
        Entity e = fullNote();
        e.clearContent();
        QVERIFY(!e.content);
        QVERIFY(e.paint.empty());
        QCOMPARE(e.flowChartContent, QString());
        QCOMPARE(e.mindMapContent, QString());
        QCOMPARE(e.title, QStringLiteral("Title \"q\""));
        QCOMPARE(e.messages.size(), 1u);
        QCOMPARE(e.tags.size(), 2);
        // An unloaded note writes null for its content, not an empty string, which keeps it apart
        // from a loaded note without text.
        QCOMPARE(dump(e.toJson()["content"]), QStringLiteral("null"));
    }
};

QTEST_GUILESS_MAIN(TestEntity)
#include "tst_entity.moc"

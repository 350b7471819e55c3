/*
 * Checks three ways of reading an index against each other: a plain field-by-field read of the
 * parsed document, which serves as the reference, the event-based readStoredIndex() and
 * readStoredIndexDirectly(). The results are turned into text by describe(), so entries, lists,
 * scalars and complaints are compared together, order included. The event read must match the
 * reference on damaged texts too, while the direct read may decline a text but must agree where it
 * accepts one. Hand-written rows cover the edge cases, large generated indexes cover reading in
 * parts, and seeded random edits cover what the rows do not.
 */
#include "store/entity.h"
#include "store/json_util.h"
#include "store/stored_index.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cstdio>
#include <functional>

#include <algorithm>
#include <string>
#include <vector>

// readStoredIndex() reads the index from parser events; it must give exactly what reading the
// parsed document field by field gives. The reference below is that document-based read.

namespace {

// The leading "some" keeps a present but empty list apart from an absent one: the first joins to
// "some", the second to "none".
QStringList listOrNone(const std::optional<QStringList>& list) {
    return list ? QStringList{QStringLiteral("some")} + *list : QStringList{QStringLiteral("none")};
}

// Strings are quoted so that a stored text none prints as 'none' and cannot be taken for an absent
// value. Booleans go through qint64 and print as 0 or 1. The branch has to be `if constexpr`,
// since the cast to qint64 would not compile for QString.
template <class T> QString optionalText(const std::optional<T>& value) {
    if (!value) return QStringLiteral("none");
    if constexpr (std::is_same_v<T, QString>)
        return QStringLiteral("'%1'").arg(*value);
    else
        return QString::number(qint64(*value));
}

// Everything a read found, as text, so that two reads compare with one QCOMPARE.
QString describe(StoredIndex& index) {
    QStringList lines;
    for (StoredIndex::Entry& e : index.entries) {
        lines << QStringLiteral("entry key=%1 id=%2 noteId=%3 status=%4 version=%5 json=%6")
                     .arg(e.key, e.id, e.note->id)
                     .arg(e.note->status)
                     .arg(e.note->version, fromStd(compactBytes(e.note->toJson())));
    }
    // The lists are held by pointer so that one loop can label them; a difference in a test
    // failure then shows which list it belongs to.
    const std::pair<const char*, const std::optional<QStringList>*> lists[] = {
        {"foldList", &index.foldList},       {"recycleList", &index.recycleList}, {"favList", &index.favList},
        {"allNoteList", &index.allNoteList}, {"deletedList", &index.deletedList}, {"tagList", &index.tagList}};
    for (const auto& [name, list] : lists)
        lines << QLatin1String(name) + QLatin1Char('=') + listOrNone(*list).join(QLatin1Char('|'));
    // These values carry no names, so a value is recognised by its position alone. Both sides of a
    // comparison pass through here, which keeps the positions in step.
    lines << optionalText(index.curEntity) << optionalText(index.md5key) << optionalText(index.aiType)
          << optionalText(index.codeLanguage) << optionalText(index.isFirstLaunch)
          << optionalText(index.isFileAsked) << optionalText(index.showMenu) << optionalText(index.showFather)
          << optionalText(index.toolMenu) << optionalText(index.sortRule) << optionalText(index.lastUpdateTime)
          << optionalText(index.bar);
    // Complaints are part of the result: two reads that find the same notes but complain in a
    // different order or wording do not compare equal.
    for (const QString& s : std::as_const(index.skipped)) lines << QStringLiteral("skipped: ") + s;
    return lines.join(QLatin1Char('\n'));
}

// ---- the reference: the index read from its document ----

std::optional<qint64> statusOf(const OrderedJson& obj) {
    // A missing status is treated as the text null, which is not a number, so it ends in nullopt
    // just like unreadable text. Trimming lets " 0 " count as 0, and the conversion is in base
    // ten, so "0x1" is refused. Whether the number is a usable status is left to the caller.
    const auto it = obj.find("status");
    const QString text = it == obj.end() ? QStringLiteral("null") : textForm(*it);
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// Absent and null both give an empty text, so the caller's isEmpty() check on an id handles the
// two alike. Other types are passed through textForm() rather than refused.
QString textOrEmpty(const OrderedJson& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return QString();
    return textForm(*it);
}

// Collects the reference result in `out`. The helpers write to it directly: a value of the wrong
// type leaves its optional unset and adds a complaint, and reading goes on with the next field.
struct Reference {
    StoredIndex out;

    void wrongType(const char* key, const char* expected) {
        out.skipped << QStringLiteral("\"%1\" is not %2; its default is used")
                           .arg(QLatin1String(key), QLatin1String(expected));
    }

    // Fields are looked up in this fixed order, not in the order of the text, and that sets the
    // order of the complaints. With a bad toolMenu written before a bad foldList, the foldList
    // complaint still comes first. Reordering these calls would change the expected text of rows
    // with several wrong types.
    void read(const OrderedJson& obj) {
        const auto vos = obj.find("entityVos");
        // A null entityVos falls in this branch and is complained about, unlike a null list, which
        // is passed over in silence.
        if (vos != obj.end() && !vos->is_object())
            wrongType("entityVos", "an object");
        else if (vos != obj.end())
            readEntries(*vos);
        list(obj, "foldList", out.foldList);
        list(obj, "recycleList", out.recycleList);
        list(obj, "favList", out.favList);
        list(obj, "allNoteList", out.allNoteList);
        list(obj, "deletedList", out.deletedList);
        list(obj, "tagList", out.tagList);
        string(obj, "curEntity", out.curEntity);
        string(obj, "md5key", out.md5key);
        string(obj, "aiType", out.aiType);
        string(obj, "codeLanguage", out.codeLanguage);
        boolean(obj, "isFirstLaunch", out.isFirstLaunch);
        boolean(obj, "isFileAsked", out.isFileAsked);
        integer(obj, "sortRule", out.sortRule);
        integer(obj, "lastUpdateTime", out.lastUpdateTime);
        integer(obj, "bar", out.bar);
        boolean(obj, "showMenu", out.showMenu);
        boolean(obj, "showFather", out.showFather);
        boolean(obj, "toolMenu", out.toolMenu);
    }

    // Goes through the notes in document order. The order of the checks decides what is reported:
    // a note that is no object or has no readable status gets a complaint, even if its id is empty
    // too, whereas an empty id or a status other than 0 and 1 drops the note silently.
    void readEntries(const OrderedJson& vos) {
        for (auto it = vos.begin(); it != vos.end(); ++it) {
            const QString key = fromStd(it.key());
            if (!it.value().is_object()) {
                out.skipped << QStringLiteral("entry %1 is not an object; skipped").arg(key);
                continue;
            }
            const OrderedJson& entry = it.value();
            const QString id = textOrEmpty(entry, "id");
            const std::optional<qint64> status = statusOf(entry);
            if (!status) {
                out.skipped << QStringLiteral("entry %1 has no readable status; skipped").arg(key);
                continue;
            }
            // For instance, status 2 is readable but not accepted, so the note vanishes without a
            // complaint, while status "z" has already been reported above.
            if (id.isEmpty() || (*status != 0 && *status != 1)) continue;
            QString why;
            // A note that cannot be built is skipped with the reason from `why`; the notes after
            // it are still read.
            std::optional<Entity> e = Entity::fromMap(textOrEmpty(entry, "version"), entry, id, *status, &why);
            if (!e) {
                out.skipped << QStringLiteral("entry %1: %2; skipped").arg(key, why);
                continue;
            }
            // Key and id are stored separately because they may differ: the key "i3" can hold a
            // note whose id is "other".
            out.entries.push_back({key, id, std::make_shared<Entity>(std::move(*e))});
        }
    }
    // A null list counts as absent and raises no complaint. Null elements are dropped and the rest
    // are taken as text, so [null] gives a present, empty list rather than none.
    void list(const OrderedJson& obj, const char* key, std::optional<QStringList>& target) {
        const auto it = obj.find(key);
        if (it == obj.end() || it->is_null()) return;
        if (!it->is_array()) return wrongType(key, "an array");
        QStringList values;
        for (const OrderedJson& v : *it) {
            if (!v.is_null()) values.append(textForm(v));
        }
        // Assigned after the loop, even when no element was kept, so that an empty array stays
        // distinct from a missing one.
        target = std::move(values);
    }
    // Null is a wrong type here and is complained about; just a missing key is passed over
    // quietly. The same holds for boolean() and integer().
    void string(const OrderedJson& obj, const char* key, std::optional<QString>& target) {
        const auto it = obj.find(key);
        if (it == obj.end()) return;
        if (!it->is_string()) return wrongType(key, "a string");
        target = fromStd(it->get<std::string>());
    }
    // There is no conversion from other types: "true" and 0 are both refused.
    void boolean(const OrderedJson& obj, const char* key, std::optional<bool>& target) {
        const auto it = obj.find(key);
        if (it == obj.end()) return;
        if (!it->is_boolean()) return wrongType(key, "a boolean");
        target = it->get<bool>();
    }
    void integer(const OrderedJson& obj, const char* key, std::optional<qint64>& target) {
        const auto it = obj.find(key);
        if (it == obj.end()) return;
        // nlohmann counts integers stored as unsigned here as well, so 18446744073709551615 passes
        // and wraps to -1 on conversion to qint64. A value such as 1.0 is a floating-point number
        // and is refused, even though it is whole.
        if (!it->is_number_integer()) return wrongType(key, "an integer");
        target = it->get<qint64>();
    }
};

// The reference read: "damaged" when nlohmann refuses the text or it is not an object.
QString byDocument(const std::string& text) {
    // nlohmann's own DOM parser: a repeated key keeps its first place and its last value.
    const OrderedJson doc = OrderedJson::parse(text, nullptr, false);
    // The last argument of parse() turns exceptions off, so a text it refuses comes back as a
    // discarded value instead of throwing.
    if (doc.is_discarded()) return QStringLiteral("damaged");
    if (!doc.is_object()) return QStringLiteral("damaged: not a JSON object");
    Reference r;
    r.read(doc);
    return describe(r.out);
}

// One failure reason is told apart by its exact wording, which must stay the same as in
// readStoredIndex(). Any other reason becomes plain "damaged", so the wording of parser errors is
// not compared.
QString byEvents(const std::string& text) {
    QString why;
    std::optional<StoredIndex> index = readStoredIndex(text, &why);
    if (!index) return why == QLatin1String("not a JSON object") ? QStringLiteral("damaged: not a JSON object")
                                                                  : QStringLiteral("damaged");
    return describe(*index);
}

// The direct read: its result, or "not taken" when it leaves the text to the events. `parts`: the
// notes read in that many parts at once (0: as the text's size calls for).
QString byDirectRead(const std::string& text, int parts = 0) {
    // An empty result means that the text was declined, not that it is damaged, hence the separate
    // word "not taken" that callers test for.
    std::optional<StoredIndex> index = readStoredIndexDirectly(text, parts);
    return index ? describe(*index) : QStringLiteral("not taken");
}

const char* const kId1 = "00000001-0000-4000-8000-000000000000";

// `fields` is raw JSON placed after the complete set of fields, so it must begin with a comma.
// Passing ,"status":1 leaves "status" in the note twice, first 0 and then 1, and the last value
// counts. The id is inserted unescaped into both key and value, so a caller escapes it first. To
// have each field just once, use plainEntry().
std::string entry(const std::string& id, const std::string& fields = {}) {
    return "\"" + id + R"(":{"id":")" + id +
           R"(","status":0,"title":"T","summary":"S","createTime":"1","updateTime":"2","width":880,)"
           R"("height":1258,"isSecret":false,"isShowBg":false,"parent":null,"tags":["a"],"mode":"TEXT",)"
           R"("position":"0-0","paint":"[]","messages":"[]","children":[],"version":"3.5.6")" +
           fields + "}";
}

// An entry of every field once, `changes` replacing the values of the fields they name (an empty
// value leaves the field out).
std::string plainEntry(const std::string& id, const std::vector<std::pair<std::string, std::string>>& changes = {}) {
    std::vector<std::pair<std::string, std::string>> fields = {
        {"id", "\"" + id + "\""}, {"status", "0"}, {"title", "\"T\""}, {"summary", "\"S\""},
        {"createTime", "\"1\""}, {"updateTime", "\"2\""}, {"width", "880"}, {"height", "1258"},
        {"isSecret", "false"}, {"isShowBg", "false"}, {"parent", "null"}, {"tags", "[\"a\"]"},
        {"mode", "\"TEXT\""}, {"position", "\"0-0\""}, {"paint", "\"[]\""}, {"messages", "\"[]\""},
        {"children", "[]"}, {"version", "\"3.5.6\""}};
    // Values are raw JSON, so a string brings its own quotes. A name not in the default set is
    // added at the end, which is how rows introduce fields such as "extra".
    for (const auto& change : changes) {
        const std::string& name = change.first;
        auto it = std::find_if(fields.begin(), fields.end(), [&name](const auto& f) { return f.first == name; });
        if (it == fields.end())
            fields.push_back(change);
        else
            it->second = change.second;
    }
    std::string text = "\"" + id + "\":{";
    bool first = true;
    for (const auto& [name, value] : fields) {
        // Commas depend on `first` and not on the position, since the leading field can itself be
        // left out: with {"id", ""} the object opens with "status" and has no stray comma.
        if (value.empty()) continue;
        text += (first ? "\"" : ",\"") + name + "\":" + value;
        first = false;
    }
    return text + "}";
}

// Holds two notes, the second with its status repeated as 1, and a value for the lists and scalars
// that describe() prints. deletedList is null and tagList mixes types to exercise the list rules.
// The mutation test expects exactly two notes and no complaint from it.
const std::string kTypical =
    "{\"entityVos\":{" + entry(kId1) + "," + entry("00000002-0000-4000-8000-000000000000", R"(,"status":1)") +
    R"(},"foldList":[")" + kId1 + R"("],"recycleList":["00000002-0000-4000-8000-000000000000"],)"
    R"("favList":[],"allNoteList":[")" + kId1 +
    R"("],"deletedList":null,"tagList":["a",null,3,[1,{"x":[]}],{}],"curEntity":")" + kId1 +
    R"(","md5key":"m","aiType":"x","codeLanguage":"cpp","isFirstLaunch":false,"isFileAsked":true,)"
    R"("sortRule":2,"lastUpdateTime":1700000000000,"bar":-1,"showMenu":true,"showFather":false,"toolMenu":true})";

// An index of the shape the program writes.
const std::string kPlain = "{\"entityVos\":{" + plainEntry(kId1) + "," +
                           plainEntry("00000002-0000-4000-8000-000000000000", {{"status", "1"}}) +
                           R"(},"foldList":[")" + kId1 +
                           R"(",null],"tagList":["a"],"md5key":"m","showMenu":true,"sortRule":2})";

} // namespace

// Qt Test runs the private slots, and a slot ending in _data fills the table for the test of the
// same name, which then runs once per row.
class TestStoredIndex : public QObject {
    Q_OBJECT
private slots:
    void readsAsTheDocumentReads_data();
    void readsAsTheDocumentReads();
    void mutatedIndexesReadAsTheDocumentReads();
    void indexesAsWrittenAreReadDirectly_data();
    void indexesAsWrittenAreReadDirectly();
    void notesReadInPartsReadAsInOneGo_data();
    void notesReadInPartsReadAsInOneGo();
};

void TestStoredIndex::readsAsTheDocumentReads_data() {
    // The text travels as bytes, so a byte-order mark or an escape reaches the readers unchanged.
    QTest::addColumn<QByteArray>("text");
    const auto row = [](const char* name, const std::string& text) {
        QTest::newRow(name) << QByteArray::fromStdString(text);
    };
    const std::string id2 = "00000002-0000-4000-8000-000000000000";
    row("typical", kTypical);
    row("byte-order mark", "\xef\xbb\xbf" + kTypical);
    row("empty object", "{}");
    row("not an object", "[1,2]");
    row("string root", "\"x\"");
    row("not JSON", "{\"entityVos\":{");
    // Two notes are expected: the first key keeps its place ahead of the other and has the title
    // "again".
    row("repeated entry key: first place, last value",
        "{\"entityVos\":{" + entry(kId1) + "," + entry(id2) + "," + entry(kId1, R"(,"title":"again")") + "}}");
    // The later 7 replaces a good note, so that note must disappear and leave a complaint. A
    // reader that kept the note from its first sight of the key would differ here.
    row("repeated entry key, the last one bad",
        "{\"entityVos\":{" + entry(kId1) + "," + entry(id2) + ",\"" + kId1 + "\":7}}");
    // The reverse case: the good value replaces the array, so no complaint may remain, and the
    // note still comes first.
    row("repeated entry key, the first one bad",
        "{\"entityVos\":{\"" + std::string(kId1) + "\":[1]," + entry(id2) + "," + entry(kId1) + "}}");
    row("entry key with escapes equal to a plain one",
        "{\"entityVos\":{" + entry(kId1) + ",\"\\u0030" + std::string(kId1).substr(1) + "\":{\"id\":\"x\",\"status\":\"z\"}}}");
    // The last value decides for each key: just the second note remains, foldList is absent,
    // sortRule is 3 and curEntity is "c". The wrong types that were replaced must not be
    // complained about.
    row("repeated top-level keys",
        "{\"entityVos\":{" + entry(kId1) + "},\"foldList\":[\"a\"],\"entityVos\":{" + entry(id2) +
            "},\"foldList\":null,\"sortRule\":\"1\",\"sortRule\":3,\"curEntity\":1,\"curEntity\":\"c\"}");
    row("entityVos replaced by a scalar", "{\"entityVos\":{" + entry(kId1) + "},\"entityVos\":null}");
    row("scalar entityVos replaced by an object", "{\"entityVos\":3,\"entityVos\":{" + entry(kId1) + "}}");
    row("wrong top-level types",
        R"({"entityVos":[],"foldList":"a","recycleList":{},"favList":1,"curEntity":null,"md5key":[],)"
        R"("aiType":{"a":1},"isFirstLaunch":"true","isFileAsked":null,"sortRule":1.0,"lastUpdateTime":"5",)"
        R"("bar":18446744073709551615,"showMenu":0,"showFather":[],"toolMenu":{}})");
    // The first two are the limits of qint64. The third is one past the upper limit, which
    // nlohmann still holds as an unsigned integer, so it is not refused as a wrong type.
    row("big integers", R"({"sortRule":9223372036854775807,"bar":-9223372036854775808,"lastUpdateTime":9223372036854775808})");
    row("entries that are not objects", R"({"entityVos":{"a":1,"b":"x","c":[{"id":"c"}],"d":null,"e":true}})");
    // Mixes statuses that are accepted, dropped silently and complained about, so the order of the
    // complaints is tested along with the choice.
    row("statuses",
        "{\"entityVos\":{" + entry("s1", R"(,"status":"1")") + "," + entry("s2", R"(,"status":" 0 ")") + "," +
            entry("s3", R"(,"status":2)") + "," + entry("s4", R"(,"status":null)") + "," +
            entry("s5", R"(,"status":1.0)") + "," + entry("s6", R"(,"status":18446744073709551615)") + "," +
            entry("s7", R"(,"status":-0)") + "," + entry("s8", R"(,"status":[0])") + "," +
            entry("s9", R"(,"status":true)") + "," + entry("s10", R"(,"status":"0x1")") + "}}");
    // A null id and an empty one are both dropped silently, while numbers and objects go through
    // their text form.
    row("ids",
        "{\"entityVos\":{" + entry("i1", R"(,"id":null)") + "," + entry("i2", R"(,"id":12)") + "," +
            entry("i3", R"(,"id":"other")") + "," + entry("i4", R"(,"id":"")") + "," +
            entry("i5", R"(,"id":{"a":[1]})") + "," + entry("i6", R"(,"id":1.5)") + "," +
            entry("i7", R"(,"id":"null")") + "}}");
    row("versions", "{\"entityVos\":{" + entry("v1", R"(,"version":null)") + "," + entry("v2", R"(,"version":3)") +
                        "," + entry("v3", R"(,"version":"4.0")") + "," + entry("v4", R"(,"version":"4.0")") + "," +
                        entry("v5", R"(,"version":[1])") + "}}");
    // Each note strains one or a few fields, and f19 repeats keys inside a note. No result is
    // written down here; what counts is that the readers agree with the reference on which notes
    // fail and why.
    row("field types",
        "{\"entityVos\":{" + entry("f1", R"(,"createTime":5)") + "," + entry("f2", R"(,"updateTime":"-5")") + "," +
            entry("f3", R"(,"width":"880")") + "," + entry("f4", R"(,"height":2.0)") + "," +
            entry("f5", R"(,"isSecret":null)") + "," + entry("f6", R"(,"tags":["a",1])") + "," +
            entry("f7", R"(,"tags":"a")") + "," + entry("f8", R"(,"mode":1)") + "," +
            entry("f9", R"(,"paint":"{}")") + "," + entry("f10", R"(,"paint":[])") + "," +
            entry("f11", R"(,"messages":"[1,{\"a\":2}]")") + "," + entry("f12", R"(,"children":[1,null,"c",[2],{}])") +
            "," + entry("f13", R"(,"children":{})") + "," + entry("f14", R"(,"createTime":"99999999999999999999")") +
            "," + entry("f15", R"(,"title":{"b":[true]},"summary":2.5,"parent":"null","content":[1])") + "," +
            entry("f16", R"(,"width":18446744073709551615,"height":-3)") + "," +
            entry("f17", R"(,"bgFilePath":7,"flowChartContent":{"x":null},"mindMapContent":[],"askParentId":false)") +
            "," + entry("f18", R"(,"unknown":{"deep":[[[{"a":"b"}]]]},"content":"text")") + "," +
            entry("f19", R"(,"title":"a","title":"b","tags":[],"tags":["x"])") + "}}");
    // The second note has its status before its id, so a reader may not depend on the order of the
    // fields.
    row("missing fields", R"({"entityVos":{"m1":{"id":"m1","status":0},"m2":{"status":1,"id":"m2","createTime":"1","updateTime":"1","isSecret":true,"isShowBg":true}}})");
    row("escaped texts", "{\"entityVos\":{" + entry("e\\\"1", R"(,"id":"e\"1","title":"a\nb\u00e9\ud83d\ude00")") +
                             R"(},"foldList":["e\"1","\u0041",""],"curEntity":"\\"})");
    // The nested entityVos belongs to an unknown field and must be ignored; the real one is empty,
    // so no note is expected.
    row("unknown top-level fields", "{\"other\":{\"entityVos\":{" + entry(kId1) +
                                        "}},\"entityVos\":{},\"x\":[[],{}],\"y\":null}");
    // A number nlohmann's parser must convert: the index is read again from the start.
    row("read again by nlohmann", kTypical.substr(0, kTypical.size() - 1) + ",\"z\":18446744073709551616}");
    // 1e-400 is too small for a double, and it comes after the notes and a list. Whatever was
    // gathered before a second reading must not show up twice: one note with the title "b" is
    // expected.
    row("read again by nlohmann, repeated entries",
        "{\"entityVos\":{" + entry(kId1) + "," + entry(kId1, R"(,"title":"b")") +
            "},\"foldList\":[\"a\"],\"z\":[1e-400]}");
}

// The event read has to match on every row. The direct read may decline a row, and then nothing
// more is asked of it here.
void TestStoredIndex::readsAsTheDocumentReads() {
    QFETCH(QByteArray, text);
    const std::string bytes = text.toStdString();
    const QString expected = byDocument(bytes);
    QCOMPARE(byEvents(bytes), expected);
    // The direct read gives the same, where it takes the text at all.
    const QString direct = byDirectRead(bytes);
    if (direct != QLatin1String("not taken")) QCOMPARE(direct, expected);
}

void TestStoredIndex::indexesAsWrittenAreReadDirectly_data() {
    QTest::addColumn<QByteArray>("text");
    const auto row = [](const char* name, const std::string& text) {
        QTest::newRow(name) << QByteArray::fromStdString(text);
    };
    // Entries as the program writes them.
    Entity::NewOptions options;
    options.id = QString::fromLatin1(kId1);
    // Quotes, a backslash, a line break and characters inside and outside the basic plane make the
    // writer produce escapes and multi-byte text that the direct read must decode.
    options.title = QStringLiteral("Caf\u00e9 \"quoted\" \\ \u6570\u636e \U0001F600\n");
    Entity parent(QStringLiteral("3.5.6"), options);
    parent.children = {QStringLiteral("00000002-0000-4000-8000-000000000000"), QStringLiteral("x")};
    parent.tags = {QStringLiteral("t\u00e4g"), QString()};
    parent.summary = QStringLiteral("\t\u2028end");
    options.id = QStringLiteral("00000002-0000-4000-8000-000000000000");
    // The same options are reused for the second note, so the fields that should differ are set
    // again before it is built.
    options.title = QString();
    options.parent = QString::fromLatin1(kId1);
    options.status = 1;
    options.isSecret = true;
    const Entity child(QStringLiteral("3.5.7"), options);
    OrderedJson vos = OrderedJson::object();
    vos[parent.id.toStdString()] = parent.toSubJson();
    vos[child.id.toStdString()] = child.toSubJson();
    OrderedJson root = OrderedJson::object();
    // version and totalCount are not among the fields the reference looks up; the direct read has
    // to pass over them without declining the text.
    root["version"] = "3.5.6";
    root["totalCount"] = 2;
    root["foldList"] = OrderedJson::array({kId1});
    root["recycleList"] = OrderedJson::array({child.id.toStdString()});
    root["allNoteList"] = OrderedJson::array({kId1});
    root["tagList"] = OrderedJson::array({"t\u00e4g", nullptr});
    root["curEntity"] = kId1;
    root["sortRule"] = 1;
    root["bar"] = -3;
    root["isFirstLaunch"] = false;
    root["entityVos"] = vos;
    row("written by the program", compactBytes(root));
    // Indented output puts white space between the tokens, which must not make the direct read
    // decline.
    row("written by the program, with white space", root.dump(2));
    row("plain", kPlain);
    row("byte-order mark", "\xef\xbb\xbf" + kPlain);
    row("empty object", "{}");
    row("null lists, unknown scalars",
        R"({"foldList":null,"x":1,"y":"z","z":true,"w":null,"totalCount":"a","entityVos":{}})");
    // s1 and s6 have a status that is not accepted, and s2, s4 and s5 have an empty, null or
    // missing id. s3 differs: -0 reads as 0 and so passes the status check.
    row("notes skipped without a word",
        "{\"entityVos\":{" + plainEntry("s1", {{"status", "2"}}) + "," + plainEntry("s2", {{"id", "\"\""}}) + "," +
            plainEntry("s3", {{"status", "-0"}}) + "," + plainEntry("s4", {{"id", "null"}}) + "," +
            plainEntry("s5", {{"id", ""}}) + "," + plainEntry("s6", {{"status", "-1"}}) + "}}");
    // An empty string in a change leaves the field out, while "null" writes a JSON null, so both
    // forms of absence are covered.
    row("missing and null fields, defaults",
        "{\"entityVos\":{" + plainEntry("m1", {{"width", ""}, {"height", ""}, {"tags", ""}, {"children", "null"}, {"mode", ""},
                                              {"position", "null"}, {"paint", ""}, {"messages", "null"}, {"version", ""},
                                              {"title", "null"}, {"summary", ""}, {"parent", ""}}) +
            "," + plainEntry("m2", {{"version", "null"}, {"content", "\"text\""}, {"bgFilePath", "\"null\""},
                                    {"askParentId", "\"a\""}, {"extra", "7"}}) + "}}");
    row("escapes in keys and texts",
        "{\"entityVos\":{" + plainEntry("e\\\"1", {{"id", R"("e\"1")"}, {"title", R"("a\nb\u00e9\ud83d\ude00")"}}) + "," +
            plainEntry("\\u0041", {{"id", "\"A\""}}) + R"(},"foldList":["e\"1","\u0041",""],"curEntity":"\\"})");
    row("embedded arrays",
        "{\"entityVos\":{" + plainEntry("a1", {{"paint", R"("[\"{}\",1]")"}, {"messages", R"("[{\"a\":2}]")"}}) + "}}");
    row("big integers", R"({"sortRule":9223372036854775807,"bar":-9223372036854775808,"totalCount":99})");
}

// An index as the program writes it is read directly, and gives what the document gives.
void TestStoredIndex::indexesAsWrittenAreReadDirectly() {
    QFETCH(QByteArray, text);
    const std::string bytes = text.toStdString();
    const QString direct = byDirectRead(bytes);
    // Without this check the direct read could decline everything and still pass
    // readsAsTheDocumentReads(), which tolerates "not taken".
    QVERIFY(direct != QLatin1String("not taken"));
    QCOMPARE(direct, byDocument(bytes));
    QCOMPARE(byEvents(bytes), direct);
}

void TestStoredIndex::notesReadInPartsReadAsInOneGo_data() {
    QTest::addColumn<QByteArray>("text");
    // `notes` builds an index of `count` notes whose keys come from keyOf. The lists name the same
    // keys in the same order and stand before the notes, which the comparison by position in the
    // test relies on. `broken` is raw text put in after note count - 5, so after note 395 of 0 to
    // 399.
    QTest::addColumn<bool>("taken"); // read directly
    // Many notes whose texts look like the start of a note's key, and the lists naming them.
    const auto notes = [](int count, const std::function<std::string(int)>& keyOf, const std::string& broken = {}) {
        std::string vos;
        std::string all;
        for (int i = 0; i < count; ++i) {
            const std::string key = keyOf(i);
            // Texts with "}," and ":{" in them; the tags of every third note look like a key.
            const std::string summary = i % 2 ? R"("ends with },")" : R"("},\"x\":{ inside")";
            // In the tags ["},",":{"] the raw bytes contain },",":{ which looks like the end of
            // one note and the key "," of the next. A cut made there without regard to strings
            // would land inside a note.
            const std::string tags = i % 3 == 2 ? R"(["},",":{"])" : R"(["a"])";
            vos += (i ? "," : "") +
                   plainEntry(key, {{"summary", summary}, {"tags", tags}, {"title", "\"n" + std::to_string(i) + "\""}});
            if (i == count - 5 && !broken.empty()) vos += broken;
            all += (i ? ",\"" : "\"") + key + "\"";
        }
        return "{\"allNoteList\":[" + all + "],\"foldList\":[" + all + "],\"entityVos\":{" + vos +
               "},\"sortRule\":2}";
    };
    const auto uuid = [](int i) {
        // The text has 36 characters, 8-4-4-4-12 with hyphens, plus the closing zero. Number 12
        // becomes 00000012-0000-4000-8000-000000000000.
        char text[37];
        std::snprintf(text, sizeof text, "%08d-0000-4000-8000-000000000000", i);
        return std::string(text);
    };
    QTest::newRow("many notes") << QByteArray::fromStdString(notes(400, uuid)) << true;
    QTest::newRow("escaped keys")
        << QByteArray::fromStdString(notes(400, [&](int i) { return i % 7 ? uuid(i) : "k\\u00e9" + std::to_string(i); }))
        << true;
    // Note 390 takes the key of note 3, far enough away that a cut can separate the two. A
    // repeated key has to be declined even when no single part sees it twice.
    QTest::newRow("a key repeated far apart")
        << QByteArray::fromStdString(notes(400, [&](int i) { return uuid(i == 390 ? 3 : i); })) << false;
    // The array opened by [ is closed by }, which is not JSON. The damage sits behind hundreds of
    // good notes, and still the whole index must be declined.
    QTest::newRow("damaged near the end")
        << QByteArray::fromStdString(notes(400, uuid, ",\"bad\":{\"id\":\"bad\",\"status\":[}")) << false;
}

// The notes of an index read in parts at once give what one reading gives, keys shared with the
// lists included; what one reading refuses is refused in parts too.
void TestStoredIndex::notesReadInPartsReadAsInOneGo() {
    QFETCH(QByteArray, text);
    QFETCH(bool, taken);
    const std::string bytes = text.toStdString();
    const QString once = byDirectRead(bytes, 1);
    // Settles first whether one reading takes the text, so the loop below cannot pass with a wrong
    // answer that all part counts share.
    QCOMPARE(once != QLatin1String("not taken"), taken);
    for (const int parts : {2, 3, 7, 0}) QCOMPARE(byDirectRead(bytes, parts), once);
    if (!taken) return;
    QCOMPARE(once, byDocument(bytes));
    // Read again because byDirectRead() gives text, and sharing of string data cannot be seen in
    // text.
    std::optional<StoredIndex> index = readStoredIndexDirectly(bytes, 7);
    QVERIFY(index && index->allNoteList);
    // Equal sizes are required before the loop, since it uses the note's position to index the
    // list.
    QCOMPARE(index->entries.size(), std::size_t(index->allNoteList->size()));
    for (std::size_t i = 0; i < index->entries.size(); ++i) {
        const StoredIndex::Entry& e = index->entries[i];
        // Compares addresses, not characters: the note's key and the list element must share one
        // QString buffer. Equal but separate copies would fail here.
        QCOMPARE(e.key.constData(), index->allNoteList->at(qsizetype(i)).constData());
    }
}

void TestStoredIndex::mutatedIndexesReadAsTheDocumentReads() {
    // JSON punctuation, digits and the letters of true and null, so that an edit often yields
    // something close to valid JSON.
    const std::string alphabet = "{}[]\",:0123456789-.etrunl \\";
    const std::vector<std::string> fragments = {"null", "[]", "{}", "\"x\"", "1.5", "-1", "true", "[1,{}]",
                                                "{\"a\":[]}", "\"1\"", "18446744073709551616"};
    // The seed itself reads as two notes, one in the recycle bin, and no complaint.
    const QString seed = byEvents(kTypical);
    // The first entry may open the text with no line break before it, so it is counted separately
    // from those that follow a line break.
    QCOMPARE(seed.count(QLatin1String("\nentry key=")) + int(seed.startsWith(QLatin1String("entry key="))), 2);
    QVERIFY(seed.contains(QLatin1String("status=1")));
    QVERIFY(!seed.contains(QLatin1String("skipped:")));
    // The fixed seed gives the same edits on every run, so a failing text can be reproduced.
    QRandomGenerator rng(20);
    int read = 0;
    int readDirectly = 0;
    for (int round = 0; round < 6000; ++round) {
        // Every other round starts from an index of the plain shape, which the direct read takes.
        std::string text = round % 2 ? kPlain : kTypical;
        // One to three edits build on each other, since a later one works on the text already
        // changed.
        const int edits = 1 + int(rng.bounded(3));
        for (int e = 0; e < edits; ++e) {
            const size_t at = rng.bounded(int(text.size()));
            switch (rng.bounded(4)) {
            case 0: text.insert(at, 1, alphabet[rng.bounded(int(alphabet.size()))]); break;
            case 1: text.erase(at, 1); break;
            case 2: text[at] = alphabet[rng.bounded(int(alphabet.size()))]; break;
            default: {
                // A value replaced by another: from after a colon or comma to the next comma.
                const size_t from = text.find_first_of(":,[", at);
                // This leaves the switch, not the loop: the edit is dropped and the round goes on
                // with the text as it is.
                if (from == std::string::npos) break;
                const size_t to = text.find_first_of(",}]", from + 1);
                if (to == std::string::npos) break;
                text.replace(from + 1, to - from - 1, fragments[rng.bounded(int(fragments.size()))]);
                break;
            }
            }
        }
        const QString expected = byDocument(text);
        if (!expected.startsWith(QLatin1String("damaged"))) ++read;
        const QString actual = byEvents(text);
        // Tested before QCOMPARE so that the text is printed just for a failure; QCOMPARE then
        // returns from the test.
        if (actual != expected) {
            qWarning("index text: %s", text.c_str());
            QCOMPARE(actual, expected);
        }
        const QString direct = byDirectRead(text);
        // In parts at once (each note a part where it can be), the same.
        QCOMPARE(byDirectRead(text, 3), direct);
        if (direct != QLatin1String("not taken")) {
            ++readDirectly;
            if (direct != expected) {
                qWarning("index text read directly: %s", text.c_str());
                QCOMPARE(direct, expected);
            }
        }
    }
    // More than a quarter of the 6000 texts must still be readable, or the comparison would mostly
    // match "damaged" with "damaged".
    QVERIFY(read > 1500);
    // The direct read took a good part of them (damaged ones never).
    QVERIFY2(readDirectly > 500, qPrintable(QString::number(readDirectly)));
}

// Runs the tests with a core application and no GUI. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStoredIndex)
#include "tst_stored_index.moc"

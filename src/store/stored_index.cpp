#include "store/stored_index.h"

#include "store/stored_json.h"
#include "store/stored_note_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <charconv>
#include <deque>
#include <future>
#include <thread>
#include <limits>
#include <string_view>
#include <memory>
#include <string>
#include <vector>

// How it works: the parser's events drive a small state machine over the file's fixed shape
// (root object → top-level fields → "entityVos" → entries → entry fields). Scalars are taken
// where they stand; an array or object the rules print as text (a list element, an entry field)
// is built as a small document; anything else is only counted through. An entry's fields are
// kept in one StoredValue per known field (the last of a repeated key wins), whose buffers are
// reused from entry to entry, and read by StoredNoteReader when the entry closes. Whatever a
// repeated top-level key or entry key held before is replaced, so the result is what the old
// document-based read gave.

namespace {

enum class TopField : std::uint8_t {
    FoldList,
    RecycleList,
    FavList,
    AllNoteList,
    DeletedList,
    TagList,
    CurEntity,
    Md5key,
    AiType,
    CodeLanguage,
    IsFirstLaunch,
    IsFileAsked,
    SortRule,
    LastUpdateTime,
    Bar,
    ShowMenu,
    ShowFather,
    ToolMenu,
    EntityVos,
    Other,
};
constexpr std::size_t kTopFieldCount = std::size_t(TopField::Other);

constexpr std::array<std::string_view, kTopFieldCount> kTopFieldNames = {
    "foldList",      "recycleList", "favList",  "allNoteList",    "deletedList", "tagList",
    "curEntity",     "md5key",      "aiType",   "codeLanguage",   "isFirstLaunch", "isFileAsked",
    "sortRule",      "lastUpdateTime", "bar",   "showMenu",       "showFather",  "toolMenu",
    "entityVos"};

enum class Expected : std::uint8_t { List, String, Boolean, Integer, Object };

Expected expectedOf(TopField field) {
    switch (field) {
    case TopField::FoldList:
    case TopField::RecycleList:
    case TopField::FavList:
    case TopField::AllNoteList:
    case TopField::DeletedList:
    case TopField::TagList: return Expected::List;
    case TopField::CurEntity:
    case TopField::Md5key:
    case TopField::AiType:
    case TopField::CodeLanguage: return Expected::String;
    case TopField::SortRule:
    case TopField::LastUpdateTime:
    case TopField::Bar: return Expected::Integer;
    case TopField::EntityVos: return Expected::Object;
    default: return Expected::Boolean;
    }
}

// The field of `out` a top-level key fills, by the kind expectedOf gives it.
std::optional<QStringList>& listOf(StoredIndex& out, TopField field) {
    switch (field) {
    case TopField::FoldList: return out.foldList;
    case TopField::RecycleList: return out.recycleList;
    case TopField::FavList: return out.favList;
    case TopField::AllNoteList: return out.allNoteList;
    case TopField::DeletedList: return out.deletedList;
    default: return out.tagList;
    }
}
std::optional<QString>& stringOf(StoredIndex& out, TopField field) {
    switch (field) {
    case TopField::CurEntity: return out.curEntity;
    case TopField::Md5key: return out.md5key;
    case TopField::AiType: return out.aiType;
    default: return out.codeLanguage;
    }
}
std::optional<bool>& booleanOf(StoredIndex& out, TopField field) {
    switch (field) {
    case TopField::IsFirstLaunch: return out.isFirstLaunch;
    case TopField::IsFileAsked: return out.isFileAsked;
    case TopField::ShowMenu: return out.showMenu;
    case TopField::ShowFather: return out.showFather;
    default: return out.toolMenu;
    }
}
std::optional<qint64>& integerOf(StoredIndex& out, TopField field) {
    switch (field) {
    case TopField::SortRule: return out.sortRule;
    case TopField::LastUpdateTime: return out.lastUpdateTime;
    default: return out.bar;
    }
}

const char* expectedText(Expected expected) {
    switch (expected) {
    case Expected::List: return "an array";
    case Expected::String: return "a string";
    case Expected::Boolean: return "a boolean";
    case Expected::Integer: return "an integer";
    case Expected::Object: return "an object";
    }
    return "";
}

TopField topFieldNamed(std::string_view name) {
    for (std::size_t i = 0; i < kTopFieldCount; ++i) {
        if (kTopFieldNames[i] == name) return TopField(i);
    }
    return TopField::Other;
}

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The texts of the index that name notes (list elements, entry keys), each made into a QString
// once: a note's id appears in several lists and as its entry's key, and the copies share one
// string. Also tells which slot an entry key has, to find repeated keys. Keys are views into
// the file's text where they stand there unchanged, else into copies kept here.
// The field an entry's key names. Entries list their fields in the same order, so the field after
// the previous one is tried first.
class NoteFieldGuess {
public:
    std::optional<NoteField> named(std::string_view name) {
        const std::size_t after = m_previous ? std::size_t(*m_previous) + 1 : 0;
        std::optional<NoteField> field;
        if (const std::optional<NoteField> guess = m_next[after];
            guess && sameName(kNoteFieldNames[std::size_t(*guess)], name))
            field = guess;
        else
            field = noteFieldNamed(name);
        if (field) {
            m_next[after] = field;
            m_previous = field;
        }
        return field;
    }
    void newEntry() { m_previous.reset(); }

private:
    // Short names compared in place (a call to memcmp costs more than the compare).
    static bool sameName(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }

    std::optional<NoteField> m_previous;
    std::array<std::optional<NoteField>, kNoteFieldCount + 1> m_next{};
};

class TextTable {
public:
    struct Text {
        std::uint64_t hash = 0;
        std::string_view bytes;
        QString text;
        std::ptrdiff_t slot = -1; // the entry with this key, if any
    };

    explicit TextTable(std::string_view source) : m_source(source) {}

    // Room for `count` texts without growing.
    void reserve(std::size_t count) {
        std::size_t size = 64;
        while (size < count * 2) size *= 2;
        if (size > m_places.size()) rehash(size);
        m_texts.reserve(count);
    }

    // The record of `bytes`, made on first use. Valid until the next new text.
    Text& operator[](std::string_view bytes) {
        if ((m_texts.size() + 1) * 2 > m_places.size()) grow();
        const std::uint64_t hash = hashOf(bytes);
        const std::size_t mask = m_places.size() - 1;
        std::size_t i = std::size_t(hash) & mask;
        for (;; i = (i + 1) & mask) {
            const std::uint32_t place = m_places[i];
            if (place == 0) break;
            Text& record = m_texts[place - 1];
            if (record.hash == hash && record.bytes == bytes) return record;
        }
        Text& record = m_texts.emplace_back();
        m_places[i] = std::uint32_t(m_texts.size());
        record.hash = hash;
        record.bytes = stable(bytes);
        record.text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        return record;
    }

private:
    static std::uint64_t hashOf(std::string_view bytes) {
        constexpr std::uint64_t k = 0x9E3779B97F4A7C15ULL;
        std::uint64_t h = bytes.size() * k;
        std::size_t i = 0;
        for (; i + 8 <= bytes.size(); i += 8) {
            std::uint64_t chunk;
            std::memcpy(&chunk, bytes.data() + i, 8);
            h = (h ^ chunk) * k;
            h ^= h >> 29;
        }
        for (; i < bytes.size(); ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * k;
        return h ^ (h >> 32);
    }

    std::string_view stable(std::string_view bytes) {
        const char* begin = m_source.data();
        if (bytes.data() >= begin && bytes.data() + bytes.size() <= begin + m_source.size()) return bytes;
        const std::string& copy = m_copies.emplace_back(bytes);
        return std::string_view(copy.data(), copy.size());
    }

    void grow() { rehash(std::max<std::size_t>(64, m_places.size() * 2)); }

    void rehash(std::size_t size) {
        m_places.assign(size, 0);
        const std::size_t mask = size - 1;
        for (std::size_t t = 0; t < m_texts.size(); ++t) {
            std::size_t i = std::size_t(m_texts[t].hash) & mask;
            while (m_places[i] != 0) i = (i + 1) & mask;
            m_places[i] = std::uint32_t(t + 1);
        }
    }

    std::string_view m_source;
    // Open addressing over the texts: 0 is a free place, n the n-th text. Small places keep the
    // table in the cache and spare the memory a table of records would take.
    std::vector<std::uint32_t> m_places;
    std::vector<Text> m_texts;
    std::deque<std::string> m_copies;
};

// The fields of one entry, as kept from the events.
struct EntryFields {
    const std::array<StoredValue, kNoteFieldCount>& values;
    [[nodiscard]] const StoredValue* find(NoteField field) const {
        const StoredValue& v = values[std::size_t(field)];
        return v.is_null() ? nullptr : &v;
    }
};

// The SAX handler (see "How it works" above).
class IndexEvents {
public:
    // `source` is the text the events come from.
    explicit IndexEvents(std::string_view source) : m_texts(source), m_source(source) {}

    void restart() { *this = IndexEvents(m_source); }

    bool null() {
        if (m_nested) return forward([](auto& b) { return b.null(); });
        return scalar([](StoredValue& v) { v.setNull(); });
    }
    bool boolean(bool x) {
        if (m_nested) return forward([x](auto& b) { return b.boolean(x); });
        return scalar([x](StoredValue& v) { v.setBoolean(x); });
    }
    bool number_integer(std::int64_t x) {
        if (m_nested) return forward([x](auto& b) { return b.number_integer(x); });
        return scalar([x](StoredValue& v) { v.setInteger(x); });
    }
    bool number_unsigned(std::uint64_t x) {
        if (m_nested) return forward([x](auto& b) { return b.number_unsigned(x); });
        return scalar([x](StoredValue& v) { v.setUnsigned(x); });
    }
    bool number_float(double x, std::string_view text) {
        if (m_nested) return forward([x, text](auto& b) { return b.number_float(x, text); });
        return scalar([x](StoredValue& v) { v.setFloat(x); });
    }
    bool string(std::string_view x) {
        if (m_nested) return forward([x](auto& b) { return b.string(x); });
        if (m_level == Level::List) {
            m_list.append(m_texts[x].text);
            return true;
        }
        return scalar([x](StoredValue& v) { v.setString(x); });
    }
    bool key(std::string_view k) {
        if (m_nested) return forward([k](auto& b) { return b.key(k); });
        switch (m_level) {
        case Level::Top:
            m_top = topFieldNamed(k);
            m_countField = m_top == TopField::Other && k == "totalCount";
            break;
        case Level::Entries: beginSlot(k); break;
        case Level::Entry: m_field = m_fieldGuess.named(k); break;
        default: break;
        }
        return true;
    }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(true); }
    bool end_array() { return close(false); }

    // After the whole text was read: the result, or none with `error` set.
    std::optional<StoredIndex> finish(QString* error) {
        if (!m_rootIsObject) {
            if (error) *error = QStringLiteral("not a JSON object");
            return std::nullopt;
        }
        StoredIndex& out = m_out;
        const auto wrongType = [&out](TopField field) {
            const std::string_view name = kTopFieldNames[std::size_t(field)];
            out.skipped << QStringLiteral("\"%1\" is not %2; its default is used")
                               .arg(QLatin1String(name.data(), qsizetype(name.size())),
                                    QLatin1String(expectedText(expectedOf(field))));
            out.wrongTyped << QString::fromLatin1(name.data(), qsizetype(name.size()));
        };
        if (m_wrong[std::size_t(TopField::EntityVos)]) wrongType(TopField::EntityVos);
        out.entries.reserve(m_slots.size());
        for (Slot& slot : m_slots) {
            if (!slot.message.isEmpty()) out.skipped << slot.message;
            if (slot.note) out.entries.push_back({std::move(slot.key), std::move(slot.id), std::move(slot.note)});
        }
        m_slots.clear();
        for (std::size_t i = 0; i < std::size_t(TopField::EntityVos); ++i) {
            if (m_wrong[i]) wrongType(TopField(i));
        }
        return std::move(m_out);
    }

private:
    enum class Level { Root, Top, List, Entries, Entry, Done };

    // One entry under "entityVos": its note, or why it was skipped (nothing for a silent skip).
    struct Slot {
        QString key;
        std::string_view keyBytes; // as kept by the text table
        QString id;
        std::shared_ptr<Entity> note;
        QString message;
    };

    // ---- containers nobody reads structurally: built as a document, or only counted ----

    // Enters an array or object below the structure; its document goes to `target` (none: it is
    // skipped). The document is made only when the container turns out not to be empty.
    void beginNested(bool isObject, StoredValue* target) {
        m_nested = 1;
        m_target = target;
        m_pending = target != nullptr;
        m_pendingIsObject = isObject;
    }

    void materialize() {
        if (!m_pending) return;
        m_pending = false;
        m_builder = std::make_unique<stored_json_detail::DomBuilder<OrderedJson>>(m_target->setJson());
        if (m_pendingIsObject)
            m_builder->start_object(std::size_t(-1));
        else
            m_builder->start_array(std::size_t(-1));
    }

    template <class Event> bool forward(Event&& event) {
        if (!m_target) return true;
        materialize();
        return event(*m_builder);
    }

    void endNested() {
        if (m_pending) {
            m_target->setEmpty(m_pendingIsObject);
            m_pending = false;
        } else if (m_target) {
            m_builder.reset();
        }
        StoredValue* target = m_target;
        m_target = nullptr;
        m_nested = 0;
        // A list element that is an array or object counts in its text form.
        if (target == &m_element) m_list.append(textForm(m_element));
    }

    // ---- the structure ----

    bool open(bool isObject) {
        if (m_nested) {
            ++m_nested;
            return forward([isObject](auto& b) {
                return isObject ? b.start_object(std::size_t(-1)) : b.start_array(std::size_t(-1));
            });
        }
        switch (m_level) {
        case Level::Root:
            if (isObject) {
                m_rootIsObject = true;
                m_level = Level::Top;
            } else {
                m_level = Level::Done;
                beginNested(isObject, nullptr);
            }
            break;
        case Level::Top: {
            resetTop(m_top);
            const bool known = m_top != TopField::Other;
            const Expected expected = known ? expectedOf(m_top) : Expected::Object;
            if (known && expected == Expected::List && !isObject) {
                m_list.clear();
                if (m_top == TopField::FoldList || m_top == TopField::AllNoteList) m_list.reserve(qsizetype(m_expected));
                m_level = Level::List;
            } else if (known && expected == Expected::Object && isObject) {
                m_level = Level::Entries;
            } else {
                if (known) m_wrong[std::size_t(m_top)] = true;
                beginNested(isObject, nullptr);
            }
            break;
        }
        case Level::List: beginNested(isObject, &m_element); break;
        case Level::Entries:
            if (isObject) {
                for (StoredValue& v : m_values) v.clear();
                m_field.reset();
                m_fieldGuess.newEntry();
                m_level = Level::Entry;
            } else {
                notAnObject();
                beginNested(isObject, nullptr);
            }
            break;
        case Level::Entry: beginNested(isObject, m_field ? &m_values[std::size_t(*m_field)] : nullptr); break;
        case Level::Done: beginNested(isObject, nullptr); break;
        }
        return true;
    }

    bool close(bool isObject) {
        if (m_nested) {
            if (m_nested == 1) {
                if (m_target && !m_pending) {
                    if (isObject)
                        m_builder->end_object();
                    else
                        m_builder->end_array();
                }
                endNested();
                return true;
            }
            --m_nested;
            return forward([isObject](auto& b) { return isObject ? b.end_object() : b.end_array(); });
        }
        switch (m_level) {
        case Level::Top: m_level = Level::Done; break;
        case Level::List:
            listOf(m_out, m_top) = std::move(m_list);
            m_list = QStringList();
            m_level = Level::Top;
            break;
        case Level::Entries: m_level = Level::Top; break;
        case Level::Entry:
            finishEntry();
            m_level = Level::Entries;
            break;
        default: break;
        }
        return true;
    }

    // A scalar value where the structure stands; `set` puts it into a StoredValue.
    template <class Set> bool scalar(Set&& set) {
        switch (m_level) {
        case Level::Root: m_level = Level::Done; break;
        case Level::Top:
            set(m_scalar);
            topScalar(m_scalar);
            if (m_countField && m_scalar.is_number_integer()) expectNotes(m_scalar.integer());
            break;
        case Level::List:
            set(m_scalar);
            if (m_scalar.kind() != StoredValue::Kind::Null) m_list.append(textForm(m_scalar));
            break;
        case Level::Entries: notAnObject(); break;
        case Level::Entry:
            if (m_field) set(m_values[std::size_t(*m_field)]);
            break;
        case Level::Done: break;
        }
        return true;
    }

    // ---- top-level fields ----

    // A repeated key replaces what the field held.
    void resetTop(TopField field) {
        if (field == TopField::Other) return;
        m_wrong[std::size_t(field)] = false;
        switch (expectedOf(field)) {
        case Expected::List: listOf(m_out, field).reset(); break;
        case Expected::String: stringOf(m_out, field).reset(); break;
        case Expected::Boolean: booleanOf(m_out, field).reset(); break;
        case Expected::Integer: integerOf(m_out, field).reset(); break;
        case Expected::Object:
            for (const Slot& slot : m_slots) m_texts[slot.keyBytes].slot = -1;
            m_slots.clear();
            break;
        }
    }

    void topScalar(const StoredValue& v) {
        resetTop(m_top);
        if (m_top == TopField::Other) return;
        bool ok = false;
        switch (expectedOf(m_top)) {
        case Expected::List: ok = v.kind() == StoredValue::Kind::Null; break; // null: not there
        case Expected::String:
            if ((ok = v.is_string())) stringOf(m_out, m_top) = fromUtf8(v.text());
            break;
        case Expected::Boolean:
            if ((ok = v.is_boolean())) booleanOf(m_out, m_top) = v.boolean();
            break;
        case Expected::Integer:
            if ((ok = v.is_number_integer())) integerOf(m_out, m_top) = v.integer();
            break;
        case Expected::Object: break;
        }
        if (!ok) m_wrong[std::size_t(m_top)] = true;
    }

    // The index names its number of notes ahead of its lists and entries: room for them is made
    // once instead of growing step by step. A number the text cannot hold is not believed.
    void expectNotes(std::int64_t count) {
        const std::int64_t most = std::int64_t(m_source.size() / 32);
        if (count <= 0 || count > most) return;
        m_expected = std::size_t(count);
        m_slots.reserve(m_expected);
        m_texts.reserve(m_expected);
    }

    // ---- entries ----

    void beginSlot(std::string_view key) {
        TextTable::Text& record = m_texts[key];
        if (record.slot >= 0) {
            m_slot = std::size_t(record.slot);
            m_slots[m_slot] = Slot{record.text, record.bytes, {}, {}, {}};
            return;
        }
        m_slot = m_slots.size();
        record.slot = std::ptrdiff_t(m_slot);
        m_slots.push_back(Slot{record.text, record.bytes, {}, {}, {}});
    }

    void notAnObject() {
        Slot& slot = m_slots[m_slot];
        slot.message = QStringLiteral("entry %1 is not an object; skipped").arg(slot.key);
    }


    void finishEntry() {
        Slot& slot = m_slots[m_slot];
        const EntryFields fields{m_values};
        const StoredNoteReader<EntryFields> in(fields);
        const StoredValue& idValue = m_values[std::size_t(NoteField::Id)];
        const QString id = idValue.is_string() && idValue.text() == slot.keyBytes ? slot.key : in.id();
        std::optional<qint64> status;
        const StoredValue& statusValue = m_values[std::size_t(NoteField::Status)];
        if (statusValue.kind() == StoredValue::Kind::Integer ||
            (statusValue.kind() == StoredValue::Kind::Unsigned && statusValue.integer() >= 0))
            status = statusValue.integer();
        else
            status = in.status();
        if (!status) {
            slot.message = QStringLiteral("entry %1 has no readable status; skipped").arg(slot.key);
            return;
        }
        if (id.isEmpty() || (*status != 0 && *status != 1)) return;

        // Notes share one version text.
        QString version;
        const StoredValue& versionValue = m_values[std::size_t(NoteField::Version)];
        if (versionValue.is_string()) {
            if (!m_haveVersion || versionValue.text() != m_versionBytes) {
                m_version = fromUtf8(versionValue.text());
                m_versionBytes.assign(versionValue.text().data(), versionValue.text().size());
                m_haveVersion = true;
            }
            version = m_version;
        } else {
            version = in.version();
        }
        auto note = std::make_shared<Entity>();
        note->id = id;
        note->status = *status;
        note->version = version;
        StoredNoteReader<EntryFields> rules(fields);
        QString why;
        if (!rules.read(*note, &why)) {
            slot.message = QStringLiteral("entry %1: %2; skipped")
                               .arg(slot.key, QStringLiteral("Unreadable note %1: %2").arg(id, why));
            return;
        }
        slot.id = id;
        slot.note = std::move(note);
    }

    Level m_level = Level::Root;
    bool m_countField = false;   // the top-level key read last is "totalCount"
    std::size_t m_expected = 0;  // the number of notes it gave
    bool m_rootIsObject = false;
    TopField m_top = TopField::Other;
    std::array<bool, kTopFieldCount> m_wrong{};
    StoredIndex m_out;
    QStringList m_list;
    StoredValue m_element; // a list element that is an array or object
    StoredValue m_scalar;

    // Nested containers.
    int m_nested = 0;
    StoredValue* m_target = nullptr;
    bool m_pending = false;
    bool m_pendingIsObject = false;
    std::unique_ptr<stored_json_detail::DomBuilder<OrderedJson>> m_builder;

    // Entries.
    std::vector<Slot> m_slots;
    TextTable m_texts;
    std::string_view m_source;
    std::size_t m_slot = 0;
    std::array<StoredValue, kNoteFieldCount> m_values;
    std::optional<NoteField> m_field;
    NoteFieldGuess m_fieldGuess;
    bool m_haveVersion = false;
    QString m_version;
    std::string m_versionBytes;
};

// ---- the direct reader ----
//
// An index as this program writes it: one object of known fields, each with a value of its type,
// the lists of strings, "entityVos" an object of entries, each entry an object of the note's
// fields with their stored types. The direct reader walks that shape over the bytes and makes the
// notes as it goes, without events or kept values. Whatever else it meets (a value of another
// type, a repeated key, a number with a fraction or beyond 64 bits, an array or object where the
// shape has none, an entry that would be skipped with a complaint, a string that is not one the
// event reader takes itself) makes it give up, and the event reader reads the whole text instead:
// the direct reader only ever gives what that reader gives.
class DirectIndexReader {
public:
    // `parts`: how many parts the notes are read in at once (0: as many as the text's size and the
    // machine call for, 1: in one go).
    explicit DirectIndexReader(std::string_view text, int parts = 0)
        : m_begin(text.data()), m_end(text.data() + text.size()), m_parts(parts), m_texts(text), m_json(text) {}

    // The index, or none when the text is not of the plain shape.
    std::optional<StoredIndex> read() {
        const char* p = m_begin;
        if (m_end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
        p = space(p);
        if (p == m_end || *p != '{') return std::nullopt;
        p = space(p + 1);
        std::array<bool, kTopFieldCount + 1> seen{};
        if (p != m_end && *p == '}') {
            ++p;
        } else {
            for (bool closed = false; !closed;) {
                std::string_view name;
                if (!key(p, name)) return std::nullopt;
                const TopField field = topFieldNamed(name);
                if (field != TopField::Other) {
                    if (seen[std::size_t(field)]) return std::nullopt;
                    seen[std::size_t(field)] = true;
                    if (!topValue(p, field)) return std::nullopt;
                } else if (name == "totalCount") {
                    Scalar count;
                    if (!scalar(p, count)) return std::nullopt;
                    if (count.kind == Scalar::Integer) expectNotes(count.integer);
                } else {
                    Scalar ignored;
                    if (!scalar(p, ignored)) return std::nullopt;
                }
                if (!afterElement(p, '}', closed)) return std::nullopt;
            }
        }
        if (space(p) != m_end) return std::nullopt;
        return std::move(m_out);
    }

private:
    // A scalar value; strings are views into the text or into `owned`.
    struct Scalar {
        enum Kind : std::uint8_t { Null, Boolean, Integer, String } kind = Null;
        bool boolean = false;
        std::int64_t integer = 0;
        std::string_view text;
        std::string owned;
    };

    const char* space(const char* p) const { return JsonEventReader::skipSpace(p, m_end); }

    // A string at `p` (white space before it skipped by the caller), kept in `out`.
    bool string(const char*& p, Scalar& out) {
        if (p == m_end || *p != '"') return false;
        ++p;
        switch (m_json.readString(p, m_end)) {
        case JsonEventReader::Text::Refused: return false;
        case JsonEventReader::Text::View: out.text = m_json.view(); break;
        case JsonEventReader::Text::Decoded:
            out.owned.swap(m_json.buffer());
            out.text = out.owned;
            break;
        }
        out.kind = Scalar::String;
        return true;
    }

    // A key and its colon; `p` ends at the value.
    bool key(const char*& p, std::string_view& name) {
        if (!string(p, m_key)) return false;
        name = m_key.text;
        p = space(p);
        if (p == m_end || *p != ':') return false;
        p = space(p + 1);
        return true;
    }

    // Steps over `word` when the text goes on with it.
    bool literal(const char*& p, std::string_view word) {
        if (std::size_t(m_end - p) < word.size() || std::memcmp(p, word.data(), word.size()) != 0) return false;
        p += word.size();
        return true;
    }

    // A scalar: a string, true, false, null or an integer of 64 bits.
    bool scalar(const char*& p, Scalar& out) {
        if (p == m_end) return false;
        switch (*p) {
        case '"': return string(p, out);
        case 't':
        case 'f':
            out.kind = Scalar::Boolean;
            out.boolean = *p == 't';
            return literal(p, out.boolean ? "true" : "false");
        case 'n':
            out.kind = Scalar::Null;
            return literal(p, "null");
        default: return integer(p, out);
        }
    }

    // An integer as JSON writes it (no fraction or exponent) that fits 64 bits with its sign.
    bool integer(const char*& p, Scalar& out) {
        const char* start = p;
        const char* q = p;
        if (q != m_end && *q == '-') ++q;
        if (q == m_end || !JsonEventReader::isDigit(*q)) return false;
        if (*q == '0') {
            ++q;
        } else {
            while (q != m_end && JsonEventReader::isDigit(*q)) ++q;
        }
        if (q != m_end && (*q == '.' || *q == 'e' || *q == 'E' || JsonEventReader::isDigit(*q))) return false;
        std::int64_t v = 0;
        const auto r = std::from_chars(start, q, v);
        if (r.ec != std::errc() || r.ptr != q) return false;
        out.kind = Scalar::Integer;
        out.integer = v;
        p = q;
        return true;
    }

    // Calls `each(p)` at every element of the array at `p`; `p` ends after it.
    template <class Each> bool array(const char*& p, Each&& each) {
        if (p == m_end || *p != '[') return false;
        p = space(p + 1);
        if (p != m_end && *p == ']') {
            ++p;
            return true;
        }
        for (bool closed = false; !closed;) {
            if (!each(p) || !afterElement(p, ']', closed)) return false;
        }
        return true;
    }

    // After an element of an array or an object: steps over the comma before the next one, or
    // over `close` at its end (`closed` set).
    bool afterElement(const char*& p, char close, bool& closed) {
        p = space(p);
        if (p == m_end) return false;
        closed = *p == close;
        if (!closed && *p != ',') return false;
        p = closed ? p + 1 : space(p + 1);
        return true;
    }

    bool topValue(const char*& p, TopField field) {
        switch (expectedOf(field)) {
        case Expected::List: {
            if (p != m_end && *p == 'n') {
                Scalar none;
                return scalar(p, none); // null: not there
            }
            QStringList list;
            if (field == TopField::FoldList || field == TopField::AllNoteList) list.reserve(qsizetype(m_expected));
            const bool ok = array(p, [&](const char*& at) {
                if (!scalar(at, m_value)) return false;
                if (m_value.kind == Scalar::Null) return true; // left out
                if (m_value.kind != Scalar::String) return false;
                list.append(m_texts[m_value.text].text);
                return true;
            });
            if (!ok) return false;
            listOf(m_out, field) = std::move(list);
            return true;
        }
        case Expected::Object: return entries(p);
        default: break;
        }
        if (!scalar(p, m_value)) return false;
        switch (expectedOf(field)) {
        case Expected::String:
            if (m_value.kind != Scalar::String) return false;
            stringOf(m_out, field) = fromUtf8(m_value.text);
            return true;
        case Expected::Boolean:
            if (m_value.kind != Scalar::Boolean) return false;
            booleanOf(m_out, field) = m_value.boolean;
            return true;
        case Expected::Integer:
            if (m_value.kind != Scalar::Integer) return false;
            integerOf(m_out, field) = m_value.integer;
            return true;
        default: return false;
        }
    }



    // As the event reader believes "totalCount".
    void expectNotes(std::int64_t count) {
        const std::int64_t most = std::int64_t((m_end - m_begin) / 32);
        if (count <= 0 || count > most) return;
        m_expected = std::size_t(count);
        m_out.entries.reserve(m_expected);
        m_texts.reserve(m_expected);
    }

    // ---- entries ----

    bool entries(const char*& p) {
        if (p == m_end || *p != '{') return false;
        p = space(p + 1);
        if (p != m_end && *p == '}') {
            ++p;
            return true;
        }
        // Later parts of the notes are read at once on other threads, each from a place that looks
        // like the start of a note's key. A part is taken only when this reading arrives exactly at
        // its start: from a real start a part reads what this reading would.
        std::vector<Part> parts = startParts(p);
        std::size_t next = 0;
        for (bool closed = false; !closed;) {
            while (next < parts.size() && parts[next].start < p) ++next;
            if (next < parts.size() && parts[next].start == p) {
                Part& part = parts[next++];
                part.done.wait();
                if (!part.ok || !takePart(part)) return false;
                p = part.end;
                closed = part.closed;
                continue;
            }
            if (!member(p, closed)) return false;
        }
        return true;
    }

    // One note of "entityVos" at `p` (its key) and what follows it; `closed` at the object's end.
    bool member(const char*& p, bool& closed) {
        std::string_view name;
        if (!key(p, name)) return false;
        TextTable::Text& record = m_texts[name];
        if (record.slot >= 0) return false; // a repeated key
        record.slot = 0;
        if (m_parted) {
            const char* text = m_begin;
            if (name.data() >= text && name.data() + name.size() <= m_end) {
                m_parted->keys.push_back(name);
            } else {
                const std::string& copy = m_parted->decodedKeys.emplace_back(name);
                m_parted->keys.push_back(copy);
            }
        }
        const std::size_t before = m_out.entries.size();
        // The record may move while the entry is read: its text and bytes are taken first.
        if (!entry(p, record.text, record.bytes)) return false;
        if (m_parted && m_out.entries.size() != before) m_parted->entryKeys.push_back(m_parted->keys.size() - 1);
        return afterElement(p, '}', closed);
    }

    // ---- parts read at once ----

    // Notes read from `start` (a key) on another thread until the first note boundary at or after
    // `stopAt`, or the end of the object.
    struct Part {
        const char* start = nullptr;
        const char* stopAt = nullptr;
        bool ok = false;
        const char* end = nullptr; // at the next key, or after the object's '}'
        bool closed = false;
        std::vector<StoredIndex::Entry> entries;
        // The key of every note read (also of those skipped), and of each entry the index of its key.
        std::vector<std::string_view> keys;
        std::deque<std::string> decodedKeys;
        std::vector<std::size_t> entryKeys;
        std::future<void> done; // last: waited for before the rest goes
    };

    static constexpr std::size_t kPartBytes = std::size_t(1) << 19;

    // Where a note's key seems to start at or after `from`: a quote after "}," whose text is
    // followed by ":{" (none: nowhere). A guess only; see entries().
    const char* keyAfter(const char* from) const {
        std::string_view rest(from, std::size_t(m_end - from));
        for (std::size_t at = rest.find("},\""); at != std::string_view::npos; at = rest.find("},\"", at + 1)) {
            const std::size_t quote = at + 2;
            const std::size_t close = rest.find('"', quote + 1);
            if (close == std::string_view::npos) return nullptr;
            if (close + 2 < rest.size() && rest[close + 1] == ':' && rest[close + 2] == '{') return from + quote;
        }
        return nullptr;
    }

    std::vector<Part> startParts(const char* p) {
        const std::size_t bytes = std::size_t(m_end - p);
        std::size_t count = m_parts > 0 ? std::size_t(m_parts) : bytes / kPartBytes;
        if (m_parts <= 0) count = std::min<std::size_t>(count, std::max(1U, std::min(4U, std::thread::hardware_concurrency())));
        std::vector<const char*> starts;
        for (std::size_t i = 1; i < count; ++i) {
            const char* start = keyAfter(p + bytes * i / count);
            if (start && (starts.empty() || start > starts.back())) starts.push_back(start);
        }
        std::vector<Part> parts(starts.size());
        for (std::size_t i = 0; i < starts.size(); ++i) {
            Part& part = parts[i];
            part.start = starts[i];
            part.stopAt = i + 1 < starts.size() ? starts[i + 1] : m_end;
            part.done = std::async(std::launch::async, [this, &part] { readPart(part); });
        }
        return parts;
    }

    void readPart(Part& part) const {
        DirectIndexReader reader(std::string_view(m_begin, std::size_t(m_end - m_begin)), 1);
        reader.m_parted = &part;
        const char* p = part.start;
        for (bool closed = false;;) {
            if (!reader.member(p, closed)) return;
            if (closed || p >= part.stopAt) {
                part.closed = closed;
                break;
            }
        }
        part.end = p;
        part.entries = std::move(reader.m_out.entries);
        part.ok = true;
    }

    // Takes the notes of a part read from a real start: none may repeat a key read before. Their
    // keys become the texts this reading keeps, as if it had read them itself.
    bool takePart(Part& part) {
        std::vector<QString> kept(part.keys.size());
        for (std::size_t i = 0; i < part.keys.size(); ++i) {
            TextTable::Text& record = m_texts[part.keys[i]];
            if (record.slot >= 0) return false; // a repeated key
            record.slot = 0;
            kept[i] = record.text;
        }
        for (std::size_t i = 0; i < part.entries.size(); ++i) {
            StoredIndex::Entry& e = part.entries[i];
            const QString& key = kept[part.entryKeys[i]];
            if (e.id.constData() == e.key.constData()) e.id = key;
            e.key = key;
            m_out.entries.push_back(std::move(e));
        }
        return true;
    }

    // The value of one field of an entry: a scalar, or the strings of an array.
    struct Field {
        bool present = false; // and not null
        Scalar value;
        bool isList = false;
        QStringList list;
    };


    bool entry(const char*& p, QString entryKey, std::string_view keyBytes) {
        if (p == m_end || *p != '{') return false;
        p = space(p + 1);
        for (Field& f : m_fields) {
            f.present = false;
            f.isList = false;
        }
        std::array<bool, kNoteFieldCount> seen{};
        m_fieldGuess.newEntry();
        if (p != m_end && *p == '}') {
            ++p;
        } else {
            for (bool closed = false; !closed;) {
                std::string_view name;
                if (!key(p, name)) return false;
                const std::optional<NoteField> field = m_fieldGuess.named(name);
                if (!field) {
                    Scalar ignored;
                    if (!scalar(p, ignored)) return false;
                } else {
                    if (seen[std::size_t(*field)]) return false;
                    seen[std::size_t(*field)] = true;
                    Field& f = m_fields[std::size_t(*field)];
                    if (p != m_end && *p == '[') {
                        if (*field != NoteField::Tags && *field != NoteField::Children) return false;
                        f.list.clear();
                        const bool ok = array(p, [&](const char*& at) {
                            if (!string(at, m_value)) return false;
                            f.list.append(fromUtf8(m_value.text));
                            return true;
                        });
                        if (!ok) return false;
                        f.present = true;
                        f.isList = true;
                    } else {
                        if (!scalar(p, f.value)) return false;
                        f.present = f.value.kind != Scalar::Null;
                    }
                }
                if (!afterElement(p, '}', closed)) return false;
            }
        }
        return makeNote(std::move(entryKey), keyBytes);
    }

    const Field* find(NoteField field) const {
        const Field& f = m_fields[std::size_t(field)];
        return f.present ? &f : nullptr;
    }
    // A present scalar of `kind`; false (give up) when present as anything else.
    bool take(NoteField field, Scalar::Kind kind, const Field*& out) const {
        out = find(field);
        return !out || (!out->isList && out->value.kind == kind);
    }

    // StoredNoteReader's rules, for the values the plain shape holds.
    bool makeNote(QString entryKey, std::string_view keyBytes) {
        const Field* f = nullptr;
        if (!take(NoteField::Id, Scalar::String, f)) return false;
        const QString id = !f ? QString() : f->value.text == keyBytes ? entryKey : fromUtf8(f->value.text);
        if (!take(NoteField::Status, Scalar::Integer, f) || !f) return false; // a complaint: left to the events
        const std::int64_t status = f->value.integer;
        if (id.isEmpty() || (status != 0 && status != 1)) return true; // skipped without a word

        auto note = std::make_shared<Entity>();
        Entity& e = *note;
        e.id = id;
        e.status = status;
        if (!take(NoteField::Version, Scalar::String, f)) return false;
        if (f) {
            if (!m_haveVersion || f->value.text != m_versionBytes) {
                m_version = fromUtf8(f->value.text);
                m_versionBytes.assign(f->value.text.data(), f->value.text.size());
                m_haveVersion = true;
            }
            e.version = m_version;
        }
        if (!text(NoteField::Title, e.title, QStringLiteral("null")) ||
            !text(NoteField::Summary, e.summary, QStringLiteral("null")))
            return false;
        if (!time(NoteField::CreateTime, e.createTime) || !time(NoteField::UpdateTime, e.updateTime)) return false;
        if (!take(NoteField::Width, Scalar::Integer, f)) return false;
        e.width = f ? f->value.integer : Entity::kDefaultWidth;
        if (!take(NoteField::Height, Scalar::Integer, f)) return false;
        e.height = f ? f->value.integer : Entity::kDefaultHeight;
        if (!take(NoteField::IsSecret, Scalar::Boolean, f) || !f) return false;
        e.isSecret = f->value.boolean;
        if (!take(NoteField::IsShowBg, Scalar::Boolean, f) || !f) return false;
        e.isShowBg = f->value.boolean;
        if (!link(NoteField::Parent, e.parent) || !link(NoteField::AskParentId, e.askParentId) ||
            !link(NoteField::BgFilePath, e.bgFilePath) || !link(NoteField::FlowChartContent, e.flowChartContent) ||
            !link(NoteField::MindMapContent, e.mindMapContent))
            return false;
        if (!take(NoteField::Content, Scalar::String, f)) return false;
        if (f) e.content = fromUtf8(f->value.text);
        if (!list(NoteField::Tags, e.tags)) return false;
        if (!embeddedArray(NoteField::Messages, e.messages)) return false;
        if (!text(NoteField::Mode, e.mode, QStringLiteral("TEXT")) ||
            !text(NoteField::Position, e.position, QStringLiteral("0-0")))
            return false;
        if (!strokes(NoteField::Paint, e.paint)) return false;
        if (!list(NoteField::Children, e.children)) return false;
        m_out.entries.push_back({std::move(entryKey), id, std::move(note)});
        return true;
    }

    bool text(NoteField field, QString& out, const QString& fallback) const {
        const Field* f = nullptr;
        if (!take(field, Scalar::String, f)) return false;
        out = f ? fromUtf8(f->value.text) : fallback;
        return true;
    }
    // Missing, null or the text "null": empty.
    bool link(NoteField field, QString& out) const {
        const Field* f = nullptr;
        if (!take(field, Scalar::String, f)) return false;
        out = !f || f->value.text == "null" ? QString() : fromUtf8(f->value.text);
        return true;
    }
    // Decimal digits only, within 64 bits.
    bool time(NoteField field, qint64& out) const {
        const Field* f = nullptr;
        if (!take(field, Scalar::String, f) || !f || f->value.text.empty()) return false;
        qint64 value = 0;
        for (const char c : f->value.text) {
            if (c < '0' || c > '9' || value > (std::numeric_limits<qint64>::max() - (c - '0')) / 10) return false;
            value = value * 10 + (c - '0');
        }
        out = value;
        return true;
    }
    bool list(NoteField field, QStringList& out) {
        Field& f = m_fields[std::size_t(field)];
        if (!f.present) return true;
        if (!f.isList) return false;
        out = std::move(f.list);
        f.list = QStringList();
        return true;
    }
    // A string holding a JSON array; missing leaves the fresh note's empty array.
    bool embeddedArray(NoteField field, OrderedJson& out) const {
        const Field* f = nullptr;
        if (!take(field, Scalar::String, f)) return false;
        if (!f || f->value.text == "[]") return true;
        std::optional<OrderedJson> parsed = parseStoredJson(f->value.text);
        if (!parsed || !parsed->is_array()) return false;
        out = std::move(*parsed);
        return true;
    }

    // A string holding a JSON list of stroke texts (kept as stored when it is not one, as the
    // note reader keeps it); missing leaves the fresh note's empty list.
    bool strokes(NoteField field, StrokeList& out) const {
        const Field* f = nullptr;
        if (!take(field, Scalar::String, f)) return false;
        if (!f || f->value.text == "[]") return true;
        out = readStoredStrokeList(f->value.text);
        return true;
    }

    const char* m_begin;
    const char* m_end;
    int m_parts = 0;
    Part* m_parted = nullptr; // the part this reader reads, if it reads one
    TextTable m_texts;
    JsonEventReader m_json;
    StoredIndex m_out;
    std::size_t m_expected = 0;
    Scalar m_key;
    Scalar m_value;
    std::array<Field, kNoteFieldCount> m_fields;
    NoteFieldGuess m_fieldGuess;
    bool m_haveVersion = false;
    QString m_version;
    std::string m_versionBytes;
};

} // namespace

std::optional<StoredIndex> readStoredIndexDirectly(std::string_view bytes, int parts) {
    return DirectIndexReader(bytes, parts).read();
}

std::optional<StoredIndex> readStoredIndex(std::string_view bytes, QString* error) {
    if (std::optional<StoredIndex> direct = readStoredIndexDirectly(bytes)) return direct;
    IndexEvents events(bytes);
    if (!readStoredJsonEvents(bytes, events, error)) return std::nullopt;
    return events.finish(error);
}

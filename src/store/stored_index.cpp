#include "store/stored_index.h"

#include "store/stored_json.h"
#include "store/stored_note_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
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
class TextTable {
public:
    struct Text {
        std::uint64_t hash = 0;
        std::string_view bytes;
        QString text;
        std::ptrdiff_t slot = -1; // the entry with this key, if any
        bool used = false;
    };

    explicit TextTable(std::string_view source) : m_source(source) {}

    // Room for `count` texts without growing.
    void reserve(std::size_t count) {
        std::size_t size = 64;
        while (size < count * 2) size *= 2;
        if (size > m_records.size()) rehash(size);
    }

    // The record of `bytes`, made on first use.
    Text& operator[](std::string_view bytes) {
        if ((m_used + 1) * 2 > m_records.size()) grow();
        const std::uint64_t hash = hashOf(bytes);
        std::size_t i = std::size_t(hash) & (m_records.size() - 1);
        for (;; i = (i + 1) & (m_records.size() - 1)) {
            Text& record = m_records[i];
            if (!record.used) break;
            if (record.hash == hash && record.bytes == bytes) return record;
        }
        Text& record = m_records[i];
        record.used = true;
        record.hash = hash;
        record.bytes = stable(bytes);
        record.text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        ++m_used;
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

    void grow() { rehash(std::max<std::size_t>(64, m_records.size() * 2)); }

    void rehash(std::size_t size) {
        std::vector<Text> old = std::move(m_records);
        m_records = std::vector<Text>(size);
        for (Text& record : old) {
            if (!record.used) continue;
            std::size_t i = std::size_t(record.hash) & (m_records.size() - 1);
            while (m_records[i].used) i = (i + 1) & (m_records.size() - 1);
            m_records[i] = std::move(record);
        }
    }

    std::string_view m_source;
    std::vector<Text> m_records;
    std::size_t m_used = 0;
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
        case Level::Entry: m_field = entryFieldNamed(k); break;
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
                m_prevField.reset();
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
            listOf(m_top) = std::move(m_list);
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

    std::optional<QStringList>& listOf(TopField field) {
        switch (field) {
        case TopField::FoldList: return m_out.foldList;
        case TopField::RecycleList: return m_out.recycleList;
        case TopField::FavList: return m_out.favList;
        case TopField::AllNoteList: return m_out.allNoteList;
        case TopField::DeletedList: return m_out.deletedList;
        default: return m_out.tagList;
        }
    }
    std::optional<QString>& stringOf(TopField field) {
        switch (field) {
        case TopField::CurEntity: return m_out.curEntity;
        case TopField::Md5key: return m_out.md5key;
        case TopField::AiType: return m_out.aiType;
        default: return m_out.codeLanguage;
        }
    }
    std::optional<bool>& booleanOf(TopField field) {
        switch (field) {
        case TopField::IsFirstLaunch: return m_out.isFirstLaunch;
        case TopField::IsFileAsked: return m_out.isFileAsked;
        case TopField::ShowMenu: return m_out.showMenu;
        case TopField::ShowFather: return m_out.showFather;
        default: return m_out.toolMenu;
        }
    }
    std::optional<qint64>& integerOf(TopField field) {
        switch (field) {
        case TopField::SortRule: return m_out.sortRule;
        case TopField::LastUpdateTime: return m_out.lastUpdateTime;
        default: return m_out.bar;
        }
    }

    // A repeated key replaces what the field held.
    void resetTop(TopField field) {
        if (field == TopField::Other) return;
        m_wrong[std::size_t(field)] = false;
        switch (expectedOf(field)) {
        case Expected::List: listOf(field).reset(); break;
        case Expected::String: stringOf(field).reset(); break;
        case Expected::Boolean: booleanOf(field).reset(); break;
        case Expected::Integer: integerOf(field).reset(); break;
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
            if ((ok = v.is_string())) stringOf(m_top) = fromUtf8(v.text());
            break;
        case Expected::Boolean:
            if ((ok = v.is_boolean())) booleanOf(m_top) = v.boolean();
            break;
        case Expected::Integer:
            if ((ok = v.is_number_integer())) integerOf(m_top) = v.integer();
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

    // Entries list their fields in the same order, so the field after the previous one is tried
    // first.
    std::optional<NoteField> entryFieldNamed(std::string_view name) {
        const std::size_t after = m_prevField ? std::size_t(*m_prevField) + 1 : 0;
        std::optional<NoteField> field;
        if (const std::optional<NoteField> guess = m_next[after];
            guess && kNoteFieldNames[std::size_t(*guess)] == name)
            field = guess;
        else
            field = noteFieldNamed(name);
        if (field) {
            m_next[after] = field;
            m_prevField = field;
        }
        return field;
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
    std::optional<NoteField> m_prevField;
    std::array<std::optional<NoteField>, kNoteFieldCount + 1> m_next{};
    bool m_haveVersion = false;
    QString m_version;
    std::string m_versionBytes;
};

} // namespace

std::optional<StoredIndex> readStoredIndex(std::string_view bytes, QString* error) {
    IndexEvents events(bytes);
    if (!readStoredJsonEvents(bytes, events, error)) return std::nullopt;
    return events.finish(error);
}

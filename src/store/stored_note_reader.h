#pragma once

#include "store/entity.h"
#include "store/json_util.h"
#include "store/stored_json.h"
#include "store/stroke_list.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

// The fields of a stored note (a note file or an entry of the index file).
enum class NoteField : std::uint8_t {
    Id,
    Version,
    Status,
    Title,
    Summary,
    CreateTime,
    UpdateTime,
    Width,
    Height,
    IsSecret,
    IsShowBg,
    Parent,
    AskParentId,
    BgFilePath,
    FlowChartContent,
    MindMapContent,
    Content,
    Tags,
    Messages,
    Mode,
    Position,
    Paint,
    Children,
    Count
};

inline constexpr std::size_t kNoteFieldCount = std::size_t(NoteField::Count);

// The stored name of each field.
inline constexpr std::array<std::string_view, kNoteFieldCount> kNoteFieldNames = {
    "id",         "version",    "status",   "title",          "summary",          "createTime",
    "updateTime", "width",      "height",   "isSecret",       "isShowBg",         "parent",
    "askParentId", "bgFilePath", "flowChartContent", "mindMapContent", "content", "tags",
    "messages",   "mode",       "position", "paint",          "children"};

// The field a stored name names, or none.
[[nodiscard]] inline std::optional<NoteField> noteFieldNamed(std::string_view name) {
    for (std::size_t i = 0; i < kNoteFieldCount; ++i) {
        if (kNoteFieldNames[i] == name) return NoteField(i);
    }
    return std::nullopt;
}

// One stored value kept for the note rules without a document: a scalar as read, an array or
// object as a document. Strings keep their buffer from one value to the next.
class StoredValue {
public:
    enum class Kind : std::uint8_t { Missing, Null, Boolean, Integer, Unsigned, Float, String, Json };

    void clear() { m_kind = Kind::Missing; }
    void setNull() { m_kind = Kind::Null; }
    void setBoolean(bool v) {
        m_kind = Kind::Boolean;
        m_boolean = v;
    }
    void setInteger(std::int64_t v) {
        m_kind = Kind::Integer;
        m_integer = v;
    }
    void setUnsigned(std::uint64_t v) {
        m_kind = Kind::Unsigned;
        m_unsigned = v;
    }
    void setFloat(double v) {
        m_kind = Kind::Float;
        m_float = v;
    }
    void setString(std::string_view v) {
        m_kind = Kind::String;
        m_text.assign(v.data(), v.size());
    }
    // The document to fill; the value is it from now on.
    OrderedJson& setJson() {
        m_kind = Kind::Json;
        m_json = OrderedJson();
        m_document = &m_json;
        return m_json;
    }
    // An empty array or object, without making a document.
    void setEmpty(bool isObject) {
        static const OrderedJson emptyArray = OrderedJson::array();
        static const OrderedJson emptyObject = OrderedJson::object();
        m_kind = Kind::Json;
        m_document = isObject ? &emptyObject : &emptyArray;
    }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool is_null() const { return m_kind == Kind::Null || m_kind == Kind::Missing; }
    [[nodiscard]] bool is_string() const { return m_kind == Kind::String; }
    [[nodiscard]] bool is_boolean() const { return m_kind == Kind::Boolean; }
    [[nodiscard]] bool is_number_integer() const {
        return m_kind == Kind::Integer || m_kind == Kind::Unsigned;
    }
    [[nodiscard]] std::string_view text() const { return m_text; }
    [[nodiscard]] bool boolean() const { return m_boolean; }
    // As nlohmann's get<qint64>() converts.
    [[nodiscard]] qint64 integer() const {
        return m_kind == Kind::Unsigned ? static_cast<qint64>(m_unsigned) : m_integer;
    }
    [[nodiscard]] std::uint64_t unsignedInteger() const { return m_unsigned; }
    // The document of an array or object value, or none.
    [[nodiscard]] const OrderedJson* document() const { return m_kind == Kind::Json ? m_document : nullptr; }

    // The value as nlohmann would hold it (for the rare values printed as text).
    [[nodiscard]] OrderedJson toJson() const {
        switch (m_kind) {
        case Kind::Missing:
        case Kind::Null: return OrderedJson(nullptr);
        case Kind::Boolean: return OrderedJson(m_boolean);
        case Kind::Integer: return OrderedJson(m_integer);
        case Kind::Unsigned: return OrderedJson(m_unsigned);
        case Kind::Float: return OrderedJson(m_float);
        case Kind::String: return OrderedJson(m_text);
        case Kind::Json: return *m_document;
        }
        return OrderedJson();
    }

private:
    Kind m_kind = Kind::Missing;
    bool m_boolean = false;
    std::int64_t m_integer = 0;
    std::uint64_t m_unsigned = 0;
    double m_float = 0;
    std::string m_text;
    OrderedJson m_json;
    const OrderedJson* m_document = nullptr;
};

// A stored value printed as text, as textForm() prints it in a document.
[[nodiscard]] inline QString textForm(const StoredValue& value) {
    switch (value.kind()) {
    case StoredValue::Kind::String: return QString::fromUtf8(value.text().data(), qsizetype(value.text().size()));
    case StoredValue::Kind::Missing:
    case StoredValue::Kind::Null: return QStringLiteral("null");
    case StoredValue::Kind::Json: return textForm(*value.document());
    case StoredValue::Kind::Integer: return QString::number(value.integer());
    case StoredValue::Kind::Unsigned: return QString::number(value.unsignedInteger());
    default: return textForm(value.toJson());
    }
}

namespace stored_note_detail {
inline std::string_view stringOf(const OrderedJson& v) { return v.get_ref<const std::string&>(); }
inline std::string_view stringOf(const StoredValue& v) { return v.text(); }
inline bool booleanOf(const OrderedJson& v) { return v.get<bool>(); }
inline bool booleanOf(const StoredValue& v) { return v.boolean(); }
inline qint64 integerOf(const OrderedJson& v) { return v.get<qint64>(); }
inline qint64 integerOf(const StoredValue& v) { return v.integer(); }
inline const OrderedJson* arrayOf(const OrderedJson& v) { return v.is_array() ? &v : nullptr; }
inline const OrderedJson* arrayOf(const StoredValue& v) {
    const OrderedJson* document = v.document();
    return document && document->is_array() ? document : nullptr;
}
inline const OrderedJson& jsonOf(const OrderedJson& v) { return v; }
inline OrderedJson jsonOf(const StoredValue& v) { return v.toJson(); }
inline QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
} // namespace stored_note_detail

// The fields of a note held in a document (a parsed note file).
class JsonNoteFields {
public:
    explicit JsonNoteFields(const OrderedJson& object) : m_object(object) {}
    // The value of `field`; none when missing or null.
    [[nodiscard]] const OrderedJson* find(NoteField field) const {
        const auto it = m_object.find(kNoteFieldNames[std::size_t(field)]);
        if (it == m_object.end() || it->is_null()) return nullptr;
        return &*it;
    }

private:
    const OrderedJson& m_object;
};

// The rules for reading a stored note, over `Fields` (JsonNoteFields, or the index reader's
// fields kept from events): find(NoteField) gives the value, none when missing or null.
//
// A note is read strictly: a value of a type the stored forms do not allow fails the read, and
// the first such field is reported.
template <class Fields> class StoredNoteReader {
public:
    explicit StoredNoteReader(const Fields& fields) : m_fields(fields) {}

    // The "id": its text form, empty when missing or null.
    [[nodiscard]] QString id() const {
        const auto* v = m_fields.find(NoteField::Id);
        return v ? textForm(*v) : QString();
    }
    // The "version": its text form, empty when missing or null.
    [[nodiscard]] QString version() const {
        const auto* v = m_fields.find(NoteField::Version);
        return v ? textForm(*v) : QString();
    }
    // The "status": the integer its text form reads as; none when it reads as none.
    [[nodiscard]] std::optional<qint64> status() const {
        const auto* v = m_fields.find(NoteField::Status);
        const QString text = v ? textForm(*v) : QStringLiteral("null");
        bool ok = false;
        const qint64 value = text.trimmed().toLongLong(&ok);
        if (!ok) return std::nullopt;
        return value;
    }

    // Fills every field of `e` but id, status and version from the stored values. False, with
    // `error` set to the first wrong field, when a value has a type the stored forms do not
    // allow; `e` is then partly filled.
    bool read(Entity& e, QString* error) {
        e.title = textOr(NoteField::Title, QStringLiteral("null"));
        e.summary = textOr(NoteField::Summary, QStringLiteral("null"));
        e.createTime = time(NoteField::CreateTime);
        e.updateTime = time(NoteField::UpdateTime);
        e.width = integer(NoteField::Width, Entity::kDefaultWidth);
        e.height = integer(NoteField::Height, Entity::kDefaultHeight);
        e.isSecret = boolean(NoteField::IsSecret);
        e.isShowBg = boolean(NoteField::IsShowBg);
        e.parent = link(NoteField::Parent);
        e.askParentId = link(NoteField::AskParentId);
        e.bgFilePath = link(NoteField::BgFilePath);
        e.flowChartContent = link(NoteField::FlowChartContent);
        e.mindMapContent = link(NoteField::MindMapContent);
        e.flowChartStoredValue = unlessString(NoteField::FlowChartContent);
        e.mindMapStoredValue = unlessString(NoteField::MindMapContent);
        if (const auto* content = m_fields.find(NoteField::Content)) e.content = textForm(*content);
        e.tags = strings(NoteField::Tags);
        embeddedArray(NoteField::Messages, e.messages);
        e.mode = string(NoteField::Mode, QStringLiteral("TEXT"));
        e.position = string(NoteField::Position, QStringLiteral("0-0"));
        strokes(NoteField::Paint, e.paint);
        e.children = textForms(NoteField::Children);
        if (m_error.isEmpty()) return true;
        if (error) *error = m_error;
        return false;
    }

    // The stored name of the first wrong field read() found; empty when none.
    [[nodiscard]] const QString& failedField() const { return m_failedField; }

private:
    using Value = std::remove_cv_t<std::remove_pointer_t<decltype(std::declval<const Fields&>().find(NoteField::Id))>>;

    QString textOr(NoteField field, const QString& fallback) const {
        const Value* v = m_fields.find(field);
        return v ? textForm(*v) : fallback;
    }

    // The value as stored when it is there and neither null nor a string.
    std::optional<OrderedJson> unlessString(NoteField field) const {
        const Value* v = m_fields.find(field);
        if (!v || v->is_string()) return std::nullopt;
        return stored_note_detail::jsonOf(*v);
    }

    // Missing, null or the text "null" → empty.
    QString link(NoteField field) const {
        const QString text = textOr(field, QString());
        return text == QLatin1String("null") ? QString() : text;
    }

    QString string(NoteField field, const QString& fallback) {
        const Value* v = m_fields.find(field);
        if (!v) return fallback;
        if (!v->is_string()) {
            fail(field, "a string");
            return fallback;
        }
        return stored_note_detail::fromUtf8(stored_note_detail::stringOf(*v));
    }

    qint64 time(NoteField field) {
        const Value* v = m_fields.find(field);
        if (!v || !v->is_string()) {
            fail(field, "a string of decimal digits");
            return 0;
        }
        // Decimal digits only (no sign, no space), and within 64 bits.
        const std::string_view text = stored_note_detail::stringOf(*v);
        bool ok = !text.empty();
        qint64 value = 0;
        for (const char c : text) {
            if (c < '0' || c > '9' || value > (std::numeric_limits<qint64>::max() - (c - '0')) / 10) {
                ok = false;
                break;
            }
            value = value * 10 + (c - '0');
        }
        if (!ok) {
            fail(field, "a string of decimal digits");
            return 0;
        }
        return value;
    }

    qint64 integer(NoteField field, qint64 fallback) {
        const Value* v = m_fields.find(field);
        if (!v) return fallback;
        if (!v->is_number_integer()) {
            fail(field, "an integer");
            return fallback;
        }
        return stored_note_detail::integerOf(*v);
    }

    bool boolean(NoteField field) {
        const Value* v = m_fields.find(field);
        if (!v || !v->is_boolean()) {
            fail(field, "a boolean");
            return false;
        }
        return stored_note_detail::booleanOf(*v);
    }

    QStringList strings(NoteField field) {
        QStringList list;
        const Value* v = m_fields.find(field);
        if (!v) return list;
        const OrderedJson* array = stored_note_detail::arrayOf(*v);
        if (!array) {
            fail(field, "an array of strings");
            return list;
        }
        for (const OrderedJson& item : *array) {
            if (!item.is_string()) {
                fail(field, "an array of strings");
                return {};
            }
            list.append(textForm(item));
        }
        return list;
    }

    QStringList textForms(NoteField field) {
        QStringList list;
        const Value* v = m_fields.find(field);
        if (!v) return list;
        const OrderedJson* array = stored_note_detail::arrayOf(*v);
        if (!array) {
            fail(field, "an array");
            return list;
        }
        for (const OrderedJson& item : *array) list.append(textForm(item));
        return list;
    }

    // A string holding a JSON array; missing or null leaves `out` as it is (an empty array in a
    // fresh note).
    void embeddedArray(NoteField field, OrderedJson& out) {
        const Value* v = m_fields.find(field);
        if (!v) {
            if (!out.is_array() || !out.empty()) out = OrderedJson::array();
            return;
        }
        if (v->is_string()) {
            if (auto parsed = parseStoredJson(stored_note_detail::stringOf(*v)); parsed && parsed->is_array()) {
                out = std::move(*parsed);
                return;
            }
        }
        fail(field, "a string holding a JSON array");
        out = OrderedJson::array();
    }

    // A string holding a JSON list of stroke texts. A value that is not one does not fail the
    // read: the list keeps it as stored (damaged) with the strokes that could be read from it.
    void strokes(NoteField field, StrokeList& out) {
        const Value* v = m_fields.find(field);
        if (!v)
            out = StrokeList();
        else if (v->is_string())
            out = readStoredStrokeList(stored_note_detail::stringOf(*v));
        else
            out = strokeListOfValue(stored_note_detail::jsonOf(*v));
    }

    void fail(NoteField field, const char* expected) {
        if (m_error.isEmpty()) {
            const std::string_view name = kNoteFieldNames[std::size_t(field)];
            m_failedField = QLatin1String(name.data(), qsizetype(name.size()));
            m_error = QStringLiteral("\"%1\" must be %2")
                          .arg(QLatin1String(name.data(), qsizetype(name.size())), QLatin1String(expected));
        }
    }

    const Fields& m_fields;
    QString m_error;
    QString m_failedField;
};

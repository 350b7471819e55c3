#include "store/entity.h"

#include "store/clock.h"
#include "store/file_functions.h"
#include "store/path_guard.h"
#include "store/stored_json.h"

#include <QRegularExpression>
#include <QUuid>

namespace {
void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

// The text without its trailing line feeds, as a view (no copy: notes can be megabytes).
QStringView withoutTrailingLineFeeds(QStringView text) {
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

// Reads a stored map strictly; the first type error ends the read.
class StoredMapReader {
public:
    explicit StoredMapReader(const OrderedJson& obj) : m_obj(obj) {}

    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    // Missing or null → none.
    const OrderedJson* find(const char* key) const {
        const auto it = m_obj.find(key);
        if (it == m_obj.end() || it->is_null()) return nullptr;
        return &*it;
    }

    QString textOr(const char* key, const QString& fallback) const {
        const OrderedJson* v = find(key);
        return v ? textForm(*v) : fallback;
    }

    // Missing, null or the text "null" → empty.
    QString link(const char* key) const {
        const QString text = textOr(key, QString());
        return text == QLatin1String("null") ? QString() : text;
    }

    QString string(const char* key, const QString& fallback) {
        const OrderedJson* v = find(key);
        if (!v) return fallback;
        if (!v->is_string()) {
            fail(key, "a string");
            return fallback;
        }
        return fromStd(v->get<std::string>());
    }

    qint64 time(const char* key) {
        const OrderedJson* v = find(key);
        if (!v || !v->is_string()) {
            fail(key, "a string of decimal digits");
            return 0;
        }
        const QString text = fromStd(v->get<std::string>());
        bool ok = !text.isEmpty();
        for (QChar c : text)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const qint64 value = ok ? text.toLongLong(&ok) : 0;
        if (!ok) fail(key, "a string of decimal digits");
        return value;
    }

    qint64 integer(const char* key, qint64 fallback) {
        const OrderedJson* v = find(key);
        if (!v) return fallback;
        if (!v->is_number_integer()) {
            fail(key, "an integer");
            return fallback;
        }
        return v->get<qint64>();
    }

    bool boolean(const char* key) {
        const OrderedJson* v = find(key);
        if (!v || !v->is_boolean()) {
            fail(key, "a boolean");
            return false;
        }
        return v->get<bool>();
    }

    QStringList strings(const char* key) {
        QStringList list;
        const OrderedJson* v = find(key);
        if (!v) return list;
        if (!v->is_array()) {
            fail(key, "an array of strings");
            return list;
        }
        for (const OrderedJson& item : *v) {
            if (!item.is_string()) {
                fail(key, "an array of strings");
                return {};
            }
            list.append(fromStd(item.get<std::string>()));
        }
        return list;
    }

    QStringList textForms(const char* key) {
        QStringList list;
        const OrderedJson* v = find(key);
        if (!v) return list;
        if (!v->is_array()) {
            fail(key, "an array");
            return list;
        }
        for (const OrderedJson& item : *v)
            list.append(textForm(item));
        return list;
    }

    // A string holding a JSON array.
    OrderedJson embeddedArray(const char* key) {
        const OrderedJson* v = find(key);
        if (!v) return OrderedJson::array();
        if (v->is_string()) {
            if (auto parsed = parseStoredJson(std::string_view(v->get_ref<const std::string&>()));
                parsed && parsed->is_array())
                return std::move(*parsed);
        }
        fail(key, "a string holding a JSON array");
        return OrderedJson::array();
    }

private:
    void fail(const char* key, const char* expected) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("\"%1\" must be %2").arg(QLatin1String(key), QLatin1String(expected));
    }

    const OrderedJson& m_obj;
    QString m_error;
};
} // namespace

Entity::Entity(const QString& version_, const NewOptions& options)
    : id(options.id.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : options.id),
      version(version_), status(options.status), title(options.title),
      content(QString(10, QLatin1Char('\n'))), isSecret(options.isSecret), parent(options.parent) {
    createTime = Clock::now();
    updateTime = createTime;
}

Entity::Entity(const QString& version_) : Entity(version_, NewOptions{}) {}

std::optional<Entity> Entity::fromMap(const QString& version, const OrderedJson& obj, const QString& id,
                                      qint64 status, QString* error) {
    if (!obj.is_object()) {
        setError(error, QStringLiteral("A stored note must be a JSON object"));
        return std::nullopt;
    }
    StoredMapReader in(obj);
    Entity e;
    e.id = id;
    e.status = status;
    e.version = version;
    e.title = in.textOr("title", QStringLiteral("null"));
    e.summary = in.textOr("summary", QStringLiteral("null"));
    e.createTime = in.time("createTime");
    e.updateTime = in.time("updateTime");
    e.width = in.integer("width", kDefaultWidth);
    e.height = in.integer("height", kDefaultHeight);
    e.isSecret = in.boolean("isSecret");
    e.isShowBg = in.boolean("isShowBg");
    e.parent = in.link("parent");
    e.askParentId = in.link("askParentId");
    e.bgFilePath = in.link("bgFilePath");
    e.flowChartContent = in.link("flowChartContent");
    e.mindMapContent = in.link("mindMapContent");
    if (const OrderedJson* content = in.find("content")) e.content = textForm(*content);
    e.tags = in.strings("tags");
    e.messages = in.embeddedArray("messages");
    e.mode = in.string("mode", QStringLiteral("TEXT"));
    e.position = in.string("position", QStringLiteral("0-0"));
    e.paint = in.embeddedArray("paint");
    e.children = in.textForms("children");
    if (in.failed()) {
        setError(error, QStringLiteral("Unreadable note %1: %2").arg(id, in.error()));
        return std::nullopt;
    }
    return e;
}

QString Entity::summaryOf(const QString& text) {
    static const QRegularExpression rowPrefix(QStringLiteral("\\[[0-9]+\\|[0-9]+\\]"));
    // The text without line feeds, read only as far as the summary needs (61 characters tell
    // whether the cut falls inside the text).
    QString flat;
    flat.reserve(61);
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            continue;
        flat.append(c);
        if (flat.size() > 60)
            break;
    }
    qsizetype cut = qMin<qsizetype>(60, flat.size());
    // Never keep the first half of a surrogate pair on its own.
    if (cut > 0 && cut < flat.size() && flat.at(cut - 1).isHighSurrogate()) --cut;
    QString summary = flat.left(cut);
    summary.remove(rowPrefix);
    return summary;
}

void Entity::update(const Update& u) {
    bool stamp = false;
    if (u.title) {
        stamp = stamp || *u.title != title;
        title = *u.title;
    }
    if (u.summary) summary = *u.summary;
    if (u.mode) mode = *u.mode;
    if (u.position) position = *u.position;
    if (u.content) {
        stamp =
            stamp || !content || withoutTrailingLineFeeds(*content) != withoutTrailingLineFeeds(*u.content);
        content = *u.content;
        summary = summaryOf(*u.content);
    }
    if (u.tags) {
        tags = *u.tags;
        stamp = true;
    }
    if (u.messages) messages = *u.messages;
    if (u.children) {
        children = *u.children;
        stamp = true;
    }
    if (u.parent) {
        parent = *u.parent;
        stamp = true;
    }
    if (u.askParentId) {
        askParentId = *u.askParentId;
        stamp = true;
    }
    if (u.bgFilePath) {
        bgFilePath = *u.bgFilePath;
        stamp = true;
    }
    if (u.mindMapContent) {
        stamp = stamp || *u.mindMapContent != mindMapContent;
        mindMapContent = *u.mindMapContent;
    }
    if (u.flowChartContent) {
        stamp = stamp || *u.flowChartContent != flowChartContent;
        flowChartContent = *u.flowChartContent;
    }
    if (u.paint) {
        paint = *u.paint;
        stamp = true;
    }
    if (u.height) height = *u.height == 0 ? kDefaultHeight : *u.height;
    if (u.status) {
        status = *u.status;
        stamp = true;
    }
    if (u.isSecret) isSecret = *u.isSecret;
    if (u.isShowBg) isShowBg = *u.isShowBg;
    if (u.width) width = *u.width == 0 ? kDefaultWidth : *u.width;
    if (u.createTime) createTime = *u.createTime;
    if (u.updateTime)
        updateTime = *u.updateTime;
    else if (stamp)
        updateTime = Clock::now();
}

OrderedJson Entity::toJson() {
    if (width == 0) width = kDefaultWidth;
    OrderedJson j = OrderedJson::object();
    j["id"] = toStd(id);
    j["version"] = toStd(version);
    j["status"] = status;
    j["title"] = toStd(title);
    j["mode"] = toStd(mode);
    j["position"] = toStd(position);
    j["summary"] = toStd(summary);
    j["content"] = content ? OrderedJson(toStd(*content)) : OrderedJson(nullptr);
    j["paint"] = toStd(dumpCompact(paint));
    j["height"] = height == 0 ? kDefaultHeight : height;
    j["isSecret"] = isSecret;
    j["isShowBg"] = isShowBg;
    j["width"] = width;
    j["createTime"] = std::to_string(createTime);
    j["updateTime"] = std::to_string(updateTime);
    j["tags"] = jsonList(tags);
    j["messages"] = toStd(dumpCompact(messages));
    j["children"] = jsonList(children);
    j["parent"] = toStd(parent);
    j["askParentId"] = toStd(askParentId);
    j["bgFilePath"] = toStd(bgFilePath);
    j["mindMapContent"] = toStd(mindMapContent);
    j["flowChartContent"] = toStd(flowChartContent);
    return j;
}

OrderedJson Entity::toSubJson() const {
    OrderedJson j = OrderedJson::object();
    j["id"] = toStd(id);
    j["version"] = toStd(version);
    j["status"] = status;
    j["title"] = toStd(title);
    j["summary"] = toStd(summary);
    j["isSecret"] = isSecret;
    j["isShowBg"] = isShowBg;
    j["tags"] = jsonList(tags);
    j["parent"] = toStd(parent);
    j["askParentId"] = toStd(askParentId);
    j["children"] = jsonList(children);
    j["createTime"] = std::to_string(createTime);
    j["updateTime"] = std::to_string(updateTime);
    return j;
}

std::optional<QString> Entity::fileNameFor(const QString& noteId) {
    if (!isUuidShaped(noteId)) return std::nullopt;
    return QStringLiteral("entity/") + noteId + QStringLiteral(".json");
}

bool Entity::save(QString* error) {
    const auto name = fileNameFor(id);
    if (!name) {
        setError(error, QStringLiteral("Refused note id: %1").arg(id));
        return false;
    }
    if (content) return writeFileBytes(*name, compactBytes(toJson()), error);

    const auto path = localFile(*name);
    if (!path) return true; // nothing on disk to patch
    bool unreadable = false;
    QString why;
    auto stored = readStoredJsonFile(*path, &why, &unreadable);
    if (unreadable) return true;
    if (!stored || !stored->is_object()) {
        setError(error, QStringLiteral("Note file %1 holds no JSON object%2")
                            .arg(*name, why.isEmpty() ? QString() : QStringLiteral(" (") + why + u')'));
        return false;
    }
    OrderedJson& j = *stored;
    j["status"] = status;
    j["title"] = toStd(title);
    j["summary"] = toStd(summary);
    j["isSecret"] = isSecret;
    j["isShowBg"] = isShowBg;
    j["tags"] = jsonList(tags);
    j["parent"] = toStd(parent);
    j["children"] = jsonList(children);
    j["askParentId"] = toStd(askParentId);
    j["createTime"] = std::to_string(createTime);
    j["updateTime"] = std::to_string(updateTime);
    return writeFileBytes(*name, compactBytes(j), error);
}

bool Entity::remove(QString* error) {
    const auto name = fileNameFor(id);
    if (!name) {
        setError(error, QStringLiteral("Refused note id: %1").arg(id));
        return false;
    }
    if (!checkFile(*name)) return true;
    return removeFile(*name, error);
}

void Entity::clearContent() {
    content.reset();
    paint = OrderedJson::array();
    mindMapContent.clear();
    flowChartContent.clear();
}

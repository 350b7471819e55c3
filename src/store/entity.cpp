#include "store/entity.h"
#include "store/store_support.h"
#include "store/note_text_split_reader.h"

#include "store/clock.h"
#include "store/file_functions.h"
#include "store/note_file_writer.h"
#include "store/path_guard.h"
#include "store/stored_json.h"
#include "store/stored_note_reader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>

namespace {
// The text without its trailing line feeds, as a view (no copy: notes can be megabytes).
QStringView withoutTrailingLineFeeds(QStringView text) {
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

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
                                      qint64 status, QString* error, QString* badField) {
    if (!obj.is_object()) {
        setErrorText(error, QStringLiteral("A stored note must be a JSON object"));
        return std::nullopt;
    }
    const JsonNoteFields fields(obj);
    StoredNoteReader<JsonNoteFields> in(fields);
    Entity e;
    e.id = id;
    e.status = status;
    e.version = version;
    QString why;
    if (!in.read(e, &why)) {
        setErrorText(error, QStringLiteral("Unreadable note %1: %2").arg(id, why));
        if (badField) *badField = in.failedField();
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
        // What was read ahead of other data is of no use, and holds that data.
        if (u.mindMapContent->constData() != mindMapContent.constData()) mindMapReadAhead.reset();
        stamp = stamp || *u.mindMapContent != mindMapContent;
        if (*u.mindMapContent != mindMapContent)
            mindMapStoredValue.reset();
        mindMapContent = *u.mindMapContent;
    }
    if (u.flowChartContent) {
        // What was read ahead of other data is of no use, and holds that data.
        if (u.flowChartContent->constData() != flowChartContent.constData()) flowChartReadAhead.reset();
        stamp = stamp || *u.flowChartContent != flowChartContent;
        if (*u.flowChartContent != flowChartContent)
            flowChartStoredValue.reset();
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

namespace {

// The members of a note file that come before "paint".
OrderedJson membersBeforePaint(const Entity& e) {
    OrderedJson j = OrderedJson::object();
    j["id"] = toStd(e.id);
    j["version"] = toStd(e.version);
    j["status"] = e.status;
    j["title"] = toStd(e.title);
    j["mode"] = toStd(e.mode);
    j["position"] = toStd(e.position);
    j["summary"] = toStd(e.summary);
    j["content"] = e.content ? OrderedJson(toStd(*e.content)) : OrderedJson(nullptr);
    return j;
}

// The "paint" member's value: a string holding the list of stroke texts, or a damaged field's
// value as stored.
OrderedJson paintValue(const StrokeList& paint) {
    if (const std::string* stored = paint.storedValue()) {
        OrderedJson value = parseJsonOrDiscarded(*stored);
        return value.is_discarded() ? OrderedJson(*stored) : value;
    }
    return compactBytes(paint.toJsonList());
}

} // namespace

OrderedJson Entity::toJson() {
    if (width == 0) width = kDefaultWidth;
    OrderedJson j = membersBeforePaint(*this);
    j["paint"] = paintValue(paint);
    appendMembersAfterPaint(j);
    return j;
}

bool Entity::writeJson(const std::function<bool(std::string_view)>& write) {
    if (width == 0) width = kDefaultWidth;
    // The members around "paint" are printed whole; the strokes go out a piece at a time.
    std::string head = compactBytes(membersBeforePaint(*this));
    head.back() = ',';
    head += "\"paint\":";
    if (!write(head)) return false;
    head = std::string();
    if (!paint.writeStoredValue(write)) return false;
    OrderedJson after = OrderedJson::object();
    appendMembersAfterPaint(after);
    std::string tail = compactBytes(after);
    tail.front() = ',';
    return write(tail);
}

void Entity::appendMembersAfterPaint(OrderedJson& j) const {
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
    j["mindMapContent"] = mindMapStoredValue ? *mindMapStoredValue : OrderedJson(toStd(mindMapContent));
    j["flowChartContent"] = flowChartStoredValue ? *flowChartStoredValue : OrderedJson(toStd(flowChartContent));
}

OrderedJson Entity::toSubJson() const {
    return subJsonOf(indexFields());
}

Entity::IndexFields Entity::indexFields() const {
    return IndexFields{id,     version,  status,      title,    summary,    isSecret,  isShowBg,
                       tags,   parent,   askParentId, children, createTime, updateTime};
}

OrderedJson Entity::subJsonOf(const IndexFields& f) {
    OrderedJson j = OrderedJson::object();
    j["id"] = toStd(f.id);
    j["version"] = toStd(f.version);
    j["status"] = f.status;
    j["title"] = toStd(f.title);
    j["summary"] = toStd(f.summary);
    j["isSecret"] = f.isSecret;
    j["isShowBg"] = f.isShowBg;
    j["tags"] = jsonList(f.tags);
    j["parent"] = toStd(f.parent);
    j["askParentId"] = toStd(f.askParentId);
    j["children"] = jsonList(f.children);
    j["createTime"] = std::to_string(f.createTime);
    j["updateTime"] = std::to_string(f.updateTime);
    return j;
}

std::optional<QString> Entity::fileNameFor(const QString& noteId) {
    if (!isUuidShaped(noteId)) return std::nullopt;
    return QStringLiteral("entity/") + noteId + QStringLiteral(".json");
}

bool Entity::save(QString* error) {
    const auto name = fileNameFor(id);
    if (!name) {
        setErrorText(error, QStringLiteral("Refused note id: %1").arg(id));
        return false;
    }
    // Copies handed to the writer earlier land first: the newest write is the last one.
    const bool onUiThread = QCoreApplication::instance()
                            && QThread::currentThread() == QCoreApplication::instance()->thread();
    // A big whiteboard takes a while to write: the window does not wait for it (the writer keeps
    // and retries what it cannot write, and says so).
    if (onUiThread && content && paint.size() >= kStrokesWrittenAside) {
        NoteFileWriter::shared().write(*this);
        return true;
    }
    if (onUiThread) NoteFileWriter::shared().waitForWrites();
    QString why;
    const bool ok = writeRecord(&why);
    if (onUiThread) {
        if (ok)
            NoteFileWriter::shared().reportWritten(*name);
        else
            NoteFileWriter::shared().reportFailure(*name, why, std::make_shared<Entity>(*this));
    }
    if (!ok) setErrorText(error, why);
    return ok;
}

bool Entity::saveWithContent(QByteArray utf8Content, QString* error) {
    const auto name = fileNameFor(id);
    if (!name) {
        setErrorText(error, QStringLiteral("Refused note id: %1").arg(id));
        return false;
    }
    const bool onUiThread = QCoreApplication::instance()
                            && QThread::currentThread() == QCoreApplication::instance()->thread();
    if (onUiThread) NoteFileWriter::shared().waitForWrites();
    OrderedJson record = toJson();
    record["content"] = std::string(utf8Content.constData(), size_t(utf8Content.size()));
    utf8Content = QByteArray(); // held once, in the record
    QString why;
    const bool ok = writeFileBytes(*name, compactBytes(record), &why);
    if (ok && onUiThread) NoteFileWriter::shared().reportWritten(*name);
    if (!ok) setErrorText(error, why);
    return ok;
}

bool Entity::writeRecord(QString* error) {
    const auto name = fileNameFor(id);
    if (!name) {
        setErrorText(error, QStringLiteral("Refused note id: %1").arg(id));
        return false;
    }
    if (content) {
        const auto path = localFile(*name);
        if (!path) {
            setErrorText(error, QStringLiteral("Refused note file name: %1").arg(*name));
            return false;
        }
        return writeAbsoluteFileInPieces(
            *path,
            [this](QIODevice& out) {
                return writeJson([&out](std::string_view piece) {
                    return out.write(piece.data(), qint64(piece.size())) == qint64(piece.size());
                });
            },
            error);
    }

    const auto path = localFile(*name);
    if (!path) {
        setErrorText(error, QStringLiteral("Refused note file name: %1").arg(*name));
        return false;
    }
    // No file: the index holds everything an unloaded note has, there is nothing to patch.
    if (!QFileInfo::exists(*path) && !QFileInfo(*path).isSymLink()) return true;
    // The fields an unloaded note's save changes, in the order they are added when missing.
    OrderedJson fields = OrderedJson::object();
    fields["status"] = status;
    fields["title"] = toStd(title);
    fields["summary"] = toStd(summary);
    fields["isSecret"] = isSecret;
    fields["isShowBg"] = isShowBg;
    fields["tags"] = jsonList(tags);
    fields["parent"] = toStd(parent);
    fields["children"] = jsonList(children);
    fields["askParentId"] = toStd(askParentId);
    fields["createTime"] = std::to_string(createTime);
    fields["updateTime"] = std::to_string(updateTime);
    // A big file is patched as it is opened, a chunk at a time, its text copied as it stands.
    if (QFileInfo(*path).size() > kSplitNoteFileBytes && !QFileInfo(*path).isSymLink()) {
        switch (patchNoteFile(*path, fields, error)) {
        case NotePatchOutcome::Written: return true;
        case NotePatchOutcome::Failed: return false;
        case NotePatchOutcome::NotSure: break;
        }
    }
    bool unreadable = false;
    QString why;
    auto stored = readStoredJsonFile(*path, &why, &unreadable);
    if (unreadable) {
        // The change would live in memory only and be gone after a restart.
        setErrorText(error, QStringLiteral("Note file %1 cannot be read, so it was not changed").arg(*name));
        return false;
    }
    if (!stored || !stored->is_object()) {
        setErrorText(error, QStringLiteral("Note file %1 holds no JSON object%2")
                            .arg(*name, why.isEmpty() ? QString() : QStringLiteral(" (") + why + u')'));
        return false;
    }
    OrderedJson& j = *stored;
    for (auto it = fields.begin(); it != fields.end(); ++it) j[it.key()] = it.value();
    return writeFileBytes(*name, compactBytes(j), error);
}

bool Entity::remove(QString* error) {
    const auto name = fileNameFor(id);
    if (!name) {
        setErrorText(error, QStringLiteral("Refused note id: %1").arg(id));
        return false;
    }
    // A copy of the note still on its way to the file would bring it back.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        NoteFileWriter::shared().waitForNote(id);
    if (!checkFile(*name)) return true;
    return removeFile(*name, error);
}

void Entity::clearContent() {
    content.reset();
    paint = StrokeList();
    mindMapContent.clear();
    flowChartContent.clear();
    mindMapStoredValue.reset();
    flowChartStoredValue.reset();
    mindMapReadAhead.reset();
    flowChartReadAhead.reset();
}

#pragma once

#include "store/json_util.h"
#include "store/stroke_list.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class DiagramReadAhead;

// One note: identity, place in the note tree, text, drawing and diagram
// layers, tags, AI chat history and times.
//
// A note is loaded (content holds its text) or unloaded (content is none and
// only the fields of its index entry are meaningful). Its note file is
// entity/<id>.json in the data folder; only UUID-shaped ids reach the disk.
// Times are milliseconds since the epoch; "now" is Clock::now().
class Entity {
public:
    static constexpr qint64 kDefaultHeight = 1258;
    static constexpr qint64 kDefaultWidth = 880;

    // Arguments of a new note.
    struct NewOptions {
        QString id{}; // a fresh version-4 UUID when empty
        QString title{};
        QString parent{};
        qint64 status = 0;
        bool isSecret = false;
    };

    // Arguments of update(): every absent member leaves its field alone.
    // Members are in the order update() applies them.
    struct Update {
        std::optional<QString> title{};
        std::optional<QString> summary{};
        std::optional<QString> mode{};
        std::optional<QString> position{};
        std::optional<QString> content{};
        std::optional<QStringList> tags{};
        std::optional<OrderedJson> messages{};
        std::optional<QStringList> children{};
        std::optional<QString> parent{};
        std::optional<QString> askParentId{};
        std::optional<QString> bgFilePath{};
        std::optional<QString> mindMapContent{};
        std::optional<QString> flowChartContent{};
        std::optional<StrokeList> paint{};
        std::optional<qint64> height{};
        std::optional<qint64> status{};
        std::optional<bool> isSecret{};
        std::optional<bool> isShowBg{};
        std::optional<qint64> width{};
        std::optional<qint64> createTime{};
        std::optional<qint64> updateTime{};
    };

    // A record with every field at its default (unloaded, no id).
    Entity() = default;

    // A new note: loaded with ten line feeds of text, an empty summary, and
    // creation and update time now.
    Entity(const QString& version, const NewOptions& options);
    explicit Entity(const QString& version);

    // A note built from a stored map (a note file or an index entry). `id`,
    // `status` and `version` are the caller's; every other field comes from
    // `obj`. None, with `error` set, when a value has a type the stored forms
    // do not allow (for example "createTime" as a number, or no "isSecret"),
    // and `badField` set to that field's stored name.
    [[nodiscard]] static std::optional<Entity> fromMap(const QString& version, const OrderedJson& obj,
                                                       const QString& id, qint64 status,
                                                       QString* error = nullptr, QString* badField = nullptr);

    // Applies the given fields in declaration order, stamping updateTime as the
    // stored-note rules require; a given updateTime is applied last and wins.
    void update(const Update& changes);

    // The note-file object, keys in their stored order. Not const: a width of
    // 0 is written as 880 and the field becomes 880 as well (a height of 0 is
    // written as 1258 but the field stays 0).
    [[nodiscard]] OrderedJson toJson();
    // The same object as compact JSON handed to `write` in pieces (the strokes of a big
    // whiteboard are never held as one text); false as soon as `write` returns false.
    bool writeJson(const std::function<bool(std::string_view)> &write);

    // The index-entry object stored under "entityVos" in the index file.
    [[nodiscard]] OrderedJson toSubJson() const;
    // The fields of that entry, copied (Qt's texts and lists share their data): another thread
    // can make the entry from them while the note changes.
    struct IndexFields {
        QString id;
        QString version;
        qint64 status = 0;
        QString title;
        QString summary;
        bool isSecret = false;
        bool isShowBg = false;
        QStringList tags;
        QString parent;
        QString askParentId;
        QStringList children;
        qint64 createTime = 0;
        qint64 updateTime = 0;
    };
    [[nodiscard]] IndexFields indexFields() const;
    [[nodiscard]] static OrderedJson subJsonOf(const IndexFields& fields);

    // A loaded note whose whiteboard holds at least this many strokes is saved
    // on the note writer's thread when save() is called on the UI thread.
    static constexpr std::size_t kStrokesWrittenAside = 64;

    // Writes the note file now, after the copies handed to the note writer
    // (NoteFileWriter) before it; a loaded note with a big whiteboard is handed
    // to the writer instead (see kStrokesWrittenAside), which writes it in
    // order after them (true: handed over). Loaded: the whole toJson(). Unloaded: the
    // file on disk is read, its index fields patched and written back; a
    // missing file is left alone (true). False with `error` for an id that is
    // not UUID-shaped, a file that cannot be read or holds no JSON object, or a
    // failed write; the writer then keeps the record and writes it again later.
    bool save(QString* error = nullptr);
    // Writes the note's file with `utf8Content` (UTF-8) as its text, while the note itself stays
    // without its text loaded: for a big note made from a file, whose text is then held once at
    // most, as UTF-8. False (and nothing kept for a later write) when the file cannot be written.
    bool saveWithContent(QByteArray utf8Content, QString* error = nullptr);
    // The write itself, without the writer's order or keeping (any thread).
    bool writeRecord(QString* error = nullptr);

    // Deletes the note file; a missing file is no error. False for an id that
    // is not UUID-shaped or a file that cannot be deleted.
    bool remove(QString* error = nullptr);

    // Unloads the note: content none, paint empty, diagram layers empty.
    void clearContent();

    // Whether the text is in memory.
    [[nodiscard]] bool isLoaded() const { return content.has_value(); }

    // The note file's name relative to the data folder, or none when `id` is
    // not UUID-shaped.
    [[nodiscard]] static std::optional<QString> fileNameFor(const QString& id);

    // The summary of `content`: line feeds removed, the first 60 UTF-16 units
    // kept (never half a surrogate pair), then row prefixes such as "[1|3]"
    // removed.
    [[nodiscard]] static QString summaryOf(const QString& content);

    QString id;
    QString version;
    qint64 status = 0;
    QString title;
    QString summary;
    std::optional<QString> content;
    QStringList tags;
    OrderedJson messages = OrderedJson::array(); // AI chat history: a list of maps
    QString mode = QStringLiteral("TEXT");
    QString position = QStringLiteral("0-0");
    bool isSecret = false;
    bool isShowBg = false;
    qint64 height = kDefaultHeight;
    qint64 width = kDefaultWidth;
    StrokeList paint; // whiteboard strokes, one JSON text each
    qint64 createTime = 0;
    qint64 updateTime = 0;
    bool isExpanded = false; // memory only
    QStringList children;
    QString parent;
    QString askParentId;
    QString bgFilePath;
    QString flowChartContent;
    QString mindMapContent;
    // A diagram field stored as something other than a string (a number, say): kept as it was
    // read and written back so until the diagram's text is changed (the text fields above hold
    // its text form meanwhile).
    std::optional<OrderedJson> flowChartStoredValue;
    std::optional<OrderedJson> mindMapStoredValue;
    // Memory only: the diagram texts as read ahead with the note file for opening (null when
    // nothing was), for the editor that opens the note to take.
    std::shared_ptr<DiagramReadAhead> flowChartReadAhead;
    std::shared_ptr<DiagramReadAhead> mindMapReadAhead;

private:
    // The members of the note file after "paint", in their stored order.
    void appendMembersAfterPaint(OrderedJson& j) const;
};

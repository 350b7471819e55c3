#pragma once

#include <QString>

// Why a note file that is there cannot be opened as a note. The store names the kind and the one
// detail some kinds carry; the interface says it in the user's language, and logText() says it in
// English for the log.
struct NoteReadProblem
{
    enum class Kind {
        None,
        CannotBeRead,   // the file cannot be opened or read
        NotUtf8,        // its bytes are not UTF-8 text
        NotJson,        // not JSON; `detail`: the byte where the text breaks, when known
        NestedTooDeep,  // JSON nested deeper than the store reads
        NotObject,      // JSON, but not an object
        NoIdOrStatus,   // no "id", or no "status" of 0 or 1
        OtherId,        // `detail`: the id the file holds, which is not the one of its name
        WrongFieldType, // `detail`: the field whose value has a type a note cannot have
    };
    Kind kind = Kind::None;
    QString detail;

    [[nodiscard]] QString logText() const
    {
        switch (kind) {
        case Kind::None: return QString();
        case Kind::CannotBeRead: return QStringLiteral("cannot be read");
        case Kind::NotUtf8: return QStringLiteral("not UTF-8 text");
        case Kind::NotJson:
            return detail.isEmpty() ? QStringLiteral("not JSON") : QStringLiteral("not JSON at byte %1").arg(detail);
        case Kind::NestedTooDeep: return detail.isEmpty() ? QStringLiteral("nested too deeply") : detail;
        case Kind::NotObject: return QStringLiteral("not a JSON object");
        case Kind::NoIdOrStatus: return QStringLiteral("no id or no status 0 or 1");
        case Kind::OtherId: return QStringLiteral("its \"id\" is %1, not the id of its file name").arg(detail);
        case Kind::WrongFieldType: return QStringLiteral("\"%1\" has the wrong type").arg(detail);
        }
        return QString();
    }
    friend bool operator==(const NoteReadProblem &a, const NoteReadProblem &b)
    {
        return a.kind == b.kind && a.detail == b.detail;
    }
};

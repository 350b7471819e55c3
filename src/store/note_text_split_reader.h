#pragma once

#include "store/json_util.h"
#include "store/stroke_list.h"

#include <QString>

#include <optional>
#include <string>

// Reading a big note file without holding its text twice.
//
// A note file is one JSON object whose "content" string is nearly all of it. Read the general way
// the file's bytes, the parsed UTF-8 string and the QString made of it are held at once (about
// four times the file's size in memory) and every byte goes through the JSON parser's token
// buffers. This reader goes through the file in chunks: a first pass finds where the top-level
// "content" string lies, the rest of the object (with "content" as "") is parsed by the store's
// parser, and the string is decoded straight from the file into one QString, escapes and UTF-8
// checked as the parser checks them. Only that QString grows with the note.
//
// It reads only what it is sure of: a file that is not one object whose top-level "content" is a
// string given once, with no escaped top-level key, or whose content string has anything the
// parser would refuse (a control character, invalid UTF-8, a lone surrogate escape), gives none,
// and the caller reads the file the general way (which then reports the fault as always).
// Note files bigger than this are read (and patched) this way.
inline constexpr qint64 kSplitNoteFileBytes = 1024 * 1024;

struct SplitNoteJson
{
    // The note's object with "content" as the empty string (and a "paint" string as "[]").
    OrderedJson rest;
    // The "content" string.
    QString content;
    // The strokes of a "paint" string, read straight from the file while the object was read
    // (damaged, keeping the string as stored, when it is not a JSON list of texts).
    std::optional<StrokeList> paint;
};

// Reads the note file at the absolute path as above; none when the general way must read it.
[[nodiscard]] std::optional<SplitNoteJson> readNoteJsonSplit(const QString &absolutePath);

// The text of a big note that was let go, kept for the next big note read: the reader decodes that
// note's text into the kept memory when it fits, instead of into memory fresh from the system,
// whose first touch costs a page fault every 4 KB (tens of milliseconds for a few megabytes). Only
// a text nothing else holds is kept (one at a time); `text` is left empty either way.
void keepTextForNextRead(QString &text);

// The value of the top-level member `key` of the note file at the absolute path, exactly as the file
// holds it; none when the file is not one object whose keys are written without escapes, or the key
// is missing or given twice.
[[nodiscard]] std::optional<std::string> topLevelMemberText(const QString &absolutePath, const QByteArray &key);

// Saving a change of a note that is not open into its big file the same way: every top-level
// field of `fields` gets its new value (in place where the file has it, added at the object's end
// where it has not) and every other byte of the file, its text first, is copied as it is, a chunk
// at a time, into a crash-safe replacement of the file. The file is checked as the reader checks
// it first. NotSure: the file is not one this can patch (as for readNoteJsonSplit), nothing was
// written and the caller patches it the general way; Failed: the write failed, with `error` set.
enum class NotePatchOutcome { Written, NotSure, Failed };
[[nodiscard]] NotePatchOutcome patchNoteFile(const QString &absolutePath, const OrderedJson &fields,
                                             QString *error = nullptr);

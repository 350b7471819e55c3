#pragma once

#include "store/entity.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// What a read of the index file found: the notes of its entries, its lists and settings, each
// only when present with a usable value.
struct StoredIndex {
    struct Entry {
        QString key; // the entry's key under "entityVos"
        QString id;  // the note's "id" (usually the key)
        std::shared_ptr<Entity> note;
    };
    // The entries from which a note could be built, in the order of the file (a repeated key
    // keeps its first place and its last value).
    std::vector<Entry> entries;
    std::optional<QStringList> foldList, recycleList, favList, allNoteList, deletedList, tagList;
    std::optional<QString> curEntity, md5key, aiType, codeLanguage;
    std::optional<bool> isFirstLaunch, isFileAsked, showMenu, showFather, toolMenu;
    std::optional<qint64> sortRule, lastUpdateTime, bar;
    // Fields and entries that were not taken, with the reason, for the log.
    QStringList skipped;
    // The names of the fields present with a value of the wrong type.
    QStringList wrongTyped;
};

// Reads the index file's bytes field by field, straight from the parser's events (no document
// is built): a field of the wrong type keeps its default and is listed in `skipped`, an entry
// from which no note can be built is skipped (listed, unless it is a deleted note or has no id),
// list elements that are null are left out, others are taken in their text form. Entries are
// read by the rules of Entity::fromMap(), unloaded. None, with `error` set, when the file is
// damaged: not JSON, nested too deep, or not an object.
// An index as this program writes it is read straight from the bytes (readStoredIndexDirectly()),
// anything else from the parser's events.
[[nodiscard]] std::optional<StoredIndex> readStoredIndex(std::string_view bytes, QString* error = nullptr);

// The index read straight from the bytes, when it holds only fields of their stored types, no
// repeated key and no entry that would be skipped with a complaint; none otherwise (damaged or
// not, readStoredIndex() then reads it from the events). What it gives is what the events give.
// The notes of a large index are read in parts at once, on other threads; `parts` sets how many
// (0: by the text's size and the machine).
[[nodiscard]] std::optional<StoredIndex> readStoredIndexDirectly(std::string_view bytes, int parts = 0);

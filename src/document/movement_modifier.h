/*
 * A value type naming how far a caret move reaches, compared and hashed by its id so that several
 * can be combined in a set.
 */
#pragma once

#include <QHashFunctions>
#include <QSet>
#include <QString>

// A caret-move modifier: "word" (Alt) or "line" (Ctrl).
struct MovementModifier {
    QString id;

    static MovementModifier word() { return {QStringLiteral("word")}; }
    static MovementModifier line() { return {QStringLiteral("line")}; }

    QString toString() const { return QStringLiteral("[MovementModifier] - ") + id; }

    friend bool operator==(const MovementModifier& a, const MovementModifier& b) { return a.id == b.id; }
    friend bool operator!=(const MovementModifier& a, const MovementModifier& b) { return a.id != b.id; }
};

// Hashes the id alone because equality compares nothing else; a field added to one belongs in
// both.
inline size_t qHash(const MovementModifier& modifier, size_t seed = 0) noexcept { return qHash(modifier.id, seed); }

using MovementModifiers = QSet<MovementModifier>;

#pragma once

#include <QHashFunctions>
#include <QString>

// The single position inside a block without text: the whole block. All instances are equal.
struct BinaryNodePosition {
    bool isIncluded = true;

    static BinaryNodePosition included() { return BinaryNodePosition(); }
    QString toString() const { return QStringLiteral("[BinaryNodePosition] - included"); }

    friend bool operator==(const BinaryNodePosition&, const BinaryNodePosition&) { return true; }
    friend bool operator!=(const BinaryNodePosition&, const BinaryNodePosition&) { return false; }
};

inline size_t qHash(const BinaryNodePosition&, size_t = 0) noexcept { return 1237; }

// The whole block without text is selected. All instances are equal and hash to 1231.
struct BinarySelection {
    BinaryNodePosition position;

    static BinarySelection all() { return BinarySelection(); }
    QString toString() const { return QStringLiteral("[BinarySelection] - included"); }

    friend bool operator==(const BinarySelection&, const BinarySelection&) { return true; }
    friend bool operator!=(const BinarySelection&, const BinarySelection&) { return false; }
};

inline size_t qHash(const BinarySelection&, size_t = 0) noexcept { return 1231; }

#pragma once

#include <QString>
#include <QHashFunctions>

// On which side of a line break at an offset the caret stands.
enum class TextAffinity { upstream, downstream };

QString toString(TextAffinity affinity);

// A caret position in a text node: before the character at `offset` (0 .. text length).
struct TextNodePosition {
    int offset = 0;
    TextAffinity affinity = TextAffinity::downstream;

    TextNodePosition() = default;
    explicit TextNodePosition(int offset, TextAffinity affinity = TextAffinity::downstream)
        : offset(offset), affinity(affinity)
    {
    }

    QString toString() const;

    friend bool operator==(const TextNodePosition& a, const TextNodePosition& b)
    {
        return a.offset == b.offset && a.affinity == b.affinity;
    }
    friend bool operator!=(const TextNodePosition& a, const TextNodePosition& b) { return !(a == b); }
};

size_t qHash(const TextNodePosition& position, size_t seed = 0) noexcept;

// A selection inside one text node. `start`/`end` are the smaller and larger offset.
struct TextNodeSelection {
    int baseOffset = 0;
    int extentOffset = 0;
    TextAffinity affinity = TextAffinity::downstream;
    bool isDirectional = false;

    TextNodeSelection() = default;
    TextNodeSelection(int baseOffset, int extentOffset, TextAffinity affinity = TextAffinity::downstream,
                      bool isDirectional = false)
        : baseOffset(baseOffset), extentOffset(extentOffset), affinity(affinity), isDirectional(isDirectional)
    {
    }
    static TextNodeSelection collapsed(int offset, TextAffinity affinity = TextAffinity::downstream)
    {
        return TextNodeSelection(offset, offset, affinity);
    }
    // From a text selection reported by the text-input and text-layout services.
    static TextNodeSelection fromTextSelection(int baseOffset, int extentOffset, TextAffinity affinity,
                                               bool isDirectional)
    {
        return TextNodeSelection(baseOffset, extentOffset, affinity, isDirectional);
    }

    int start() const { return baseOffset < extentOffset ? baseOffset : extentOffset; }
    int end() const { return baseOffset < extentOffset ? extentOffset : baseOffset; }
    bool isCollapsed() const { return baseOffset == extentOffset; }

    QString toString() const;

    friend bool operator==(const TextNodeSelection& a, const TextNodeSelection& b)
    {
        return a.baseOffset == b.baseOffset && a.extentOffset == b.extentOffset && a.affinity == b.affinity
            && a.isDirectional == b.isDirectional;
    }
    friend bool operator!=(const TextNodeSelection& a, const TextNodeSelection& b) { return !(a == b); }
};

size_t qHash(const TextNodeSelection& selection, size_t seed = 0) noexcept;

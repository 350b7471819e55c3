#pragma once

#include <QtGlobal>

#include <span>

// One message of a catalogue as the generator writes it: a plain text (after is
// null) or the fixed texts before and after the one argument of a message.
struct MessageEntry {
    enum Flag : quint8 {
        UsesSettings = 0x1, // holds ${...} placeholders filled from ContactSettings
    };
    const char16_t* before = nullptr;
    const char16_t* after = nullptr;
    quint8 flags = 0;

    [[nodiscard]] bool hasArgument() const { return after != nullptr; }
};

// The generated raw tables, indexed like messageKeyName(); one per language.
std::span<const MessageEntry> messageTableEn();
std::span<const MessageEntry> messageTableZhCN();
std::span<const MessageEntry> messageTableZhTW();

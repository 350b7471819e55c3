#pragma once

#include <QByteArray>

#include <optional>

// The text on the X clipboard (CLIPBOARD as UTF8_STRING, in UTF-8), read on a connection of its
// own so that any thread can wait for it. None when there is no X display, no owner or no text
// in that form, or no answer within `timeoutMs`.
[[nodiscard]] std::optional<QByteArray> readX11ClipboardText(int timeoutMs);

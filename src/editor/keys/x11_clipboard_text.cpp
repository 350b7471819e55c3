// The X clipboard's text read on a connection of its own: a worker thread waits for the program
// that holds the clipboard while the UI thread goes on.

#include "editor/keys/x11_clipboard_text.h"

#include <xcb/xcb.h>

#include <QElapsedTimer>

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Disconnects on every way out of readX11ClipboardText. The server destroys a client's windows
// when its connection closes, so the helper window needs no clean-up of its own.
struct ClipboardConnection {
    xcb_connection_t* c = nullptr;
    ~ClipboardConnection()
    {
        if (c)
            xcb_disconnect(c);
    }
};

xcb_atom_t clipboardAtom(xcb_connection_t* c, const char* name)
{
    // The 0 lets the server create an atom it does not know yet, so XCB_ATOM_NONE comes back only
    // when the request failed.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, uint16_t(strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(xcb_intern_atom_reply(c, cookie, nullptr), &free);
    return reply ? reply->atom : XCB_ATOM_NONE;
}

// The next event of `type` (the response type without the sent-event bit), or none once
// `timeoutMs` have passed on `clock` (or the connection broke).
std::unique_ptr<xcb_generic_event_t, decltype(&free)> waitForClipboardEvent(xcb_connection_t* c, uint8_t type,
                                                                            const QElapsedTimer& clock, int timeoutMs)
{
    for (;;) {
        // Empties xcb's own queue before waiting on the socket: an event read in along with an
        // earlier reply would not wake poll. Events of other types are dropped.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == type)
                return {event, &free};
            free(event);
        }
        if (xcb_connection_has_error(c))
            return {nullptr, &free};
        // The clock runs from the start of the read, so `timeoutMs` limits all the event waits
        // together, not each one. What poll returns does not matter, as the loop checks events,
        // connection and time again.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return {nullptr, &free};
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        (void)poll(&fd, 1, int(left));
    }
}

} // namespace

std::optional<QByteArray> readX11ClipboardText(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    ClipboardConnection connection;
    connection.c = xcb_connect(nullptr, nullptr);
    xcb_connection_t* c = connection.c;
    if (!c || xcb_connection_has_error(c))
        return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return std::nullopt;
    const xcb_window_t window = xcb_generate_id(c);
    // Property events are needed for texts that come in parts. The window is never mapped; it only
    // receives the converted text.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, XCB_CW_EVENT_MASK, &events);
    const xcb_atom_t clipboard = clipboardAtom(c, "CLIPBOARD");
    const xcb_atom_t utf8 = clipboardAtom(c, "UTF8_STRING");
    const xcb_atom_t incr = clipboardAtom(c, "INCR");
    const xcb_atom_t property = clipboardAtom(c, "KAVENDA_CLIPBOARD");
    if (!clipboard || !utf8 || !incr || !property)
        return std::nullopt;
    xcb_convert_selection(c, window, clipboard, utf8, property, XCB_CURRENT_TIME);
    // xcb buffers requests, so without the flush the wait could begin before the server has seen
    // this one.
    xcb_flush(c);
    // This wait also drops the property event of the owner's first write, which comes before the
    // notice and would otherwise be taken for a part below.
    const auto notified = waitForClipboardEvent(c, XCB_SELECTION_NOTIFY, clock, timeoutMs);
    if (!notified)
        return std::nullopt;
    const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(notified.get());
    // No property means that nothing was converted: the clipboard has no owner, or its owner
    // cannot give UTF-8 text.
    if (notify->property == XCB_ATOM_NONE)
        return std::nullopt;

    // Reads the property whole (and deletes it); its type in `type`.
    const auto take = [c, window, property](xcb_atom_t* type) -> std::optional<QByteArray> {
        QByteArray bytes;
        uint32_t offset = 0; // in 32-bit units
        for (;;) {
            const xcb_get_property_cookie_t cookie =
                xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, 1 << 20);
            std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(xcb_get_property_reply(c, cookie, nullptr), &free);
            if (!reply)
                return std::nullopt;
            *type = reply->type;
            const int length = xcb_get_property_value_length(reply.get());
            bytes.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
            if (reply->bytes_after == 0)
                break;
            // Offsets count 4-byte units. A reply with more to follow is full, 1 << 20 units or
            // 4194304 bytes, so the division leaves no remainder.
            offset += uint32_t(length / 4);
        }
        // Deleted only once all slices are read. In a transfer by parts the deletion also tells
        // the owner to write the next one.
        xcb_delete_property(c, window, property);
        xcb_flush(c);
        return bytes;
    };

    xcb_atom_t type = XCB_ATOM_NONE;
    std::optional<QByteArray> first = take(&type);
    if (!first)
        return std::nullopt;
    // An INCR value is no text but announces a transfer by parts, which its deletion in `take` has
    // already started.
    if (type != incr)
        return type == utf8 ? first : std::nullopt;
    // A large text comes in parts: each new value of the property is the next part, an empty
    // one ends it.
    QByteArray text;
    for (;;) {
        const auto changed = waitForClipboardEvent(c, XCB_PROPERTY_NOTIFY, clock, timeoutMs);
        if (!changed)
            return std::nullopt;
        const auto* event = reinterpret_cast<const xcb_property_notify_event_t*>(changed.get());
        // The deletions made by `take` raise events for this property too; only new values carry a
        // part.
        if (event->atom != property || event->state != XCB_PROPERTY_NEW_VALUE)
            continue;
        const std::optional<QByteArray> part = take(&type);
        if (!part)
            return std::nullopt;
        // The one place that returns a text sent in parts, so a transfer that times out gives
        // nothing rather than a cut-off text.
        if (part->isEmpty())
            return text;
        text.append(*part);
    }
}

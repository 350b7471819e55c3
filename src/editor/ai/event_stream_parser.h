#pragma once

#include <QByteArray>
#include <QStringList>

// Reads a server-sent-events stream as it arrives in pieces of any size.
//
// Lines end with CRLF, LF or CR (a CR at the end of one piece and the LF at the start of the next
// count as one line end). A line starting with ":" is a comment; "data:" lines add their value
// (one leading space dropped) to the event's data, several joined by "\n"; other fields are
// ignored; a blank line ends the event. Events without data lines are not delivered, and an event
// the stream ends in the middle of is dropped (finish()).
class EventStreamParser
{
public:
    // The data texts of the events that `bytes` completes, oldest first.
    [[nodiscard]] QStringList feed(const QByteArray &bytes);
    // The stream ended: forgets an unfinished line and event.
    void finish();
    // Back to the start of a stream (a new request).
    void reset() { finish(); }

private:
    void takeLine(const QByteArray &line, QStringList &events);

    QByteArray m_line;
    QByteArray m_data;
    bool m_hasData = false;
    bool m_skipLf = false;
};

/*
 * Cuts the incoming bytes into lines and collects data lines into events. Whatever a piece leaves
 * unfinished stays in the members, so the next feed() continues where the last one stopped.
 */
#include "editor/ai/event_stream_parser.h"

QStringList EventStreamParser::feed(const QByteArray &bytes)
{
    QStringList events;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c != '\n' && c != '\r')
            continue;
        // Without this, the LF in "data: a\r\n" would count as a blank line and end the event
        // early.
        if (c == '\n' && m_skipLf && i == start) {
            // The LF of a CRLF whose CR ended the previous line.
            m_skipLf = false;
            start = i + 1;
            continue;
        }
        m_line += bytes.mid(start, i - start);
        takeLine(m_line, events);
        m_line.clear();
        m_skipLf = c == '\r';
        start = i + 1;
    }
    if (start < bytes.size()) {
        // Other bytes followed the CR, so an LF opening the next piece is a line end of its own.
        m_skipLf = false;
        m_line += bytes.mid(start);
    }
    return events;
}

void EventStreamParser::finish()
{
    m_line.clear();
    m_data.clear();
    m_hasData = false;
    m_skipLf = false;
}

void EventStreamParser::takeLine(const QByteArray &line, QStringList &events)
{
    if (line.isEmpty()) {
        if (m_hasData)
            events << QString::fromUtf8(m_data);
        m_data.clear();
        m_hasData = false;
        return;
    }
    if (line.startsWith(':'))
        return;
    const qsizetype colon = line.indexOf(':');
    const QByteArray field = colon < 0 ? line : line.left(colon);
    if (field != "data")
        return;
    QByteArray value = colon < 0 ? QByteArray() : line.mid(colon + 1);
    if (value.startsWith(' '))
        value.remove(0, 1);
    // Tests the flag, not m_data, so an empty first data line still counts: "" then "b" gives
    // "\nb".
    if (m_hasData)
        m_data += '\n';
    m_data += value;
    m_hasData = true;
}

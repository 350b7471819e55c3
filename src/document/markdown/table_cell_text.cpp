/*
 * Turns the text of a table cell into the form it has inside a row, and reads a row back into
 * cells. The writer and the two row readers share one rule: the parity of the backslash run before
 * a "|" or "<br>" decides whether it is text or markup. They must change together, or text written
 * by one is split differently by the others.
 */
#include "document/markdown/table_cell_text.h"

namespace {

// Matched exactly and in lower case, so "<br/>" or "<BR>" is ordinary text in both directions.
const QLatin1String kBreak("<br>");

bool isLineEnd(QChar c)
{
    const char16_t u = c.unicode();
    return u == '\n' || u == '\r' || u == 0x2028 || u == 0x2029;
}

// The length of the run of backslashes ending just before `end`.
qsizetype backslashesBefore(const QString& text, qsizetype end, qsizetype from = 0)
{
    // Stops at `from`, so a caller can keep characters that are not part of the cell text out of
    // the run.
    qsizetype n = 0;
    while (end - n - 1 >= from && text.at(end - n - 1) == QLatin1Char('\\'))
        ++n;
    return n;
}

} // namespace

// For example, a\|b becomes a\\\|b: the backslash is doubled and one more marks the pipe. Reading
// it back finds a run of three, keeps one and takes the pipe as text.
QString escapeTableCell(const QString& cell)
{
    QString out;
    out.reserve(cell.size() + 8);
    const qsizetype n = cell.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = cell.at(i);
        const bool literalBreak = c == QLatin1Char('<') && QStringView(cell).mid(i).startsWith(kBreak);
        const bool lineEnd = isLineEnd(c);
        if (c == QLatin1Char('|') || literalBreak || lineEnd) {
            // The backslashes just written are doubled, then one more marks the literal character.
            out.append(QString(backslashesBefore(cell, i), QLatin1Char('\\')));
            if (lineEnd) {
                if (c == QLatin1Char('\r') && i + 1 < n && cell.at(i + 1) == QLatin1Char('\n'))
                    ++i; // "\r\n" is one line break
                out.append(kBreak);
                continue;
            }
            out.append(QLatin1Char('\\'));
            if (literalBreak) {
                out.append(kBreak);
                i += kBreak.size() - 1;
            } else {
                out.append(QLatin1Char('|'));
            }
            continue;
        }
        out.append(c);
    }
    return out;
}

// The scan stops before the closing "|", which is why a backslash run that reaches it is kept
// whole and the last cell is finished after the loop. "||" gives one empty cell, a row shorter
// than two characters gives none.
QStringList splitTableRow(const QString& row)
{
    QStringList cells;
    if (row.size() < 2)
        return cells;
    // The first and the last "|" always separate.
    const qsizetype end = row.size() - 1;
    QString cell;
    auto finish = [&cells](QString text) {
        // Takes off just the padding space of the row, so further spaces that belong to the cell
        // survive.
        if (text.startsWith(QLatin1Char(' ')))
            text.remove(0, 1);
        if (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        cells.append(text);
    };
    qsizetype i = 1;
    while (i < end) {
        const QChar c = row.at(i);
        if (c == QLatin1Char('\\')) {
            qsizetype run = 0;
            while (i + run < end && row.at(i + run) == QLatin1Char('\\'))
                ++run;
            const qsizetype next = i + run;
            const bool beforePipe = next < end && row.at(next) == QLatin1Char('|');
            const bool beforeBreak = next < end && QStringView(row).mid(next, end - next).startsWith(kBreak);
            if (!beforePipe && !beforeBreak) {
                cell.append(QString(run, QLatin1Char('\\')));
                i = next;
                continue;
            }
            cell.append(QString(run / 2, QLatin1Char('\\')));
            if (run % 2 == 1) { // the character itself
                cell.append(beforePipe ? QString(QLatin1Char('|')) : QString(kBreak));
                i = next + (beforePipe ? 1 : kBreak.size());
                continue;
            }
            i = next; // the separator or line break is read below
            continue;
        }
        if (c == QLatin1Char('|')) {
            finish(std::exchange(cell, QString()));
            ++i;
            continue;
        }
        if (c == QLatin1Char('<') && QStringView(row).mid(i, end - i).startsWith(kBreak)) {
            cell.append(QLatin1Char('\n'));
            i += kBreak.size();
            continue;
        }
        cell.append(c);
        ++i;
    }
    finish(cell);
    return cells;
}

qsizetype tableRowSeparators(const QString& row)
{
    qsizetype count = 0;
    const qsizetype n = row.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Mirrors splitTableRow: the run is counted from index 1, where that scan starts, so the
        // count is one more than its number of cells in a row of two or more characters.
        if (row.at(i) != QLatin1Char('|'))
            continue;
        // The first and last always count; an inner one after an odd run of backslashes is text.
        if (i == 0 || i == n - 1 || backslashesBefore(row, i, 1) % 2 == 0)
            ++count;
    }
    return count;
}

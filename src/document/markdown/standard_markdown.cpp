#include "document/markdown/standard_markdown.h"

#include <QList>

#include <optional>
#include <vector>

namespace {

using Lines = std::vector<QStringView>;

bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isBlank(QStringView line)
{
    for (QChar c : line) {
        if (!isSpaceOrTab(c))
            return false;
    }
    return true;
}

// The columns of the line's leading white space (a tab reaches the next multiple of four) and
// where its first other character stands.
int indentOf(QStringView line, qsizetype *firstCharacter = nullptr)
{
    int columns = 0;
    qsizetype i = 0;
    for (; i < line.size(); ++i) {
        if (line.at(i) == QLatin1Char(' '))
            ++columns;
        else if (line.at(i) == QLatin1Char('\t'))
            columns += 4 - columns % 4;
        else
            break;
    }
    if (firstCharacter)
        *firstCharacter = i;
    return columns;
}

// The line without up to `columns` columns of leading white space (a tab that reaches past them
// goes whole).
QStringView dropColumns(QStringView line, int columns)
{
    int done = 0;
    qsizetype i = 0;
    while (i < line.size() && done < columns) {
        if (line.at(i) == QLatin1Char(' '))
            ++done;
        else if (line.at(i) == QLatin1Char('\t'))
            done += 4 - done % 4;
        else
            break;
        ++i;
    }
    return line.mid(i);
}

QStringView trimmed(QStringView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isSpaceOrTab(text.at(from)))
        ++from;
    while (to > from && isSpaceOrTab(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

struct Fence
{
    QChar mark;
    qsizetype length = 0;
    int indent = 0;
    QStringView info;
};

// "```" or "~~~" (three or more) after at most three columns; a backtick fence's info string
// holds no backtick.
std::optional<Fence> openingFence(QStringView line)
{
    qsizetype at = 0;
    const int indent = indentOf(line, &at);
    if (indent > 3 || at >= line.size())
        return std::nullopt;
    const QChar mark = line.at(at);
    if (mark != QLatin1Char('`') && mark != QLatin1Char('~'))
        return std::nullopt;
    qsizetype end = at;
    while (end < line.size() && line.at(end) == mark)
        ++end;
    if (end - at < 3)
        return std::nullopt;
    const QStringView info = trimmed(line.mid(end));
    if (mark == QLatin1Char('`') && info.contains(QLatin1Char('`')))
        return std::nullopt;
    return Fence{mark, end - at, indent, info};
}

// The note text's own closing fence, right after the last line of code ("code```"): read for a
// fence of three backticks, so that what the note text holds (an older export, say) imports back.
bool endsWithGluedFence(QStringView line, const Fence &fence)
{
    if (fence.mark != QLatin1Char('`') || fence.length != 3)
        return false;
    const QStringView text = trimmed(line);
    return text.size() > 3 && text.endsWith(QLatin1String("```")) && text.at(text.size() - 4) != QLatin1Char('`');
}

bool closesFence(QStringView line, const Fence &fence)
{
    qsizetype at = 0;
    if (indentOf(line, &at) > 3)
        return false;
    qsizetype end = at;
    while (end < line.size() && line.at(end) == fence.mark)
        ++end;
    return end - at >= fence.length && isBlank(line.mid(end));
}

// "#" to "######" followed by white space or the line's end: the level, else 0.
int headingLevel(QStringView line, qsizetype *contentStart = nullptr)
{
    qsizetype at = 0;
    if (indentOf(line, &at) > 3)
        return 0;
    qsizetype end = at;
    while (end < line.size() && line.at(end) == QLatin1Char('#'))
        ++end;
    const qsizetype level = end - at;
    if (level < 1 || level > 6 || (end < line.size() && !isSpaceOrTab(line.at(end))))
        return 0;
    if (contentStart)
        *contentStart = end;
    return int(level);
}

bool isThematicBreak(QStringView line)
{
    qsizetype at = 0;
    if (indentOf(line, &at) > 3 || at >= line.size())
        return false;
    const QChar mark = line.at(at);
    if (mark != QLatin1Char('-') && mark != QLatin1Char('*') && mark != QLatin1Char('_'))
        return false;
    int count = 0;
    for (qsizetype i = at; i < line.size(); ++i) {
        if (line.at(i) == mark)
            ++count;
        else if (!isSpaceOrTab(line.at(i)))
            return false;
    }
    return count >= 3;
}

// "===" (1) or "---" (2) under a paragraph: its level, else 0.
int setextLevel(QStringView line)
{
    qsizetype at = 0;
    if (indentOf(line, &at) > 3 || at >= line.size())
        return 0;
    const QChar mark = line.at(at);
    if (mark != QLatin1Char('=') && mark != QLatin1Char('-'))
        return 0;
    qsizetype end = at;
    while (end < line.size() && line.at(end) == mark)
        ++end;
    if (!isBlank(line.mid(end)))
        return 0;
    return mark == QLatin1Char('=') ? 1 : 2;
}

// ">" after at most three columns: where the quoted text starts (after one optional space).
std::optional<qsizetype> quoteStart(QStringView line)
{
    qsizetype at = 0;
    if (indentOf(line, &at) > 3 || at >= line.size() || line.at(at) != QLatin1Char('>'))
        return std::nullopt;
    ++at;
    if (at < line.size() && isSpaceOrTab(line.at(at)))
        ++at;
    return at;
}

struct ListMarker
{
    bool ordered = false;
    QStringView number;
    int contentColumn = 0; // where the item's own lines start
    qsizetype textStart = 0;
    bool empty = false; // nothing after the marker
};

// "-", "+", "*" or one to nine digits with "." or ")", after at most three columns and followed
// by white space or the line's end.
std::optional<ListMarker> listMarker(QStringView line)
{
    qsizetype at = 0;
    const int indent = indentOf(line, &at);
    if (indent > 3 || at >= line.size())
        return std::nullopt;
    ListMarker marker;
    qsizetype end = at;
    const QChar c = line.at(at);
    if (c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('*')) {
        end = at + 1;
    } else {
        while (end < line.size() && end - at < 10 && line.at(end).isDigit() && line.at(end).unicode() < 128)
            ++end;
        if (end == at || end - at > 9 || end >= line.size()
            || (line.at(end) != QLatin1Char('.') && line.at(end) != QLatin1Char(')')))
            return std::nullopt;
        marker.ordered = true;
        marker.number = line.mid(at, end - at);
        ++end;
    }
    if (end < line.size() && !isSpaceOrTab(line.at(end)))
        return std::nullopt;
    const int markerEnd = indent + int(end - at);
    if (isBlank(line.mid(end))) {
        marker.empty = true;
        marker.contentColumn = markerEnd + 1;
        marker.textStart = line.size();
        return marker;
    }
    // One to four spaces after the marker belong to it; more mean the text keeps all but one.
    qsizetype text = end;
    int spaces = 0;
    while (text < line.size() && line.at(text) == QLatin1Char(' ') && spaces < 5) {
        ++text;
        ++spaces;
    }
    if (spaces == 0 || spaces > 4 || (text < line.size() && line.at(text) == QLatin1Char('\t'))) {
        marker.contentColumn = markerEnd + 1;
        marker.textStart = end + 1;
    } else {
        marker.contentColumn = markerEnd + spaces;
        marker.textStart = text;
    }
    return marker;
}

// The cells of a table row: the text between the separating "|" (an escaped "\|" is text), each
// without the white space around it; a leading and a trailing "|" separate nothing.
QList<QStringView> rowCells(QStringView line)
{
    QStringView row = trimmed(line);
    if (row.startsWith(QLatin1Char('|')))
        row = row.mid(1);
    if (row.endsWith(QLatin1Char('|')) && !(row.size() >= 2 && row.at(row.size() - 2) == QLatin1Char('\\')))
        row.chop(1);
    QList<QStringView> cells;
    qsizetype from = 0;
    for (qsizetype i = 0; i < row.size(); ++i) {
        if (row.at(i) == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (row.at(i) == QLatin1Char('|')) {
            cells.append(trimmed(row.mid(from, i - from)));
            from = i + 1;
        }
    }
    cells.append(trimmed(row.mid(from)));
    return cells;
}

// A delimiter row ("| :--- | ---: |"): its cells, or none.
std::optional<QList<QStringView>> delimiterCells(QStringView line)
{
    if (!line.contains(QLatin1Char('|')) || indentOf(line) > 3)
        return std::nullopt;
    const QList<QStringView> cells = rowCells(line);
    for (QStringView cell : cells) {
        qsizetype i = 0;
        if (i < cell.size() && cell.at(i) == QLatin1Char(':'))
            ++i;
        const qsizetype dashes = i;
        while (i < cell.size() && cell.at(i) == QLatin1Char('-'))
            ++i;
        if (i == dashes)
            return std::nullopt;
        if (i < cell.size() && cell.at(i) == QLatin1Char(':'))
            ++i;
        if (i != cell.size())
            return std::nullopt;
    }
    return cells;
}

// Whether a table starts at lines[i]: a row with "|" and, under it, a delimiter row of as many
// cells.
bool tableStartsAt(const Lines &lines, size_t i)
{
    if (i + 1 >= lines.size() || !lines[i].contains(QLatin1Char('|')) || indentOf(lines[i]) > 3)
        return false;
    const std::optional<QList<QStringView>> delimiter = delimiterCells(lines[i + 1]);
    return delimiter && delimiter->size() == rowCells(lines[i]).size();
}

// Whether `line` starts a block that ends a paragraph above it (a list item does only when it has
// text and, numbered, starts at 1).
bool interruptsParagraph(QStringView line)
{
    if (openingFence(line) || headingLevel(line) || isThematicBreak(line) || quoteStart(line))
        return true;
    const std::optional<ListMarker> marker = listMarker(line);
    return marker && !marker->empty && (!marker->ordered || marker->number.toInt() == 1);
}

class Writer
{
public:
    Writer(StandardMarkdownOptions options, qsizetype sizeHint) : m_options(options)
    {
        m_out.reserve(sizeHint + sizeHint / 16 + 16);
    }

    void read(const Lines &lines, int depth);
    QString take()
    {
        if (m_first)
            return m_options.lead;
        return std::move(m_out);
    }

private:
    // Starts a new block (a paragraph takes the lead text at its start).
    void block(bool paragraph = false)
    {
        if (m_first && !m_options.lead.isEmpty()) {
            m_out += m_options.lead;
            if (!paragraph)
                m_out += QLatin1String("\n\n");
        } else if (!m_first) {
            m_out += QLatin1String("\n\n");
        }
        m_first = false;
    }
    void paragraph(const Lines &lines, size_t from, size_t to);
    size_t code(const Lines &lines, size_t at, const Fence &fence);
    size_t quote(const Lines &lines, size_t at);
    size_t table(const Lines &lines, size_t at);
    size_t listItem(const Lines &lines, size_t at, const ListMarker &marker, int depth);

    StandardMarkdownOptions m_options;
    QString m_out;
    bool m_first = true;
};

void Writer::read(const Lines &lines, int depth)
{
    size_t i = 0;
    const size_t n = lines.size();
    while (i < n) {
        const QStringView line = lines[i];
        if (isBlank(line)) {
            ++i;
            continue;
        }
        if (const std::optional<Fence> fence = openingFence(line)) {
            i = code(lines, i, *fence);
            continue;
        }
        qsizetype contentStart = 0;
        if (const int level = headingLevel(line, &contentStart)) {
            block();
            m_out += QString(level, QLatin1Char('#')) + QLatin1Char(' ');
            m_out += trimmed(line.mid(contentStart));
            ++i;
            continue;
        }
        if (isThematicBreak(line)) {
            block();
            m_out += QLatin1String("---");
            ++i;
            continue;
        }
        if (quoteStart(line)) {
            i = quote(lines, i);
            continue;
        }
        if (const std::optional<ListMarker> marker = listMarker(line)) {
            i = listItem(lines, i, *marker, depth);
            continue;
        }
        if (tableStartsAt(lines, i)) {
            i = table(lines, i);
            continue;
        }
        // A paragraph: up to a blank line or a block that ends it; an underline makes it a
        // heading.
        size_t end = i + 1;
        int setext = 0;
        while (end < n && !isBlank(lines[end])) {
            if ((setext = setextLevel(lines[end])))
                break;
            if (interruptsParagraph(lines[end]) || tableStartsAt(lines, end))
                break;
            ++end;
        }
        if (setext) {
            block();
            m_out += QString(setext, QLatin1Char('#')) + QLatin1Char(' ');
            for (size_t k = i; k < end; ++k) {
                if (k > i)
                    m_out += QLatin1Char('\n');
                m_out += trimmed(lines[k]);
            }
            i = end + 1;
            continue;
        }
        paragraph(lines, i, end);
        i = end;
    }
}

void Writer::paragraph(const Lines &lines, size_t from, size_t to)
{
    for (size_t k = from; k < to; ++k) {
        if (k == from || m_options.paragraphLinesAsBlocks) {
            block(true);
            QStringView line = lines[k];
            if (k == from)
                line = dropColumns(line, 3);
            // A start the note text would take for a row prefix ("[1|2]") stays text.
            if (line.startsWith(QLatin1Char('['))) {
                qsizetype i = 1;
                while (i < line.size() && line.at(i).isDigit())
                    ++i;
                if (i > 1 && i < line.size() && line.at(i) == QLatin1Char('|'))
                    m_out += QLatin1Char('\\');
            }
            m_out += line;
        } else {
            m_out += QLatin1Char('\n');
            m_out += lines[k];
        }
    }
}

size_t Writer::code(const Lines &lines, size_t at, const Fence &fence)
{
    // The language is the info string's first word; a name the note text cannot hold before the
    // code (more than 14 characters) is left out.
    QStringView language = fence.info;
    for (qsizetype i = 0; i < language.size(); ++i) {
        if (isSpaceOrTab(language.at(i))) {
            language = language.left(i);
            break;
        }
    }
    if (language.size() > 14)
        language = {};
    size_t end = at + 1;
    bool glued = false;
    while (end < lines.size() && !closesFence(lines[end], fence)) {
        if ((glued = endsWithGluedFence(lines[end], fence)))
            break;
        ++end;
    }
    block();
    m_out += QLatin1String("```");
    // The note text takes the first line of the block for the language when it is short: code
    // without one starts on a line of its own.
    m_out += language;
    m_out += QLatin1Char('\n');
    // A blank line would end the block in the note text: it holds one space instead, as the note
    // writer keeps blank lines of code.
    for (size_t k = at + 1; k < end; ++k) {
        const QStringView line = dropColumns(lines[k], fence.indent);
        if (k > at + 1)
            m_out += QLatin1Char('\n');
        if (line.isEmpty() && (k + 1 < end || glued))
            m_out += QLatin1Char(' ');
        m_out += line;
    }
    if (glued) {
        if (end > at + 1)
            m_out += QLatin1Char('\n');
        const QStringView last = dropColumns(lines[end], fence.indent);
        m_out += last.left(last.lastIndexOf(QLatin1String("```")));
    }
    m_out += QLatin1String("```");
    return end < lines.size() ? end + 1 : end;
}

size_t Writer::quote(const Lines &lines, size_t at)
{
    // The quoted lines without their markers; lazy lines (no marker, going on a paragraph) too.
    Lines inner;
    size_t i = at;
    for (; i < lines.size(); ++i) {
        const QStringView line = lines[i];
        if (const std::optional<qsizetype> start = quoteStart(line)) {
            inner.push_back(line.mid(*start));
            continue;
        }
        if (isBlank(line) || inner.empty() || isBlank(inner.back()) || interruptsParagraph(line))
            break;
        inner.push_back(trimmed(line));
    }
    // One quote block per paragraph of the quote.
    bool open = false;
    for (const QStringView line : inner) {
        if (isBlank(line)) {
            open = false;
            continue;
        }
        if (!open) {
            block();
            m_out += QLatin1String("> ");
            open = true;
        } else {
            m_out += QLatin1Char('\n');
        }
        m_out += line;
    }
    return i;
}

size_t Writer::table(const Lines &lines, size_t at)
{
    const QList<QStringView> header = rowCells(lines[at]);
    const QList<QStringView> delimiter = *delimiterCells(lines[at + 1]);
    const qsizetype columns = header.size();
    auto row = [this, columns](const QList<QStringView> &cells) {
        block();
        for (qsizetype c = 0; c < columns; ++c) {
            m_out += QLatin1String("| ");
            if (c < cells.size())
                m_out += cells.at(c);
            m_out += QLatin1Char(' ');
        }
        m_out += QLatin1Char('|');
    };
    bool headerEmpty = true;
    for (QStringView cell : header)
        headerEmpty = headerEmpty && cell.isEmpty();
    if (!headerEmpty)
        row(header);
    // The alignment row in the note text's form; its dashes are the column widths, the usual
    // three of other programs the note's own default of four.
    QList<QString> alignment;
    for (QStringView cell : delimiter) {
        const bool left = cell.startsWith(QLatin1Char(':'));
        const bool right = cell.endsWith(QLatin1Char(':'));
        const qsizetype dashes = cell.size() - (left ? 1 : 0) - (right ? 1 : 0);
        alignment.append((left ? QStringLiteral(":") : QString())
                         + QString(dashes < 4 ? 4 : dashes, QLatin1Char('-'))
                         + (right ? QStringLiteral(":") : QString()));
    }
    QList<QStringView> alignmentViews(alignment.cbegin(), alignment.cend());
    row(alignmentViews);
    size_t i = at + 2;
    for (; i < lines.size(); ++i) {
        const QStringView line = lines[i];
        if (isBlank(line) || interruptsParagraph(line))
            break;
        row(rowCells(line));
    }
    return i;
}

size_t Writer::listItem(const Lines &lines, size_t at, const ListMarker &marker, int depth)
{
    // The item's own lines: its first line's text, then every line indented to its content
    // column (without that indent), blank lines between them, and lazy lines going on its
    // paragraph.
    Lines content;
    content.push_back(lines[at].mid(marker.textStart));
    std::optional<Fence> fence = openingFence(content.back());
    bool paragraphOpen = !marker.empty && !fence && !headingLevel(content.back()) && !isThematicBreak(content.back());
    size_t i = at + 1;
    while (i < lines.size()) {
        const QStringView line = lines[i];
        if (isBlank(line)) {
            size_t next = i;
            while (next < lines.size() && isBlank(lines[next]))
                ++next;
            if (next >= lines.size() || indentOf(lines[next]) < marker.contentColumn)
                break;
            for (; i < next; ++i)
                content.push_back(QStringView());
            paragraphOpen = false;
            continue;
        }
        if (indentOf(line) >= marker.contentColumn) {
            content.push_back(dropColumns(line, marker.contentColumn));
        } else if (paragraphOpen && !fence && !interruptsParagraph(line) && !listMarker(line)) {
            content.push_back(trimmed(line));
        } else {
            break;
        }
        const QStringView added = content.back();
        if (fence) {
            if (closesFence(added, *fence))
                fence.reset();
            paragraphOpen = false;
        } else if ((fence = openingFence(added))) {
            paragraphOpen = false;
        } else {
            paragraphOpen = !headingLevel(added) && !isThematicBreak(added);
        }
        ++i;
    }

    // The item's text: its first paragraph (or heading); whatever follows is read as blocks one
    // level deeper.
    // An item whose marker stands alone on its line starts on the next one.
    size_t rest = isBlank(content.front()) && content.size() > 1 && !isBlank(content[1]) ? 1 : 0;
    QString text;
    const QStringView first = content[rest];
    qsizetype headingStart = 0;
    if (isBlank(first)) {
        ++rest;
    } else if (headingLevel(first, &headingStart)) {
        text = trimmed(first.mid(headingStart)).toString();
        ++rest;
    } else if (!openingFence(first) && !isThematicBreak(first) && !quoteStart(first) && !listMarker(first)) {
        ++rest;
        text = first.toString();
        while (rest < content.size() && !isBlank(content[rest]) && !setextLevel(content[rest])
               && !interruptsParagraph(content[rest]) && !listMarker(content[rest])) {
            text += QLatin1Char('\n');
            text += content[rest];
            ++rest;
        }
    }
    block();
    m_out += QString(depth * 2, QLatin1Char(' '));
    // "[ ] " and "[x] " make a to-do, and so does the note text's own "[] ".
    qsizetype close = -1;
    if (text.startsWith(QLatin1Char('[')))
        close = text.size() >= 2 && text.at(1) == QLatin1Char(']') ? 1 : text.size() >= 3 && text.at(2) == QLatin1Char(']') ? 2 : -1;
    const bool checked = close == 2 && (text.at(1) == QLatin1Char('x') || text.at(1) == QLatin1Char('X'));
    const bool task = close > 0 && (close == 1 || text.at(1) == QLatin1Char(' ') || checked)
                      && (text.size() == close + 1 || isSpaceOrTab(text.at(close + 1)));
    if (task) {
        m_out += checked ? QLatin1String("- [x] ") : QLatin1String("- [] ");
        m_out += QStringView(text).mid(qMin(text.size(), close + 2));
    } else {
        if (marker.ordered)
            m_out += QString::number(marker.number.toInt()) + QLatin1String(". ");
        else
            m_out += QLatin1String("* ");
        m_out += text;
    }
    if (rest < content.size())
        read(Lines(content.begin() + qsizetype(rest), content.end()), depth + 1);
    return i;
}

} // namespace

QString standardMarkdownToNoteText(QStringView markdown, StandardMarkdownOptions options)
{
    Lines lines;
    qsizetype from = 0;
    while (from <= markdown.size()) {
        qsizetype end = markdown.indexOf(QLatin1Char('\n'), from);
        if (end < 0)
            end = markdown.size();
        qsizetype lineEnd = end;
        if (lineEnd > from && markdown.at(lineEnd - 1) == QLatin1Char('\r'))
            --lineEnd;
        lines.push_back(markdown.mid(from, lineEnd - from));
        from = end + 1;
    }
    Writer writer(options, markdown.size());
    writer.read(lines, 0);
    return writer.take();
}

namespace {

// The fence a line of UTF-8 opens or closes: "```" or "~~~" (three or more) after at most three
// spaces; its mark and length, or a length of 0.
std::pair<char, qsizetype> fenceRun(QByteArrayView line)
{
    qsizetype at = 0;
    while (at < line.size() && at < 4 && line[at] == ' ')
        ++at;
    if (at > 3 || at >= line.size() || (line[at] != '`' && line[at] != '~'))
        return {0, 0};
    const char mark = line[at];
    qsizetype end = at;
    while (end < line.size() && line[end] == mark)
        ++end;
    return end - at >= 3 ? std::pair<char, qsizetype>{mark, end - at} : std::pair<char, qsizetype>{0, 0};
}

bool isBlankBytes(QByteArrayView line)
{
    for (char c : line) {
        if (c != ' ' && c != '\t' && c != '\r')
            return false;
    }
    return true;
}

} // namespace

QByteArray standardMarkdownToNoteTextUtf8(QByteArrayView markdown, StandardMarkdownOptions options)
{
    constexpr qsizetype kPiece = 1 << 20;
    QByteArray out;
    out.reserve(markdown.size() + markdown.size() / 16 + 16);
    qsizetype pieceStart = 0;
    const auto convert = [&](qsizetype end) {
        if (end <= pieceStart)
            return;
        const QString piece = QString::fromUtf8(markdown.sliced(pieceStart, end - pieceStart));
        const QString text = standardMarkdownToNoteText(piece, options);
        options.lead.clear();
        if (!text.isEmpty()) {
            if (!out.isEmpty())
                out += "\n\n";
            out += text.toUtf8();
        }
        pieceStart = end;
    };
    // Walks the lines, knowing whether a code fence is open; cuts after a blank line that is
    // followed by a line starting at its left edge.
    char fenceMark = 0;
    qsizetype fenceLength = 0;
    bool afterBlank = false;
    qsizetype from = 0;
    while (from < markdown.size()) {
        qsizetype end = markdown.indexOf('\n', from);
        if (end < 0)
            end = markdown.size();
        const QByteArrayView line = markdown.sliced(from, end - from);
        const bool blank = isBlankBytes(line);
        if (!blank && afterBlank && fenceMark == 0 && from - pieceStart >= kPiece && line[0] != ' '
            && line[0] != '\t')
            convert(from);
        const auto [mark, length] = fenceRun(line);
        if (fenceMark == 0 && length > 0) {
            fenceMark = mark;
            fenceLength = length;
        } else if (fenceMark != 0 && mark == fenceMark && length >= fenceLength
                   && isBlankBytes(line.sliced(line.indexOf(mark) + length))) {
            fenceMark = 0;
        } else if (fenceMark == '`' && fenceLength == 3) {
            // The note text's own closing fence, glued to the last line of code.
            QByteArrayView text = line;
            while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
                text.chop(1);
            if (text.size() > 3 && text.endsWith("```") && text[text.size() - 4] != '`')
                fenceMark = 0;
        }
        afterBlank = blank;
        from = end + 1;
    }
    convert(markdown.size());
    if (out.isEmpty() && !options.lead.isEmpty())
        out = options.lead.toUtf8();
    return out;
}

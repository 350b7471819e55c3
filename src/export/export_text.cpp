#include "export/export_text.h"

#include "document/markdown/block_patterns.h"
#include "document/markdown/table_cell_text.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace {

// Links never cross a line end.
const QString kLineChar = QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}");

QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? name : name.mid(dot + 1)).toLower();
}

} // namespace

bool isImageName(const QString &name, ImageRule rule)
{
    static const QSet<QString> batch = {
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("gif"),
        QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("apng")};
    const QString extension = extensionOf(name);
    if (batch.contains(extension))
        return true;
    return rule == ImageRule::SingleNote
           && (extension == QLatin1String("svg") || extension == QLatin1String("ico"));
}

QString exportNoteName(const QString &title, const QString &id)
{
    // File names hold at most 255 bytes: the title keeps at most 150 of them in UTF-8, room for
    // the id, the extension and a folder of the same name.
    constexpr qsizetype kMaxTitleBytes = 150;
    QString cut = title;
    while (cut.toUtf8().size() > kMaxTitleBytes) {
        cut.chop(1);
        if (!cut.isEmpty() && cut.back().isHighSurrogate())
            cut.chop(1);
    }
    return sanitizedFileName(cut + QLatin1Char('-') + id);
}

QString sanitizedFileName(QString name)
{
    for (QChar &c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('-');
    }
    return name;
}

namespace {

// The length of the row-group prefix ("[1|2]": ASCII digits on both sides) that `block` starts
// with, or 0.
qsizetype rowGroupPrefixLength(QStringView block)
{
    const auto digitsFrom = [block](qsizetype at) {
        qsizetype end = at;
        while (end < block.size() && block.at(end) >= QLatin1Char('0') && block.at(end) <= QLatin1Char('9'))
            ++end;
        return end;
    };
    if (block.isEmpty() || block.front() != QLatin1Char('['))
        return 0;
    const qsizetype bar = digitsFrom(1);
    if (bar == 1 || bar >= block.size() || block.at(bar) != QLatin1Char('|'))
        return 0;
    const qsizetype close = digitsFrom(bar + 1);
    if (close == bar + 1 || close >= block.size() || block.at(close) != QLatin1Char(']'))
        return 0;
    return close + 1;
}

} // namespace

namespace {

// A row of a table in the note text: "|" at both ends, one line.
bool isTableRowBlock(QStringView block)
{
    if (block.size() < 3 || !block.startsWith(QLatin1Char('|')) || !block.endsWith(QLatin1Char('|')))
        return false;
    for (QChar c : block) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0x2028 || c.unicode() == 0x2029)
            return false;
    }
    return true;
}

// The rows of one table of the note text (consecutive row blocks with as many cells), written as
// one table of GitHub's form: the rows together, a header row and the alignment row under it.
// The note's alignment row is the second row when it holds "--" (the first is the header), else
// the first when it does (a table without header: an empty header row goes above it); a table
// without one gets an empty header and a plain alignment row.
void appendTable(QString &body, const QList<QStringView> &rows, qsizetype cells)
{
    const auto emptyRow = [cells](const QString &cell) {
        QString row = QStringLiteral("|");
        for (qsizetype i = 0; i < cells; ++i)
            row += QLatin1Char(' ') + cell + QStringLiteral(" |");
        return row;
    };
    const bool header = rows.size() > 1 && rows.at(1).contains(QLatin1String("--"));
    if (!header && rows.at(0).contains(QLatin1String("--")))
        body += emptyRow(QString()) + QLatin1Char('\n');
    else if (!header)
        body += emptyRow(QString()) + QLatin1Char('\n') + emptyRow(QStringLiteral("----")) + QLatin1Char('\n');
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0)
            body += QLatin1Char('\n');
        body += rows.at(i);
    }
}

// A code block of the note text ("```lang\ncode```": the closing fence right after the code) in
// the standard form, its closing fence on a line of its own. False when `block` is no code block.
bool appendCode(QString &body, QStringView block)
{
    const QString text = block.toString();
    const markdown::BlockText blockText(text);
    qsizetype rest = 0;
    if (markdown::matchFence(blockText, &rest) == 0)
        return false;
    // What the note text reads: everything after the fence without any "```", the first line the
    // language when it is short and not all.
    QString content = text.mid(rest);
    content.remove(QStringLiteral("```"));
    const qsizetype lineEnd = content.indexOf(QLatin1Char('\n'));
    QStringView language;
    QStringView code = content;
    if (lineEnd >= 0 && lineEnd <= 14 && lineEnd != content.size() - 1) {
        language = QStringView(content).left(lineEnd);
        code = QStringView(content).mid(lineEnd + 1);
    } else if (lineEnd >= 0) {
        // The note text runs the first two lines together here.
        body += QStringLiteral("```\n") + content.left(lineEnd) + content.mid(lineEnd + 1) + QStringLiteral("\n```");
        return true;
    }
    body += QStringLiteral("```");
    body += language;
    body += QLatin1Char('\n');
    body += code;
    body += QStringLiteral("\n```");
    return true;
}

// A to-do of the note text ("- []", "- [x]") in the standard form ("- [ ]", "- [x]"). False when
// `block` is no to-do.
bool appendTask(QString &body, QStringView block)
{
    if (!block.contains(QLatin1Char('[')))
        return false;
    const QString text = block.toString();
    const markdown::BlockText blockText(text);
    const std::optional<markdown::CheckboxMatch> task = markdown::matchCheckbox(blockText);
    if (!task)
        return false;
    qsizetype indent = 0;
    while (indent < text.size() && text.at(indent) == QLatin1Char(' '))
        ++indent;
    body += QStringView(text).left(indent);
    body += task->checked ? QLatin1String("- [x] ") : QLatin1String("- [ ] ");
    body += QStringView(text).mid(task->contentStart);
    return true;
}

} // namespace

// Whether a block of the note text is an item of a list or a to-do (a quote is none).
bool isListItemBlock(QStringView block)
{
    qsizetype i = 0;
    while (i < block.size() && block.at(i) == QLatin1Char(' '))
        ++i;
    if (i >= block.size())
        return false;
    const QChar c = block.at(i);
    if (c != QLatin1Char('-') && c != QLatin1Char('*') && c != QLatin1Char('+') && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
        return false;
    const QString text = block.toString();
    const markdown::BlockText blockText(text);
    return markdown::matchCheckbox(blockText) || markdown::matchOrderedList(blockText)
           || (markdown::matchUnorderedList(blockText) && !markdown::matchesRule(text));
}

void writeExportBody(QStringView text, const std::function<void(const QString &piece)> &sink)
{
    // Block by block as the text splits at "\n\n" (from the left, never overlapping), each
    // followed by "\n\n" (the items of a list by one line end: a list stays tight); taken from the
    // text in place rather than through a list of blocks, and handed on in pieces of whole blocks.
    constexpr qsizetype kPiece = 256 * 1024;
    const QLatin1StringView separator("\n\n");
    QString body;
    body.reserve(qMin(text.size(), kPiece) + 1024);
    bool first = true;
    bool lastItem = false;
    const auto beginBlock = [&](bool item) {
        if (!first)
            body += item && lastItem ? QLatin1StringView("\n") : separator;
        first = false;
        lastItem = item;
    };
    QList<QStringView> tableRows;
    qsizetype tableCells = 0;
    const auto closeTable = [&] {
        if (tableRows.isEmpty())
            return;
        beginBlock(false);
        appendTable(body, tableRows, tableCells);
        tableRows.clear();
    };
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = text.indexOf(separator, from);
        QStringView block = text.mid(from, (end < 0 ? text.size() : end) - from);
        block = block.mid(rowGroupPrefixLength(block));
        if (isTableRowBlock(block)) {
            const QString row = block.toString();
            const qsizetype cells = tableRowSeparators(row) - 1;
            if (!tableRows.isEmpty() && cells != tableCells)
                closeTable();
            tableCells = cells;
            tableRows.append(block);
        } else {
            closeTable();
            beginBlock(isListItemBlock(block));
            const QChar firstCharacter = block.isEmpty() ? QChar() : block.front();
            const bool maybeCode = block.contains(QLatin1String("```"));
            const bool maybeTask = firstCharacter == QLatin1Char('-') || firstCharacter == QLatin1Char(' ');
            if (!(maybeCode && appendCode(body, block)) && !(maybeTask && appendTask(body, block)))
                body += block;
            if (body.size() >= kPiece) {
                sink(body);
                body.clear();
            }
        }
        if (end < 0)
            break;
        from = end + separator.size();
    }
    closeTable();
    body += separator;
    sink(body);
}

QString exportBody(const QString &content)
{
    QString body;
    body.reserve(content.size() + content.size() / 64 + 2);
    writeExportBody(content, [&body](const QString &piece) { body += piece; });
    return body;
}

QString markdownDestination(const QString &path)
{
    bool plain = !path.isEmpty();
    for (QChar c : path) {
        if (c.unicode() <= 0x20 || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('<')
            || c == QLatin1Char('>') || c == QLatin1Char('\\') || c.unicode() == 0x7f) {
            plain = false;
            break;
        }
    }
    if (plain)
        return path;
    QString out = QStringLiteral("<");
    for (QChar c : path) {
        if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        // A line end cannot stand in a link: it is written percent-encoded.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            out += c == QLatin1Char('\n') ? QStringLiteral("%0A") : QStringLiteral("%0D");
        else
            out += c;
    }
    return out + QLatin1Char('>');
}

QString linkAddressPath(QStringView address)
{
    address = address.trimmed();
    QString path;
    if (address.startsWith(QLatin1Char('<'))) {
        const qsizetype close = address.indexOf(QLatin1Char('>'), 1);
        QStringView inner = address.mid(1, (close < 0 ? address.size() : close) - 1);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            if (inner.at(i) == QLatin1Char('\\') && i + 1 < inner.size() && inner.at(i + 1).isPunct())
                ++i;
            path += inner.at(i);
        }
    } else {
        // A title after the address ([a](x.png "title")) is no part of it.
        const qsizetype space = address.indexOf(QLatin1Char(' '));
        path = (space < 0 ? address : address.left(space)).toString();
    }
    return QUrl::fromPercentEncoding(path.toUtf8());
}

QList<AttachmentLink> findAttachmentLinks(const QString &body)
{
    static const QRegularExpression pattern(QStringLiteral("!?(\\[") + kLineChar + QStringLiteral("\\]]*\\])\\(\\{FILE\\}/(")
                                            + kLineChar + QStringLiteral(")]*)\\)"));
    QList<AttachmentLink> links;
    if (!body.contains(QLatin1StringView("({FILE}/")))
        return links;
    for (auto it = pattern.globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        AttachmentLink link;
        link.start = m.capturedStart();
        link.length = m.capturedLength();
        link.alt = m.captured(1);
        link.storedName = m.captured(2).section(QStringLiteral("||"), 0, 0);
        links.append(link);
    }
    return links;
}

AttachmentRewrite rewriteAttachmentLinks(const QString &body, const QString &folder, ImageRule rule,
                                         const std::function<bool(const QString &)> &exists)
{
    AttachmentRewrite result;
    qsizetype done = 0;
    for (const AttachmentLink &link : findAttachmentLinks(body)) {
        const QString &stored = link.storedName;
        const bool plain = !stored.isEmpty() && !stored.contains(QLatin1Char('/'))
                           && !stored.contains(QLatin1Char('\\')) && !stored.contains(QStringLiteral(".."))
                           && !stored.contains(QChar(0));
        if (!plain || !exists(stored))
            continue;
        QString alt = link.alt;
        alt.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
        result.body += QStringView(body).mid(done, link.start - done);
        if (isImageName(stored, rule))
            result.body += QLatin1Char('!');
        result.body += alt + QLatin1Char('(') + markdownDestination(folder + QLatin1Char('/') + stored) + QLatin1Char(')');
        done = link.start + link.length;
        if (!result.copies.contains(stored))
            result.copies.append(stored);
    }
    result.body += QStringView(body).mid(done);
    return result;
}

QString rewriteNoteLinks(const QString &body, const QString &untitled,
                         const std::function<std::optional<QString>(const QString &)> &targetFor)
{
    static const QRegularExpression pattern(QStringLiteral("\\[(") + kLineChar
                                            + QStringLiteral("\\]]*)\\]\\(kavenda://([0-9A-Za-z-]*)\\)"));
    if (!body.contains(QLatin1StringView("](kavenda://")))
        return body;
    QString out;
    qsizetype done = 0;
    for (auto it = pattern.globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const std::optional<QString> target = targetFor(m.captured(2));
        if (!target)
            continue;
        QString text = m.captured(1);
        text.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        if (text.isEmpty())
            text = untitled;
        out += QStringView(body).mid(done, m.capturedStart() - done);
        out += QLatin1Char('[') + text + QStringLiteral("](") + markdownDestination(*target) + QLatin1Char(')');
        done = m.capturedEnd();
    }
    out += QStringView(body).mid(done);
    return out;
}

QString importTitle(const QString &fileName)
{
    return fileName.section(QLatin1Char('.'), 0, 0);
}

std::optional<QString> rewriteImportedLinks(const QString &text, const QString &plainPath,
                                            const QString &encodedPath, const QString &target)
{
    // The address: "<…>" or a run that may hold balanced parentheses ("Day (1)/x.png"); it names
    // a file, so it holds a ".".
    static const QRegularExpression pattern(QStringLiteral("!?(\\[") + kLineChar + QStringLiteral("\\]]*\\])\\((<")
                                            + kLineChar + QStringLiteral(">]*>") + kLineChar + QStringLiteral(")]*|(?:")
                                            + kLineChar + QStringLiteral("()]|\\(") + kLineChar
                                            + QStringLiteral("()]*\\))*)\\)"));
    // The address as written, or read the way Markdown reads it ("<…>" and percent-encoding).
    const auto names = [&](const QString &address) {
        const QString read = linkAddressPath(address);
        for (const QString &path : {plainPath, encodedPath}) {
            if (path.isEmpty())
                continue;
            // A bare name is the file beside the note; a path may be reached from further away.
            const bool bare = !path.contains(QLatin1Char('/'));
            for (const QString &candidate : {address, read}) {
                if (candidate == path || candidate == QStringLiteral("./") + path
                    || (!bare && candidate.endsWith(QLatin1Char('/') + path)))
                    return true;
            }
        }
        return false;
    };
    QString out;
    qsizetype done = 0;
    bool changed = false;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(2).contains(QLatin1Char('.')) || !names(m.captured(2)))
            continue;
        out += QStringView(text).mid(done, m.capturedStart() - done);
        if (isImageName(plainPath, ImageRule::SingleNote))
            out += QLatin1Char('!');
        out += m.captured(1) + QLatin1Char('(') + target + QStringLiteral(")\n\n");
        done = m.capturedEnd();
        changed = true;
    }
    if (!changed)
        return std::nullopt;
    out += QStringView(text).mid(done);
    return out;
}

QString withSavedExtension(const QString &path, const QString &extension)
{
    const QString suffix = QLatin1Char('.') + extension;
    if (path.endsWith(suffix, Qt::CaseInsensitive))
        return path;
    return path + suffix;
}

QString imageExportName(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss"));
}

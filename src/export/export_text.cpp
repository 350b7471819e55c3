#include "export/export_text.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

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

QString exportBody(const QString &content)
{
    // Block by block as the text splits at "\n\n" (from the left, never overlapping), each
    // followed by "\n\n"; taken from the text in place rather than through a list of blocks.
    const QStringView text(content);
    const QLatin1StringView separator("\n\n");
    QString body;
    body.reserve(content.size() + 2);
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = text.indexOf(separator, from);
        const QStringView block = text.mid(from, (end < 0 ? text.size() : end) - from);
        body += block.mid(rowGroupPrefixLength(block));
        body += separator;
        if (end < 0)
            break;
        from = end + separator.size();
    }
    return body;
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
        result.body += alt + QLatin1Char('(') + folder + QLatin1Char('/') + stored + QLatin1Char(')');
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
        out += QLatin1Char('[') + text + QStringLiteral("](") + *target + QLatin1Char(')');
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
    static const QRegularExpression pattern(QStringLiteral("!?(\\[") + kLineChar + QStringLiteral("\\]]*\\])\\((")
                                            + kLineChar + QStringLiteral(")]*\\.") + kLineChar
                                            + QStringLiteral(")]*)\\)"));
    const auto names = [&](const QString &address) {
        for (const QString &path : {plainPath, encodedPath}) {
            if (!path.isEmpty() && (address == path || address.endsWith(QLatin1Char('/') + path)))
                return true;
        }
        return false;
    };
    QString out;
    qsizetype done = 0;
    bool changed = false;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!names(m.captured(2)))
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

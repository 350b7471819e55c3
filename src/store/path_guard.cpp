#include "store/path_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>

namespace {
// 8-4-4-4-12 hexadecimal digits; `at(i)` gives the i-th character as a code.
template <class At> bool uuidShaped(qsizetype size, At&& at) {
    if (size != 36) return false;
    for (qsizetype i = 0; i < 36; ++i) {
        const char32_t c = at(i);
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-') return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

// Whether a segment of `folder`/`segments` below `folder` is a symbolic link (or cannot be looked
// at), up to the first one that does not exist.
bool hasLinkBelow(const QString& folder, const QStringList& segments) {
    QByteArray at = QFile::encodeName(folder);
    for (const QString& segment : segments) {
        at += '/';
        at += QFile::encodeName(segment);
        struct stat info {};
        if (::lstat(at.constData(), &info) != 0) return errno != ENOENT && errno != ENOTDIR;
        if (S_ISLNK(info.st_mode)) return true;
    }
    return false;
}
} // namespace

bool isUuidShaped(const QString& id) {
    return uuidShaped(id.size(), [&id](qsizetype i) { return char32_t(id.at(i).unicode()); });
}

bool isUuidShaped(std::string_view id) {
    return uuidShaped(qsizetype(id.size()), [id](qsizetype i) { return char32_t(static_cast<unsigned char>(id[size_t(i)])); });
}

bool isSafeFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".")) return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String("..")) && !name.contains(QChar(u'\0'));
}

QString resolvedPath(const QString& path) {
    QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    QString existing = absolute;
    // Walk up to the deepest part that exists, resolve it, re-append the rest.
    while (!QFileInfo::exists(existing)) {
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0) {
            existing = QStringLiteral("/");
            break;
        }
        missing.prepend(existing.mid(slash + 1));
        existing = existing.left(slash);
    }
    QString base = QFileInfo(existing).canonicalFilePath();
    if (base.isEmpty()) base = existing;
    if (missing.isEmpty()) return base;
    return QDir::cleanPath(base + QLatin1Char('/') + missing.join(QLatin1Char('/')));
}

bool isSameOrInside(const QString& path, const QString& folder) {
    const QString p = resolvedPath(path);
    QString f = resolvedPath(folder);
    if (p == f) return true;
    if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
    return p.startsWith(f);
}

std::optional<QString> confinedPath(const QString& folder, const QString& relativeName) {
    QString name = relativeName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(u'\0')))
        return std::nullopt;
    const QStringList segments = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty()) return std::nullopt;
    for (const QString& segment : segments) {
        if (segment == QLatin1String("..") || segment == QLatin1String(".")) return std::nullopt;
    }
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + segments.join(QLatin1Char('/')));
    // Every note read goes through here. Below `folder` the name has no "." or ".." segment, so
    // the path can only leave the folder through a symbolic link among its own segments: when
    // none of them is one (looked at one by one, up to the first that does not exist), the path
    // lies strictly inside whatever the folder resolves to, and neither side needs resolving.
    if (!hasLinkBelow(QDir::cleanPath(folder), segments)) return path;
    // Strictly inside: each side resolved once.
    const QString resolved = resolvedPath(path);
    QString base = resolvedPath(folder);
    if (resolved == base) return std::nullopt;
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    if (!resolved.startsWith(base)) return std::nullopt;
    return path;
}

/*
 * Makes font files available to Qt under the family names that the settings and themes use. Both
 * registering functions end in a QFont substitution where the wanted name is not one the font
 * itself carries, and both load files through one cache keyed by path. The cache lives until the
 * program ends, so repeated registrations cost only a lookup.
 */
#include "app/app_fonts.h"

#include "store/file_functions.h"

#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFonts, "kavenda.app.fonts", QtInfoMsg)

namespace {

// Families already registered per file, so a rebuild does not load a file again.
QHash<QString, QStringList> &loadedFiles()
{
    static QHash<QString, QStringList> files;
    return files;
}

QStringList familiesOf(const QString &path)
{
    auto &files = loadedFiles();
    // A hit is answered from the path alone, so a file replaced on disk under the same path is not
    // read again.
    if (const auto it = files.constFind(path); it != files.constEnd())
        return *it;
    const std::optional<QByteArray> bytes = readFileAsBytesSync(path);
    // Failures are not cached: a file that is missing now is tried again on the next call.
    if (!bytes)
        return {};
    const int id = QFontDatabase::addApplicationFontFromData(*bytes);
    if (id < 0)
        return {};
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    files.insert(path, families);
    return families;
}

} // namespace

QString AppFonts::systemMsyhFile()
{
    // The first existing path wins; an empty string means neither is there.
    for (const char *candidate : {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                                  "/usr/share/fonts/wqy-microhei/wqy-microhei.ttc"}) {
        const QString path = QString::fromLatin1(candidate);
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

bool AppFonts::registerMsyh(const QString &fontFile)
{
    // The system's copy is usually known to the font database already: naming its family is
    // enough, and spares reading and parsing a file of several megabytes before the window shows.
    static const QString kSystemFamily = QStringLiteral("WenQuanYi Micro Hei");
    // Only the default case takes this shortcut. An explicit fontFile is loaded even when the
    // system family is installed.
    if (fontFile.isEmpty() && !systemMsyhFile().isEmpty() && QFontDatabase::hasFamily(kSystemFamily)) {
        QFont::insertSubstitution(QStringLiteral("msyh"), kSystemFamily);
        return true;
    }
    const QString path = fontFile.isEmpty() ? systemMsyhFile() : fontFile;
    const QStringList families = path.isEmpty() ? QStringList() : familiesOf(path);
    if (families.isEmpty()) {
        qCWarning(lcFonts) << "WenQuanYi Micro Hei not found: \"msyh\" uses the default font";
        return false;
    }
    QFont::insertSubstitution(QStringLiteral("msyh"), families.first());
    return true;
}

bool AppFonts::registerFontFile(const QString &path, const QString &family)
{
    const QStringList families = familiesOf(path);
    if (families.isEmpty())
        return false;
    // A font that already carries the wanted name needs no substitution; otherwise the name is
    // mapped to the file's first family.
    if (!families.contains(family))
        QFont::insertSubstitution(family, families.first());
    return true;
}

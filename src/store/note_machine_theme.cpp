// Theme settings of NoteMachine: the eight "theme_" preferences and the font files.

#include "store/note_machine.h"

#include "store/color_converter.h"
#include "store/data_folder.h"
#include "store/file_functions.h"
#include "store/note_services.h"
#include "store/path_guard.h"
#include "store/preference_store.h"
#include "store/store_log.h"

#include <QUrl>

// Keeps the theme choices in memory and in the preferences, and gets font files onto the disk.
// Each single-value setter returns early when nothing changes; otherwise it updates the field,
// writes and syncs the preference, and emits changed() last, so listeners already find the new
// value. Setting all values at once touches the fields alone. A font is looked for in the data
// folder first and fetched from the file host when absent.
void NoteMachine::setThemeLanguage(const QString &newLanguage, const QString &newCountry)
{
    if (newLanguage == language && newCountry == country)
        return;
    language = newLanguage;
    country = newCountry;
    preferences().setString(QStringLiteral("theme_language"), newLanguage);
    preferences().setString(QStringLiteral("theme_country"), newCountry);
    preferences().sync();
    emit changed();
}

void NoteMachine::setThemeMode(ThemeMode mode)
{
    if (mode == themeMode)
        return;
    themeMode = mode;
    preferences().setString(QStringLiteral("theme_mode"), themeModeToText(mode));
    preferences().sync();
    // A relation graph being built also listens to this signal: a theme change during the scan
    // marks the store as changed, so finishRelation() builds the graph again.
    emit changed();
}

void NoteMachine::setThemeStyle(const QString &style)
{
    if (style == themeStyle)
        return;
    themeStyle = style;
    preferences().setString(QStringLiteral("theme_style"), style);
    preferences().sync();
    emit changed();
}

void NoteMachine::setThemeColor(const QColor &color)
{
    // An absent colour equals no colour, so the first one chosen is stored whatever it is.
    if (themeColor && *themeColor == color)
        return;
    themeColor = color;
    preferences().setString(QStringLiteral("theme_color"), colorToString(color));
    preferences().sync();
    emit changed();
}

void NoteMachine::setThemeColorDark(const QColor &color)
{
    if (themeColorDark && *themeColorDark == color)
        return;
    themeColorDark = color;
    preferences().setString(QStringLiteral("theme_color_dark"), colorToString(color));
    preferences().sync();
    emit changed();
}

void NoteMachine::setThemeFontFamily(const QString &family)
{
    if (family == fontFamily)
        return;
    fontFamily = family;
    preferences().setString(QStringLiteral("theme_font_family"), family);
    preferences().sync();
    emit changed();
}

void NoteMachine::setThemeFontSize(double size)
{
    if (size == fontSize)
        return;
    fontSize = size;
    preferences().setDouble(QStringLiteral("theme_font_size"), size);
    preferences().sync();
    emit changed();
}

// Nothing is written or signalled here. A later setter call with a value equal to the one given
// here returns early and writes no preference. Unlike the colour setters, this can also leave a
// colour absent.
void NoteMachine::setDefaultTheme(ThemeMode mode, const QString &style,
                                  const std::optional<QColor> &color,
                                  const std::optional<QColor> &colorDark, const QString &family,
                                  double size, const QString &newLanguage, const QString &newCountry)
{
    themeMode = mode;
    themeStyle = style;
    themeColor = color;
    themeColorDark = colorDark;
    fontFamily = family;
    fontSize = size;
    language = newLanguage;
    country = newCountry;
}

ThemeValues NoteMachine::themeValues() const
{
    ThemeValues v;
    v.mode = themeMode;
    v.style = themeStyle;
    v.color = themeColor;
    v.colorDark = themeColorDark;
    v.fontFamily = fontFamily;
    v.fontSize = fontSize;
    v.language = language;
    v.country = country;
    return v;
}

// With the base "/data" and the family "My Sans" this gives "/data/fonts/My Sans.ttf". The family
// goes in unchecked, so callers must pass a plain file name.
QString NoteMachine::fontFilePath(const QString &family) const
{
    const QString base = localPath.isEmpty() ? getLocalPath() : localPath;
    return base + QStringLiteral("/fonts/") + family + QStringLiteral(".ttf");
}

// Each early return calls `done` before this method returns. Its path is empty for a refused name;
// otherwise it is the target path, even on failure.
void NoteMachine::downloadFontFromUrl(const QString &family,
                                      std::function<void(bool, const QString &)> done)
{
    // The family names a file of the data folder: it must be a plain file name.
    if (!isSafeFileName(family)) {
        qCWarning(lcStore) << "refused font family name" << family;
        done(false, QString());
        return;
    }
    (void)checkDir(QStringLiteral("fonts"));
    if (localPath.isEmpty())
        localPath = getLocalPath();
    const QString target = fontFilePath(family);
    // A font already on disk needs no file host, so this comes before the host check.
    if (isFileExit(target)) {
        done(true, target);
        return;
    }
    if (fileHostUrl.isEmpty()) {
        qCWarning(lcStore) << "no file host address is set: font" << family << "cannot be fetched";
        done(false, target);
        return;
    }
    QString host = fileHostUrl;
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    // Only the address is percent-encoded: "My Sans" is requested as "My%20Sans.ttf" but saved
    // with its space.
    const QUrl url(host + QStringLiteral("/static/fonts/")
                   + QString::fromLatin1(QUrl::toPercentEncoding(family)) + QStringLiteral(".ttf"));
    // A bare host name without a scheme is refused here.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        qCWarning(lcStore) << "the file host address is not a web address";
        done(false, target);
        return;
    }
    downloads().download(url, target, [done = std::move(done), target](bool ok) { done(ok, target); });
}

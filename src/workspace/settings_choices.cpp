/*
 * Translates between stored preference values and positions in the choice dialogs, and builds two
 * texts for the settings page: the data folder's path and a web page address. Apart from the font
 * size, each choice has a pair of functions, one per direction, whose numbering must agree with
 * each other and with the order of the options the page passes to the dialog. Unknown values and
 * indexes fall back to a fixed choice instead of failing.
 */
#include "workspace/settings_choices.h"

#include <QDir>
#include <QUrl>

namespace SettingsChoices {

int themeModeIndex(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::Light:
        return 0;
    case ThemeMode::Dark:
        return 1;
    case ThemeMode::System:
        break;
    }
    return 2;
}

ThemeMode themeModeAt(int index)
{
    return index == 0 ? ThemeMode::Light : index == 1 ? ThemeMode::Dark : ThemeMode::System;
}

int themeStyleIndex(const QString &style)
{
    if (style == QLatin1String("light"))
        return 1;
    if (style == QLatin1String("eyes"))
        return 2;
    return 0;
}

QString themeStyleAt(int index)
{
    return index == 1 ? QStringLiteral("light") : index == 2 ? QStringLiteral("eyes") : QStringLiteral("def");
}

QColor themeStyleColor(const QString &style)
{
    if (style == QLatin1String("light"))
        return QColor::fromRgba(0xFFFAFAFA);
    if (style == QLatin1String("eyes"))
        return QColor::fromRgba(0xFFF5ECD8);
    return QColor::fromRgba(0xFF212121);
}

const QStringList &fontFamilyValues()
{
    // Built once, so the returned reference stays valid. A new family also needs an option at the
    // same position in the page's font dialog.
    static const QStringList values{QStringLiteral("msyh"),       QStringLiteral("simhei"),
                                    QStringLiteral("simfang"),    QStringLiteral("simkai"),
                                    QStringLiteral("fangYuanTi"), QStringLiteral("pingFangXiangSiTi"),
                                    QStringLiteral("system")};
    return values;
}

int fontFamilyIndex(const QString &family)
{
    // indexOf gives -1 for an unknown family, which becomes 0, the position of "msyh".
    return qMax(0, int(fontFamilyValues().indexOf(family)));
}

QString fontFamilyAt(int index)
{
    const QStringList &values = fontFamilyValues();
    return index >= 0 && index < values.size() ? values.at(index) : QStringLiteral("msyh");
}

bool fontFamilyNeedsFile(const QString &family)
{
    return family != QLatin1String("msyh") && family != QLatin1String("system");
}

QStringList fontSizeOptions()
{
    QStringList options;
    for (int size = 12; size <= 22; ++size)
        options << QString::number(size);
    return options;
}

int fontSizeIndex(double size)
{
    // 15.9 becomes 15 and selects index 3, the option "15"; 11.9 becomes 11, is out of range and
    // selects index 0.
    const long long whole = static_cast<long long>(size); // cut towards zero
    return whole >= 12 && whole <= 22 ? int(whole - 12) : 0;
}

int languageIndex(const QString &language, const QString &country)
{
    // Tested before the country is looked at, so any country stored beside "system" is ignored.
    if (language == QLatin1String("system"))
        return 0;
    // "zh" with "HK" gives "zh_HK", which matches neither case below and selects 3, English.
    const QString value = language + QLatin1Char('_') + country;
    if (value == QLatin1String("zh_CN"))
        return 1;
    if (value == QLatin1String("zh_TW"))
        return 2;
    return 3;
}

LanguageChoice languageAt(int index)
{
    switch (index) {
    case 0:
        return {QStringLiteral("system"), QString()};
    case 1:
        return {QStringLiteral("zh"), QStringLiteral("CN")};
    case 2:
        return {QStringLiteral("zh"), QStringLiteral("TW")};
    default:
        return {QStringLiteral("en"), QStringLiteral("US")};
    }
}

QString dataLocationText(const QString &dataFolder)
{
    return QDir::toNativeSeparators(QDir::cleanPath(dataFolder));
}

QString webPageUrl(const QString &siteUrl, const QString &page, bool english)
{
    QString base = siteUrl.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // An address without a scheme, such as a bare host name, fails this test and gives an empty
    // string.
    const QUrl url(base);
    if (base.isEmpty() || !url.isValid()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) || url.host().isEmpty())
        return QString();
    // The page "help" ends the address in "/en/help/" for English and "/help/" otherwise; chopping
    // the slashes above keeps them from doubling.
    return base + (english ? QStringLiteral("/en/") : QStringLiteral("/")) + page + QLatin1Char('/');
}

} // namespace SettingsChoices

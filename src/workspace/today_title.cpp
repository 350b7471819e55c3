#include "workspace/today_title.h"

#include "workspace/workspace_log.h"

#include <QDateTime>
#include <QHash>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace {
QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::UnicodeString toIcu(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

// The "yMd" pattern of a locale; looked up once per locale.
QString datePatternFor(const QLocale &locale)
{
    static QHash<QString, QString> cache;
    const QString name = locale.name();
    if (const auto it = cache.constFind(name); it != cache.cend())
        return *it;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(name.toLatin1().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    QString pattern;
    if (U_SUCCESS(status) && generator) {
        const icu::UnicodeString best = generator->getBestPattern(icu::UnicodeString(u"yMd"), status);
        if (U_SUCCESS(status))
            pattern = fromIcu(best);
    }
    if (pattern.isEmpty()) {
        qCWarning(lcWorkspace) << "no date pattern for" << name << u_errorName(status);
        pattern = QStringLiteral("y/M/d");
    }
    cache.insert(name, pattern);
    return pattern;
}
} // namespace

QString todayTitle(const QLocale &locale, qint64 msecs)
{
    // The local wall-clock time is taken from Qt and handed to ICU as if it were UTC, so both
    // agree on the day whatever time zone ICU would pick by itself.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msecs);
    const QDateTime wall(local.date(), local.time(), Qt::UTC);
    const QString pattern = datePatternFor(locale) + QStringLiteral(" HH:mm:ss");
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale.name().toLatin1().constData());
    icu::SimpleDateFormat format(toIcu(pattern), icuLocale, status);
    if (U_FAILURE(status))
        return local.toString(QStringLiteral("yyyy/M/d HH:mm:ss"));
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
    icu::UnicodeString out;
    format.format(UDate(wall.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

QString dateTitle(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs).date().toString(QStringLiteral("yyyy-MM-dd"));
}

/*
 * Turns a skeleton into the locale's own pattern with ICU and formats the time with it. Each ICU
 * step reports through one status, and the first failure leads to a fixed pattern from Qt instead.
 */
#include "l10n/date_skeleton.h"

#include <QTimeZone>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace {

icu::UnicodeString toIcu(const QString &text)
{
    // Both libraries hold UTF-16, so the units are copied without conversion; the size is in code
    // units, not characters.
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

QString fallback(const QDateTime &time, const QString &skeleton)
{
    // Date letters win: "yMd" and also "yMdHms" give the date alone, while "Hms" gives the time.
    const bool hasDate = skeleton.contains(QLatin1Char('y')) || skeleton.contains(QLatin1Char('M'))
                         || skeleton.contains(QLatin1Char('d'));
    return time.toString(hasDate ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("HH:mm:ss"));
}

} // namespace

QString formatDateSkeleton(const QDateTime &time, const QString &skeleton, const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale.name().toUtf8().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    // U_FAILURE is true for errors only, so ICU's warning that it used a parent or default locale
    // does not end here.
    if (U_FAILURE(status) || !generator)
        return fallback(time, skeleton);
    const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
    if (U_FAILURE(status))
        return fallback(time, skeleton);
    icu::SimpleDateFormat format(pattern, icuLocale, status);
    if (U_FAILURE(status))
        return fallback(time, skeleton);
    // The time is shown in the zone Qt reads it in, so both agree on "local".
    const QByteArray zone = time.timeZone().id();
    // The formatter takes ownership of the new zone; without an id it keeps ICU's default zone.
    if (!zone.isEmpty())
        format.adoptTimeZone(icu::TimeZone::createTimeZone(toIcu(QString::fromUtf8(zone))));
    icu::UnicodeString out;
    format.format(UDate(time.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

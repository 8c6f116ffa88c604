/*
 * Turns a typed moment into UTC seconds and writes one back in the exact form. momentOf holds the
 * trimmed text against five anchored patterns, of which no text fits two, and checks the numbers
 * before it uses them. The local forms go through instantOf, which asks the zone's clock for the
 * instant; the exact form brings its own offset, and the forms before now only subtract. Whatever
 * is refused leaves as a CommandError of the kind Usage.
 */
#include "shell/moments.h"

#include "shell/commands.h"

#include <QDate>
#include <QRegularExpression>

#include <cstdlib>

namespace orvanta {

namespace {

constexpr std::int64_t daySeconds = 86400;
constexpr std::int64_t longestAgo = 36525 * daySeconds; // a hundred years
constexpr qint64 unixEpochJulianDay = 2440588;          // 1970-01-01

const Clock& systemZone() {
    static const SystemClock clock;
    return clock;
}

[[noreturn]] void refuse(const QString& text, const QString& why) {
    throw CommandError(CommandFailure::Usage,
                       QStringLiteral("'%1' is not a moment%2").arg(text, why).toStdString());
}

QString twoDigits(std::int64_t value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// "09:30" of a local time in seconds since 1970-01-01 counted as UTC.
QString clockText(std::int64_t local) {
    // The second modulo lifts the negative remainder of a time before 1970: local -60 becomes
    // 86340, which reads 23:59.
    const std::int64_t second = ((local % daySeconds) + daySeconds) % daySeconds;
    return twoDigits(second / 3600) + QLatin1Char(':') + twoDigits(second / 60 % 60);
}

QDate dateOfLocal(std::int64_t local) {
    // Rounds down to the day, where plain division would round toward zero: local -1 gives -((1 +
    // 86399) / 86400) = -1, which is 1969-12-31.
    const std::int64_t days = local >= 0 ? local / daySeconds : -((-local + daySeconds - 1) / daySeconds);
    return QDate::fromJulianDay(unixEpochJulianDay + days);
}

// The way back from dateOfLocal and clockText, without checks of its own: the callers pass a day
// and a time already found valid.
std::int64_t localOf(QDate date, int hour, int minute, int second) {
    return (date.toJulianDay() - unixEpochJulianDay) * daySeconds + hour * 3600 + minute * 60 + second;
}

int number(const QRegularExpressionMatch& match, int group) {
    return match.captured(group).toInt();
}

// The day of a match's groups `first` (year), `first + 1` (month) and `first + 2` (day); refused when
// there is no such day.
QDate dayOf(const QString& text, const QRegularExpressionMatch& match, int first) {
    const int year = number(match, first), month = number(match, first + 1), day = number(match, first + 2);
    if (const QString why = dayRefusal(year, month, day); !why.isEmpty())
        refuse(text, QStringLiteral(": ") + why);
    return QDate(year, month, day);
}

// 24:00 is refused, and so is a leap second written as 60.
void checkTime(const QString& text, int hour, int minute, int second = 0) {
    if (hour > 23) refuse(text, QStringLiteral(": a day has hours 00 to 23"));
    if (minute > 59) refuse(text, QStringLiteral(": an hour has minutes 00 to 59"));
    if (second > 59) refuse(text, QStringLiteral(": a minute has seconds 00 to 59"));
}

// The instant of a local date and time as the history window reads a typed one; refused in the hour
// that a clock change skips, with the change it makes.
std::int64_t instantOf(QDate day, int hour, int minute, const Clock& zone) {
    const std::int64_t local = localOf(day, hour, minute, 0);
    const LocalInstant found = instantOfLocal(zone, local);
    if (!found.skipped) return found.utc;
    // The change is the first instant with the offset after it, within half a day on either side.
    const std::int32_t before = zone.instantAt(local - daySeconds / 2).offset;
    std::int64_t low = local - daySeconds / 2, high = local + daySeconds / 2;
    // Low keeps the offset from before the change and high a different one, so high ends as the
    // first second after the change. A day of 86400 seconds takes at most 17 halvings.
    while (high - low > 1) {
        const std::int64_t middle = low + (high - low) / 2;
        (zone.instantAt(middle).offset == before ? low : high) = middle;
    }
    // The message shows the moment of change on both clocks: with offsets 3600 and 7200 and a
    // change at 01:00 UTC, the clock goes from 02:00 to 03:00.
    const std::int32_t after = zone.instantAt(high).offset;
    throw CommandError(CommandFailure::Usage,
                       QStringLiteral("%1 does not exist on %2: the clock goes from %3 to %4")
                           .arg(clockText(local), day.toString(Qt::ISODate), clockText(high + before),
                                clockText(high + after))
                           .toStdString());
}

} // namespace

std::int64_t momentOf(const QString& text, std::int64_t now) {
    return momentOf(text, now, systemZone());
}

std::int64_t momentOf(const QString& text, std::int64_t now, const Clock& zone) {
    using Re = QRegularExpression;
    static const Re time(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    static const Re yesterday(QStringLiteral("^yesterday\\s+(\\d{1,2}):(\\d{2})$"),
                              Re::CaseInsensitiveOption);
    static const Re dated(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})\\s+(\\d{1,2}):(\\d{2})$"));
    static const Re exact(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:(Z)|([+-])"
                                         "(\\d{2}):(\\d{2})(?::(\\d{2}))?)$"));
    // At most nine digits for each number keep the sum of seconds far inside 64 bits, so the limit
    // of a hundred years can be checked after the multiplication.
    static const Re ago(QStringLiteral("^-(?=\\d)(?:(\\d{1,9})h)?(?:(\\d{1,9})m)?$"));

    const QString typed = text.trimmed();
    // The day in the zone, not in UTC: at 23:30 UTC with an offset of 3600 it is already tomorrow.
    const QDate today = dateOfLocal(now + zone.instantAt(now).offset);
    if (const QRegularExpressionMatch m = time.match(typed); m.hasMatch()) {
        checkTime(text, number(m, 1), number(m, 2));
        // The result may lie after `now`: 23:59 typed at noon is tonight, and is not refused here.
        return instantOf(today, number(m, 1), number(m, 2), zone);
    }
    if (const QRegularExpressionMatch m = yesterday.match(typed); m.hasMatch()) {
        checkTime(text, number(m, 1), number(m, 2));
        return instantOf(today.addDays(-1), number(m, 1), number(m, 2), zone);
    }
    if (const QRegularExpressionMatch m = dated.match(typed); m.hasMatch()) {
        const QDate day = dayOf(text, m, 1);
        checkTime(text, number(m, 4), number(m, 5));
        return instantOf(day, number(m, 4), number(m, 5), zone);
    }
    if (const QRegularExpressionMatch m = exact.match(typed); m.hasMatch()) {
        const QDate day = dayOf(text, m, 1);
        checkTime(text, number(m, 4), number(m, 5), number(m, 6));
        std::int64_t offset = 0;
        // Without the Z, groups 8 to 10 hold a signed offset. Its seconds, group 11, may be left
        // out; the empty capture then counts as 0.
        if (!m.hasCaptured(7)) {
            if (number(m, 9) > 23 || number(m, 10) > 59 || number(m, 11) > 59)
                refuse(text, QStringLiteral(": an offset from UTC is at most 23:59:59"));
            offset = number(m, 9) * 3600 + number(m, 10) * 60 + number(m, 11);
            if (m.captured(8) == QLatin1String("-")) offset = -offset;
        }
        // Local time is UTC plus the offset, so the offset is taken away: 09:30:00+01:00 is
        // 08:30:00 UTC. The zone is not asked, so both passes of a repeated hour can be named.
        return localOf(day, number(m, 4), number(m, 5), number(m, 6)) - offset;
    }
    // Hours, minutes or both; the look-ahead asks for at least one.
    if (const QRegularExpressionMatch m = ago.match(typed); m.hasMatch()) {
        const std::int64_t seconds = m.captured(1).toLongLong() * 3600 + m.captured(2).toLongLong() * 60;
        // The limit is 36525 * 24 = 876600 hours: -876600h is taken, -876601h is refused.
        if (seconds > longestAgo) refuse(text, QStringLiteral(": it is more than 100 years ago"));
        return now - seconds;
    }
    refuse(text, QStringLiteral(
                     " (HH:MM, \"yesterday HH:MM\", \"YYYY-MM-DD HH:MM\", or before now: -20m, -1h30m)"));
}

QString momentText(std::int64_t utc) {
    return momentText(utc, systemZone());
}

QString momentText(std::int64_t utc, const Clock& zone) {
    const std::int32_t offset = zone.instantAt(utc).offset;
    const std::int64_t local = utc + offset;
    // The sign is written apart, so hours and minutes come from the size: -12600 gives "-03:30",
    // where dividing the negative number would put signs into the parts.
    const std::int32_t size = std::abs(offset);
    QString text = dateOfLocal(local).toString(Qt::ISODate) + QLatin1Char('T') + clockText(local) +
                   QLatin1Char(':') + twoDigits(((local % 60) + 60) % 60) +
                   (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) + twoDigits(size / 3600) +
                   QLatin1Char(':') + twoDigits(size / 60 % 60);
    if (size % 60) text += QLatin1Char(':') + twoDigits(size % 60); // an offset of old, to the second
    return text;
}

QString momentHelpText() {
    return QStringLiteral(
        "MOMENT is HH:MM (today), \"yesterday HH:MM\", \"YYYY-MM-DD HH:MM\", or a time before now to the\n"
        "second: -20m, -2h, -1h30m. It is local time; in the hour that a clock change repeats, the first\n"
        "of the two is taken, and a time in the hour that one skips is refused.\n");
}

QString dayRefusal(int year, int month, int day) {
    if (year < 1) return QStringLiteral("the years begin at 0001");
    if (month < 1 || month > 12) return QStringLiteral("a year has months 01 to 12");
    // Year and month are checked before this, because the first of the month must be a valid date
    // for its length to mean anything. February 2028 gives 29, so day 30 is refused.
    const int days = QDate(year, month, 1).daysInMonth();
    if (day < 1 || day > days)
        return QStringLiteral("%1-%2 has days 01 to %3")
            .arg(year, 4, 10, QLatin1Char('0'))
            .arg(twoDigits(month))
            .arg(days);
    return {};
}

} // namespace orvanta

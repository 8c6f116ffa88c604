/*
 * Takes the time-zone field out of the locale's long time format once, at construction, and lets
 * QLocale write each moment's date and time from the numbers of a LocalDateTime.
 */
#include "shell/locale_texts.h"

#include <QDate>
#include <QTime>

namespace orvanta {

QString withoutTimeZone(const QString& format) {
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') quoted = !quoted;
        if (quoted || c != u't') {
            result += c;
            continue;
        }
        while (i + 1 < format.size() && format.at(i + 1) == u't') ++i;
        // One blank goes with the field, the one before it if there is one: "HH:mm:ss t" gives
        // "HH:mm:ss", and "t HH:mm" gives "HH:mm".
        if (result.endsWith(u' '))
            result.chop(1);
        else if (i + 1 < format.size() && format.at(i + 1) == u' ')
            ++i;
    }
    return result;
}

LocaleMomentTexts::LocaleMomentTexts(const QLocale& locale)
    : locale_(locale), timeFormat_(withoutTimeZone(locale.timeFormat(QLocale::LongFormat))) {}

std::string LocaleMomentTexts::dateText(const LocalDateTime& m) const {
    return locale_.toString(QDate(m.year, m.month, m.day), QLocale::ShortFormat).toStdString();
}

std::string LocaleMomentTexts::timeText(const LocalDateTime& m) const {
    return locale_.toString(QTime(m.hour, m.minute, m.second, m.millisecond), timeFormat_).toStdString();
}

} // namespace orvanta

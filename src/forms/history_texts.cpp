/*
 * Turns stored moments, title bytes and hundredths into what the window displays.
 */
#include "forms/history_texts.h"

#include "model/title_text.h"

namespace orvanta {

QDateTime localOf(const Instant& moment) {
    // The offset is added and the sum labelled UTC, so the system's present time zone cannot shift
    // it.
    return QDateTime::fromSecsSinceEpoch(moment.utc + moment.offset, Qt::UTC);
}

QString titleText(const std::string& bytes) {
    return QString::fromStdString(titleForDisplay(bytes));
}

QString decimalText(const QLocale& locale, std::int64_t hundredths) {
    return locale.toString(static_cast<double>(hundredths) / 100, 'f', 2);
}

} // namespace orvanta

#pragma once
// The texts of a moment in the user's regional forms: the locale's short date form, and its long time
// form without the time-zone field.

#include "model/time_texts.h"

#include <QLocale>
#include <QString>

namespace orvanta {

class LocaleMomentTexts : public MomentTexts {
public:
    explicit LocaleMomentTexts(const QLocale& locale = QLocale::system());
    std::string dateText(const LocalDateTime& moment) const override;
    std::string timeText(const LocalDateTime& moment) const override;

private:
    QLocale locale_;
    QString timeFormat_;
};

// A time format with its time-zone field ("t", "tt", ...) and the blank beside it removed; quoted
// literal text is left alone.
QString withoutTimeZone(const QString& format);

} // namespace orvanta

#include "message_boxes.h"

#include <QMessageBox>

namespace orvanta {

namespace {

int run(QMessageBox::Icon icon, const QString& caption, const QString& text, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, caption, text, buttons);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    if (buttons & QMessageBox::Cancel) box.setEscapeButton(QMessageBox::Cancel);
    return box.exec();
}

} // namespace

void QtMessageBoxes::showMessage(const QString& text) {
    // A CR after a line end is part of the line break, never a character to draw.
    QString shown = text;
    shown.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    run(QMessageBox::NoIcon, QStringLiteral("Orvanta"), shown, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtMessageBoxes::confirm(const QString& text) {
    return run(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::Ok | QMessageBox::Cancel,
               QMessageBox::Ok) == QMessageBox::Ok;
}

void QtMessageBoxes::showError(const QString& text) {
    run(QMessageBox::Critical, QStringLiteral("Orvanta"), text, QMessageBox::Ok, QMessageBox::Ok);
}

} // namespace orvanta

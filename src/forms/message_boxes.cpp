#include "forms/message_boxes.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace orvanta {

int QtMessageBoxes::run(int icon, const QString& caption, const QString& text, int buttons,
                        int defaultButton) {
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), caption, text,
                    static_cast<QMessageBox::StandardButtons>(buttons), mainWindow_);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(mainWindow_ ? Qt::WindowModal : Qt::ApplicationModal);
    box.setDefaultButton(static_cast<QMessageBox::StandardButton>(defaultButton));
    if (buttons & QMessageBox::Cancel) box.setEscapeButton(QMessageBox::Cancel);
    box.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        box.move(screen->availableGeometry().center() - box.rect().center());
    return box.exec();
}

void QtMessageBoxes::showMessage(const QString& text) {
    run(QMessageBox::NoIcon, QStringLiteral("Orvanta"), text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtMessageBoxes::confirm(const QString& text) {
    return run(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::Ok | QMessageBox::Cancel,
               QMessageBox::Ok) == QMessageBox::Ok;
}

void QtMessageBoxes::showError(const QString& text) {
    run(QMessageBox::Critical, QStringLiteral("Orvanta"), text, QMessageBox::Ok, QMessageBox::Ok);
}

} // namespace orvanta

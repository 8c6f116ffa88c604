#include "forms/message_boxes.h"

#include "shell/pictures.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace orvanta {

namespace {
// A box takes the icon of its main window, else the application's; a box of the start-up comes before
// either is set (the pictures are read only once the main window is shown), so it is given its own.
void giveIcon(QWidget& box) {
    if (box.windowIcon().isNull()) box.setWindowIcon(idlePicture());
}

void centre(QWidget& box) {
    box.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        box.move(screen->availableGeometry().center() - box.rect().center());
}
} // namespace

QString titleForBox(const QString& title) {
    constexpr int widest = 480; // within the narrowest a box is before it wraps its lines
    return QFontMetrics(QApplication::font("QMessageBox")).elidedText(title, Qt::ElideRight, widest);
}

int QtMessageBoxes::run(int icon, const QString& caption, const QString& text, int buttons,
                        int defaultButton) {
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), caption, text,
                    static_cast<QMessageBox::StandardButtons>(buttons), mainWindow_);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(mainWindow_ ? Qt::WindowModal : Qt::ApplicationModal);
    box.setDefaultButton(static_cast<QMessageBox::StandardButton>(defaultButton));
    if (buttons & QMessageBox::Cancel) box.setEscapeButton(QMessageBox::Cancel);
    giveIcon(box);
    centre(box);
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

AwayAnswer QtMessageBoxes::askAboutAway(const QString& text) {
    // Over every window: the user has just come back and may be in any other program. Like the other
    // boxes it holds up the main window only, so that Exit in the tray menu still ends the program.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Orvanta"), text, QMessageBox::NoButton, mainWindow_);
    box.setObjectName(QStringLiteral("AwayQuestion"));
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(mainWindow_ ? Qt::WindowModal : Qt::ApplicationModal);
    QPushButton* keep = box.addButton(QStringLiteral("Keep the time"), QMessageBox::AcceptRole);
    QPushButton* goOn = box.addButton(QStringLiteral("Remove it and go on"), QMessageBox::DestructiveRole);
    QPushButton* stop = box.addButton(QStringLiteral("Remove it and stop"), QMessageBox::DestructiveRole);
    keep->setObjectName(QStringLiteral("KeepButton"));
    goOn->setObjectName(QStringLiteral("GoOnButton"));
    stop->setObjectName(QStringLiteral("StopButton"));
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    giveIcon(box);
    centre(box);
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
    if (box.clickedButton() == goOn) return AwayAnswer::RemoveAndGoOn;
    if (box.clickedButton() == stop) return AwayAnswer::RemoveAndStop;
    return AwayAnswer::Keep;
}

} // namespace orvanta

#pragma once
// The settings dialog: the hotkey's key and modifier keys, whether the hotkey is wanted, whether the
// main window shows when the program starts, and whether and after how long to ask about time away from
// the desk. It edits the settings variables only on OK.

#include "model/settings.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace orvanta {

class TConfigForm : public QDialog {
    Q_OBJECT
public:
    // `idleUnavailable` tells why the idle time cannot be read here, or nothing when it can; it is asked
    // only while asking about idle time is on or being switched on.
    TConfigForm(Settings& settings, std::function<QString()> idleUnavailable, QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    QCheckBox* AltChk;
    QCheckBox* CtrlChk;
    QCheckBox* ShiftChk;
    QCheckBox* EnableHKChk;
    QComboBox* VKSelect;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QCheckBox* startStateChk;
    QCheckBox* IdleChk;
    QSpinBox* IdleMinutes;
    QLabel* IdleMinutesLbl;
    QLabel* IdleReason; // shown, with the controls above disabled, where the idle time cannot be read

    void FormShow();       // each opening: the controls from the settings variables
    void updateEnableHK(); // "Enable hotkey" is usable with Alt or Ctrl and a key
    void IdleChkClick();   // switched on: usable only where the idle time can be read
    void OKBtnClick();
    void CancelBtnClick() { done(QDialog::Rejected); }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The idle controls usable, or disabled with the reason shown.
    void showIdleReason(const QString& reason);

    Settings& settings_;
    std::function<QString()> idleUnavailable_;
};

} // namespace orvanta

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

class GlobalHotkey;

class TConfigForm : public QDialog {
    Q_OBJECT
public:
    // `idleUnavailable` tells why the idle time cannot be read here, or nothing when it can; it is asked
    // only while asking about idle time is on or being switched on. `hotkey` tells what the desktop made
    // of the hotkey.
    TConfigForm(Settings& settings, std::function<QString()> idleUnavailable, const GlobalHotkey& hotkey,
                QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    QCheckBox* AltChk;
    QCheckBox* CtrlChk;
    QCheckBox* ShiftChk;
    QCheckBox* EnableHKChk;
    QComboBox* VKSelect;
    QLabel* KeyLbl; // never shown: the name a screen reader gives VKSelect
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QCheckBox* startStateChk;
    QCheckBox* IdleChk;
    QSpinBox* IdleMinutes;
    QLabel* IdleMinutesLbl;
    QLabel* IdleReason; // shown, with the controls above disabled, where the idle time cannot be read
    // Shown where the desktop has its say on the hotkey: the keys it assigned, or how to bind the
    // program's command where no hotkey can be claimed. The dialog grows to hold it.
    QLabel* HotkeyNote;

    void FormShow();       // each opening: the controls from the settings variables
    void updateEnableHK(); // "Enable hotkey" is usable with Alt or Ctrl and a key
    void IdleChkClick();   // switched on: usable only where the idle time can be read
    void OKBtnClick();
    void showHotkeyNote(); // what the hotkey says now
    void CancelBtnClick() { done(QDialog::Rejected); }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The idle controls usable, or disabled with the reason shown.
    void showIdleReason(const QString& reason);
    // The lines below the idle row, one under the other, and the dialog's height around them.
    void placeNotes();

    Settings& settings_;
    std::function<QString()> idleUnavailable_;
    const GlobalHotkey& hotkey_;
};

} // namespace orvanta

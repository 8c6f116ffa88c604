#pragma once
// The settings dialog: the hotkey's key and modifier keys, whether the hotkey is wanted, and whether the
// main window shows when the program starts. It edits the settings variables only on OK.

#include "model/settings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

namespace orvanta {

class TConfigForm : public QDialog {
    Q_OBJECT
public:
    TConfigForm(Settings& settings, QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    QCheckBox* AltChk;
    QCheckBox* CtrlChk;
    QCheckBox* ShiftChk;
    QCheckBox* EnableHKChk;
    QComboBox* VKSelect;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QCheckBox* startStateChk;

    void FormShow();       // each opening: the controls from the settings variables
    void updateEnableHK(); // "Enable hotkey" is usable with Alt or Ctrl and a key
    void OKBtnClick();
    void CancelBtnClick() { done(QDialog::Rejected); }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Settings& settings_;
};

} // namespace orvanta

#include "forms/OVConfig.h"

#include "forms/form_style.h"
#include "shell/global_hotkey.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <utility>

namespace orvanta {

namespace {
constexpr std::int32_t altBit = 1, ctrlBit = 2, shiftBit = 4;

QCheckBox* checkBox(QWidget* parent, const char* name, const char* text, QRect where) {
    auto* box = new QCheckBox(QString::fromLatin1(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    orvanta::place(box, where);
    return box;
}

QPushButton* button(QWidget* parent, const char* name, const char* text, int top) {
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    place(b, {200, top, 73, 25});
    return b;
}
} // namespace

TConfigForm::TConfigForm(Settings& settings, std::function<QString()> idleUnavailable,
                         const GlobalHotkey& hotkey, QWidget* parent)
    : QDialog(parent), settings_(settings), idleUnavailable_(std::move(idleUnavailable)), hotkey_(hotkey) {
    setObjectName(QStringLiteral("ConfigForm"));
    setWindowTitle(QStringLiteral("Orvanta settings"));
    makeFixedDialogFrame(this, 282, 208);
    setWindowModality(Qt::WindowModal); // the main window waits; the tray icon does not

    GroupBox1 = new QGroupBox(QStringLiteral("Hotkey settings"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    place(GroupBox1, {8, 16, 185, 105});
    AltChk = checkBox(GroupBox1, "AltChk", "Alt key", {112, 24, 57, 17});
    CtrlChk = checkBox(GroupBox1, "CtrlChk", "Ctrl key", {112, 48, 65, 17});
    ShiftChk = checkBox(GroupBox1, "ShiftChk", "Shift key", {112, 72, 65, 17});
    EnableHKChk = checkBox(GroupBox1, "EnableHKChk", "Enable hotkey", {8, 72, 97, 17});
    VKSelect = new QComboBox(GroupBox1);
    VKSelect->setObjectName(QStringLiteral("VKSelect"));
    place(VKSelect, {8, 24, 89, 21});
    // A combo box is read by its value; a label that names it is what a reader says. The group's title
    // is there for the eye.
    KeyLbl = new QLabel(QStringLiteral("Hotkey key"), GroupBox1);
    KeyLbl->setObjectName(QStringLiteral("KeyLbl"));
    KeyLbl->setBuddy(VKSelect);
    place(KeyLbl, {8, 24, 89, 21}); // where a reader looks for it: on the combo box
    KeyLbl->hide();
    for (std::int32_t index = 0; index < 48; ++index) {
        const std::int32_t key = indexToKey(index);
        VKSelect->addItem(key >= 0x70 ? QStringLiteral("F%1").arg(key - 0x6F) : QString(QChar(key)));
    }
    OKBtn = button(this, "OKBtn", "OK", 24);
    CancelBtn = button(this, "CancelBtn", "Cancel", 56);
    OKBtn->setDefault(true);
    startStateChk =
        checkBox(this, "startStateChk", "Display main dialog when Orvanta is loaded?", {8, 128, 257, 25});
    IdleChk = checkBox(this, "IdleChk", "Ask about idle time after", {8, 160, 153, 21});
    IdleMinutes = new QSpinBox(this);
    IdleMinutes->setObjectName(QStringLiteral("IdleMinutes"));
    place(IdleMinutes, {164, 160, 53, 21});
    IdleMinutes->setRange(idleMinutesMin, idleMinutesMax);
    IdleMinutes->setAccessibleName(QStringLiteral("Minutes away before asking"));
    IdleMinutesLbl = new QLabel(QStringLiteral("minutes"), this);
    IdleMinutesLbl->setObjectName(QStringLiteral("IdleMinutesLbl"));
    place(IdleMinutesLbl, {222, 160, 52, 21});
    IdleMinutesLbl->setBuddy(IdleMinutes);
    IdleReason = new QLabel(this);
    IdleReason->setObjectName(QStringLiteral("IdleReason"));
    IdleReason->setTextFormat(Qt::PlainText);
    place(IdleReason, {8, 184, 266, 17});
    IdleReason->hide();
    HotkeyNote = new QLabel(this);
    HotkeyNote->setObjectName(QStringLiteral("HotkeyNote"));
    HotkeyNote->setTextFormat(Qt::PlainText);
    HotkeyNote->setWordWrap(true);
    HotkeyNote->setTextInteractionFlags(Qt::TextSelectableByMouse); // the command can be copied
    HotkeyNote->hide();

    setTabOrder(AltChk, CtrlChk);
    setTabOrder(CtrlChk, ShiftChk);
    setTabOrder(ShiftChk, EnableHKChk);
    setTabOrder(EnableHKChk, VKSelect);
    setTabOrder(VKSelect, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, startStateChk);
    setTabOrder(startStateChk, IdleChk);
    setTabOrder(IdleChk, IdleMinutes);

    for (QCheckBox* modifier : {AltChk, CtrlChk, ShiftChk})
        connect(modifier, &QCheckBox::toggled, this, &TConfigForm::updateEnableHK);
    connect(VKSelect, &QComboBox::currentIndexChanged, this, &TConfigForm::updateEnableHK);
    connect(OKBtn, &QPushButton::clicked, this, &TConfigForm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TConfigForm::CancelBtnClick);
    connect(IdleChk, &QCheckBox::clicked, this, &TConfigForm::IdleChkClick);
}

void TConfigForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TConfigForm::FormShow() {
    AltChk->setChecked(settings_.hotkeyShifts & altBit);
    ShiftChk->setChecked(settings_.hotkeyShifts & shiftBit);
    CtrlChk->setChecked(settings_.hotkeyShifts & ctrlBit);
    VKSelect->setCurrentIndex(keyToIndex(settings_.hotkeyKey));
    EnableHKChk->setChecked(settings_.hotkeyEnable);
    startStateChk->setChecked(settings_.displayFormOnLoad);
    updateEnableHK();
    IdleChk->setChecked(settings_.idleEnable);
    IdleMinutes->setValue(settings_.idleMinutes);
    showIdleReason(settings_.idleEnable ? idleUnavailable_() : QString());
    showHotkeyNote();
}

void TConfigForm::IdleChkClick() {
    if (IdleChk->isChecked()) showIdleReason(idleUnavailable_());
}

void TConfigForm::showIdleReason(const QString& reason) {
    const bool usable = reason.isEmpty();
    if (!usable) IdleChk->setChecked(false);
    for (QWidget* control : {static_cast<QWidget*>(IdleChk), static_cast<QWidget*>(IdleMinutes),
                             static_cast<QWidget*>(IdleMinutesLbl)})
        control->setEnabled(usable);
    IdleReason->setText(reason);
    IdleReason->setVisible(!usable);
    placeNotes();
}

void TConfigForm::showHotkeyNote() {
    QString note = hotkey_.unavailable();
    if (note.isEmpty() && !hotkey_.assigned().isEmpty())
        note = QStringLiteral("Keys the desktop assigned: %1").arg(hotkey_.assigned());
    HotkeyNote->setText(note);
    HotkeyNote->setVisible(!note.isEmpty());
    placeNotes();
}

void TConfigForm::placeNotes() {
    constexpr int width = 282, height = 208, noteWidth = 266;
    const int top = IdleReason->isHidden() ? 184 : 204;
    if (HotkeyNote->isHidden()) {
        setFixedSize(width, height);
        return;
    }
    const int noteHeight = HotkeyNote->heightForWidth(noteWidth);
    place(HotkeyNote, {8, top, noteWidth, noteHeight});
    setFixedSize(width, std::max(height, top + noteHeight + 7));
}

void TConfigForm::updateEnableHK() {
    const bool modifier = AltChk->isChecked() || CtrlChk->isChecked();
    const bool key = VKSelect->currentIndex() >= 0;
    EnableHKChk->setEnabled(modifier && key); // the tick stays as it is
}

void TConfigForm::OKBtnClick() {
    settings_.hotkeyKey = indexToKey(VKSelect->currentIndex());
    settings_.hotkeyShifts = (AltChk->isChecked() ? altBit : 0) | (CtrlChk->isChecked() ? ctrlBit : 0) |
                             (ShiftChk->isChecked() ? shiftBit : 0);
    settings_.hotkeyEnable = EnableHKChk->isEnabled() && EnableHKChk->isChecked();
    settings_.displayFormOnLoad = startStateChk->isChecked();
    // Disabled where the idle time cannot be read: the choice stored stays, for a desktop where it can.
    if (IdleChk->isEnabled()) {
        settings_.idleEnable = IdleChk->isChecked();
        settings_.idleMinutes = IdleMinutes->value();
    }
    done(QDialog::Accepted);
}

void TConfigForm::keyPressEvent(QKeyEvent* event) {
    // Esc is bound to no button here: the Cancel button is clicked, never reached by Esc.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) return;
    QDialog::keyPressEvent(event);
}

} // namespace orvanta

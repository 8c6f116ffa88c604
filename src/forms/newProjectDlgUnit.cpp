/*
 * Builds a small fixed-layout dialog in its constructor and ends it through its two buttons. Three
 * local helpers create, name and place the widgets, then focus order and clicks are wired up. The
 * typed text is not checked here: OK accepts whatever the fields hold, even nothing.
 */
#include "forms/newProjectDlgUnit.h"

#include "forms/form_style.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace orvanta {

TnewProjectDlg::TnewProjectDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("newProjectDlg"));
    setWindowTitle(QStringLiteral("newProjectDlg"));
    makeFixedDialogFrame(this, 303, 132);
    setWindowModality(Qt::WindowModal); // the main window waits; the tray icon does not

    // adjustSize() has to come before place(), which is handed the label's size as fitted to its
    // text.
    auto label = [this](const char* name, const char* text, int x, int y) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        l->adjustSize();
        place(l, {QPoint(x, y), l->size()});
        return l;
    };
    auto edit = [this](const char* name, int x, int y, int w, int h) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        place(e, {x, y, w, h});
        return e;
    };
    // Buttons share one row and size, so only x varies: Cancel at 224 ends at 224 + 73 = 297,
    // level with the title field's right edge (8 + 289).
    auto button = [this](const char* name, const char* text, int x) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        place(b, {x, 104, 73, 25});
        return b;
    };
    Label1 = label("Label1", "Project/activity title", 8, 8);
    Label2 = label("Label2", "Estimated duration (hh:mm, optional)", 8, 56);
    titleEdt = edit("titleEdt", 8, 24, 289, 21);
    durationEdt = edit("durationEdt", 8, 72, 121, 21);
    OKBtn = button("OKBtn", "OK", 144);
    CancelBtn = button("CancelBtn", "Cancel", 224);
    OKBtn->setDefault(true); // Enter in either field presses OK
    // What a screen reader says for each field.
    Label1->setBuddy(titleEdt);
    Label2->setBuddy(durationEdt);
    setTabOrder(titleEdt, durationEdt);
    setTabOrder(durationEdt, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    connect(OKBtn, &QPushButton::clicked, this, &TnewProjectDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TnewProjectDlg::CancelBtnClick);
}

// Returning early keeps Esc from QDialog, which would reject the dialog. Other keys must still
// reach it, since it turns Enter into a click on the default button.
void TnewProjectDlg::keyPressEvent(QKeyEvent* event) {
    // Esc is bound to no button here: the Cancel button is clicked, never reached by Esc.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) return;
    QDialog::keyPressEvent(event);
}

} // namespace orvanta

/*
 * A QDialog whose widgets are public members, so the typed text can be read straight from them.
 */
#pragma once
// The new-project dialog: a title and an optional estimate.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvanta {

class TnewProjectDlg : public QDialog {
    Q_OBJECT
public:
    explicit TnewProjectDlg(QWidget* parent = nullptr);

    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QLineEdit* titleEdt;
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* durationEdt;

    // done() hides the dialog and sets its result code; the fields keep their text.
    void OKBtnClick() { done(QDialog::Accepted); }
    void CancelBtnClick() { done(QDialog::Rejected); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace orvanta

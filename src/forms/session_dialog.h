#pragma once
// The dialog that mends the history by hand: a session added, or one changed (its project, start and
// end). OK asks the history to make the mend; a refusal is shown and the dialog stays open so the
// user can correct the entry.

#include "model/history.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QDateTimeEdit;
class QPushButton;

namespace orvanta {

class MessageBoxes;

// Runs a handler of the history's windows: an error it raises is shown in the error box and goes no
// further, so it never reaches Qt's event loop.
void showingErrors(MessageBoxes& boxes, const std::function<void()>& handler);

// The width a window needs for its whole title in its title bar, with its icon and buttons beside it, at
// the window's font (the title bar's own font is the desktop's and cannot be read).
int titleBarWidth(const QWidget& window);

// Runs a mend as one change of the table, whole (the main window's change()); false when it was not
// made, as another change waits for the user's answer. Without one, the mend runs at once.
using ChangeRunner = std::function<bool(const std::function<void()>& change)>;

class SessionDialog : public QDialog {
    Q_OBJECT
public:
    // A dialog that adds a session (`session` null) or changes `session`. Times are edited in the local
    // time of the history's clock, to the second.
    SessionDialog(History& history, MessageBoxes& boxes, const Session* session, QWidget* parent = nullptr,
                  ChangeRunner change = {});

    QComboBox* projectSelect; // the table's projects; a title that several share shows their places
    QDateTimeEdit* startEdt;
    QDateTimeEdit* endEdt; // greyed for the running session, which has no end yet
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    void OKBtnClick();
    void CancelBtnClick() { done(QDialog::Rejected); }

    // The edits' moments as UTC seconds.
    std::int64_t chosenStart() const;
    std::int64_t chosenEnd() const;

private:
    std::string mend(); // the refusal, or empty when the mend was made
    QDateTime shown(std::int64_t utc) const;
    // The instant of a local time as the edits show it; `original`, the session's own instant, when the
    // edit still shows that.
    std::int64_t utcOf(const QDateTime& shown, std::optional<std::int64_t> original) const;

    History& history_;
    MessageBoxes& boxes_;
    ChangeRunner change_;
    std::optional<Session> session_;
    // The project of each entry of projectSelect: its title's bytes and its place among the projects of
    // that title.
    std::vector<std::pair<std::string, std::int32_t>> projects_;
};

} // namespace orvanta

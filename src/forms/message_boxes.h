#pragma once
// The program's message boxes, behind an interface so that tests can answer them.

#include <QString>

class QWidget;

namespace orvanta {

// A title as a box shows it within its text: cut with "…" where it is wider than a box's line, so that
// a very long one neither widens the box past the screen nor is cut at the box's edge.
QString titleForBox(const QString& title);

// The answers to the question about time away from the desk.
enum class AwayAnswer { Keep, RemoveAndGoOn, RemoveAndStop };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // The plain box: the text, one OK button, no icon, caption "Orvanta", centred on the screen.
    virtual void showMessage(const QString& text) = 0;
    // The confirmation: caption "Confirm", question icon, OK (the default) and Cancel; Esc and the close
    // box cancel. True for OK.
    virtual bool confirm(const QString& text) = 0;
    // The error box: caption "Orvanta", error icon, one OK button. The text is shown as given.
    virtual void showError(const QString& text) = 0;
    // The question about time away: caption "Orvanta", no icon, the buttons "Keep the time" (the
    // default), "Remove it and go on" and "Remove it and stop", over every other window. Esc, the close
    // box and an end of the program keep the time.
    virtual AwayAnswer askAboutAway(const QString& text) = 0;
};

// QMessageBox, every text as plain text, centred on the screen. The boxes hold up the main window
// (once it is set) and nothing else, so that the tray icon stays usable while one is open.
class QtMessageBoxes : public MessageBoxes {
public:
    void setMainWindow(QWidget* window) { mainWindow_ = window; }
    void showMessage(const QString& text) override;
    bool confirm(const QString& text) override;
    void showError(const QString& text) override;
    AwayAnswer askAboutAway(const QString& text) override;

private:
    int run(int icon, const QString& caption, const QString& text, int buttons, int defaultButton);
    QWidget* mainWindow_ = nullptr;
};

} // namespace orvanta

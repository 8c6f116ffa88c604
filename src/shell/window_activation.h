#pragma once
// Bringing a window of the program to the focus.

class QWidget;

namespace orvanta {

// Activates `window` (QWidget::activateWindow), using up the pending token (takeActivationToken). On
// Wayland (`wayland`) the token goes with the request: it is put in the environment just for Qt's
// request and never left there, so that nothing the program opens later inherits it. Without a pending
// token the environment is left as it is (Qt's tray item puts the token of a panel's click there).
void activateWithToken(QWidget& window, bool wayland);

} // namespace orvanta

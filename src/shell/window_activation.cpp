#include "shell/window_activation.h"

#include "shell/activation_token.h"

#include <QWidget>

namespace orvanta {

void activateWithToken(QWidget& window, bool wayland) {
    const std::string token = takeActivationToken();
    if (!wayland || token.empty()) {
        window.activateWindow();
        return;
    }
    qputenv(activationTokenVariable, QByteArray::fromStdString(token));
    window.activateWindow();
    qunsetenv(activationTokenVariable); // Qt takes it out once it sent it, and leaves it otherwise
}

} // namespace orvanta

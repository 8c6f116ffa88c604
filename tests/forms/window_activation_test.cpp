// A window brought to the focus with the pending activation token: on Wayland the token reaches Qt through
// the environment for that one request and is never left there; elsewhere the environment is untouched.

#include "shell/activation_token.h"
#include "shell/window_activation.h"
#include "support/test_support.h"

#include <QWidget>

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace orvanta {
namespace {

std::optional<std::string> environmentToken() {
    const char* value = std::getenv(activationTokenVariable);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(WindowActivation, TokenGoesWithTheRequestAndNeverStaysInTheEnvironment) {
    struct Case {
        const char* name;
        bool wayland;
        const char* pending;     // offered by the request; empty: none
        const char* environment; // there before (Qt's tray item puts a panel's token there); null: none
        std::optional<std::string> after;
    };
    for (const Case& c : {
             Case{"Wayland, a token", true, "tok", nullptr, std::nullopt},
             Case{"Wayland, a token over one already there", true, "tok", "panel", std::nullopt},
             Case{"Wayland, no token: the one there is left for Qt", true, "", "panel", "panel"},
             Case{"Wayland, no token at all", true, "", nullptr, std::nullopt},
             Case{"X11, a token: the environment untouched", false, "tok", nullptr, std::nullopt},
             Case{"X11, a token and one there", false, "tok", "panel", "panel"},
         }) {
        SCOPED_TRACE(c.name);
        const test::ScopedEnv before(activationTokenVariable, c.environment);
        QWidget window;
        window.show();
        {
            const ActivationTokenOffer offer(c.pending);
            activateWithToken(window, c.wayland);
            EXPECT_EQ(takeActivationToken(), ""); // used up, on any platform
        }
        EXPECT_EQ(environmentToken(), c.after);
    }
}

} // namespace
} // namespace orvanta

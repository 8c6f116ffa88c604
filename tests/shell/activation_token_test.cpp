// The caller's activation token: what can be one, and the running copy's pending token.

#include "shell/activation_token.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace orvanta {
namespace {

// The accepted bytes run from "!" to "~", so the blank, control bytes, 0x7F and bytes from 0x80 up
// are refused. The length runs from 1 to maxActivationToken, with both ends accepted.
TEST(ActivationToken, IsPrintableAsciiWithoutBlanksOfASaneLength) {
    struct Case {
        // Held as std::string because one row contains a NUL: its length of 5 is given outright,
        // and a plain C string would end after "nul".
        std::string text;
        bool token;
    };
    for (const Case& c : {
             Case{"0123456789abcdef0123456789abcdef", true}, // wlroots
             Case{"gnome-shell/Orvanta/2385-1-host_TIME123", true},
             Case{"kwin-7", true},
             Case{"!~", true},
             Case{"x", true},
             Case{std::string(maxActivationToken, 'x'), true},
             Case{std::string(maxActivationToken + 1, 'x'), false},
             Case{"", false},
             Case{"two words", false},
             Case{"tab\there", false},
             Case{"line\n", false},
             Case{std::string("nul\0x", 5), false},
             Case{"del\x7f", false},
             Case{"caf\xc3\xa9", false},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isActivationToken(c.text), c.token);
    }
}

TEST(ActivationToken, CallersTokenIsTakenOnlyWhenItCanBeOne) {
    {
        const test::ScopedEnv set(activationTokenVariable, "abc-1");
        EXPECT_EQ(callerActivationToken(), "abc-1");
    }
    // An unusable value reads the same as an unset variable, so the caller has just one empty case
    // to handle.
    for (const char* bad : {"", "two words", "caf\xc3\xa9"}) {
        const test::ScopedEnv set(activationTokenVariable, bad);
        EXPECT_EQ(callerActivationToken(), "") << bad;
    }
    const test::ScopedEnv unset(activationTokenVariable, nullptr);
    EXPECT_EQ(callerActivationToken(), "");
}

// Offers nest like a stack: an inner one hides the outer one until its scope ends.
TEST(ActivationToken, OfferLastsWhileItLivesAndIsTakenOnce) {
    EXPECT_EQ(takeActivationToken(), "");
    {
        const ActivationTokenOffer outer("outer");
        {
            const ActivationTokenOffer inner("inner");
            EXPECT_EQ(takeActivationToken(), "inner");
            EXPECT_EQ(takeActivationToken(), ""); // used up
        }
        EXPECT_EQ(takeActivationToken(), "outer"); // the one pending before comes back
        EXPECT_EQ(takeActivationToken(), "");
        // Left untaken on purpose. The outer token is already used up by now, so without this
        // offer the last check would not show that the end of the scope withdraws a token still
        // pending.
        const ActivationTokenOffer unused("unused");
    }
    EXPECT_EQ(takeActivationToken(), ""); // withdrawn, used or not
}

} // namespace
} // namespace orvanta

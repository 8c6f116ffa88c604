// The hotkey's combination in the trigger form that the desktop portal's shortcuts take.

#include "shell/portal_hotkey.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

struct TriggerCase {
    const char* name;
    std::int32_t shifts;
    std::int32_t key; // a virtual-key code
    const char* trigger;
};

class PortalTrigger : public ::testing::TestWithParam<TriggerCase> {};

TEST_P(PortalTrigger, NamesModifiersThenTheKeySymbol) {
    const TriggerCase& c = GetParam();
    EXPECT_EQ(portalTrigger(c.shifts, c.key).toStdString(), c.trigger);
}

INSTANTIATE_TEST_SUITE_P(
    Combinations, PortalTrigger,
    ::testing::Values(
        // The settings' default, Alt+Shift+T.
        TriggerCase{"AltShiftT", 5, 0x54, "ALT+SHIFT+t"},
        // Each modifier bit on its own, and all four in their fixed order.
        TriggerCase{"Alt", 1, 0x41, "ALT+a"}, TriggerCase{"Ctrl", 2, 0x41, "CTRL+a"},
        TriggerCase{"Shift", 4, 0x41, "SHIFT+a"}, TriggerCase{"Super", 8, 0x41, "LOGO+a"},
        TriggerCase{"AllFour", 15, 0x5A, "CTRL+ALT+SHIFT+LOGO+z"}, TriggerCase{"NoModifier", 0, 0x51, "q"},
        // Letters are the lower-case key symbols, whatever Shift does.
        TriggerCase{"FirstLetter", 3, 0x41, "CTRL+ALT+a"}, TriggerCase{"LastLetter", 6, 0x5A, "CTRL+SHIFT+z"},
        TriggerCase{"DigitZero", 2, 0x30, "CTRL+0"}, TriggerCase{"DigitNine", 1, 0x39, "ALT+9"},
        TriggerCase{"F1", 2, 0x70, "CTRL+F1"}, TriggerCase{"F12", 1, 0x7B, "ALT+F12"},
        TriggerCase{"F24", 1, 0x87, "ALT+F24"}, TriggerCase{"KeypadDigit", 2, 0x65, "CTRL+KP_5"},
        TriggerCase{"KeypadAdd", 2, 0x6B, "CTRL+KP_Add"}, TriggerCase{"Space", 2, 0x20, "CTRL+space"},
        TriggerCase{"PageUp", 1, 0x21, "ALT+Prior"}, TriggerCase{"PageDown", 1, 0x22, "ALT+Next"},
        TriggerCase{"Return", 8, 0x0D, "LOGO+Return"}, TriggerCase{"BackSpace", 2, 0x08, "CTRL+BackSpace"},
        TriggerCase{"Delete", 3, 0x2E, "CTRL+ALT+Delete"}, TriggerCase{"Print", 0, 0x2C, "Print"},
        TriggerCase{"Arrow", 8, 0x25, "LOGO+Left"},
        // Nothing for a key without a key symbol, or for a modifier bit beyond the four.
        TriggerCase{"KeyWithoutSymbol", 1, 0x07, ""}, TriggerCase{"ShiftKeyItself", 1, 0x10, ""},
        TriggerCase{"KeyBeyondTheF24", 1, 0x88, ""}, TriggerCase{"NegativeKey", 1, -1, ""},
        TriggerCase{"UnknownModifierBit", 16 | 1, 0x54, ""}, TriggerCase{"NegativeShifts", -1, 0x54, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvanta

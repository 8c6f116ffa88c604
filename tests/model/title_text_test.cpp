// Titles as the window shows them: UTF-8 or Windows-1252, and never more than a screenful of characters.

#include "model/title_text.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(TitleForDisplay, EncodingAndLength) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string shown;
    };
    const Case cases[] = {
        {"plain", "Client support", "Client support"},
        {"UTF-8", "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"Windows-1252", "Caf\xE9 \x80", "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"exactly the limit", std::string(256, 'x'), std::string(256, 'x')},
        {"one past the limit", std::string(257, 'x'), std::string(256, 'x')},
        {"ten million bytes on one line", std::string(10'000'000, 'x'), std::string(256, 'x')},
        {"characters, not bytes", repeat("\xC3\xA9", 300), repeat("\xC3\xA9", 256)},
        {"a four-byte character at the cut stays whole",
         std::string(255, 'x') + repeat("\xF0\x9F\x98\x80", 2), std::string(255, 'x') + "\xF0\x9F\x98\x80"},
        // The whole title decides the encoding: valid UTF-8 up to the cut, but not after it.
        {"long Windows-1252", repeat("\xC3\xA9", 200) + "\xE9", repeat("\xC3\x83\xC2\xA9", 128)},
    };
    for (const Case& c : cases) EXPECT_EQ(titleForDisplay(c.bytes), c.shown) << c.name;
}

TEST(TypedTitle, StaysOnOneLine) {
    EXPECT_EQ(typedTitle("a\rb\nc\x1A"
                         "d"),
              "a b c d");
    EXPECT_EQ(typedTitle("Caf\xC3\xA9"), "Caf\xC3\xA9");
}

} // namespace
} // namespace orvanta

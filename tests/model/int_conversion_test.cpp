/*
 * Pins down how text becomes a signed 32-bit integer and which bytes are trimmed from the ends of
 * a string. A table of texts goes through parseInt, which returns an empty optional for a text it
 * refuses. For texts of that sort strToInt has to throw ConvertError instead, quoting the text in
 * its message. The trimming cases stand on their own and share nothing with the table.
 */
#include "model/errors.h"
#include "model/int_conversion.h"

#include <gtest/gtest.h>
#include <optional>

namespace orvanta {
namespace {

struct ParseCase {
    const char* text;
    // Empty when the text must be refused, which keeps a refusal apart from the number 0.
    std::optional<std::int32_t> value;
};

class ParseIntTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseIntTest, ConvertsWholeText) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(parseInt(c.text), c.value) << "text: '" << c.text << "'";
}

// Decimal and hexadecimal texts have different upper bounds: 2147483648 is refused, while
// $80000000 names the same 32 bits and gives INT32_MIN. Leading zeros do not count towards the
// width, so the nine digits of $000000010 still give 16.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseIntTest,
    ::testing::Values(
        // decimal, with sign and leading zeros
        ParseCase{"0", 0}, ParseCase{"84", 84}, ParseCase{"+84", 84}, ParseCase{"-84", -84},
        ParseCase{"-0", 0}, ParseCase{"007", 7}, ParseCase{"0000000000000000000000001", 1},
        // the signed 32-bit range and just beyond it
        ParseCase{"2147483647", 2147483647}, ParseCase{"-2147483648", INT32_MIN},
        ParseCase{"2147483648", std::nullopt}, ParseCase{"-2147483649", std::nullopt},
        ParseCase{"99999999999999999999", std::nullopt},
        // hexadecimal prefixes, either case of digits, 32-bit pattern
        ParseCase{"$10", 16}, ParseCase{"x10", 16}, ParseCase{"X10", 16}, ParseCase{"0x70", 112},
        ParseCase{"0X70", 112}, ParseCase{"$70", 112}, ParseCase{"$aBcD", 0xABCD}, ParseCase{"$FFFFFFFF", -1},
        ParseCase{"$80000000", INT32_MIN}, ParseCase{"$000000010", 16}, ParseCase{"$100000000", std::nullopt},
        ParseCase{"0x", std::nullopt}, ParseCase{"$", std::nullopt}, ParseCase{"x", std::nullopt},
        ParseCase{"$1G", std::nullopt}, ParseCase{"-$10", std::nullopt}, ParseCase{"+0x10", std::nullopt},
        ParseCase{"00x10", std::nullopt},
        // leading blanks are skipped; nothing else is
        ParseCase{"  84", 84}, ParseCase{" $10", 16}, ParseCase{" -5", -5}, ParseCase{"84 ", std::nullopt},
        ParseCase{"\t84", std::nullopt}, ParseCase{"- 5", std::nullopt}, ParseCase{"1 30", std::nullopt},
        // not integers at all
        ParseCase{"", std::nullopt}, ParseCase{"   ", std::nullopt}, ParseCase{"+", std::nullopt},
        ParseCase{"-", std::nullopt}, ParseCase{"1.5", std::nullopt}, ParseCase{"12abc", std::nullopt},
        ParseCase{"true", std::nullopt}, ParseCase{"30:0", std::nullopt}, ParseCase{"1e3", std::nullopt}));

TEST(StrToInt, ErrorNamesTheConvertedText) {
    struct Case {
        const char* text;
        const char* message;
    };
    for (const Case c :
         {Case{"1.5", "'1.5' is not a valid integer value"}, Case{"", "'' is not a valid integer value"},
          Case{"30:0", "'30:0' is not a valid integer value"},
          Case{"2147483648", "'2147483648' is not a valid integer value"}}) {
        try {
            strToInt(c.text);
            // Without this line a call that returns normally would pass, as the message is checked
            // only in the handler.
            ADD_FAILURE() << "no error for '" << c.text << "'";
        } catch (const ConvertError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_EQ(strToInt("$10"), 16);
}

TEST(Trim, RemovesControlCharactersAndBlanksAtBothEndsOnly) {
    EXPECT_EQ(trim(""), "");
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(trim(" \t\r\n\x01 1 30 \x1f "), "1 30");
    // The length is passed because a view made from the bare literal would end at its first NUL
    // and be empty.
    EXPECT_EQ(trim(std::string_view("\0abc\0", 5)), "abc");
    EXPECT_EQ(trim("\xe9t\xe9 "), "\xe9t\xe9"); // bytes above 127 are text, not blanks
    EXPECT_EQ(trim("!x!"), "!x!");
}

} // namespace
} // namespace orvanta

#pragma once
// The one integer conversion of the program, shared by the data file, the estimate and the settings file,
// and the trim that goes with it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

// Removes every character whose code is 32 or less (blanks and control characters) from both ends.
std::string_view trim(std::string_view text);

// Converts a whole text to a signed 32-bit integer. Accepted, after optional leading blanks:
//  - an optional "+" or "-" and one or more decimal digits whose value lies in the signed 32-bit range
//    (leading zeros allowed);
//  - a hexadecimal prefix ("$", "x", "X", "0x" or "0X", no sign) and one or more hexadecimal digits of
//    either case whose value fits in 32 bits, taken as a 32-bit pattern ("$FFFFFFFF" is -1).
// Anything else, an empty text included, gives no value.
std::optional<std::int32_t> parseInt(std::string_view text);

// parseInt, raising ConvertError "'<text>' is not a valid integer value" when there is no value.
std::int32_t strToInt(std::string_view text);

} // namespace orvanta

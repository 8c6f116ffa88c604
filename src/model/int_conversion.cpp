/*
 * Converts text to signed 32-bit integers and trims blanks. parseInt skips leading blanks and
 * picks the hexadecimal or the decimal reader by the prefix; strToInt wraps it for callers that
 * want an exception instead of an empty result.
 */
#include "model/int_conversion.h"

#include "model/errors.h"

namespace orvanta {

std::string_view trim(std::string_view text) {
    // The cast keeps UTF-8 bytes above 127 from counting as negative, and so as blanks, where char
    // is signed.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

namespace {

std::optional<std::int32_t> parseHex(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(d);
        // Checked after each digit, so `value` never comes near overflowing 64 bits, however long
        // the text.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::optional<std::int32_t> parseDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    constexpr std::int64_t limit = std::int64_t{1} << 31; // magnitude of the smallest value
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // The limit itself passes here because it is still valid with a minus sign: "-2147483648"
        // becomes -limit below, while "2147483648" stays equal to the limit and is refused there.
        if (value > limit) return std::nullopt;
    }
    if (negative) value = -value;
    if (value >= limit) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace

std::optional<std::int32_t> parseInt(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    const char first = text.front();
    if (first == '$' || first == 'x' || first == 'X') return parseHex(text.substr(1));
    if (first == '0' && text.size() >= 2 && (text[1] == 'x' || text[1] == 'X'))
        return parseHex(text.substr(2));
    // A sign before a hexadecimal prefix ends up here and fails at the prefix.
    return parseDecimal(text);
}

std::int32_t strToInt(std::string_view text) {
    if (const auto value = parseInt(text)) return *value;
    throw ConvertError("'" + std::string(text) + "' is not a valid integer value");
}

} // namespace orvanta

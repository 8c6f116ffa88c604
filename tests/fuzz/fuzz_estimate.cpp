// Fuzzing the estimate parse against a reference that computes in 64 bits: the estimate gives the
// reference's number of seconds, or the conversion error exactly where the reference has none.

#include "model/errors.h"
#include "model/time_texts.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// The whole-number rules, written again from their description: optional blanks, then a sign and
// decimal digits in the 32-bit range, or "$", "x", "X", "0x", "0X" and hexadecimal digits of 32 bits.
std::optional<std::int64_t> integer(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    auto digitsOf = [](std::string_view d, int base) -> std::optional<std::int64_t> {
        if (d.empty()) return std::nullopt;
        std::int64_t v = 0;
        for (char c : d) {
            int x = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : 99;
            if (x >= base) return std::nullopt;
            v = v * base + x;
            if (v > 0xFFFFFFFFLL) return std::nullopt;
        }
        return v;
    };
    if (!s.empty() && (s[0] == '$' || s[0] == 'x' || s[0] == 'X')) {
        auto v = digitsOf(s.substr(1), 16);
        return v ? std::optional<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(*v)))
                 : std::nullopt;
    }
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        auto v = digitsOf(s.substr(2), 16);
        return v ? std::optional<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(*v)))
                 : std::nullopt;
    }
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    auto v = digitsOf(s, 10);
    if (!v) return std::nullopt;
    const std::int64_t signedValue = negative ? -*v : *v;
    if (signedValue < INT32_MIN || signedValue > INT32_MAX) return std::nullopt;
    return signedValue;
}

// The first four characters of UTF-8 text (a character: a byte that is not 10xxxxxx, with its followers).
std::string_view four(std::string_view s) {
    std::size_t end = 0;
    for (int n = 0; n < 4 && end < s.size(); ++n) do
            ++end;
        while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80);
    return s.substr(0, end);
}

std::optional<std::int64_t> reference(std::string_view e) {
    std::int64_t hours = 0, minutes = 0;
    const auto colon = e.find(':');
    if (colon == std::string_view::npos) {
        if (!trimmed(e).empty()) {
            auto m = integer(trimmed(e));
            if (!m) return std::nullopt;
            minutes = *m;
        }
    } else {
        auto h = integer(trimmed(e.substr(0, colon)));
        if (!h) return std::nullopt;
        auto m = integer(trimmed(four(e.substr(colon + 1))));
        if (!m) return std::nullopt;
        hours = *h;
        minutes = *m;
    }
    const std::int64_t seconds = hours * 3600 + minutes * 60;
    if (seconds < INT32_MIN || seconds > INT32_MAX) return std::nullopt;
    return seconds;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string estimate(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int64_t> expected = reference(estimate);
    orvanta::projectDef record;
    bool refused = false;
    try {
        orvanta::initProject(record, "title", estimate);
    } catch (const orvanta::ConvertError& e) {
        refused = true;
        if (std::string_view(e.what()).substr(0, 1) != "'") std::abort(); // (the quoted text may hold a NUL)
    }
    if (refused != !expected.has_value() || (expected && record.allocated != *expected)) {
        std::fprintf(stderr, "estimate gives %d (refused %d), reference %lld (has %d)\n", record.allocated,
                     refused, static_cast<long long>(expected.value_or(0)), expected.has_value());
        std::abort();
    }
    if (refused && record.allocated != 0) std::abort(); // a refused estimate leaves the record as it was
    return 0;
}

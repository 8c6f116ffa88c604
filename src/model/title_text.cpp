/*
 * Checks, converts and cuts titles held as raw bytes. utf8SequenceLength() judges one sequence at
 * a time, and a title counts as UTF-8 when such sequences cover it from start to end; a single bad
 * byte makes the whole title be read as Windows-1252, so the two readings never mix. That
 * conversion maps each byte to a code point and encodes it with appendUtf8().
 */
#include "model/title_text.h"

#include <cstdint>

namespace orvanta {

std::size_t utf8SequenceLength(std::string_view bytes) {
    if (bytes.empty()) return 0;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return 1;
    // The sequence's length by its lead byte, and the least code of that length (no overlong form).
    const std::size_t length = (lead & 0xE0) == 0xC0   ? 2
                               : (lead & 0xF0) == 0xE0 ? 3
                               : (lead & 0xF8) == 0xF0 ? 4
                                                       : 0;
    if (length == 0) return 0;
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (bytes.size() < length) return 0;
    // The mask keeps the lead byte's payload: 5, 4 or 3 bits for lengths 2, 3 and 4. C3 A9 gives
    // 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // C0 80 decodes to 0, below the least 0x80 for two bytes, and so is refused.
    return code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ? 0 : length;
}

// Above ASCII, the code is split into six-bit groups, with the top bits in the lead byte. Nothing
// is checked here: the caller must pass a code point up to 0x10FFFF that is no surrogate.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

namespace {

bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0, length; i < s.size(); i += length)
        if ((length = utf8SequenceLength(s.substr(i))) == 0) return false;
    return true;
}

// Windows-1252 at 0x80-0x9F; the five unused places are read as the C1 controls of the same number.
constexpr std::uint16_t cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                          0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string fromWindows1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes outside 0x80-0x9F equal their code points; 0x80 becomes 0x20AC, three bytes in
        // UTF-8.
        appendUtf8(out, c >= 0x80 && c < 0xA0 ? cp1252High[c - 0x80] : c);
    }
    return out;
}

} // namespace

std::string titleForDisplay(std::string_view bytes) {
    if (isValidUtf8(bytes)) {
        // The bytes up to the first character past the limit, which starts with a byte that is no
        // continuation byte.
        std::size_t end = 0, characters = 0;
        while (end < bytes.size() && !(characters == shownTitleLength && (bytes[end] & 0xC0) != 0x80)) {
            // Counting at lead bytes lets the last character keep its continuation bytes.
            if ((bytes[end] & 0xC0) != 0x80) ++characters;
            ++end;
        }
        return std::string(bytes.substr(0, end));
    }
    return fromWindows1252(bytes.substr(0, shownTitleLength)); // one character a byte
}

std::string titleAsUtf8(std::string_view bytes) {
    return isValidUtf8(bytes) ? std::string(bytes) : fromWindows1252(bytes);
}

std::string typedTitle(std::string_view utf8) {
    std::string title(utf8);
    // Replacing single bytes cannot split a character, as the bytes of multi-byte UTF-8 sequences
    // are all 0x80 or above.
    for (char& c : title)
        if (c == '\r' || c == '\n' || c == 26) c = ' ';
    return title;
}

} // namespace orvanta

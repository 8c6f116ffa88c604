#pragma once
// Titles are byte strings. A title made on this system is UTF-8; one made on Windows may be in its
// single-byte code page.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvanta {

// How many characters of a title the window shows at most: a title of millions of bytes stays whole in
// the data file, but is never laid out whole.
inline constexpr std::size_t shownTitleLength = 256;

// The title as UTF-8 for showing, its first `shownTitleLength` characters at most: its bytes when the
// whole title is valid UTF-8, else read as Windows-1252.
std::string titleForDisplay(std::string_view bytes);
// The whole title as UTF-8, by the same rule, for files other programs read.
std::string titleAsUtf8(std::string_view bytes);

// The length of the valid UTF-8 sequence at the start of `bytes` (1 for an ASCII byte); 0 when none begins
// there: a stray, overlong or cut-short sequence, a surrogate or a code beyond U+10FFFF.
std::size_t utf8SequenceLength(std::string_view bytes);
// Appends the UTF-8 form of the code point `code`.
void appendUtf8(std::string& out, char32_t code);

// A title as typed, kept on one line: CR, LF and byte 26 become blanks, so it cannot break the data file.
std::string typedTitle(std::string_view utf8);

} // namespace orvanta

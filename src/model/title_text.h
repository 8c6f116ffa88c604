#pragma once
// Titles are byte strings. A title made on this system is UTF-8; one made on Windows may be in its
// single-byte code page.

#include <string>
#include <string_view>

namespace orvanta {

// The title as UTF-8 for showing: its bytes when they are valid UTF-8, else read as Windows-1252.
std::string titleForDisplay(std::string_view bytes);

// A title as typed, kept on one line: CR, LF and byte 26 become blanks, so it cannot break the data file.
std::string typedTitle(std::string_view utf8);

} // namespace orvanta

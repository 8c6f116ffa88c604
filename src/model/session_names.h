#pragma once
// The names a user types for sessions: a prefix of a session's journal name, 16 hexadecimal digits that
// nobody remembers. Eight of them tell a session apart in nearly every journal; where they do not, the
// short name is longer.

#include "model/journal.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// Each session's short name, in the order of `sessions`: the first 8 digits of its name, or as many more
// as it takes to tell it from every other session there.
std::vector<std::string> shortNames(const std::vector<Session>& sessions);

// The sessions of `sessions` whose name begins with `prefix` (any case), as indices in their order; empty
// for an empty prefix.
std::vector<std::size_t> sessionsNamed(const std::vector<Session>& sessions, std::string_view prefix);

} // namespace orvanta

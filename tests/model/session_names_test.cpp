// The short names of sessions and finding a session by a prefix of its name.

#include "model/session_names.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvanta {
namespace {

std::vector<Session> named(const std::vector<std::string>& names) {
    std::vector<Session> sessions;
    for (const std::string& name : names) sessions.emplace_back().name = name;
    return sessions;
}

TEST(SessionNames, EightDigitsUnlessAnotherSessionSharesThem) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::string> shortened;
    };
    const std::vector<Case> cases = {
        {"none", {}, {}},
        {"one", {"0123456789abcdef"}, {"01234567"}},
        {"apart", {"fedcba9876543210", "0123456789abcdef"}, {"fedcba98", "01234567"}},
        {"eight shared: one more each",
         {"0123456789abcdef", "0123456700000000", "ffffffffffffffff"},
         {"012345678", "012345670", "ffffffff"}},
        {"fourteen shared, with a third that shares less",
         {"00000000000000a1", "0000000000000000", "00000000000000a2"},
         {"00000000000000a1", "000000000000000", "00000000000000a2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(shortNames(named(c.names)), c.shortened) << c.what;
}

TEST(SessionNames, APrefixFindsEverySessionItBegins) {
    const std::vector<Session> sessions = named({"0123456789abcdef", "0123456780000000", "ffffffffffffffff"});
    struct Case {
        const char* prefix;
        std::vector<std::size_t> found;
    };
    const std::vector<Case> cases = {
        {"ffffffff", {2}},   {"FFFFFFFF", {2}},         {"01234567", {0, 1}},      {"012345678", {0, 1}},
        {"0123456789", {0}}, {"0123456789abcdef", {0}}, {"0123456789abcdef0", {}}, {"", {}},
        {"12345678", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(sessionsNamed(sessions, c.prefix), c.found) << c.prefix;
}

} // namespace
} // namespace orvanta

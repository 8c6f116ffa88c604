/*
 * Derives short names for sessions and finds sessions by a typed prefix. shortNames compares each
 * name only with its neighbours in sorted order, yet returns the results in the caller's order.
 * sessionsNamed collects every match, so the caller can tell an ambiguous prefix from a unique
 * one.
 */
#include "model/session_names.h"

#include <algorithm>
#include <numeric>

namespace orvanta {
namespace {

constexpr std::size_t shortLength = 8;

// The first range is cut to the shorter length, because this form of mismatch has no end of its
// own for b.
std::size_t sharedLength(const std::string& a, const std::string& b) {
    const auto [end, _] = std::mismatch(
        a.begin(), a.begin() + static_cast<std::ptrdiff_t>(std::min(a.size(), b.size())), b.begin());
    return static_cast<std::size_t>(end - a.begin());
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::vector<std::string> shortNames(const std::vector<Session>& sessions) {
    // Sorted by name, a session shares the most of its name with a neighbour.
    std::vector<std::size_t> order(sessions.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return sessions[a].name < sessions[b].name; });
    std::vector<std::string> names(sessions.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::string& name = sessions[order[i]].name;
        std::size_t shared = 0;
        if (i > 0) shared = std::max(shared, sharedLength(name, sessions[order[i - 1]].name));
        if (i + 1 < order.size()) shared = std::max(shared, sharedLength(name, sessions[order[i + 1]].name));
        // One character beyond the longest shared start: 9 shared give 10, 3 shared still give 8.
        // substr stops at the end, so two equal names both come out whole and equal.
        names[order[i]] = name.substr(0, std::max(shortLength, shared + 1));
    }
    return names;
}

std::vector<std::size_t> sessionsNamed(const std::vector<Session>& sessions, std::string_view prefix) {
    std::vector<std::size_t> found;
    if (prefix.empty()) return found;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const std::string& name = sessions[i].name;
        // The comparison below reads prefix.size() characters of the name, so shorter names must
        // be skipped first.
        if (name.size() < prefix.size()) continue;
        if (std::equal(prefix.begin(), prefix.end(), name.begin(),
                       [](char typed, char held) { return lower(typed) == lower(held); }))
            found.push_back(i);
    }
    return found;
}

} // namespace orvanta

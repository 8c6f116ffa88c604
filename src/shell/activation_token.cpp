/*
 * Checks activation tokens and holds the process's one pending token, which offers swap in and
 * takers empty.
 */
#include "shell/activation_token.h"

#include <cstdlib>
#include <utility>

namespace orvanta {

namespace {

std::string& pending() {
    static std::string token;
    return token;
}

} // namespace

bool isActivationToken(std::string_view text) {
    if (text.empty() || text.size() > maxActivationToken) return false;
    // Bytes above 127 fail whether char is signed (below blank) or unsigned (above '~').
    for (const char c : text)
        if (c <= ' ' || c > '~') return false;
    return true;
}

std::string callerActivationToken() {
    const char* token = std::getenv(activationTokenVariable);
    return token && isActivationToken(token) ? std::string(token) : std::string();
}

ActivationTokenOffer::ActivationTokenOffer(std::string token)
    : before_(std::exchange(pending(), std::move(token))) {}

ActivationTokenOffer::~ActivationTokenOffer() {
    // Offers must end in reverse order, since each puts back what it displaced.
    pending() = std::move(before_);
}

std::string takeActivationToken() {
    return std::exchange(pending(), {});
}

} // namespace orvanta

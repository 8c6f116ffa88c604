#pragma once
// The desktop's token for bringing a window forward on Wayland (xdg-activation). A launcher hands one to
// the program it starts in XDG_ACTIVATION_TOKEN; a second start and the commands that bring the window
// forward pass the caller's on to the running copy, which brings its window forward with it. Without
// one, a Wayland compositor does not give a window the focus.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvanta {

inline constexpr char activationTokenVariable[] = "XDG_ACTIVATION_TOKEN";
inline constexpr std::size_t maxActivationToken = 1024;

// Whether `text` can be a token: 1 to maxActivationToken printable ASCII characters, none of them blank.
bool isActivationToken(std::string_view text);
// The caller's token (XDG_ACTIVATION_TOKEN) when it can be one; else empty.
std::string callerActivationToken();

// The running copy's pending token: while an offer lives, its token is the one that the next bringing
// forward of a window takes (takeActivationToken); at its end the token is withdrawn, used or not, and
// the one pending before comes back. A request that brought a token makes an offer around its being
// carried out, so that nothing later uses the token.
class ActivationTokenOffer {
public:
    explicit ActivationTokenOffer(std::string token);
    ~ActivationTokenOffer();
    ActivationTokenOffer(const ActivationTokenOffer&) = delete;
    ActivationTokenOffer& operator=(const ActivationTokenOffer&) = delete;

private:
    std::string before_;
};

// The pending token, taken: whoever asks next gets none. Empty when none is pending.
std::string takeActivationToken();

} // namespace orvanta

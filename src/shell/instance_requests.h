#pragma once
// What a client sends the first copy over its socket (see InstanceServer), and the first copy's answer to
// a second start.

namespace orvanta {

// The request a second start sends, and the first copy's answer once its window is shown.
inline constexpr char showRequest[] = "orvanta: show\n";
inline constexpr char shownAnswer[] = "orvanta: shown\n";
// A command of the command line: this line, then a JSON array of the command's name and its arguments,
// ended by the end of the client's sending. An argument is a string (its UTF-8 bytes) or, for bytes that
// are not valid UTF-8, {"base64":"..."}. The answer is one JSON object of any size, {"ok":true,
// "value":...} or {"ok":false,"failure":N,"message":"..."}. The command "follow" is answered by one line
// of JSON with the status at once and one more at every change, until either side ends.
inline constexpr char callRequest[] = "orvanta: call\n";
// Before either request, a client may send the caller's activation token (see activation_token.h) on a
// line of its own: this, the token, '\n'. The copy brings its window forward with it while it carries out
// the request; a token that cannot be one is not used, and the request is carried out as without it.
inline constexpr char tokenRequest[] = "orvanta: token ";

} // namespace orvanta

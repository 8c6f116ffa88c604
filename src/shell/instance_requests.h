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

} // namespace orvanta

#pragma once

#include <string>

namespace orvanta {

// Where errors of the start-up and shutdown steps go.
enum class ErrorOutput { Box, StandardError };

// Reports `message` with the full-stop rule: in the error box (caption "Orvanta", error icon, one OK
// button, plain text) or, when nobody should be asked to click, on standard error.
void reportError(const std::string& message, ErrorOutput output = ErrorOutput::Box);

} // namespace orvanta

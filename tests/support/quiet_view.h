#pragma once
// A session's view that shows nothing: tests that care only for the table or the journal derive from it
// and take the effects they need.

#include "model/logging_session.h"

namespace orvanta::test {

using QuietView = NoSessionView;

} // namespace orvanta::test

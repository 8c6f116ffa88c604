#pragma once
// How a test failure shows a project record: {"title" allocated used sessions}. In namespace orvanta,
// beside projectDef, so that gtest finds it.

#include "model/project.h"

#include <ostream>

namespace orvanta {

void PrintTo(const projectDef& r, std::ostream* os);

} // namespace orvanta

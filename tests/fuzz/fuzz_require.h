#pragma once
// What the fuzz targets share: a property that must hold, or the run stops and keeps its input.

#include <cstdio>
#include <cstdlib>

namespace orvanta::fuzz {

inline void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

} // namespace orvanta::fuzz

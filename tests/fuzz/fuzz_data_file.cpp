// Fuzzing the data file's reader. Whatever loads saves to bytes that load to the same table and save
// the same again; nothing crashes, hangs or reads out of bounds.

#include "fuzz_require.h"
#include "model/errors.h"
#include "model/project.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using orvanta::fuzz::require;

namespace {

struct Loaded {
    orvanta::Projects records;
    bool failed = false;
};

Loaded load(std::string_view bytes) {
    Loaded result;
    orvanta::TextReader in(bytes);
    try {
        orvanta::readProjects(in, result.records);
    } catch (const orvanta::IOError& e) {
        if (e.code() != orvanta::ioc::InvalidNumericInput) std::abort(); // in memory only numbers can fail
        result.failed = true;
    }
    return result;
}

std::string save(const orvanta::Projects& records) {
    std::string bytes;
    orvanta::TextWriter out([&](const char* d, std::size_t n) { bytes.append(d, n); });
    orvanta::writeProjects(records, out);
    out.flush();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Loaded first = load(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string saved = save(first.records);
    const Loaded second = load(saved);
    require(!second.failed, "what was saved loads without an error");
    require(second.records == first.records, "what was saved loads to the same table");
    require(save(second.records) == saved, "and saves to the same bytes");
    return 0;
}

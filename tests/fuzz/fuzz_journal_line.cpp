// Fuzzing the journal's reader with any bytes. Each line (the input cut at LF) is read by the line's
// parse and by the replay of sessions: both take it or both refuse it, and a record read writes back to
// a line that reads as the same record. The whole input read as a journal file crashes nothing.

#include "fuzz_require.h"
#include "model/journal.h"
#include "model/journal_file.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using orvanta::fuzz::require;

namespace {

void checkLine(std::string_view line) {
    const std::optional<orvanta::JournalRecord> record = orvanta::parseRecord(line);
    orvanta::SessionReplay byLine;
    require(byLine.addLine(line) == record.has_value(), "the parse and the replay agree on the line");
    if (!record) return;
    require(byLine.take() == orvanta::replay({*record}), "the replay of the line is that of its record");
    const std::string written = orvanta::formatRecord(*record);
    require(!written.empty() && written.back() == '\n', "the line written ends in LF");
    const std::optional<orvanta::JournalRecord> again =
        orvanta::parseRecord(std::string_view(written).substr(0, written.size() - 1));
    require(again.has_value(), "the record written is read");
    require(*again == *record, "the record written is read as it was");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (std::string_view rest = input;;) {
        const std::size_t end = rest.find('\n');
        checkLine(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    orvanta::SessionReplay sessions;
    std::vector<std::string> skipped;
    orvanta::readJournalText(input, "journal-fuzz.tsv", sessions, skipped);
    sessions.take();
    return 0;
}

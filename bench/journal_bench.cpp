// Ten years of the journal (30 sessions a day, each a start and an end record, spread over two
// machines' files) read and summed per project as a report does, beside reading the same bytes with
// read(2) into memory, which is what `cat` does.
//   build/bench/journal_bench [--benchmark_filter=...]

#include "model/journal_file.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace orvanta;

constexpr std::int64_t firstDay = 1482192000; // 2016-12-20T00:00:00Z
constexpr int days = 3650;
constexpr int sessionsPerDay = 30;

// The folder with the two journal files, written once per run.
const fs::path& journalFolder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "orvanta-journal-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        std::mt19937 random(2026);
        const char* titles[] = {"Report", "Client support", "Review", "Planning",
                                "Design", "Budget",         "Meeting"};
        std::ofstream laptop(pattern + "/journal-laptop.tsv", std::ios::binary);
        std::ofstream desk(pattern + "/journal-desk.tsv", std::ios::binary);
        laptop << journalHeader;
        desk << journalHeader;
        for (int day = 0; day < days; ++day) {
            std::int64_t at = firstDay + std::int64_t{day} * 86400 + 7 * 3600;
            std::ofstream& out = day % 3 == 0 ? laptop : desk;
            for (int i = 0; i < sessionsPerDay; ++i) {
                const std::int32_t seconds = 60 + static_cast<std::int32_t>(random() % 1200);
                const std::string name = newSessionName();
                const std::string title = titles[random() % 7];
                const Instant start{at, 3600};
                out << formatRecord({at, RecordKind::Start, name, start, std::nullopt, 0, 1000, title});
                out << formatRecord({at + seconds, RecordKind::End, name, start, Instant{at + seconds, 3600},
                                     seconds, std::nullopt, title});
                at += seconds + 30;
            }
        }
        return fs::path(pattern);
    }();
    return folder;
}

std::int64_t journalBytes() {
    std::int64_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(journalFolder()))
        bytes += static_cast<std::int64_t>(entry.file_size());
    return bytes;
}

// The same bytes read into memory and dropped, as `cat file >/dev/null` reads them.
void BM_ReadBytes(benchmark::State& state) {
    std::string buffer(1 << 16, '\0');
    for (auto _ : state) {
        for (const auto& entry : fs::directory_iterator(journalFolder())) {
            const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
            while (::read(fd, buffer.data(), buffer.size()) > 0) {
            }
            ::close(fd);
        }
    }
    state.counters["MB"] = static_cast<double>(journalBytes()) / 1e6;
}

// Every record read and parsed, the sessions replayed, and the seconds summed per project over the ten
// years.
void BM_ReadAndSum(benchmark::State& state) {
    const JournalFile journal(journalFolder().string(), "desk");
    const Period all{firstDay, firstDay + std::int64_t{days} * 86400};
    std::size_t sessions = 0;
    for (auto _ : state) {
        const std::vector<Session> replayed = journal.readAll().sessions;
        std::map<std::string, std::int64_t> totals;
        for (const Session& s : replayed) totals[s.title] += secondsWithin(s, all, all.to);
        sessions = replayed.size();
        benchmark::DoNotOptimize(totals);
    }
    state.counters["sessions"] = static_cast<double>(sessions);
}

BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndSum)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    journalFolder(); // written before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(journalFolder());
    return 0;
}

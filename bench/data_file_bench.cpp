// Load and save of data files of 1,000, 100,000 and 1,000,000 records, beside a baseline measured in the
// same run: `cp` of the same file followed by `sync` of the copy. A further case reports the resident
// memory of a process that holds the loaded table.
//   build/data_file_bench [--benchmark_filter=...]

#include "model/project_file.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using orvanta::ProjectFile;
using orvanta::Projects;

const fs::path& workFolder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "orvanta-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

// A table of `count` records with titles of 20 to 40 bytes and realistic numbers.
Projects makeTable(int count) {
    std::mt19937 random(12345);
    const char* words[] = {"Report",  "Client", "Review", "Planning",
                           "Support", "Design", "Budget", "Meeting"};
    Projects table;
    table.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::string title =
            std::string(words[random() % 8]) + " " + words[random() % 8] + " #" + std::to_string(i);
        const std::size_t length = 20 + random() % 21;
        while (title.size() < length) title += static_cast<char>('a' + random() % 26);
        title.resize(length);
        const std::int32_t allocated =
            random() % 4 == 0 ? 0 : static_cast<std::int32_t>(random() % 200) * 1800;
        const std::int32_t sessions = static_cast<std::int32_t>(random() % 500);
        const std::int32_t used = sessions * static_cast<std::int32_t>(600 + random() % 6000);
        table.push_back({std::move(title), allocated, used, sessions});
    }
    return table;
}

// The data file of `count` records, written once per run.
std::string dataFile(int count) {
    static std::map<int, std::string> made;
    auto& path = made[count];
    if (path.empty()) {
        path = (workFolder() / ("source-" + std::to_string(count) + ".data")).string();
        ProjectFile(path).save(makeTable(count));
    }
    return path;
}

void setBytes(benchmark::State& state, const std::string& path) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size(path)));
}

void Load(benchmark::State& state) {
    const std::string path = dataFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Projects table;
        ProjectFile(path).load(table);
        benchmark::DoNotOptimize(table.data());
    }
    setBytes(state, path);
}

void Save(benchmark::State& state) {
    const std::string source = dataFile(static_cast<int>(state.range(0)));
    Projects table;
    ProjectFile(source).load(table);
    const std::string target = (workFolder() / "saved.data").string();
    for (auto _ : state) ProjectFile(target).save(table);
    setBytes(state, source);
}

void CopyAndSync(benchmark::State& state) {
    const std::string source = dataFile(static_cast<int>(state.range(0)));
    const std::string target = (workFolder() / "copied.data").string();
    const std::string command = "cp '" + source + "' '" + target + "' && sync '" + target + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("cp or sync failed");
    setBytes(state, source);
}

long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::string(field).size(), nullptr, 10);
    return -1;
}

// Loads the table in a fresh process and reports its resident size then and at its peak.
void ResidentWithTable(benchmark::State& state) {
    const std::string path = dataFile(static_cast<int>(state.range(0)));
    long sizes[2] = {-1, -1};
    for (auto _ : state) {
        int ends[2];
        if (::pipe(ends) != 0) state.SkipWithError("pipe failed");
        const pid_t child = ::fork();
        if (child == 0) {
            Projects table;
            ProjectFile(path).load(table);
            const long found[2] = {statusKilobytes("VmRSS:"), statusKilobytes("VmHWM:")};
            const ssize_t n = ::write(ends[1], found, sizeof found);
            ::_exit(n == sizeof found ? 0 : 1);
        }
        ::close(ends[1]);
        if (::read(ends[0], sizes, sizeof sizes) != sizeof sizes) state.SkipWithError("child failed");
        ::close(ends[0]);
        ::waitpid(child, nullptr, 0);
    }
    state.counters["rss_MB"] = static_cast<double>(sizes[0]) / 1024.0;
    state.counters["peak_MB"] = static_cast<double>(sizes[1]) / 1024.0;
}

BENCHMARK(Load)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Save)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CopyAndSync)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ResidentWithTable)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(workFolder(), ec);
}

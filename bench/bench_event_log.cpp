// One analytics event reported and sent to the simulated sink's log file, as every game event does
// (the event and its parameters to a JSON line, the free-space and size checks, one whole append).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/setup.h"
#include "platform/analytics.h"
#include "platform/storage.h"

namespace {

void BM_AnalyticsEventReportedAndAppended(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bravada-bench-events-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string previous = platform::storage::persistentDataPath();
    platform::storage::setPersistentDataPath(dir.string());
    platform::services::setAnalytics(nullptr);
    auto& sdk = platform::services::analytics();
    int level = 0;
    for (auto _ : state) {
        sdk.ReportEvent("level_finish", {{"level_number", ++level},
                                         {"level_name", std::string("Level 7")},
                                         {"result", std::string("win")},
                                         {"time", 31},
                                         {"progress", 100}});
        sdk.SendEventsImmediately();
    }
    platform::services::setAnalytics(nullptr);
    platform::storage::setPersistentDataPath(previous);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_AnalyticsEventReportedAndAppended)->Unit(benchmark::kMicrosecond);

}  // namespace

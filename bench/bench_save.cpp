// One save and one load of a late-game save file (60 skins, 10 islands, 10 watched islands),
// each including the file access, and the codec alone for comparison. Goal: under 200 us each.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/storage.h"
#include "state/data.h"
#include "state/nrbf.h"
#include "state/save_samples.h"

namespace {

// The late-game record the save tests use too.
StandardAssets::Data lateGameSave() {
    return save_samples::Big();
}

// A scratch data folder for the run, removed afterwards.
struct SaveFolder {
    // The process id in the name keeps two runs on the same machine out of each other's folder.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bravada-bench-save-" + std::to_string(::getpid()));
    // Must stay below dir: members are initialised in the order they are declared, and this path
    // is built from dir.
    std::string file = (dir / "data001.dat").string();
    SaveFolder() { std::filesystem::create_directories(dir); }
    ~SaveFolder() {
        // With an error code remove_all reports a failure instead of throwing, and an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_SaveEncodeAndWriteAtomically(benchmark::State& state) {
    SaveFolder folder;
    // Built once outside the loop, so an iteration pays for encoding and writing but not for
    // making the record.
    const auto data = lateGameSave();
    for (auto _ : state) {
        std::string error;
        if (!platform::storage::writeFileAtomic(folder.file, StandardAssets::nrbf::EncodeData(data),
                                                &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    // Encoded once more after the timed loop, only to report the size beside the time.
    state.counters["file_bytes"] = static_cast<double>(StandardAssets::nrbf::EncodeData(data).size());
}
BENCHMARK(BM_SaveEncodeAndWriteAtomically)->Unit(benchmark::kMicrosecond);

void BM_LoadReadAndDecode(benchmark::State& state) {
    SaveFolder folder;
    platform::storage::writeFileAtomic(folder.file, StandardAssets::nrbf::EncodeData(lateGameSave()));
    for (auto _ : state) {
        std::string error;
        auto bytes = platform::storage::readFile(folder.file, &error);
        // Decoding runs only when the read gave bytes. Both steps write to the same error string,
        // so the one check below covers either failure.
        auto data = bytes ? StandardAssets::nrbf::DecodeData(*bytes, &error) : std::nullopt;
        if (!data) {
            state.SkipWithError(error.c_str());
            break;
        }
        // Nothing else uses the decoded record, so this keeps the compiler from dropping the work.
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_LoadReadAndDecode)->Unit(benchmark::kMicrosecond);

void BM_EncodeOnly(benchmark::State& state) {
    const auto data = lateGameSave();
    for (auto _ : state) benchmark::DoNotOptimize(StandardAssets::nrbf::EncodeData(data));
}
BENCHMARK(BM_EncodeOnly)->Unit(benchmark::kMicrosecond);

void BM_DecodeOnly(benchmark::State& state) {
    const auto bytes = StandardAssets::nrbf::EncodeData(lateGameSave());
    for (auto _ : state) benchmark::DoNotOptimize(StandardAssets::nrbf::DecodeData(bytes));
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

// The content fuzz target in an ordinary build: every seed, and mutants of each made the same way on
// every run, through the loader. Mutants truncate, splice and corrupt the text and, mostly, put a
// value of another kind where a field's value stands, which is where a reader that trusts the
// content breaks. A content error is the expected answer; a crash, any other exception or (in a
// sanitized build) a memory fault fails the run, and the input is left in OUTDIR to replay.
//   content_replay OUTDIR MUTANTS SEED_DIR...
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// Values of every kind, and numbers at the edges of what fields hold.
constexpr std::string_view kValues[] = {"null",
                                        "true",
                                        "0",
                                        "-1",
                                        "0.5",
                                        "1e309",
                                        "-1e309",
                                        "4294967296",
                                        "-2147483649",
                                        "1e-320",
                                        "\"\"",
                                        "\"#zz\"",
                                        "\"@Prefabs/Nothing\"",
                                        "\"No/Such/Path\"",
                                        "\".\"",
                                        "\"..\"",
                                        "[]",
                                        "[1]",
                                        "[1, 2, 3, 4, 5]",
                                        "[\"a\", null]",
                                        "{}",
                                        "{\"\": 1}",
                                        "[[[]]]"};
constexpr std::string_view kBytes = "{}[]\",:.-+eE0123456789tfn\\ \x01\xff";

// Where the value that begins at `start` ends, skipping strings and nested brackets.
std::size_t valueEnd(const std::string& s, std::size_t start) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = start; i < s.size(); ++i) {
        const char c = s[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"') {
                inString = false;
                if (depth == 0) return i + 1;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (depth == 0) return i;
            if (--depth == 0) return i + 1;
        } else if (depth == 0 && (c == ',' || c == '\n')) {
            return i;
        }
    }
    return s.size();
}

std::string mutate(const std::string& seed, std::mt19937& rng) {
    std::string s = seed;
    if (s.empty()) return s;
    const auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    const std::size_t at = pick(s.size());
    switch (pick(8)) {
        case 0:  // cut short
            s.resize(at);
            break;
        case 1:  // one byte changed
            s[at] = kBytes[pick(kBytes.size())];
            break;
        case 2: {  // a span dropped
            s.erase(at, 1 + pick(64));
            break;
        }
        case 3: {  // a span repeated
            const std::string span = s.substr(at, 1 + pick(256));
            s.insert(pick(s.size()), span);
            break;
        }
        default: {  // a member's value replaced by one of another kind
            std::size_t colon = s.find(':', at);
            if (colon == std::string::npos) colon = s.rfind(':', at);
            if (colon == std::string::npos) break;
            std::size_t start = colon + 1;
            while (start < s.size() && s[start] == ' ') ++start;
            s.replace(start, valueEnd(s, start) - start, kValues[pick(std::size(kValues))]);
            break;
        }
    }
    return s;
}

std::vector<fs::path> seedFiles(const std::vector<fs::path>& dirs) {
    std::vector<fs::path> files;
    for (const fs::path& dir : dirs)
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());  // the same order, so the same mutants, on every run
    return files;
}

void write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: content_replay OUTDIR MUTANTS SEED_DIR...\n");
        return 2;
    }
    const fs::path out = argv[1];
    const int mutants = std::atoi(argv[2]);
    fs::create_directories(out);
    const std::vector<fs::path> files = seedFiles({argv + 3, argv + argc});
    if (files.empty() || mutants < 0) {
        std::fprintf(stderr, "content_replay: no seeds (or a negative count) to replay\n");
        return 2;
    }
    // Rewritten in place before each input runs, so after a crash it holds the input that did it.
    // Kept open: closing a file just truncated makes the file system flush it, every time.
    const fs::path current = out / "current.json";
    const int currentFd = ::open(current.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (currentFd < 0) {
        std::perror(current.c_str());
        return 2;
    }
    std::mt19937 rng(1);
    std::size_t runs = 0;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string seed = text.str();
        for (int m = 0; m <= mutants; ++m) {
            const std::string input = m == 0 ? seed : mutate(seed, rng);
            if (::pwrite(currentFd, input.data(), input.size(), 0) != static_cast<ssize_t>(input.size()) ||
                ::ftruncate(currentFd, static_cast<off_t>(input.size())) != 0) {
                std::perror(current.c_str());
                return 2;
            }
            try {
                LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
            } catch (const std::exception& e) {
                const fs::path kept =
                    out / ("failing-" + file.stem().string() + "-" + std::to_string(m) + ".json");
                write(kept, input);
                std::fprintf(stderr, "content_replay: mutant %d of %s escaped as \"%s\"; the input is %s\n",
                             m, file.string().c_str(), e.what(), kept.string().c_str());
                return 1;
            } catch (...) {
                std::fprintf(stderr,
                             "content_replay: mutant %d of %s threw something else; the input is %s\n", m,
                             file.string().c_str(), current.string().c_str());
                return 1;
            }
            ++runs;
        }
    }
    ::close(currentFd);
    fs::remove(current);
    std::printf("content_replay: %zu inputs from %zu seeds loaded or were refused as content errors\n", runs,
                files.size());
    return 0;
}

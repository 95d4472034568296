/*
 * Tests the game's command line at two levels. The CommandLine cases call the option parser inside
 * the test process through parse() and inspect the returned options or the error text. The
 * Executable cases start the built program as a separate process and judge it by its exit status,
 * its combined output and the files it leaves behind. In those runs status 0 means the run
 * completed, 2 means the arguments were refused with the usage text, and 1 means the game stopped
 * for another reason, such as broken content or a data folder it cannot use.
 */
#include "headless/app.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/storage.h"

namespace {
// Builds a C-style argument array with a program name in slot 0, as main() would receive it. The
// pointers refer to the strings in args, which is taken by value so that they are writable and
// outlive the call.
std::optional<bravada::Options> parse(std::vector<std::string> args, std::string* error) {
    std::vector<char*> argv{const_cast<char*>("bravada")};
    for (auto& a : args) argv.push_back(a.data());
    return bravada::parseOptions(static_cast<int>(argv.size()), argv.data(), error);
}

namespace fs = std::filesystem;

struct RunResult {
    // Stays -1 if the shell could not be started or did not exit normally, so it cannot be
    // mistaken for a real exit code.
    int status = -1;
    std::string output;  // standard output and error together
};
// The built executable, run from a scratch working folder the way a player starts it.
// `env` changes the environment first, as env(1) takes it ("-u HOME XDG_DATA_HOME=rel").
RunResult runBravada(const std::string& args, const fs::path& workDir, const std::string& env = "") {
    // The && keeps the game from running in the wrong folder if the cd fails. env and args are
    // left unquoted so that the shell splits them into words, which means paths placed in them
    // must not contain spaces. Input comes from /dev/null, so the game cannot wait on the
    // terminal.
    const std::string command = "cd '" + workDir.string() + "' && env " + env +
                                " '" BRAVADA_BINARY_DIR "/bravada' " + args + " 2>&1 </dev/null";
    RunResult r;
    std::FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    // Reads until end of file before pclose; a child with more output than the pipe holds would
    // otherwise block or be cut off.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    const int raw = ::pclose(p);
    // pclose returns a wait status, not an exit code, so it has to be unpacked. The status is that
    // of the shell, which commonly reports a command killed by a signal as 128 plus the signal
    // number, for example 134 for an abort.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// Gives each test its own scratch folder and removes it afterwards.
class Executable : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name together keep tests that run at the same time in
        // separate folders.
        dir = fs::temp_directory_path() / ("bravada-exe-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by an interrupted earlier run could have the
        // same name.
        fs::remove_all(dir);
        // Only the working folder is created. The tests name other folders, such as data and home,
        // that the game has to create itself, and some check that work is still empty after a run.
        fs::create_directories(dir / "work");
    }
    void TearDown() override { fs::remove_all(dir); }
    // Builds the name only; nothing is created, so a test can also use it for a path that must not
    // exist.
    std::string path(const char* name) const { return (dir / name).string(); }
    fs::path dir;
};
}  // namespace

TEST(CommandLine, ReadsEveryOption) {
    std::string error;
    auto o = parse({"--frames", "120", "--seed", "7", "--data-dir", "/tmp/x", "--size", "1080x1920",
                    "--screenshot", "a.png", "--platform", "android", "--content", "/tmp/c", "--stats"},
                   &error);
    ASSERT_TRUE(o) << error;
    EXPECT_FALSE(o->headless);
    EXPECT_EQ(o->contentDir, "/tmp/c");
    EXPECT_EQ(o->frames, 120);
    EXPECT_EQ(o->seed, 7u);
    EXPECT_EQ(o->dataDir, "/tmp/x");
    EXPECT_EQ(o->width, 1080);
    EXPECT_EQ(o->height, 1920);
    EXPECT_EQ(o->screenshot, "a.png");
    EXPECT_EQ(o->platform, "android");
    EXPECT_TRUE(o->stats);
}

TEST(CommandLine, RejectsBadArguments) {
    // Each row is one complete command line. Some are wrong only as a combination: --frames 5 and
    // --seconds 1 are both valid alone but not together, and --levels is refused here without
    // --autoplay.
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"},          {"--frames", "-3"},
        {"--frames", "ten"},   {"--size", "720"},
        {"--size", "0x0"},     {"--seconds", "x"},
        {"--platform", "ios"}, {"--levels", "2"},
        {"--bogus"},           {"--frames", "5", "--seconds", "1"},
        {"--seed", "1.5"},
    };
    for (const auto& args : bad) {
        // A fresh string for each row, so a message left by an earlier row cannot satisfy the
        // check below.
        std::string error;
        EXPECT_FALSE(parse(args, &error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

// Numbers are plain decimal digits within the flag's range: nothing a conversion could overflow.
TEST(CommandLine, NumbersOutsideThePlainDecimalRangeAreRefusedNamingTheFlag) {
    // Each row pairs a command line with text the error must contain. Several values sit one step
    // outside a limit: 100000001 frames is one over the maximum, and 18446744073709551616 is one
    // more than an unsigned 64-bit integer holds. Others, such as inf, 0x10 and 1e3, are forms
    // that common C conversions accept but the options do not.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--seconds", "inf"}, "--seconds needs a number of seconds from 0 to 1000000"},
        {{"--seconds", "1e308"}, "--seconds needs"},
        {{"--seconds", "2e17"}, "--seconds needs"},
        {{"--seconds", "0x10"}, "--seconds needs"},
        {{"--seconds", "nan"}, "--seconds needs"},
        {{"--seconds", "-1"}, "--seconds needs"},
        {{"--seconds", "+5"}, "--seconds needs"},
        {{"--seconds", "1000000.5"}, "--seconds needs"},
        {{"--seconds", ".5"}, "--seconds needs"},
        {{"--seconds", "5."}, "--seconds needs"},
        {{"--seconds", " 5"}, "--seconds needs"},
        {{"--seconds", ""}, "--seconds needs"},
        {{"--frames", "0x10"}, "--frames needs a whole number of frames from 0 to 100000000"},
        {{"--frames", "1e3"}, "--frames needs"},
        {{"--frames", "100000001"}, "--frames needs"},
        {{"--frames", "99999999999999999999"}, "--frames needs"},
        {{"--seed", "-1"}, "--seed needs a whole number from 0 to 18446744073709551615"},
        {{"--seed", "18446744073709551616"}, "--seed needs"},
        {{"--seed", "0x10"}, "--seed needs"},
        {{"--size", "63x64"}, "--size needs WxH"},
        {{"--size", "720x1280x"}, "--size needs WxH"},
        {{"--size", "720x16385"}, "--size needs WxH"},
        {{"--autoplay", "--levels", "0"}, "--levels needs a whole number of levels from 1 to 100000"},
        {{"--autoplay", "--levels", "1e2"}, "--levels needs a whole number"},
        {{"--data-dir", ""}, "--data-dir needs a folder"},
        {{"--content"}, "--content needs a folder"},
        {{"--headless", "--screenshot", "a.png"}, "--screenshot needs the window"},
        {{"--headless", "--stats"}, "--stats times the window's frames"},
    };
    for (const auto& [args, expected] : cases) {
        std::string error;
        EXPECT_FALSE(parse(args, &error)) << args.back();
        EXPECT_NE(error.find(expected), std::string::npos) << args.back() << ": " << error;
    }
}

TEST(CommandLine, NumbersAtTheEdgesOfTheirRangesAreTaken) {
    // In the expected values, -1 means the option was not given, and a seed of 1 is what the
    // parser supplies when --seed is absent. The row with 007 shows that leading zeros are read as
    // decimal.
    const struct {
        std::vector<std::string> args;
        double seconds;
        std::int64_t frames;
        std::uint64_t seed;
    } cases[] = {
        {{"--seconds", "2.5"}, 2.5, -1, 1},
        {{"--seconds", "1000000"}, 1e6, -1, 1},
        {{"--seconds", "007"}, 7, -1, 1},
        {{"--frames", "0", "--seed", "18446744073709551615"}, -1, 0, 18446744073709551615u},
        {{"--frames", "100000000", "--seed", "0"}, -1, 100000000, 0},
    };
    for (const auto& c : cases) {
        std::string error;
        auto o = parse(c.args, &error);
        ASSERT_TRUE(o) << c.args[1] << ": " << error;
        // Mapping an unset option to -1 is unambiguous, because negative values are refused by the
        // parser.
        EXPECT_EQ(o->seconds.value_or(-1), c.seconds) << c.args[1];
        EXPECT_EQ(o->frames.value_or(-1), c.frames) << c.args[1];
        EXPECT_EQ(o->seed, c.seed) << c.args[1];
    }
}

TEST_F(Executable, UnusableFoldersAndBadCombinationsExitWith2NamingTheProblem) {
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before the game looks at it.
    std::ofstream(path("afile")) << "x";
    // The second row fails because a regular file stands where the parent folder should be; the
    // third because folders cannot be created in /proc, even by root.
    const std::pair<std::string, std::string> cases[] = {
        {"--data-dir " + path("afile"), "--data-dir: " + path("afile") + " is not a folder"},
        {"--data-dir " + path("afile") + "/save", "the folder " + path("afile") + "/save cannot be created"},
        {"--data-dir /proc/bravada-data", "the folder /proc/bravada-data cannot be created"},
        {"--content " + path("nothing"), "--content: " + path("nothing") + " is not a folder"},
        {"--screenshot " + path("a.png"), "--screenshot needs the window"},
        {"--seconds inf", "--seconds needs a number of seconds"},
    };
    for (const auto& [args, expected] : cases) {
        // The row's arguments come last, so in the first three rows --data-dir appears twice and
        // the expected message depends on the later one taking effect.
        const RunResult r =
            runBravada("--headless --frames 2 --data-dir " + path("data") + " " + args, dir / "work");
        EXPECT_EQ(r.status, 2) << args << "\n" << r.output;
        EXPECT_NE(r.output.find(expected), std::string::npos) << args << "\n" << r.output;
        EXPECT_NE(r.output.find("usage: bravada"), std::string::npos) << args;
    }
}

// A content error in the loader or in the game scene it loads ends the run with status 1 after the
// message, rather than leaving the game on the loading screen.
TEST_F(Executable, AContentErrorInAnySceneEndsTheRunWithStatus1) {
    // The first row runs an unmodified copy as a control: it shows that the copied content loads,
    // so the failures in the other rows come from the inserted object.
    const struct {
        const char* broken;  // scene file given a bad first object, or none
        int status;
        const char* says;
    } cases[] = {
        {nullptr, 0, "engine: scene 1 (Scenes/Game) loaded"},
        {"Scenes/Loader", 1, "Scenes/Loader.json at /objects/0/layer: number out of range"},
        {"Scenes/Game", 1, "Scenes/Game.json at /objects/0/layer: number out of range"},
    };
    for (const auto& c : cases) {
        const fs::path content = dir / "content";
        // Starts again from intact content, so the scene broken in one round does not carry over
        // to the next.
        fs::remove_all(content);
        fs::copy(BRAVADA_CONTENT_DIR, content, fs::copy_options::recursive);
        if (c.broken) {
            const fs::path file = content / (std::string(c.broken) + ".json");
            std::stringstream text;
            text << std::ifstream(file).rdbuf();
            std::string json = text.str();
            // If "objects" is missing, the inner find gives npos and the outer search from there
            // gives npos too, so the one assertion below covers both cases.
            const auto at = json.find('[', json.find("\"objects\""));
            ASSERT_NE(at, std::string::npos);
            // Inserting right after the bracket makes the bad object number 0, which is why the
            // expected message says /objects/0/layer. For example, [{"a": 1}] becomes [{"layer":
            // 1e400}, {"a": 1}]. The text is valid JSON as long as the array already had an
            // object, but 1e400 is beyond the largest double, about 1.8e308.
            json.insert(at + 1, R"({"layer": 1e400}, )");
            std::ofstream(file) << json;
        }
        const RunResult r = runBravada(
            "--headless --frames 300 --data-dir " + path("data") + " --content " + content.string(),
            dir / "work");
        EXPECT_EQ(r.status, c.status) << (c.broken ? c.broken : "intact") << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        if (c.status == 1) {
            EXPECT_NE(r.output.find("bravada: stopping"), std::string::npos) << r.output;
        }
    }
}

TEST(CommandLine, DeveloperKeysAreOffUnlessAsked) {
    std::string error;
    auto plain = parse({"--headless"}, &error);
    auto dev = parse({"--headless", "--dev-keys"}, &error);
    ASSERT_TRUE(plain && dev) << error;
    EXPECT_FALSE(plain->devKeys);
    EXPECT_TRUE(dev->devKeys);
}

// Without a home the game has no private folder: it names what is missing and stops, rather than
// aborting or saving into a folder that other users share.
TEST_F(Executable, WithoutAHomeTheGameNamesWhatIsMissingAndExits1) {
    // Points the temporary folder at a path that does not exist, so a fallback to the shared
    // temporary folder could not pass unnoticed.
    const std::string noTemp = "TMPDIR=" + path("no-such-temp");
    // In env, HOME= sets the variable to an empty string while -u removes it. The messages tell
    // these apart for HOME, but report an empty XDG_DATA_HOME as not set.
    const std::pair<std::string, std::string> cases[] = {
        {"-u HOME -u XDG_DATA_HOME", "no data folder: HOME is not set and XDG_DATA_HOME is not set"},
        {"HOME= XDG_DATA_HOME=", "no data folder: HOME is empty and XDG_DATA_HOME is not set"},
        {"-u HOME XDG_DATA_HOME=relative/data",
         "no data folder: HOME is not set and XDG_DATA_HOME is not an absolute path"},
        {"HOME=relative XDG_DATA_HOME=",
         "no data folder: HOME is not an absolute path and XDG_DATA_HOME is not set"},
    };
    for (const auto& [env, expected] : cases) {
        const RunResult r = runBravada("--headless --frames 2", dir / "work", env + " " + noTemp);
        EXPECT_EQ(r.status, 1) << env << "\n" << r.output;
        EXPECT_NE(r.output.find("bravada: " + expected + "; give the folder with --data-dir DIR"),
                  std::string::npos)
            << env << "\n"
            << r.output;
        // Had the game used one of the relative paths, it would have created a folder here, since
        // this is its working folder.
        EXPECT_TRUE(fs::is_empty(dir / "work")) << env;
    }
    // A relative XDG_DATA_HOME is ignored in favour of the home, never taken from the working folder.
    const RunResult r = runBravada("--headless --frames 2", dir / "work",
                                   noTemp + " HOME=" + path("home") + " XDG_DATA_HOME=rel");
    EXPECT_EQ(r.status, 0) << r.output;
    // The home folder did not exist before the run, so this also shows that the game creates the
    // whole path down to its save.
    EXPECT_TRUE(fs::exists(dir / "home/.local/share/bravada/data001.dat")) << r.output;
    EXPECT_TRUE(fs::is_empty(dir / "work"));
}

// Two games on one folder would overwrite each other's saves: the second is refused while the first
// runs, and the folder is free again the moment the first process is gone, however it ended.
TEST_F(Executable, ASecondGameOnAFolderInUseIsRefusedUntilTheFirstIsGone) {
    const std::string data = path("data");
    // The test forks and execs directly instead of using runBravada, so the child's process id is
    // the game's own. The signals below then reach the game itself, and the id can be compared
    // with the one in the refusal message.
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        ::freopen("/dev/null", "w", stdout);
        ::freopen("/dev/null", "w", stderr);
        ::execl(BRAVADA_BINARY_DIR "/bravada", "bravada", "--headless", "--frames", "100000000", "--data-dir",
                data.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The first game holds the folder once its save is written at start-up.
    for (int i = 0; i < 3000 && !fs::exists(dir / "data/data001.dat"); ++i) ::usleep(10000);
    // The loop above gives up after 3000 pauses of 10 ms, about 30 seconds, so a game that fails
    // to start ends in this assertion and not in an endless wait.
    ASSERT_TRUE(fs::exists(dir / "data/data001.dat")) << "the first game did not start";
    // Held still, so its own later saves at start-up cannot change the file under the comparison;
    // a stopped process keeps its lock.
    ::kill(first, SIGSTOP);
    int stopped = 0;
    // A signal is delivered asynchronously, so the test waits until the stop has taken effect
    // before it reads the file. WUNTRACED makes waitpid report a stopped child as well as an ended
    // one.
    ASSERT_EQ(::waitpid(first, &stopped, WUNTRACED), first);
    ASSERT_TRUE(WIFSTOPPED(stopped));
    const auto firstSave = platform::storage::readFile(data + "/data001.dat");

    const RunResult second = runBravada("--headless --frames 2 --data-dir " + data, dir / "work");
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_NE(second.output.find("bravada: the data folder " + data + " is in use by another game (process " +
                                 std::to_string(first) + ")"),
              std::string::npos)
        << second.output;
    // Being refused is not enough: the second game must also leave the first one's save byte for
    // byte as it was.
    EXPECT_EQ(platform::storage::readFile(data + "/data001.dat"), firstSave);

    // Killed outright, the first game leaves nothing that keeps the folder locked.
    ::kill(first, SIGKILL);
    // Filled by the waitpid below, which returns once the killed process has ended. Without that
    // wait the third game could start while the lock was still held.
    int status = 0;
    ::waitpid(first, &status, 0);
    const RunResult third = runBravada("--headless --frames 2 --data-dir " + data, dir / "work");
    EXPECT_EQ(third.status, 0) << third.output;
    // One after the other, games on a folder go on as before.
    EXPECT_EQ(runBravada("--headless --frames 2 --data-dir " + data, dir / "work").status, 0);
}

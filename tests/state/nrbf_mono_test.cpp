// Our save files against the standard .NET BinaryFormatter, run on Debian's mono: it must read
// what we write into its own StandardAssets.Data, and we must read what it writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/setup.h"
#include "engine/world.h"
#include "frame/fakes.h"
#include "meta/shop_script.h"
#include "meta/skin_button.h"
#include "platform/canvas.h"
#include "platform/storage.h"
#include "run/player_script.h"
#include "run/stickman_script.h"
#include "state/nrbf.h"
#include "state/sa.h"
#include "state/save_samples.h"

namespace {

namespace fs = std::filesystem;
using save_samples::canonical;
using StandardAssets::Data;
using StandardAssets::DateTime;
using StandardAssets::DateTimeKind;
using StandardAssets::NullableString;

// A file that cannot be opened gives an empty vector, which the decoder then reports as a failure.
std::vector<std::uint8_t> readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Full path of a program on PATH, or empty.
std::string onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    std::size_t start = 0;
    // The bound is inclusive so that an empty PATH still gets one pass. With "a:b" start takes 0
    // and 2, then 4 ends the loop.
    while (start <= dirs.size()) {
        // The last directory has no colon after it: find returns npos and min cuts that back to
        // the end of the string.
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return {};
}

// Runs a command; returns its exit status and puts its combined output into *output.
int run(const std::string& command, std::string* output) {
    output->clear();
    // The command goes through the shell, which is why callers quote their paths with arg. Folding
    // stderr into stdout keeps compiler and runtime messages for the failure text.
    std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[512];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) output->append(buf, n);
    // This is the raw wait status, not the exit code: on Linux an exit code of 1 comes back as
    // 256. Callers compare it with zero and nothing else.
    return ::pclose(p);
}
// Single quotes keep a path with spaces together as one word in the shell command that run starts.
std::string arg(const fs::path& p) {
    std::string out = "'";
    out += p.string();
    out += '\'';
    return out;
}

// Compiles the C# fixture and lets it write its files once for the whole suite; the tests then
// share that directory. Setup problems are kept as text in setupError_, and SetUp fails each test
// with that text.
class MonoInterop : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes running at the same time out of each other's files.
        dir_ = fs::temp_directory_path() / ("bravada-mono-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        const std::string mcs = onPath("mcs");
        mono_ = onPath("mono");
        if (mcs.empty() || mono_.empty()) {
            setupError_ = "mono is not installed (need mcs and mono: scripts/install-deps --test)";
            return;
        }
        // Named Bravada, so the files it writes carry a library name like the game's.
        const fs::path source = fs::path(BRAVADA_TEST_DIR) / "state" / "mono" / "save_interop.cs";
        std::string out;
        if (run(mcs + " -nologo -out:" + arg(dir_ / "Bravada.exe") + " " + arg(source), &out) != 0) {
            setupError_ = "mcs failed: " + out;
            return;
        }
        fs::create_directories(dir_ / "written");
        // The "written" directory is made first and handed to the fixture, whose files the later
        // tests read from there.
        if (run(mono_ + " " + arg(dir_ / "Bravada.exe") + " write " + arg(dir_ / "written"), &out) != 0)
            setupError_ = "the fixture could not write its files: " + out;
    }
    static void TearDownTestSuite() {
        // The error_code overload keeps a failed clean-up from throwing.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void SetUp() override { ASSERT_TRUE(setupError_.empty()) << setupError_; }

    // mono reads `bytes` into its Data and writes it again; returns its canonical text.
    static std::string monoRead(const std::vector<std::uint8_t>& bytes, const fs::path& reserialised) {
        const fs::path in = dir_ / "ours.dat", dump = dir_ / "ours.txt";
        {
            // The inner scope closes the stream, so the bytes are on disk before mono opens the
            // file.
            std::ofstream f(in, std::ios::binary);
            f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        std::string out;
        const int status = run(mono_ + " " + arg(dir_ / "Bravada.exe") + " read " + arg(in) + " " +
                                   arg(dump) + " " + arg(reserialised),
                               &out);
        // The failure text is returned in place of the dump, so the caller's comparison fails and
        // prints what mono said.
        if (status != 0) return "mono could not read our file: " + out;
        return readText(dump);
    }

    static inline fs::path dir_;
    static inline std::string mono_;
    static inline std::string setupError_;
};

TEST_F(MonoInterop, BinaryFormatterReadsWhatWeWrite) {
    Data single;  // one spare slot in the list: a single null record
    single.adventureWatched = {"a", "b", "c"};
    Data utf;
    // Six Cyrillic letters take twelve bytes in UTF-8, so a length counted in characters would be
    // wrong. The same name is used again as a select value, to exercise a string that occurs twice
    // in one record.
    utf.skins.insert("Ниндзя", true);
    utf.select.insert("Skin", "Ниндзя");
    // One tick after the earliest date there is, marked as local time.
    utf.dateTime = *DateTime::FromCivil(1, 1, 1, 0, 0, 0, 1, DateTimeKind::Local);
    const std::vector<std::pair<const char*, Data>> cases = {{"defaults", Data{}},
                                                             {"full", save_samples::Full()},
                                                             {"big", save_samples::Big()},
                                                             {"long list", save_samples::LongList()},
                                                             {"one spare list slot", single},
                                                             {"non-ASCII shared", utf}};
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        const fs::path again = dir_ / "again.dat";
        // mono's view of our bytes must match the canonical text made here from the same record.
        // The call also leaves mono's own save in again.dat, which the next step reads.
        EXPECT_EQ(monoRead(StandardAssets::nrbf::EncodeData(data), again), canonical(data));
        // What .NET writes back from it must read as the same record.
        std::string error;
        const auto back = StandardAssets::nrbf::DecodeData(readBytes(again), &error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, data);
    }
}

TEST_F(MonoInterop, WeReadWhatBinaryFormatterWrites) {
    std::map<std::string, Data> decoded;
    for (const auto& entry : fs::directory_iterator(dir_ / "written")) {
        if (entry.path().extension() != ".dat") continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        std::string error;
        const auto d = StandardAssets::nrbf::DecodeData(readBytes(entry.path()), &error);
        ASSERT_TRUE(d) << error;
        // The .txt file with the same stem holds the text that the decoded .dat must produce.
        EXPECT_EQ(canonical(*d), readText(fs::path(entry.path()).replace_extension(".txt")));
        decoded.emplace(name, *d);
    }
    // The loop above would pass on an empty directory, so the expected names are checked too. It
    // must happen before the lookups below, because operator[] on a missing name would add a
    // default Data and decoded["empty"] would then match by accident.
    for (const char* name :
         {"full", "full_untyped", "empty", "sized", "null_preselect", "null_collections", "big", "shop"})
        ASSERT_TRUE(decoded.count(name)) << "the fixture wrote no " << name;

    // The cases that matter most to a player, stated outright.
    const Data& np = decoded["null_preselect"];
    ASSERT_TRUE(np.preSelect.contains("Skin"));
    // A key that holds null is not the same as a missing key. The fallback "not null" shows that
    // the null comes from the file and not from a default.
    EXPECT_EQ(np.preSelect.get("Skin", "not null"), std::nullopt);
    EXPECT_EQ(np.select.get("Skin"), std::optional<std::string>("Default"));
    EXPECT_EQ(decoded["empty"], Data{});
    const Data& sized = decoded["sized"];
    // Twelve entries with Skin11 last, so their order is checked as well as their number.
    EXPECT_EQ(sized.watch.size(), 12u);
    EXPECT_EQ(sized.watch.entry(11).first, "Skin11");
    EXPECT_TRUE(sized.skins.empty());
    // The null item must stay in the list in its place, not be dropped or turned into an empty
    // string.
    EXPECT_EQ(sized.adventureWatched, (std::vector<NullableString>{"Island1", std::nullopt}));
    EXPECT_EQ(sized.dateTime.kind, DateTimeKind::Utc);
    EXPECT_EQ(decoded["full"].dateTime.kind, DateTimeKind::Local);
    EXPECT_EQ(decoded["null_collections"].coins, 5);
}

// The game started on a save .NET wrote: the shop and the crowd show the skins it holds.
TEST_F(MonoInterop, AShopSaveFromBinaryFormatterShowsItsSkinsInTheGame) {
    const fs::path data = dir_ / "game";
    fs::create_directories(data);
    // The save has to be in place before the world loads its first scene, as the game is expected
    // to pick it up while starting.
    fs::copy_file(dir_ / "written" / "shop.dat", data / "data001.dat", fs::copy_options::overwrite_existing);
    // The data path is shared by the whole process, so the old one is kept and put back at the
    // end.
    const std::string previous = platform::storage::persistentDataPath();
    platform::storage::setPersistentDataPath(data.string());
    fakes::resetGameState();
    {
        // The scope ends the world before the data path and the game state are put back.
        platform::World world;
        ASSERT_TRUE(world.loadSceneNow(0));
        // Runs at most 900 frames, 15 seconds of game time, until scene 1 is active and the player
        // exists. The assertion after it catches a start that never got there.
        for (int i = 0; i < 900 && !(platform::scenes::activeSceneIndex() == 1 && PlayerScript::scr); ++i)
            world.frame(1.f / 60.f);
        ASSERT_TRUE(PlayerScript::scr);
        // Half a second more of game time before the shop is inspected.
        for (int i = 0; i < 30; ++i) world.frame(1.f / 60.f);
        EXPECT_EQ(StandardAssets::Values::coins, 2500);
        EXPECT_EQ(ShopScript::ShopValues::select.get("Skin"), std::optional<std::string>("Knight"));
        ShopScript* shop = ShopScript::scr.get();
        ASSERT_NE(shop, nullptr);
        struct Case {
            const char* skin;
            bool owned, selected;
            const char* watched;  // the advert badge's caption
        };
        // The Wizard's caption is expected as 4/3: the count may pass the number needed and is not
        // cut back to 3/3.
        const Case cases[] = {{"Knight", true, true, "1/0"},  {"Ninja", true, false, "1/0"},
                              {"Wizard", true, false, "4/3"}, {"Viking", false, false, "1/2"},
                              {"Surfer", true, false, "1/0"}, {"Green", false, false, "0/0"}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.skin);
            ShopScript::Skin* k = shop->GetSkin(c.skin);
            ASSERT_NE(k, nullptr);
            EXPECT_EQ(ShopScript::HaveSkin(k->skinName), c.owned);
            SkinButton* b = k->button.get();
            ASSERT_NE(b, nullptr);
            const platform::Color out = b->imgOut->color;
            // A selected skin is owned as well, as Knight is, so selection has to be tested first.
            // Skins not owned get no colour check here.
            if (c.selected) {
                EXPECT_EQ(out, b->colOutSelected);
            } else if (c.owned) {
                EXPECT_EQ(out, b->colOutUnlockedSelectable);
            }
            // Only an ad skin still short of its adverts wears the advert badge.
            EXPECT_EQ(b->objWatch->activeSelf(), !c.owned && k->watch > 0);
            EXPECT_EQ(b->txtWatch->text, c.watched);
        }
        // The leader wears the knight: the stocky body, the helmet, the sword.
        auto* leader = PlayerScript::scr->GetComponentInChildren<StickmanScript>();
        ASSERT_NE(leader, nullptr);
        platform::Transform* figure = leader->objSkin->transform();
        for (const char* part : {"BodyB", "Head/Helmet", "HandR/Sword"})
            EXPECT_TRUE(figure->Find(part)->gameObject()->activeSelf()) << part;
        // The other body must be hidden, or two bodies would show at once.
        EXPECT_FALSE(figure->Find("BodyA")->gameObject()->activeSelf());
    }
    platform::storage::setPersistentDataPath(previous);
    fakes::resetGameState();
}

}  // namespace

/*
 * Pins down the game's configuration: the start values of the static tables, the HSV conversion
 * behind their colours, the name lists of the enums, the deployment settings read from
 * settings.json and the environment, and the Settings object that fits itself to a level and
 * screen width. Most tests walk a table of cases and label failures with the case. Environment
 * variables, app settings and four Settings fields are shared by the whole process, so EnvVar and
 * the two fixtures put them back. App settings are held once read: after a change to the file,
 * reload() has to come before the next get().
 */
#include "state/config.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "engine/setup.h"
#include "platform/app_settings.h"
#include "state/color_util.h"
#include "state/settings.h"
#include "test_support.h"

using namespace StandardAssets;
using platform::Color;

namespace {

// The colour tables are fixed at compile time; this fails to build if the conversion stops being
// a constant expression.
static_assert(HSVToRGB(0.f, 0.f, 1.f) == Color(1.f, 1.f, 1.f, 1.f));

// Alpha is compared like the other channels. The tolerance fits expected values written to four
// decimals: 0.1083 for 0.10833 is off by 0.00003, within 0.0001.
void ExpectColorNear(const char* what, const Color& actual, const Color& expected) {
    constexpr float tol = 1e-4f;
    EXPECT_NEAR(actual.r, expected.r, tol) << what;
    EXPECT_NEAR(actual.g, expected.g, tol) << what;
    EXPECT_NEAR(actual.b, expected.b, tol) << what;
    EXPECT_NEAR(actual.a, expected.a, tol) << what;
}

// ---- converted and copied defaults ----------------------------------------------------------------

TEST(ConfigTables, ConvertedColoursMatchTheirRgbValues) {
    struct Case {
        const char* field;
        Color actual;
        Color expected;
    };
    // Both transparent colours and the shadow colour have no red and a green that is a third of
    // the blue, which is hue 220 at full saturation: 0.325 / 3 = 0.1083 and 0.5 / 3 = 0.1667. They
    // differ in brightness, and the shadow also in alpha.
    const Case cases[] = {
        {"DesignVersion.transparentColor",
         Config::DesignVersion::transparentColor,
         {0.f, 0.1083f, 0.325f, 1.f}},
        {"DesignSettings.transparentColor",
         Config::DesignSettings::transparentColor,
         {0.f, 0.1083f, 0.325f, 1.f}},
        {"DesignSettings.customUIOutlineColor",
         Config::DesignSettings::customUIOutlineColor,
         {1.f, 0.f, 0.f, 1.f}},
        {"DesignSettings.Colors.shadowColor",
         Config::DesignSettings::Colors::shadowColor,
         {0.f, 0.1667f, 0.5f, 0.375f}},
        {"LightSettings.ambientLight", Config::LightSettings::ambientLight, {0.5f, 0.5f, 0.5f, 1.f}},
        {"LightSettings.lightColor", Config::LightSettings::lightColor, {1.f, 1.f, 1.f, 1.f}},
    };
    for (const Case& c : cases) ExpectColorNear(c.field, c.actual, c.expected);
}

TEST(ConfigTables, DesignAndAnimationTablesStartAsTheirPreset) {
    struct Case {
        const char* field;
        int actual;
        int expected;  // the preset's value
    };
    using DV = Config::DesignVersion;
    using DS = Config::DesignSettings;
    using AS = Config::AnimationSettings;
    // Enums are cast and bools convert to int so that one row type holds them all; the field name
    // is then what tells the rows apart in a failure.
    const Case cases[] = {
        {"version", static_cast<int>(DS::version), static_cast<int>(Version::game)},
        {"uiShapeDesign", static_cast<int>(DS::uiShapeDesign), static_cast<int>(UIShapeDesign::round)},
        {"uiColorDesign", static_cast<int>(DS::uiColorDesign), static_cast<int>(UIColorDesign::inner)},
        {"uiOutline", static_cast<int>(DS::uiOutline), static_cast<int>(UIDesignOutline::colored)},
        {"uiFont", static_cast<int>(DS::uiFont), static_cast<int>(UIFont::Valken)},
        {"uiEndPanelDesign", static_cast<int>(DS::uiEndPanelDesign), static_cast<int>(UIEndPanelDesign::bar)},
        {"stagePointDesign", static_cast<int>(DS::stagePointDesign),
         static_cast<int>(StagePointDesign::round)},
        {"backgroundColor", static_cast<int>(DS::backgroundColor),
         static_cast<int>(BackgroundColor::drittel)},
        {"textShadow", DS::textShadow, false},
        {"buttonBackground", DS::buttonBackground, true},
        {"AnimationSettings.animationPopupListActive", AS::animationPopupListActive, true},
        {"AnimationSettings.animationStyle", static_cast<int>(AS::animationStyle),
         static_cast<int>(AnimationStyle::Popup)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.field;
    EXPECT_EQ(DS::buttonScaling, DV::buttonScaling);
    // Checked against the preset and against the number: the line above catches a table that no
    // longer follows its preset, this one a preset whose value has changed.
    EXPECT_EQ(DS::buttonScaling, 1.f);
    EXPECT_EQ(DS::sideScaling, 0.f);
    EXPECT_EQ(DS::transparentColor, DV::transparentColor);
    // The fields the design owns.
    EXPECT_EQ(DS::transparentAlpha, 0.5f);
    EXPECT_FALSE(DS::ui3DDesign);
    EXPECT_EQ(DS::shadowOffset, platform::Vector2(1.5f, -3.f));
}

TEST(ConfigTables, SpotChecks) {
    EXPECT_EQ(Config::GameSettings::hapticTime, 0.05f);
    EXPECT_EQ(Config::GameSettings::startCondition, "TAP TO START");
    EXPECT_EQ(Config::GameSettings::EndPanel::levelName, "LEVEL");
    EXPECT_EQ(Config::GameSettings::EndPanel::levelEndBarColorWin, UIColors::purple);
    // The slash is part of the value, so a folder has to be joined to it as text. The / operator
    // of std::filesystem would take it for an absolute path and drop the folder.
    EXPECT_EQ(Config::Settings::saveDataFileName, "/data001.dat");
    EXPECT_TRUE(Config::Settings::attributionAppID.empty());
    // Narrow enough to tell 1/60 from a shortened constant: float rounding is off by less than
    // 1e-9, while 0.0166667 would be off by about 3e-8.
    EXPECT_NEAR(Config::QualitySettings::fixedDeltaTime, 1.0 / 60.0, 1e-8);
    EXPECT_EQ(Config::AnimationSettings::fadeSceneSpeed, 3.75f);
    EXPECT_EQ(Config::MarketingSettings::localNotification, (std::vector<std::string>{"17:35", "19:35"}));
    EXPECT_EQ(Config::MarketingSettings::privacyPolicyContent,
              "By choosing OK, I agree with the Terms of Use.");
}

// ---- the HSV conversion ----------------------------------------------------------------------------

int Byte(float channel) {
    // Rounds to the nearest step instead of cutting off: 0.375 * 255 = 95.6 becomes 96, which is
    // 0x60. A plain cast would give 95.
    return static_cast<int>(std::lround(channel * 255.f));
}

TEST(ConfigColor, HsvGivesTheReferenceSrgbInEverySector) {
    struct Case {
        float degrees, s, v;
        unsigned hex;
    };
    // The hues fall in all six 60-degree sectors, where a different channel pair leads each time,
    // and 0 and 360 cover both ends. Rows with little or no saturation check that the lowest
    // channel is raised too.
    const Case cases[] = {
        {22, 1, 1, 0xFF5E00},           {80, 1, 1, 0xAAFF00},      {165, 1, 0.5f, 0x008060},
        {218, 1, 0.5f, 0x002F80},       {270, 1, 1, 0x8000FF},     {340, 1, 0.875f, 0xDF004A},
        {0, 0.75f, 1, 0xFF4040},        {0, 0, 0.625f, 0x9F9F9F},  {190, 0.25f, 1, 0xBFF4FF},
        {220, 0.25f, 0.375f, 0x485060}, {150, 1, 0.75f, 0x00BF60}, {360, 1, 1, 0xFF0000},
    };
    for (const Case& c : cases) {
        // For 218 degrees at value 0.5 red is 0, blue is 0.5 * 255 = 127.5, rounded to 0x80, and
        // green is (240 - 218) / 60 * 0.5 = 0.183, which is 47 or 0x2F: together 0x002F80.
        Color col = HSVDegreesToRGB(c.degrees, c.s, c.v);
        SCOPED_TRACE(testing::Message() << c.degrees << " deg, " << c.s << ", " << c.v);
        EXPECT_EQ(Byte(col.r), static_cast<int>((c.hex >> 16) & 0xFF));
        EXPECT_EQ(Byte(col.g), static_cast<int>((c.hex >> 8) & 0xFF));
        EXPECT_EQ(Byte(col.b), static_cast<int>(c.hex & 0xFF));
        EXPECT_EQ(col.a, 1.f);
    }
}

TEST(ConfigColor, HueWrapsAndOutOfRangeInputsStayInRange) {
    // Here the hue is a fraction of the full circle, not degrees, so whole turns fall away: 1.25
    // leaves 0.25, and -0.5 comes round to 0.5.
    ExpectColorNear("hue 1.25 is hue 0.25", HSVToRGB(1.25f, 1, 1), HSVToRGB(0.25f, 1, 1));
    ExpectColorNear("hue -0.5 is hue 0.5", HSVToRGB(-0.5f, 1, 1), HSVToRGB(0.5f, 1, 1));
    ExpectColorNear("alpha kept", HSVToRGB(0.f, 0.f, 0.f, 0.25f), {0.f, 0.f, 0.f, 0.25f});
    // Both limits are 1: saturation 2 and value 5 give the same pure red as 1 and 1.
    ExpectColorNear("saturation and value clamp", HSVToRGB(0.f, 2.f, 5.f), {1.f, 0.f, 0.f, 1.f});
    // NaN needs its own handling because comparisons with it are false, so an ordinary clamp would
    // pass it through into the channels.
    ExpectColorNear("NaN hue reads as red", HSVToRGB(std::nanf(""), 1.f, 1.f), {1.f, 0.f, 0.f, 1.f});
    ExpectColorNear("NaN value reads as black", HSVToRGB(0.3f, 1.f, std::nanf("")), {0.f, 0.f, 0.f, 1.f});
}

// ---- enum names for content files ------------------------------------------------------------------

TEST(ConfigEnums, EveryMemberHasItsNameInValueOrder) {
    // Each row names the last enumerator, which fixes the length of the list, and one more, which
    // catches names that have slipped or changed places before the end.
    struct Case {
        const std::vector<std::string>& names;
        int lastValue;
        const char* lastName;
        int someValue;
        const char* someName;
    };
    using platform::EnumNames;
    const Case cases[] = {
        {EnumNames<UIColors>::names(), static_cast<int>(UIColors::dark), "dark",
         static_cast<int>(UIColors::purple), "purple"},
        {EnumNames<UIShapeDesign>::names(), static_cast<int>(UIShapeDesign::edge), "edge", 0, "round"},
        {EnumNames<UIColorDesign>::names(), static_cast<int>(UIColorDesign::outer), "outer", 1, "inner"},
        {EnumNames<UIDesignOutline>::names(), static_cast<int>(UIDesignOutline::bluegrey), "bluegrey",
         static_cast<int>(UIDesignOutline::custom), "custom"},
        {EnumNames<UIVFX>::names(), static_cast<int>(UIVFX::glow), "glow", 0, "none"},
        {EnumNames<UIButtonSize>::names(), static_cast<int>(UIButtonSize::SmallIcon), "SmallIcon",
         static_cast<int>(UIButtonSize::Round), "Round"},
        {EnumNames<UIButtonHeight>::names(), static_cast<int>(UIButtonHeight::biggest), "biggest", 0, "def"},
        {EnumNames<UIFont>::names(), static_cast<int>(UIFont::Baloo), "Baloo",
         static_cast<int>(UIFont::Valken), "Valken"},
        {EnumNames<UIIcon>::names(), static_cast<int>(UIIcon::None), "None", static_cast<int>(UIIcon::x),
         "x"},
        {EnumNames<UIShadow>::names(), static_cast<int>(UIShadow::None), "None", 0, "ShadowEnabled"},
        {EnumNames<Version>::names(), static_cast<int>(Version::game), "game", 0, "game"},
        {EnumNames<BackgroundColor>::names(), static_cast<int>(BackgroundColor::drittel), "drittel", 0,
         "linear"},
        {EnumNames<AnimationStyle>::names(), static_cast<int>(AnimationStyle::PopupUpOnly), "PopupUpOnly", 1,
         "Popup"},
        {EnumNames<UIEndPanelDesign>::names(), static_cast<int>(UIEndPanelDesign::without), "without", 1,
         "bar"},
        {EnumNames<EndOutcome>::names(), static_cast<int>(EndOutcome::Bonus), "Bonus", 0, "Win"},
        {EnumNames<StagePointDesign>::names(), static_cast<int>(StagePointDesign::diagonal), "diagonal", 0,
         "round"},
    };
    for (const Case& c : cases) {
        // The size equals the last value plus one only if the enum counts from 0 without gaps. It
        // is an ASSERT because the indexing below would run past the end of a shorter list. An
        // enumerator added at the end needs its name in the list and a new last value in this
        // table.
        ASSERT_EQ(c.names.size(), static_cast<std::size_t>(c.lastValue + 1)) << c.lastName;
        EXPECT_EQ(c.names[static_cast<std::size_t>(c.lastValue)], c.lastName);
        EXPECT_EQ(c.names[static_cast<std::size_t>(c.someValue)], c.someName);
    }
}

// ---- deployment settings ---------------------------------------------------------------------------

// Sets (or, with nullopt, unsets) an environment variable for the life of the object.
class EnvVar {
  public:
    // The old value is copied into a string before set() runs, because the pointer from getenv may
    // no longer hold once the environment changes. If the variable was not set, previous_ stays
    // empty.
    EnvVar(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) previous_ = old;
        set(value);
    }
    // Goes through set(), so a variable that did not exist before is removed again, not left
    // behind as an empty one.
    ~EnvVar() { set(previous_); }
    // An empty string and nullopt differ here: the first leaves the variable declared with no
    // text, the second removes it. The override test below needs both states.
    void set(const std::optional<std::string>& value) {
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

  private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Points the app settings at a scratch content folder; the real file is read again afterwards.
class ConfigAppSettings : public testing::Test {
  protected:
    void SetUp() override { platform::app_settings::reload(); }
    // reload() only forgets what was read; the file is opened at the next access. So it can be
    // called here, while the scratch folder still exists, and the next reader after the fixture is
    // gone finds the real file.
    void TearDown() override { platform::app_settings::reload(); }
    void writeSettings(const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before reload() makes the next access read it.
        std::ofstream(content.dir() / "settings.json") << text;
        platform::app_settings::reload();
    }
    // Being a member, it is built before SetUp and destroyed after TearDown, so the scratch folder
    // is in place for the whole test.
    testing_support::ScratchContent content;
};

TEST_F(ConfigAppSettings, EnvironmentNames) {
    // The prefix is followed by the key in capitals, with an underscore where a new word starts. A
    // run of capitals stays one word, so URLPath gives URL_PATH; a digit stays with the word
    // before it, as in BANNER2_ID; and characters such as '-' and '.' turn into underscores.
    const std::pair<const char*, const char*> cases[] = {
        {"attributionKey", "BRAVADA_ATTRIBUTION_KEY"},
        {"appID", "BRAVADA_APP_ID"},
        {"privacyPolicyURL", "BRAVADA_PRIVACY_POLICY_URL"},
        {"URLPath", "BRAVADA_URL_PATH"},
        {"banner2Id", "BRAVADA_BANNER2_ID"},
        {"ad-key.x", "BRAVADA_AD_KEY_X"},
    };
    for (auto [key, env] : cases) EXPECT_EQ(platform::AppSettings::environmentName(key), env) << key;
}

TEST_F(ConfigAppSettings, EnvironmentOverridesTheFile) {
    // Starts unset, so that a variable in the shell that runs the tests cannot hide the value from
    // the file.
    EnvVar env("BRAVADA_SAMPLE_TOKEN", std::nullopt);
    writeSettings(R"({"sampleToken": "fromFile"})");
    EXPECT_EQ(platform::AppSettings::get("sampleToken"), "fromFile");

    env.set("fromEnvironment");
    platform::app_settings::reload();
    EXPECT_EQ(platform::AppSettings::get("sampleToken"), "fromEnvironment");

    // A declared but empty variable does not blank the setting.
    env.set("");
    platform::app_settings::reload();
    EXPECT_EQ(platform::AppSettings::get("sampleToken"), "fromFile");

    // The environment alone is enough, even for a key the file lacks.
    EnvVar other("BRAVADA_ONLY_IN_ENV", "present");
    EXPECT_EQ(platform::AppSettings::get("onlyInEnv"), "present");
}

TEST_F(ConfigAppSettings, MissingSettingIsEmptyWithOneWarningNamingTheKey) {
    EnvVar env("BRAVADA_NOT_CONFIGURED", std::nullopt);
    writeSettings(R"({"other": "x", "emptyOne": ""})");
    testing_support::LogCapture log;
    EXPECT_FALSE(platform::AppSettings::has("notConfigured"));
    EXPECT_EQ(platform::AppSettings::get("notConfigured"), "");
    // Asked twice on purpose: together with the has() above, the key must still lead to a single
    // warning.
    EXPECT_EQ(platform::AppSettings::get("notConfigured"), "");
    EXPECT_EQ(platform::AppSettings::get("emptyOne"), "");
    int aboutMissing = 0, aboutEmpty = 0;
    for (auto& [level, line] : log.lines) {
        if (line.find("notConfigured") != std::string::npos) {
            ++aboutMissing;
            EXPECT_EQ(level, platform::LogLevel::Warning);
            // The warning has to name the variable as well as the key, so that the reader learns
            // both places where the value can be given.
            EXPECT_NE(line.find("BRAVADA_NOT_CONFIGURED"), std::string::npos) << line;
        }
        if (line.find("emptyOne") != std::string::npos) ++aboutEmpty;
    }
    EXPECT_EQ(aboutMissing, 1);
    // A key that is present with an empty value is treated like a missing one and is also reported
    // once.
    EXPECT_EQ(aboutEmpty, 1);
}

// Whatever is wrong with the file, no warning quotes a value from it.
TEST_F(ConfigAppSettings, BadFilesWarnWithoutQuotingValues) {
    // A marker unlikely to turn up by chance, so finding it in the log means that a value was
    // quoted.
    const std::string secret = "Zq9SecretMarker77";
    struct Case {
        const char* what;
        std::string text;
        const char* goodKey;  // a key that still reads, or null
    };
    // The raw strings are cut open to splice the marker in. The rows break the file in different
    // places: a missing comma, an array at the top level, values of the wrong type, and text after
    // the closing brace. In the third row only the two wrong values are lost, and "fine" still
    // reads.
    const Case cases[] = {
        {"broken JSON", R"({"attributionKey": ")" + secret + R"(" "appID": 1})", nullptr},
        {"not an object", R"([")" + secret + R"("])", nullptr},
        {"non-string value",
         R"({"attributionKey": )" + std::string("987654321") + R"(, "appID": {"k": ")" + secret +
             R"("}, "fine": "ok"})",
         "fine"},
        {"trailing garbage", R"({"fine": "ok"} )" + secret, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both variables are unset because the environment would otherwise supply the values that
        // have to come back empty.
        EnvVar a("BRAVADA_ATTRIBUTION_KEY", std::nullopt), b("BRAVADA_APP_ID", std::nullopt);
        writeSettings(c.text);
        testing_support::LogCapture log;
        EXPECT_EQ(platform::AppSettings::get("attributionKey"), "");
        EXPECT_EQ(platform::AppSettings::get("appID"), "");
        if (c.goodKey) {
            EXPECT_EQ(platform::AppSettings::get(c.goodKey), "ok");
        }
        // The two checks below would also pass on an empty log, so there must be at least one line
        // to search.
        EXPECT_FALSE(log.lines.empty());
        EXPECT_FALSE(log.contains(secret));
        EXPECT_FALSE(log.contains("987654321"));
    }
}

// A damaged file warns with the file and where it is damaged, and the environment alone stands.
TEST_F(ConfigAppSettings, DamagedFilesWarnWithThePositionAndFallBack) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"fine": "ok", "x": 1e400})", "number out of range at line 1, column 21"},
        {"{\"fine\": \"ok\",\n \"x\": [-1e999]}", "number out of range at line 2, column 8"},
        {"{\"fine\": \"ok\",\n\n \"x\" 1}", "malformed at line 3, column 6"},
    };
    for (auto [text, expected] : cases) {
        SCOPED_TRACE(text);
        writeSettings(text);
        testing_support::LogCapture log;
        // "fine" stands before the damage and is intact, yet it does not count: a file that fails
        // to parse is dropped as a whole.
        EXPECT_EQ(platform::AppSettings::get("fine"), "");
        EXPECT_TRUE(log.contains((content.dir() / "settings.json").string() + " is not valid JSON (" +
                                 expected + ")"))
            << (log.lines.empty() ? "" : log.lines[0].second);
    }
}

// What would pass unnoticed (a group given as one value, a key written twice) is an error naming
// the key; the faulty part does not count, and no value is quoted.
TEST_F(ConfigAppSettings, AGroupGivenAsAValueAndKeysWrittenTwiceAreErrors) {
    const struct {
        const char* text;
        const char* says;
        const char* stillReads;  // a key whose file value still counts, or null
    } cases[] = {
        {R"({"adverts": "Zq9Secret", "fine": "ok"})", " must be a group of settings (\"adverts\": {...})",
         "fine"},
        {R"({"fine": "ok", "appID": "1", "appID": "Zq9Secret"})",
         " is not valid JSON (the key appears twice in this object at /appID)", nullptr},
        {R"({"fine": "ok", "adverts": {"fillRate": 0.5, "fillRate": 0.25}})",
         " is not valid JSON (the key appears twice in this object at /adverts/fillRate)", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A dot in a key leads into a group, and its variable name has an underscore there:
        // adverts.fillRate is BRAVADA_ADVERTS_FILL_RATE. Both are unset so that has() answers for
        // the file alone.
        EnvVar fill("BRAVADA_ADVERTS_FILL_RATE", std::nullopt), app("BRAVADA_APP_ID", std::nullopt);
        writeSettings(c.text);
        testing_support::LogCapture log;
        EXPECT_FALSE(platform::AppSettings::has("adverts"));
        EXPECT_FALSE(platform::AppSettings::has("adverts.fillRate"));
        EXPECT_FALSE(platform::AppSettings::has("appID"));
        // A group given as one value costs only that entry, so "fine" survives in the first row. A
        // repeated key makes the whole file invalid, so there "fine" is gone as well.
        EXPECT_EQ(platform::AppSettings::has("fine"), c.stillReads != nullptr);
        bool said = false;
        for (auto& [level, line] : log.lines)
            if (line.find(c.says) != std::string::npos &&
                line.find((content.dir() / "settings.json").string()) != std::string::npos) {
                said = true;
                // These are logged as errors, a level above the warning for a key that is merely
                // missing.
                EXPECT_EQ(level, platform::LogLevel::Error) << line;
            }
        EXPECT_TRUE(said) << (log.lines.empty() ? "nothing logged" : log.lines[0].second);
        EXPECT_FALSE(log.contains("Zq9Secret"));
    }
}

TEST_F(ConfigAppSettings, MissingFileLeavesTheEnvironment) {
    EnvVar env("BRAVADA_APP_ID", "2000000002");
    // Nothing is written to the scratch folder in this test, so the next access finds no
    // settings.json there.
    platform::app_settings::reload();
    testing_support::LogCapture log;
    EXPECT_EQ(platform::AppSettings::get("appID"), "2000000002");
    EXPECT_TRUE(log.contains("settings.json not found"));
    EXPECT_FALSE(log.contains("2000000002"));
}

// The shipped file holds placeholders of the right shape, never real keys.
TEST(ConfigShippedSettings, PlaceholdersHaveTheRightShape) {
    // Opened directly and not through AppSettings, so that variables set on the machine cannot
    // stand in for what the file holds.
    std::ifstream in(std::string(BRAVADA_CONTENT_DIR) + "/settings.json");
    ASSERT_TRUE(in) << "content/settings.json is missing";
    // Throws on malformed JSON, which GoogleTest reports as a failure of this test.
    nlohmann::json j = nlohmann::json::parse(in);
    ASSERT_TRUE(j.is_object());
    for (auto it = j.begin(); it != j.end(); ++it)
        EXPECT_TRUE(it.value().is_string() || (it.key() == "adverts" && it.value().is_object())) << it.key();
    // regex_match has to cover the whole string, so {86} is an exact length. A key that is absent
    // falls back to the empty default and fails the match.
    EXPECT_TRUE(std::regex_match(j.value("adSdkKey", ""), std::regex("[A-Za-z0-9_-]{86}")));
    for (const char* unit : {"interstitialAdUnitId", "rewardedAdUnitId", "bannerAdUnitId"})
        EXPECT_TRUE(std::regex_match(j.value(unit, ""), std::regex("[0-9a-f]{16}"))) << unit;
    EXPECT_TRUE(std::regex_match(j.value("attributionKey", ""), std::regex("[A-Za-z0-9]{22}")));
    EXPECT_TRUE(std::regex_match(j.value("appID", ""), std::regex("[0-9]{10}")));
    EXPECT_TRUE(
        std::regex_match(j.value("privacyPolicyURL", ""), std::regex("https://[a-z0-9.-]+\\.example/\\S*")));
}

// Config reads the account values from the settings, and neither it nor the settings log them.
TEST(ConfigShippedSettings, AccountValuesAreReadButNeverLogged) {
    // Makes the reading of the file happen below, while the log is being captured, and not in some
    // earlier test.
    platform::app_settings::reload();
    testing_support::LogCapture log;
    const std::string key = Config::Settings::attributionKey();
    const std::string appId = Config::Settings::appID();
    const std::string url = Config::MarketingSettings::privacyPolicyURL();
    EXPECT_EQ(key, platform::AppSettings::get("attributionKey"));
    EXPECT_EQ(appId, platform::AppSettings::get("appID"));
    EXPECT_EQ(url, platform::AppSettings::get("privacyPolicyURL"));
    platform::AppSettings::get("someUnsetKeyForTheLog");  // make sure something is logged
    // The search at the end proves something only if there are values to look for and lines to
    // look in, so both are required first.
    ASSERT_FALSE(key.empty());
    ASSERT_FALSE(appId.empty());
    ASSERT_FALSE(url.empty());
    ASSERT_FALSE(log.lines.empty());
    for (const std::string& v : {key, appId, url}) EXPECT_FALSE(log.contains(v));
    platform::app_settings::reload();
}

// ---- Settings --------------------------------------------------------------------------------------

// Each test starts from a fresh process's values and puts the previous ones back.
class SettingsObject : public testing::Test {
  protected:
    void SetUp() override {
        // Filled by position, so the order must follow the fields of Saved. sens and mul are both
        // floats, and exchanging them would compile without complaint.
        saved_ = {Settings::skinID, Settings::sens, Settings::mul, Settings::once};
        Settings::skinID = 4;
        Settings::sens = 1.0f;
        Settings::mul = 0.f;
        Settings::once = false;
    }
    void TearDown() override {
        Settings::skinID = saved_.skinID;
        Settings::sens = saved_.sens;
        Settings::mul = saved_.mul;
        Settings::once = saved_.once;
    }

  private:
    struct Saved {
        std::int32_t skinID;
        float sens, mul;
        bool once;
    } saved_{};
};

TEST_F(SettingsObject, FitsTheScreenOnceAndTheLevelEveryTime) {
    // Level 12 gives skin 12 % 9 = 3, width 1080 gives mul 720 / 1080 = 0.6667, and sens goes from
    // 1 to 1 / 40 = 0.025.
    Settings first(12, 1080);
    EXPECT_EQ(Settings::skinID, 3);
    EXPECT_NEAR(Settings::mul, 0.6667f, 1e-4f);
    EXPECT_FLOAT_EQ(Settings::sens, 0.025f);
    EXPECT_TRUE(Settings::once);

    for (int level = 0; level < 20; ++level) {
        Settings again(level, 720);
        EXPECT_EQ(Settings::skinID, level % 9);
    }
    EXPECT_NEAR(Settings::mul, 0.6667f, 1e-4f);  // not refitted to the later 720-pixel width
    EXPECT_FLOAT_EQ(Settings::sens, 0.025f);     // divided once only
}

TEST_F(SettingsObject, TouchScaleAndSkinTables) {
    const std::pair<int, float> widths[] = {{720, 1.f}, {1080, 720.f / 1080.f}, {1440, 0.5f}, {480, 1.5f}};
    for (auto [width, mul] : widths) {
        // Both are reset for each width: with once still true the fit would be skipped, and mul
        // would keep the value of the first width.
        Settings::once = false;
        Settings::sens = 1.f;
        Settings s(0, width);
        EXPECT_FLOAT_EQ(Settings::mul, mul) << width;
    }
    // Negative levels must land in 0 to 8 as well. In C++ -1 % 9 is -1, and adding 9 gives 8.
    // INT_MIN % 9 is -2, which gives 7; negating the level first would overflow.
    const std::pair<std::int32_t, std::int32_t> levels[] = {{0, 0},  {8, 8},  {9, 0},
                                                            {12, 3}, {-1, 8}, {INT_MIN, 7}};
    for (auto [level, skin] : levels) {
        Settings s(level, 720);
        EXPECT_EQ(Settings::skinID, skin) << level;
    }
}

TEST_F(SettingsObject, UnknownScreenWidthKeepsTheReferenceScale) {
    testing_support::LogCapture log;
    Settings s(3, 0);
    // 720 divided by a width of 0 would be infinite and would spoil every touch movement scaled by
    // it, so the scale falls back to 1.
    EXPECT_EQ(Settings::mul, 1.f);
    EXPECT_TRUE(std::isfinite(Settings::mul));
    EXPECT_FLOAT_EQ(Settings::sens, 0.025f);
    // The fit counts as done even without a known width, so a later object with a real width does
    // not repeat it or divide sens again.
    EXPECT_TRUE(Settings::once);
    EXPECT_TRUE(log.contains("screen width 0"));
}

// None of these fields is among the four that the fixture above restores, so the test relies on no
// earlier test in the process having changed them.
TEST(SettingsDefaults, SpotChecks) {
    EXPECT_EQ(Settings::runID, 1);
    EXPECT_EQ(Settings::moveSpeed, 9.0f);
    EXPECT_EQ(Settings::attackSpeed, 9.0f);
    EXPECT_TRUE(Settings::shop);
    EXPECT_FALSE(Settings::tut);
}

}  // namespace

// The skin choice read from a save, in the real game scene: a choice the player does not own (a
// damaged or edited save) falls back to an owned skin, said once in the log, without a burst of
// warnings about the shop's buttons; a preview left on goes back to the skin it previewed from.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/world.h"
#include "frame/fakes.h"
#include "frame/initialize.h"
#include "meta/shop_script.h"
#include "test_support.h"

using SV = ShopScript::ShopValues;

TEST(SkinChoice, AChoiceNotOwnedFallsBackToAnOwnedSkinLoggedOnceWithoutWarnings) {
    struct Case {
        const char* name;
        const char* saved;  // the choice in the save
        const char* back;   // the owned skin a preview left on would go back to
        const char* worn;   // what the player wears after the scene starts
        const char* said;   // the line that tells of the repair, if one is due
    };
    const Case cases[] = {
        {"an owned skin stays", "Red", nullptr, "Red", nullptr},
        {"a skin not owned", "Pirate", nullptr, "Blue", "\"Pirate\" is not owned"},
        {"a skin the catalogue does not have", "Nope", nullptr, "Blue", "ShopValues.select not found"},
        {"a preview left on goes back to the owned skin", "Pirate", "Red", "Red", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::Services services;
        testing_support::LogCapture log;
        SV::skins["Blue"] = true;
        SV::skins["Red"] = true;
        SV::skins["Pirate"] = false;
        SV::select["Skin"] = std::string(c.saved);
        SV::preSelect["Skin"] = c.back ? std::optional<std::string>(c.back) : std::nullopt;
        {
            auto world = std::make_unique<platform::World>();
            StandardAssets::Initialize::scriptExists = true;
            ASSERT_TRUE(world->loadSceneNow(1));
            for (int i = 0; i < 30; ++i) world->frame(1.f / 60.f);
            ASSERT_TRUE(ShopScript::scr);
            EXPECT_EQ(SV::select.get("Skin").value_or("<none>"), c.worn);
            EXPECT_TRUE(ShopScript::HaveSkin(SV::select.get("Skin").value_or("")));
            // The next scene finds nothing left to repair.
            ASSERT_TRUE(world->loadSceneNow(1));
            for (int i = 0; i < 30; ++i) world->frame(1.f / 60.f);
            EXPECT_EQ(SV::select.get("Skin").value_or("<none>"), c.worn);
        }
        int said = 0, warnings = 0;
        for (const auto& [level, line] : log.lines) {
            said += c.said && line.find(c.said) != std::string::npos;
            warnings += line.find("wurde nicht gefunden") != std::string::npos ||
                        line.find("ShopValues.select pre sel") != std::string::npos;
        }
        EXPECT_EQ(said, c.said ? 1 : 0);
        EXPECT_EQ(warnings, 0);
    }
}

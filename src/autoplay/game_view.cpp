/*
 * Copies which screen is up, the lead stickman's x and the level and coin counts into one value,
 * without changing the scene.
 */
#include "autoplay/game_view.h"

#include "frame/static_objects.h"
#include "run/player_script.h"
#include "run/stickman_script.h"
#include "state/values.h"

namespace bravada::autoplay {

GameView observeGame() {
    GameView v;
    // Without a checker both flags keep their initial values.
    if (StandardAssets::CanvasChecker* screens = StandardAssets::CanvasChecker::scr.get()) {
        v.menu = screens->menu && screens->menu->activeInHierarchy();
        v.running = screens->game && screens->game->activeInHierarchy();
    }
    // Test leader before using leaderX, which is set only when a lead stickman exists.
    if (StickmanScript* lead = PlayerScript::playerStickman.get()) {
        v.leader = true;
        v.leaderX = lead->transform()->position().x;
    }
    v.level = StandardAssets::Values::currentLevel;
    v.coins = StandardAssets::Values::coins;
    return v;
}

}  // namespace bravada::autoplay

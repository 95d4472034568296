#pragma once
// What a front end's test hook may report of the game: which screen shows, where the crowd's
// leader is, the level and the coins. It reads the scene and never writes it.
namespace bravada::autoplay {

struct GameView {
    bool menu = false;     // the menu screen is shown
    bool running = false;  // the in-game screen is shown (a level under way)
    bool leader = false;   // a crowd leader exists; leaderX is its world x then
    float leaderX = 0.f;
    int level = 0;  // normal levels won so far
    int coins = 0;
};

GameView observeGame();

}  // namespace bravada::autoplay

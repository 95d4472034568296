#pragma once
// What the other subsystems may ask of the flow: the start and end of a level, scene changes,
// the screen switch, the end panels and the loader's hold. The only frame header they include;
// it needs nothing but the platform, and frame's sources answer it (sa.cpp the start and end,
// load_script.cpp scene changes and the hold, static_objects.cpp the screens, game_script.cpp
// the end panels).
#include <functional>

namespace StandardAssets {

enum class CanvasType {
    None = 0,
    Game = 1,
    Menu = 2,
    Settings = 3,
    Level = 4,
    Coins = 5,
    Shop = 6,
    Map = 7,
    Rate = 8,
    Debug = 9,
    Gift = 10
};

namespace SA {

// Scene changes through an opaque fade; -1 is the active scene. With an action, the action
// replaces everything queued on the fade and runs instead of a scene load.
void LoadScene(int scene, std::function<void()> action = nullptr);
// A tap on the track starts the level: the analytics start event (which saves), the game screen,
// the end section set up, and isGame.
void StartGame();
// The level is over (won or lost); the end panels come up after `delay` real seconds.
void End(bool levelWin, float delay);

// The screen switch: shows that screen and hides the others (StaticObjects' Open...).
void OpenScreen(CanvasType type);
// Whether that screen is up; true in a scene without the screen switch or without that screen.
bool ScreenShown(CanvasType type);

// An end panel's way out with its coin multiplier (GameScript::Option); nothing without the panels.
void EndOption(float t);
// The win panel's way out for every offer on it: through the chest room's door when the room is
// due (ChestDoor::Continue), else EndOption.
void LeaveWinPanel(float t);
// The coins picked up in the level, times `factor`, on the counter and in the win panel's reward.
void MultiplyCollectedCoins(int factor);
// The new-skin panel takes the place of the win panel.
void ShowSkinPanel();
// The current design's new-skin panel is up.
bool SkinPanelOpen();
// End-panel operations in progress; popups wait for none.
int EndPanelOperations();

// The loader holds the game scene while any start-up operation is held (LoadScript::maxOperation).
void HoldLoader();
void ReleaseLoader();

}  // namespace SA
}  // namespace StandardAssets

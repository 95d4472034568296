#pragma once
// The template's static services that every subsystem may call: the running-level flag, save and
// load, haptic pulses, sound effects, level texts, colours and social events. They read and write
// the game's state only; the flow's own entry points (level start and end, scene changes) are in
// frame/flow.h and the level bar's in ui_kit/level_bar.h.
#include <string>
#include <string_view>

#include "platform/haptics.h"
#include "platform/math.h"

namespace StandardAssets::SA {

enum class EventType { LevelFinish = 0, FirstTimeStart = 1 };

namespace Hide {
inline bool isGame = false;  // a level is running
// The haptic gate: a pulse may be played now. PlayHaptic closes it; Initialize reopens it.
inline bool hapticReady = true;

// Writes the snapshot of the live state to the save file, replacing it whole.
void Save();
// Reads the save file into the live state, if there is one.
void Load();
void CheckFirstStart();
bool CheckPrivacyPolicy();
void OpenPrivacyPolicy();
// Entry points the template offers; they do nothing in this game.
inline void ShowPrivacyPolicy() {}
inline void ShowStoreReview() {}
inline void LocalNotification() {}
inline void OnDis() {}
// The save file's full path.
std::string SavePath();
}  // namespace Hide

void AddLevel();
inline bool IsGame() {
    return Hide::isGame;
}
inline bool IsGame(bool ready) {
    Hide::isGame = ready;
    return Hide::isGame;
}

void PlayHaptic(platform::HapticTypes type);
int GetLevel();
std::string GetLevelText();
platform::Color GetColor(platform::Color color, float alpha);
// Hue in degrees, saturation, value and alpha in percent.
platform::Color GetColor(float h, float s, float v, float alpha);
float CameraScale();
inline bool isPlayMode() {
    return true;
}

void SendEvents(EventType eventType, int level);

// The game's sound effects, named by their files in the content's Sounds folder.
struct Sounds {
    static constexpr std::string_view button = "button";       // an interface button is pressed
    static constexpr std::string_view recruit = "recruit";     // a waiting figure joins the crowd
    static constexpr std::string_view gateGood = "gate_good";  // a gate that adds or multiplies
    static constexpr std::string_view gateBad = "gate_bad";    // a gate that subtracts or divides
    static constexpr std::string_view coin = "coin";           // a coin on the track is picked up
    static constexpr std::string_view wall = "wall";           // a block wall bursts
    static constexpr std::string_view punch = "punch";         // the giant lands a punch
    static constexpr std::string_view flight = "flight";       // the final blow launches the boy
    static constexpr std::string_view win = "win";             // the win panel comes up
    static constexpr std::string_view lose = "lose";           // the lose panel comes up
};
// Plays an effect unless the player has turned sound off (Values::soundOn).
void PlaySound(std::string_view effect);

}  // namespace StandardAssets::SA

#pragma once
// The template's static services: scene loading, level start and end, haptics, level texts,
// colours, social events, save and load.
#include <functional>
#include <string>
#include <string_view>

#include "platform/haptics.h"
#include "platform/math.h"

namespace StandardAssets {

class SA {
  public:
    enum class EventType { LevelFinish = 0, FirstTimeStart = 1 };

    class Hide {
      public:
        static inline bool isGame = false;  // a level is running

        // Writes the snapshot of the live state to the save file, replacing it whole.
        static void Save();
        // Reads the save file into the live state, if there is one.
        static void Load();
        static void CheckFirstStart();
        static bool CheckPrivacyPolicy();
        static void OpenPrivacyPolicy();
        // Entry points the template offers; they do nothing in this game.
        static void ShowPrivacyPolicy() {}
        static void ShowStoreReview() {}
        static void LocalNotification() {}
        static void OnDis() {}
        // The save file's full path.
        static std::string SavePath();
    };

    // Scene changes through an opaque fade; -1 is the active scene. With an action, the action
    // replaces everything queued on the fade and runs instead of a scene load.
    static void LoadScene(int scene, std::function<void()> action = nullptr);

    static void StartGame();
    static void End(bool levelWin, float delay);
    static void AddLevel();
    static bool IsGame() { return Hide::isGame; }
    static bool IsGame(bool ready) {
        Hide::isGame = ready;
        return Hide::isGame;
    }

    static void PlayHaptic(platform::HapticTypes type);
    static int GetLevel();
    static std::string GetLevelText();
    static platform::Color GetColor(platform::Color color, float alpha);
    // Hue in degrees, saturation, value and alpha in percent.
    static platform::Color GetColor(float h, float s, float v, float alpha);
    static float CameraScale();
    // The level bar's stage row: `stagesCount` more points, and lighting the next one.
    static void Stages(int stagesCount);
    static void ActivateNextStage();
    // Progress through the level (0..1) for the level fill bar, which this also shows.
    static void SetFill(float fill);
    static bool isPlayMode() { return true; }

    static void SendEvents(EventType eventType, int level);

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
    static void PlaySound(std::string_view effect);
};

}  // namespace StandardAssets

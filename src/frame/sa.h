#pragma once
// The template's static services: scene loading, level start and end, haptics, level texts,
// colours, social events, save and load.
#include <functional>
#include <string>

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
    static void SetFill(float fill);
    static bool isPlayMode() { return true; }

    static void SendEvents(EventType eventType, int level);
};

}  // namespace StandardAssets

#pragma once
// The chest room: a row of chests opened with keys, each holding coins or a star; stars unlock
// target skins. Keys come from a rewarded advert. When the room is done the level ends as usual.
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/canvas.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/scene_graph.h"

class ShowScript;
class ChestFill;

class ChestScript : public platform::Behaviour {
  public:
    // One chest's prize.
    class ChestValue {
      public:
        bool star = false;  // otherwise coins
        int count = 0;
        ChestValue() = default;
        ChestValue(bool s, int c) : star(s), count(c) {}
    };
    // One star target.
    class UnlockObjects {
      public:
        std::string skinName;
        int needStar = 3;
        static std::vector<platform::FieldInfo<UnlockObjects>> bravadaFields();
    };

    static inline platform::Ref<ChestScript> scr;
    // Visits finished or left since the program started; picks the next visit's table.
    static inline int chestRoomEnter = 0;
    static constexpr int kChests = 6;

    std::vector<UnlockObjects> unlockObjects;  // in priority order
    // The target now; null when every target skin is owned (then stars still count, toward nothing).
    const UnlockObjects* currentObject = nullptr;
    platform::Ref<ShowScript> show;
    platform::Ref<ChestFill> fill;
    platform::Ref<platform::GameObject> objUnlockSkin;
    platform::Ref<ShowScript> showUnlocked;  // the unlock display's portrait of the skin won
    platform::Ref<platform::Camera> cam;
    std::vector<ChestValue> values;  // this visit's prizes, from the front in opening order
    platform::Ref<platform::GameObject> objButtonExit;
    std::vector<platform::Ref<platform::GameObject>> objKey;
    platform::Ref<platform::GameObject> haveObj, haveNotObj;
    platform::Ref<platform::GameObject> room;  // the chests' world, shown with the room

    // The room's door: Init and CheckNextObject, then the room screen.
    void Init();
    void CheckNextObject();
    void Open();

    void Awake() override;
    void Start() override;  // the visit begins: its prizes are drawn
    void OnDestroy() override;

    void Click2Key();
    void Keys2Added();  // the advert's reward
    void CloseUnlocked();
    void Exit();

    // The prizes of a visit (coin counts drawn in [100, 199]).
    static std::vector<ChestValue> Draw(int enter);
    // After a chest: the key icons, the offer and the exit as the keys and chests left say.
    void RefreshKeys();
    bool ChestsLeft() const { return !values.empty(); }

    // The visit is over: counted once, and the level's way out continues after t seconds.
    void FinishVisit(float t);

  private:
    bool finished_ = false;
};

class ChestObject : public platform::Behaviour {
  public:
    platform::Ref<platform::ParticleSystem> psOpen;
    platform::Ref<platform::Animator> anim;
    platform::Ref<platform::Collider> col;
    platform::Ref<platform::GameObject> starObj;

    void Start() override;
    void Update() override;  // a tap released over the chest where it began
    void Open();
    bool opened() const { return opened_; }
    // Whether the ray through a screen point meets this chest.
    bool UnderPointer(platform::Vector2 screen) const;

  private:
    bool pressed_ = false;
    bool opened_ = false;
};

// The star bar: the target's locked icon filled toward its unlocked one.
class ChestFill : public platform::Behaviour {
  public:
    platform::Ref<platform::Text> txtStar;
    platform::Ref<platform::Image> outImage, fill;
    float f = 0.f;

    void StartInit();
    void SetFill(float x);
    void Update() override;
};

// Idle variety: each chest hops on its own phase.
class AnimatorRandomChest : public platform::Behaviour {
  public:
    float start = 0.f;
    platform::Ref<platform::ParticleSystem> psPlop;

    void OnEnable() override;
    void Plop();
};

// The win panel's continue: every few won levels it opens the chest room instead of leaving.
class ChestDoor : public platform::Behaviour {
  public:
    static inline platform::Ref<ChestDoor> scr;
    platform::Ref<ChestScript> chest;
    int every = 4;  // the room opens after every `every`-th won level

    void Awake() override { scr = this; }
    void OnDestroy() override {
        if (scr.get() == this) scr = nullptr;
    }
    // Every way out of the win panel comes here (SA::LeaveWinPanel): the room when it is due, else
    // the panel's own continue.
    void Continue(float t);
    bool Due() const;

  private:
    bool opened_ = false;
};

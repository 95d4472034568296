#pragma once
// The built-in player. It plays as a person would, through the input source the window feeds:
// a tap to start, a finger held down and dragged to steer (to the better gate of each pair for the
// crowd it has, around obstacles, into recruit groups), taps through the fight, and a press of
// whatever panel button waits, after a short pause. It accepts the consent panel, rates the game
// when asked (stars drawn from its seed, then confirm or close), sits through adverts (now and then
// clicking one or closing a rewarded one early), now and then takes a rewarded offer on the menu,
// picks up the coins it can reach without a loss, visits the shop (buys a skin for coins, a random skin or
// 300 coins or an advert skin's advert), takes the triple-coins claim or the level skin for an advert at the
// end of a level, and in the chest room opens the chests its keys allow and leaves. It reads the scene to
// decide and never writes it; every choice comes from its seed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "autoplay/track_hazards.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/scene_graph.h"

class CoinScript;
class MultiScript;
class StickmanScript;
namespace StandardAssets {
class GameScript;
}

namespace bravada::autoplay {

// One finished level, as the headless player reports it.
struct LevelReport {
    int number = 0;  // levels played, from 1
    bool won = false;
    int crowd = 0;  // members at the end trigger; 0 for a level lost on the track
    int coins = 0;  // picked up
    float multi = 0.f;
    int reward = 0;        // 0 for a lost level
    int seconds = 0;       // play time as the analytics level timer counts it
    bool claimed = false;  // a triple-coins claim paid: reward is the tripled sum that was banked
    std::string line() const;
};

class Autoplayer {
  public:
    explicit Autoplayer(std::uint64_t seed = 1) : rng_(seed) {}
    // Feeds this frame's input; call before each frame.
    void beforeFrame(float unscaledDt);
    // Watches what the frame did; call after each frame. Returns a report when a level has finished
    // (its panel's button pressed and the next scene started).
    std::optional<LevelReport> afterFrame(float unscaledDt);
    int levelsFinished() const { return finished_; }
    // Seconds of play in the level under way (for a runaway guard).
    float levelSeconds() const { return levelClock_; }

  private:
    enum class Phase { Menu, Run, Fight, Panel, Shop };
    void menu(float dt);
    void run(float dt);
    void fight();
    void panel(float dt);
    void shop(float dt);
    bool shopAction();  // one of the shop's offers; false when the drawn one is not on offer
    platform::GameObject* panelButton(platform::GameObject* open);
    void gather();
    bool advert(float dt);     // an advert is on screen: watch it; true while one is
    void notePaid();           // the advert on screen (or just gone) paid its reward
    bool consent(float dt);    // the consent panel holds the loader: accept it
    bool rateUs(float dt);     // the rate-us prompt is up: rate or close
    bool chestRoom(float dt);  // the chest room is open: open the chests the keys allow, then leave
    bool offer();              // on the menu: now and then take a rewarded offer
    double draw();             // [0, 1) from the seed
    bool tapButton(platform::GameObject* button);
    // The lane to steer to, and what going there with the finger down would cost in members.
    float chooseLane(Outcome& hits) const;
    // Whether the finger should be up now, to wait for a moving hazard to open the way.
    bool holdBack(float lane, const Outcome& go, float dt);
    void press(platform::Vector2 p);
    void release();

    Phase phase_ = Phase::Menu;
    bool down_ = false;
    platform::Vector2 finger_{0.f};
    bool tapping_ = false;  // a tap's press went out; its release is due
    float wait_ = 0.f;      // real seconds in the current pause
    bool pressedPanel_ = false;
    platform::Ref<StandardAssets::GameScript> scene_;  // the game scene the level is played in

    // Cached per level: what the track holds.
    std::vector<platform::Ref<MultiScript>> gates_;
    std::vector<platform::Ref<StickmanScript>> recruits_;
    mutable std::vector<float> recruitX_;  // those in reach at this glance; capacity kept
    std::vector<platform::Ref<CoinScript>> coins_;
    mutable std::vector<float> coinX_;  // coins in reach at this glance; capacity kept
    TrackHazards hazards_;
    bool gathered_ = false;
    // Holding back in front of a moving hazard: for how long, and the least a start would have cost.
    bool waiting_ = false;
    float waitClock_ = 0.f;
    float leastSeen_ = 0.f;
    float committed_ = 0.f;  // seconds left of a start that does not stop again
    // The lane is weighed every other frame, as a person glances ahead; between glances the finger
    // keeps to the last decision. It halves the player's share of a headless frame.
    int glance_ = 0;
    float lane_ = 0.f;
    bool heldBack_ = false;
    float glanceDt_ = 0.f;

    LevelReport report_;
    int finished_ = 0;
    float levelClock_ = 0.f;
    float analyticsT_ = 0.f;
    bool sawEnd_ = false;

    std::uint64_t rng_;
    // The advert on screen: what the player decided when it came up.
    bool inAdvert_ = false;
    float advertClose_ = -1.f;     // close a rewarded advert this many seconds in (early, no reward)
    float advertClick_ = -1.f;     // click its body this many seconds in
    float uiWait_ = 0.f;           // pause on the consent and rate-us panels
    int stars_ = 0;                // the rating chosen for the prompt on screen
    bool offerDecided_ = false;    // this menu's offer decision is taken
    int shopActions_ = 0;          // offers taken in this shop visit
    bool paidSeen_ = false;        // the advert on screen has paid and its payment was noted
    bool closedEarly_ = false;     // the player closed it before it paid
    bool advertRewarded_ = false;  // it is a rewarded advert
    std::string advertPlacement_;  // what it pays for
    int panelChoice_ = -1;         // this level's panel offer: 1 take it, 2 taken, 0 refuse it
    bool claimTried_ = false;      // the triple claim was asked for: the level may end through it
};

}  // namespace bravada::autoplay

#pragma once
// The rate-us prompt: at most once a day after a won level it asks for a star rating and sends
// the best ratings to the store page.
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/math.h"
#include "platform/scene_graph.h"
#include "state/meta_values.h"
#include "ui_kit/button.h"

class StarScript;

class RateUsScript : public platform::Behaviour {
  public:
    static inline StandardAssets::DateTime& dateTime = RateUsValues::dateTime;  // last shown
    static inline bool& rated = RateUsValues::rated;
    static inline bool winOnce = false;  // a level has been won in this program run
    static inline platform::Ref<RateUsScript> scr;

    std::vector<platform::Ref<StarScript>> starScripts;  // the stars register themselves
    // The confirm button: grey and untappable until a star is chosen.
    platform::Ref<StandardAssets::ButtonScript> rateButton;
    int showAt = 5;  // the least rating that opens the store page
    platform::Ref<platform::GameObject> panel;
    std::string reason;  // why the prompt shows: "new_player" or "after_24h"

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void ShowRateUs();
    void Refresh();
    void ClickRate();
    void Close();

  private:
    void paintButton(bool on);
};

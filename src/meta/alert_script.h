#pragma once
// The shop button's badge that says a random unlock is affordable on one of the first two pages.
#include "platform/scene_graph.h"

class AlertScript : public platform::Behaviour {
  public:
    static inline platform::Ref<AlertScript> scr;
    bool see = false;
    int p0 = 0, p1 = 0;
    platform::Ref<platform::GameObject> badge;  // what shows; the object itself when not set

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void CheckAlert();
    void See();

  private:
    bool decide() const;
    void setShown(bool on);
};

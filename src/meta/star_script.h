#pragma once
// The rate-us prompt's stars.
#include "platform/scene_graph.h"

class StarScript : public platform::Behaviour {
public:
    static inline int idNow = 0;  // stars chosen; 0 after closing without rating
};

#pragma once
// Points on a parabolic arc from start to end, `height` above the straight line at t = 0.5.
#include "platform/math.h"

class ParaScript {
  public:
    static platform::Vector3 Parabola(const platform::Vector3& start, const platform::Vector3& end,
                                      float height, float t);
    static platform::Vector2 Parabola(const platform::Vector2& start, const platform::Vector2& end,
                                      float height, float t);
};

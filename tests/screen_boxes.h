#pragma once
// Screen boxes in layout tests: whether two overlap, and a box as a failure message shows it.
#include <sstream>
#include <string>

#include "platform/canvas.h"

namespace testing_support {

inline bool overlap(const platform::Rect& a, const platform::Rect& b) {
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

inline std::string show(const platform::Rect& r) {
    std::ostringstream o;
    o << "(" << static_cast<int>(r.x) << ", " << static_cast<int>(r.y) << ", " << static_cast<int>(r.width)
      << " x " << static_cast<int>(r.height) << ")";
    return o.str();
}

}  // namespace testing_support

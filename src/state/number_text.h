#pragma once
// Numbers shown to the player, written the same on every device: a point as the decimal separator.
#include <string>

namespace StandardAssets::NumberText {

// One decimal ("f1"): 10.8 shows as "10.8", 3 as "3.0".
std::string F1(float v);
// The shortest general form of a single-precision value, as captions show it: 1 shows as "1", 1.5 as "1.5".
std::string General(float v);

}  // namespace StandardAssets::NumberText

#pragma once
// Reading animation controllers from their JSON description (the asset loader uses this).
//
//   {
//     "parameters": [ {"name": "run", "type": "int", "default": 0},      // float | int | bool | trigger
//                     {"name": "jump", "type": "trigger"} ],             // triggers have no default
//     "layers": [ {
//       "name": "Base", "default": "Idle",                              // default: the first state
//       "states": [
//         {"name": "Idle", "length": 2.0, "loop": true,                 // length in seconds, required
//          "speed": 1, "speedParameter": "speed",                       // optional; a float multiplier
//          "events": [ {"time": 0.5, "function": "Plop"},               // normalised time, operation name
//                      {"time": 0.9, "function": "Shake", "argument": 0.5} ],  // optional argument
//          "transitions": [
//            {"to": "Run", "when": [ {"parameter": "run", "test": "greater", "value": 0} ],
//             "exitTime": 0.9, "duration": 0.15, "offset": 0} ]}       // exit time, fade and offset optional
//       ],
//       "anyState": [ {"to": "Die", "when": [ {"parameter": "die"} ], "duration": 0.1, "toSelf": false} ]
//     } ]
//   }
//
// Tests: "greater", "less", "equals", "notEquals" (int and float, with a "value"; whole for ints),
// "true", "false" (bools), "set" (triggers; the default for a trigger). A transition needs a
// condition or an exit time; any-state transitions need a condition and take no exit time.
// Unknown keys are errors ("comment" is allowed anywhere).
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/animation.h"

namespace platform::animation {

// Throws content::ContentError naming `file` and the JSON location of the first problem.
std::shared_ptr<AnimatorController> parseController(const nlohmann::json& doc, const std::string& file);

}  // namespace platform::animation

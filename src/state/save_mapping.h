#pragma once
// The save record against the game's live state: each member of state/save_members.h's list and
// the home the game keeps it in.
#include "state/data.h"

namespace StandardAssets::save_mapping {

// The live state as a record, to be written.
Data Capture();
// A record read from the save file becomes the live state.
void Apply(Data&& record);
// The live state of a fresh game, the list's last column; the process starts with it.
void Reset();

}  // namespace StandardAssets::save_mapping

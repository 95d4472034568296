// Game code may include the platform headers and the game's own.
#include "platform/physics.h"
#include "platform/scene_graph.h"
#include "state/data.h"

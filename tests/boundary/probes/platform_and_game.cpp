// Game code may include the platform headers and the game's own.
#include "frame/data.h"
#include "platform/physics.h"
#include "platform/scene_graph.h"

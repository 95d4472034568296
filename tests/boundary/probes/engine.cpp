#include "engine/world.h"

// The state reaching up into the run: refused.
#include "run/crowd.h"

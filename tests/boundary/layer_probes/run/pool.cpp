#include "run/gate.h"

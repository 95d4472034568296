#pragma once
// Two components of one folder that include each other: refused.
#include "run/pool.h"

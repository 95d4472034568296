#pragma once
// An open header that needs the run: refused, since every folder may include it.
#include "run/crowd.h"

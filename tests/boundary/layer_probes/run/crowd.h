#pragma once
#include "state/values.h"

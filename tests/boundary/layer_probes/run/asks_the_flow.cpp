// The run asking the flow through its open header: let through.
#include "frame/flow.h"

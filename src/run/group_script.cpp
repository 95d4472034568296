#include "run/group_script.h"

#include "platform/resources.h"
#include "run/stickman_script.h"

BRAVADA_COMPONENT(GroupScript);

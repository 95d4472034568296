/*
 * Registers GroupScript with no content fields; code must fill group.
 */
#include "run/group_script.h"

#include "platform/resources.h"

BRAVADA_COMPONENT(GroupScript);

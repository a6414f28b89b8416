#pragma once

#include "LevelCheck.h"

// "roads LEVEL": the road network, each road's ends and the road ends that meet them, as text or
// one JSON document.
CommandSpec LevelRoadsCommand(LevelToolAccess access);

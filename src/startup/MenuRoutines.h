// The routines the main menu runs, one per choice 1 to 8.
#pragma once

#include "frame/MainMenu.h"

namespace inbreed {

extern const MenuRoutines TheMenuRoutines;

}  // namespace inbreed

// CalculateInbreeding: not built yet; the menu's reset step comes next.
#include "frame/Routines.h"

namespace inbreed {

void CalculateInbreeding(Program&) {}

}  // namespace inbreed
